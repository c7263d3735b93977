// Files saved in an encoding other than UTF-8, as a teacher's roster and a student's answers
// come: the message names what the file is, or says that its encoding is unknown. The UTF-16
// and UTF-32 bytes are made here from the text, code unit by code unit.
#include "run_command.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// text (ASCII and Latin-1 letters, given as UTF-8) in width-byte code units, little- or
// big-endian, with or without the byte-order mark.
std::string encoded(const std::string& text, int width, bool little, bool mark)
{
    std::u32string points = mark ? U"\uFEFF" : U"";
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == 0xC3) {  // the two-byte letters of Latin-1's upper half
            points += static_cast<char32_t>(0xC0 + (static_cast<unsigned char>(text[++i]) & 0x3F));
        } else {
            points += byte;
        }
    }
    std::string bytes;
    for (const char32_t p : points) {
        for (int b = 0; b < width; ++b) {
            const int shift = 8 * (little ? b : width - 1 - b);
            bytes += static_cast<char>((p >> shift) & 0xFF);
        }
    }
    return bytes;
}

const std::string UTF16_ROSTER = "R: the roster is UTF-16 text; save it as CSV in UTF-8\n";
const std::string UTF32_ROSTER = "R: the roster is UTF-32 text; save it as CSV in UTF-8\n";
const std::string UNKNOWN_ROSTER =
    "R: the roster is not UTF-8 text, and its encoding is unknown; save it as CSV in UTF-8\n";

TEST(Encodings, ARosterNamesWhatItIs)
{
    const std::string roster = "id,name\r\nana,Ana P\xC3\xA9rez\r\nbo,Bo\r\n";
    struct Case {
        const char* what;
        std::string bytes, err;
    } cases[] = {
        {"UTF-16, little-endian, no mark", encoded(roster, 2, true, false), UTF16_ROSTER},
        {"UTF-16, big-endian, no mark", encoded(roster, 2, false, false), UTF16_ROSTER},
        {"UTF-16 with its mark", encoded(roster, 2, true, true), UTF16_ROSTER},
        {"UTF-32 with its mark", encoded(roster, 4, true, true), UTF32_ROSTER},
        {"UTF-32, big-endian, no mark", encoded(roster, 4, false, false), UTF32_ROSTER},
        {"UTF-32, little-endian, no mark", encoded(roster, 4, true, false), UTF32_ROSTER},
        {"bytes of no text", std::string("id\n\x01\x00\xFF\x13\x00\x00\x7F\x00\x00\x00\x01", 14), UNKNOWN_ROSTER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = freshFolder("encodings-roster");
        writeFile(dir + "/roster.csv", c.bytes);
        const CommandResult r = viewSteps({"--exercise-set", dir + "/roster.csv", "--out", dir + "/ex"});
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_EQ(r.err, dir + "/roster.csv" + c.err.substr(1));
        EXPECT_EQ(filesIn(dir), std::set<std::string>{"roster.csv"});
    }
}

TEST(Encodings, AnAnswersFileNamesWhatItIs)
{
    const std::string dir = freshFolder("encodings-answers");
    const std::string view = dir + "/ex.view";
    writeFile(view, viewSteps({"--exercise", "11"}).out);
    const std::string answers = "Paso 1 T =\n1 0 0 -16\n0 1 0 0\n0 0 1 -54\n0 0 0 1\n"
                                "Transformaci\xC3\xB3n Total =\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n";
    const std::string UNKNOWN = "this file is not UTF-8 text, and its encoding is unknown; save it as UTF-8 text\n";
    struct Case {
        const char* what;
        std::string bytes, err;
    } cases[] = {
        {"UTF-16 without a mark", encoded(answers, 2, true, false), "this file is UTF-16 text; save it as UTF-8 text\n"},
        {"UTF-32 with its mark", encoded(answers, 4, true, true), "this file is UTF-32 text; save it as UTF-8 text\n"},
        // Its mark and letters none of which is ASCII (Cyrillic "Шаг"): no NUL byte in it.
        {"UTF-16 with its mark, no NUL byte", std::string("\xFF\xFE\x28\x04\x30\x04\x33\x04", 8),
         "this file is UTF-16 text; save it as UTF-8 text\n"},
        {"UTF-16, big-endian, with its mark, no NUL byte", std::string("\xFE\xFF\x04\x28\x04\x30\x04\x33", 8),
         "this file is UTF-16 text; save it as UTF-8 text\n"},
        {"UTF-32, big-endian, no mark", encoded(answers, 4, false, false),
         "this file is UTF-32 text; save it as UTF-8 text\n"},
        // UTF-8 with a byte that breaks it is no Windows-1252: the ó is UTF-8's two bytes.
        {"UTF-8 with a stray byte", "Paso 1 T\xFF =\n1 0 0 -16\n0 1 0 0\n0 0 1 -54\n0 0 0 1\n"
                                    "Transformaci\xC3\xB3n Total =\n",
         UNKNOWN},
        {"bytes of no text", std::string("\x13\x00\x00\x7F\x00\x00\x00\x01\x02\x00\x00", 11), UNKNOWN},
        {"Windows-1252, as Notepad's ANSI saves it",
         "Paso 1 T =\n1 0 0 -16\n0 1 0 0\n0 0 1 -54\n0 0 0 1\nTransformaci\xF3n Total =\n",
         "this file is not UTF-8 text (Windows-1252, perhaps, which Notepad calls ANSI); save it as UTF-8 text\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dir + "/answers.txt", c.bytes);
        const CommandResult r = viewSteps({view, "--check", dir + "/answers.txt"});
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, dir + "/answers.txt: " + c.err);
    }
}

}  // namespace
