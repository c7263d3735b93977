// What a teacher hands out and gets back: answer keys beside the exercises, rosters as
// spreadsheets and learning systems export them, ids safe on every system, a grade sheet a
// spreadsheet cannot take for formulas, and runs that add to a class folder without
// destroying anything in it.
#include "run_command.h"
#include "test_files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

bool exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The grade sheet read back by Python's csv module, as a spreadsheet's import reads it.
// The sheet starts with the byte-order mark by which spreadsheets know "CSV UTF-8"; the
// reader takes it away (utf-8-sig), as theirs do. separator: where the reader splits.
std::vector<std::vector<std::string>> readCsv(const std::string& text, char separator = ',')
{
    EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u) << "no byte-order mark";
    const std::string script =
        "import csv, io, json, sys\n"
        "text = sys.stdin.buffer.read().decode('utf-8-sig')\n"
        "print(json.dumps(list(csv.reader(io.StringIO(text, newline=''), delimiter=sys.argv[1], strict=True))))\n";
    CommandResult r = runCommand({"/usr/bin/python3", "-c", script, std::string(1, separator)}, text);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    return Json::parse(r.out).get<std::vector<std::vector<std::string>>>();
}

// A student's "steps right" in a sheet read back, wherever that column is.
std::string stepsRight(const std::vector<std::vector<std::string>>& sheet, size_t row)
{
    for (size_t c = 0; c < sheet[0].size(); ++c) {
        if (sheet[0][c] == "steps right") return sheet[row].at(c);
    }
    ADD_FAILURE() << "no column \"steps right\"";
    return "";
}

// How many steps a student's row has a verdict for: the columns from the first step
// ("Paso 1 T") to the total.
size_t stepsOf(const std::vector<std::vector<std::string>>& sheet, size_t row)
{
    size_t steps = 0;
    for (size_t c = 0; c < sheet[0].size(); ++c) {
        const bool step = sheet[0][c].rfind("Paso ", 0) == 0 || sheet[0][c] == "Transformacion Total";
        steps += step && !sheet[row].at(c).empty();
    }
    return steps;
}

// --exercise-set ROSTER --out DIR [more], from a roster written into a fresh folder.
CommandResult exerciseSet(const std::string& dir, const std::string& roster,
                          std::vector<std::string> more = {})
{
    writeFile(dir + "/roster.csv", roster);
    std::vector<std::string> args = {"--exercise-set", dir + "/roster.csv", "--out", dir + "/ex"};
    args.insert(args.end(), more.begin(), more.end());
    return viewSteps(args);
}

TEST(ClassKeys, EachKeyIsTheExercisesReportsAndGradesAllRight)
{
    const std::string dir = freshFolder("class-keys");
    CommandResult r = exerciseSet(dir, "id,name\nana,Ana\nbo,Bo\n",
                                  {"--keys", dir + "/k/e/y/s", "--kind", "2", "--method", "textbook"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "2 exercises written to " + dir +
                         "/ex/, one ID.view per student (kind 2, textbook method)\n"
                         "2 answer keys written to " + dir + "/k/e/y/s/, one ID.txt per student\n");
    EXPECT_EQ(filesIn(dir + "/k/e/y/s"), (std::set<std::string>{"ana.txt", "bo.txt"}));
    for (const std::string id : {"ana", "bo"}) {
        const CommandResult reports = viewSteps({dir + "/ex/" + id + ".view"});
        ASSERT_EQ(reports.exitStatus, 0);
        EXPECT_EQ(fileText(dir + "/k/e/y/s/" + id + ".txt"), reports.out) << id;
        CommandResult check = viewSteps({dir + "/ex/" + id + ".view", "--check", dir + "/k/e/y/s/" + id + ".txt"});
        EXPECT_EQ(check.exitStatus, 0) << check.out;
    }
    // The keys as a class's answers: every step of every student right.
    r = viewSteps({"--grade", dir + "/ex", "--answers", dir + "/k/e/y/s/"});
    EXPECT_EQ(r.exitStatus, 0);
    const std::vector<std::vector<std::string>> sheet = readCsv(r.out);
    ASSERT_EQ(sheet.size(), 3u);
    for (size_t s = 1; s < 3; ++s) {
        EXPECT_GE(stepsOf(sheet, s), 5u);
        EXPECT_EQ(stepsRight(sheet, s), std::to_string(stepsOf(sheet, s))) << r.out;
    }
    EXPECT_EQ(viewSteps({"--keys", dir + "/k"}).err, "--keys: only with --exercise-set\n");
}

TEST(ClassRoster, SpreadsheetAndLmsExportsAreRead)
{
    // The same class in the forms spreadsheets save: the ids found, the names kept.
    struct Case {
        const char* what;
        std::string roster;
    } cases[] = {
        {"commas", "id,name\nana,\"P\xC3\xA9rez, Ana\"\nbo,Bo\n"},
        {"semicolons, a UTF-8 mark, CRLF", "\xEF\xBB\xBFname;ID\r\n\"P\xC3\xA9rez, Ana\";ana\r\nBo;bo\r\n"},
        {"tabs, header names spaced and capitalised", " Name \t Id \n\"P\xC3\xA9rez, Ana\"\tana\nBo\tbo\n"},
        {"empty rows a spreadsheet leaves at the end", "id,name,mail\nana,\"P\xC3\xA9rez, Ana\",\nbo,Bo,\n,,\n,,\n\n"},
        {"semicolons with commas in a field", "id;name\nana;P\xC3\xA9rez, Ana\nbo;Bo\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = freshFolder("class-forms");
        CommandResult r = exerciseSet(dir, c.roster);
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_EQ(filesIn(dir + "/ex"), (std::set<std::string>{"ana.view", "bo.view"}));
        // The name travels to the grade sheet as one field.
        r = viewSteps({"--grade", dir + "/ex", "--answers", dir + "/ex", "--roster", dir + "/roster.csv"});
        const std::vector<std::vector<std::string>> sheet = readCsv(r.out);
        ASSERT_GE(sheet.size(), 2u) << r.out;
        EXPECT_EQ(sheet[0][0], "id");
        EXPECT_EQ(sheet[0][1], c.roster.find("Name") != std::string::npos ? "Name" : "name");
        EXPECT_EQ(sheet[1][0], "ana");
        EXPECT_EQ(sheet[1][1], "P\xC3\xA9rez, Ana");
    }
}

TEST(ClassRoster, TextThatIsNotUtf8IsNamedWhereItIs)
{
    const std::string dir = freshFolder("class-encoding");
    const std::string WINDOWS_1252 = "R: the roster is Windows-1252 text, as Excel saves \"CSV (Comma "
                                     "delimited)\", not UTF-8; save it as \"CSV UTF-8 (Comma delimited)\"\n";
    struct Case {
        std::string roster, err;
    } cases[] = {
        // Windows-1252, as Excel's plain "CSV" and older spreadsheets save "Pérez": one line
        // that names it, however many fields hold such bytes.
        {"id,name\nana,Ana\nbo,P\xE9rez\n", WINDOWS_1252},
        {"id;name\n\xE9mile;Emile\n", WINDOWS_1252},
        {"id,name\n" + [] {
             std::string rows;
             for (int i = 0; i < 25; ++i) rows += "s" + std::to_string(i) + ",P\xE9rez N\xFA\xF1" "ez \x80\n";
             return rows;
         }(), WINDOWS_1252},
        // Some UTF-8 in the file: the stray bytes are named where they are. A byte
        // Windows-1252 leaves undefined (0x81) is no Windows-1252 either.
        {"id,name\nana,P\xC3\xA9rez\nbo,P\xE9rez\n", "R:3: column 2 is not UTF-8; save the roster as CSV in UTF-8\n"},
        {"id,name\nana,\x81\n", "R:2: column 2 is not UTF-8; save the roster as CSV in UTF-8\n"},
        // U+0080, the lowest code point of two bytes, is UTF-8 as well.
        {"id,name\nana,\xC2\x80\nbo,P\xE9rez\n", "R:3: column 2 is not UTF-8; save the roster as CSV in UTF-8\n"},
        {std::string("\xFF\xFEi\0d\0\n\0", 8), "R: the roster is UTF-16 text; save it as CSV in UTF-8\n"},
        {std::string("\xFE\xFF\0i\0d\0\n", 8), "R: the roster is UTF-16 text; save it as CSV in UTF-8\n"},
        // An overlong slash and lone surrogates, the first and the last, are no UTF-8 either;
        // the code points just outside the surrogates are.
        {"id,name\nana,\xC0\xAF\nbo,\xED\xA0\x80\ncy,\xED\xBF\xBF\ndee,\xED\x9F\xBF\xEE\x80\x80\n",
         "R:2: column 2 is not UTF-8; save the roster as CSV in UTF-8\n"
         "R:3: column 2 is not UTF-8; save the roster as CSV in UTF-8\n"
         "R:4: column 2 is not UTF-8; save the roster as CSV in UTF-8\n"},
    };
    for (const Case& c : cases) {
        CommandResult r = exerciseSet(dir, c.roster);
        std::string expected;
        for (size_t at = 0; at < c.err.size(); at = c.err.find('\n', at) + 1) {
            expected += dir + "/roster.csv" + c.err.substr(at + 1, c.err.find('\n', at) - at);
        }
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_EQ(r.err, expected);
        EXPECT_FALSE(exists(dir + "/ex"));
    }

    // At most 20 errors for one roster, then how many more.
    std::string roster = "id\n";
    for (int i = 0; i < 25; ++i) roster += "a" + std::to_string(i) + ":\n";
    CommandResult r = exerciseSet(dir, roster);
    EXPECT_EQ(r.exitStatus, 2);
    std::string expected;
    for (int i = 0; i < 20; ++i) {
        expected += dir + "/roster.csv:" + std::to_string(i + 2) + ": the id \"a" + std::to_string(i) +
                    ":\" has the character :, which Windows does not allow in a file name\n";
    }
    expected += dir + "/roster.csv: and 5 more errors\n";
    EXPECT_EQ(r.err, expected);
}

TEST(ClassRoster, IdsThatNameNoFileSomewhereAreRefused)
{
    const std::string dir = freshFolder("class-ids");
    const std::string WINDOWS = ", which Windows does not allow in a file name";
    struct Case {
        std::string id, problem;
    } refused[] = {
        {".hidden", "the id \".hidden\" begins with a dot, which hides a file"},
        {"con", "the id \"con\" is a device name on Windows, not a file name"},
        {"CON", "the id \"CON\" is a device name on Windows, not a file name"},
        {"Nul.txt", "the id \"Nul.txt\" is a device name on Windows, not a file name"},
        {"aux.tar.gz", "the id \"aux.tar.gz\" is a device name on Windows, not a file name"},
        {"prn", "the id \"prn\" is a device name on Windows, not a file name"},
        {"com1", "the id \"com1\" is a device name on Windows, not a file name"},
        {"COM9.x", "the id \"COM9.x\" is a device name on Windows, not a file name"},
        {"lpt5", "the id \"lpt5\" is a device name on Windows, not a file name"},
        {"a<b", "the id \"a<b\" has the character <" + WINDOWS},
        {"a>b", "the id \"a>b\" has the character >" + WINDOWS},
        {"a:b", "the id \"a:b\" has the character :" + WINDOWS},
        {"a|b", "the id \"a|b\" has the character |" + WINDOWS},
        {"a?b", "the id \"a?b\" has the character ?" + WINDOWS},
        {"a*b", "the id \"a*b\" has the character *" + WINDOWS},
        {"\"a\"\"b\"", "the id \"a\"b\" has the character \"" + WINDOWS},
        {"ana.", "the id \"ana.\" ends with a dot, which Windows drops from a file name"},
        {"ana ", "the id \"ana \" begins or ends with a space"},
        {"-ana", "the id \"-ana\" begins with -, which makes its file name read as an option"},
        {"--help", "the id \"--help\" begins with -, which makes its file name read as an option"},
        {std::string(201, 'x'), "the id is longer than 200 bytes"},
        {"\xC3\xA9" + std::string(199, 'x'), "the id is longer than 200 bytes"},
    };
    for (const Case& c : refused) {
        CommandResult r = exerciseSet(dir, "id\nok\n" + c.id + "\n");
        EXPECT_EQ(r.exitStatus, 2) << c.id;
        EXPECT_EQ(r.err, dir + "/roster.csv:3: " + c.problem + "\n");
        EXPECT_FALSE(exists(dir + "/ex"));
    }

    // Letter case aside, for every letter: each pair shares a file on some disk.
    const std::vector<std::pair<std::string, std::string>> twins = {
        {"zo\xC3\xAB", "ZO\xC3\x8B"},                  // zoë, ZOË
        {"\xC3\xA9mile", "\xC3\x89MILE"},              // émile, ÉMILE
        {"\xC5\x82ukasz", "\xC5\x81UKASZ"},            // łukasz, ŁUKASZ
        {"\xC5\xBE" "an", "\xC5\xBD" "AN"},            // žan, ŽAN
        {"\xCE\xB1\xCE\xB8", "\xCE\x91\xCE\x98"},      // αθ, ΑΘ
        {"\xD0\xB8\xD1\x8F", "\xD0\x98\xD0\xAF"},      // ия, ИЯ
        {"\xD1\x91", "\xD0\x81"},                      // ё, Ё
        {"stra\xC3\x9F" "e", "STRA\xE1\xBA\x9E" "E"},  // straße, STRAẞE
    };
    for (const auto& [small, capital] : twins) {
        CommandResult r = exerciseSet(dir, "id\n" + small + "\n" + capital + "\n");
        EXPECT_EQ(r.exitStatus, 2) << small;
        EXPECT_EQ(r.err, dir + "/roster.csv:3: the id \"" + capital +
                             "\" is already on line 2 (ids apart only by letter case would share a file)\n");
    }

    // Near misses are ids like any other: × (U+00D7) sits among the capitals and ÷ (U+00F7)
    // among the small letters, yet neither is a letter; a hyphen inside; 200 bytes exactly.
    CommandResult r = exerciseSet(dir, "id\ncom10\nconsole\nlpt\nnul-1\na.b\nzo\xC3\xAB\nzoe\n\xC3\xA9mile\nemile\n"
                                       "a\xC3\x97" "b\na\xC3\xB7" "b\nx-1\n" + std::string(200, 'y') + "\n" +
                                       "\xC3\xA9" + std::string(198, 'z') + "\n");
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(filesIn(dir + "/ex").size(), 14u);
    EXPECT_TRUE(exists(dir + "/ex/a\xC3\x97" "b.view"));
    EXPECT_TRUE(exists(dir + "/ex/a\xC3\xB7" "b.view"));
    EXPECT_TRUE(exists(dir + "/ex/" + std::string(200, 'y') + ".view"));

    // The fields of a row against the header's, and the separator: the header line's most
    // frequent, a comma on a tie (none at all, or one of each).
    struct Shape {
        std::string roster, problem;
    } shapes[] = {
        {"name,id\nPerez,Ana,ana\n", "2: 3 fields, the header has 2"},
        {"id,name\nana\n", "2: 1 field, the header has 2"},
        {"id\nsmith,john\n", "2: 2 fields, the header has 1"},
        {"id,name;x\nana,b;c\nbo,c,d\n", "3: 3 fields, the header has 2"},
        {"id,name\tx\nana,b\tc\nbo,c,d\n", "3: 3 fields, the header has 2"},
        {"id;name\tx\nana;b\tc\nbo;c;d\n", "3: 3 fields, the header has 2"},
    };
    for (const Shape& c : shapes) {
        r = exerciseSet(dir, c.roster);
        EXPECT_EQ(r.exitStatus, 2) << c.roster;
        EXPECT_EQ(r.err, dir + "/roster.csv:" + c.problem + "\n") << c.roster;
    }
}

TEST(ClassSheet, FieldsASpreadsheetWouldRunAreQuotedAsText)
{
    const std::string dir = freshFolder("class-formula");
    // Ids and roster fields alike; a comma with no quote still keeps a field whole.
    const std::string roster =
        "id,name,note\r\n"
        "+ana,\"=HYPERLINK(\"\"http://x\"\")\",+1\r\n"
        "bo,@SUM(A1:A9),\"\tlead tab\"\r\n"
        "cy,\"P\xC3\xA9rez, Ana\",\"\rcarriage\"\r\n"
        "dee,-3,plain\r\n";
    CommandResult r = exerciseSet(dir, roster);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    r = viewSteps({"--grade", dir + "/ex", "--answers", dir + "/ex", "--roster", dir + "/roster.csv"});
    const std::vector<std::vector<std::string>> sheet = readCsv(r.out);
    ASSERT_EQ(sheet.size(), 5u) << r.out;
    const std::vector<std::vector<std::string>> expected = {
        {"'+ana", "'=HYPERLINK(\"http://x\")", "'+1"},
        {"bo", "'@SUM(A1:A9)", "'\tlead tab"},
        {"cy", "P\xC3\xA9rez, Ana", "'\rcarriage"},
        {"dee", "'-3", "plain"},
    };
    for (size_t s = 0; s < expected.size(); ++s) {
        ASSERT_GE(sheet[s + 1].size(), 3u);
        EXPECT_EQ(std::vector<std::string>(sheet[s + 1].begin(), sheet[s + 1].begin() + 3), expected[s]);
        EXPECT_EQ(sheet[s + 1].size(), sheet[0].size()) << "a field split in two";
    }

    // A field that holds a quote but no comma is quoted all the same: "Bo" Li bare would
    // read as a quoted "Bo" with text after it, which a strict reader refuses.
    const std::string quotes = freshFolder("class-quotes");
    r = exerciseSet(quotes, "id,name\nbo,\"\"\"Bo\"\" Li\"\ncy,\"say \"\"hi\"\"\"\n");
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    r = viewSteps({"--grade", quotes + "/ex", "--answers", quotes + "/ex", "--roster", quotes + "/roster.csv"});
    EXPECT_NE(r.out.find("\r\nbo,\"\"\"Bo\"\" Li\",not answered,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\r\ncy,\"say \"\"hi\"\"\",not answered,"), std::string::npos) << r.out;
    const std::vector<std::vector<std::string>> quoted = readCsv(r.out);
    ASSERT_EQ(quoted.size(), 3u);
    EXPECT_EQ(quoted[1][1], "\"Bo\" Li");
    EXPECT_EQ(quoted[2][1], "say \"hi\"");
}

TEST(ClassFolder, ANewRunAddsStudentsAndKeepsWhatIsThere)
{
    const std::string dir = freshFolder("class-again");
    const std::string out = dir + "/a/b/c";
    writeFile(dir + "/roster.csv", "id\nana\nbo\n");
    CommandResult r = viewSteps({"--exercise-set", dir + "/roster.csv", "--out", out, "--keys", out + "/keys"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    struct stat before;
    ASSERT_EQ(stat((out + "/ana.view").c_str(), &before), 0);
    const std::string ana = fileText(out + "/ana.view");

    // A student joins: only the new files are written; the same files are left alone.
    writeFile(dir + "/roster.csv", "id\nana\nbo\ncy\n");
    r = viewSteps({"--exercise-set", dir + "/roster.csv", "--out", out, "--keys", out + "/keys"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "3 exercises written to " + out + "/, one ID.view per student (kind 3, documented method)\n"
                     "3 answer keys written to " + out + "/keys/, one ID.txt per student\n"
                     "4 of them were already there with the same contents, left as they were\n");
    EXPECT_EQ(filesIn(out), (std::set<std::string>{"ana.view", "bo.view", "cy.view", "keys"}));
    EXPECT_EQ(filesIn(out + "/keys"), (std::set<std::string>{"ana.txt", "bo.txt", "cy.txt"}));
    struct stat after;
    ASSERT_EQ(stat((out + "/ana.view").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "an identical file was rewritten";

    // A file edited by hand is refused, and then nothing at all is written.
    writeFile(out + "/bo.view", "# mine\n");
    writeFile(dir + "/roster.csv", "id\nana\nbo\ncy\ndee\n");
    r = viewSteps({"--exercise-set", dir + "/roster.csv", "--out", out});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, out + "/bo.view: already there with other contents; --force replaces it\n");
    EXPECT_FALSE(exists(out + "/dee.view"));
    EXPECT_EQ(fileText(out + "/bo.view"), "# mine\n");
    r = viewSteps({"--exercise-set", dir + "/roster.csv", "--out", out, "--force"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(fileText(out + "/ana.view"), ana);
    EXPECT_NE(fileText(out + "/bo.view"), "# mine\n");
    EXPECT_TRUE(exists(out + "/dee.view"));

    // A run that finds everything in place says that it wrote nothing.
    r = viewSteps({"--exercise-set", dir + "/roster.csv", "--out", out});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "nothing written: all 4 files were already there with the same contents\n");
    writeFile(dir + "/one.csv", "id\nana\n");
    r = viewSteps({"--exercise-set", dir + "/one.csv", "--out", out});
    EXPECT_EQ(r.out, "nothing written: the 1 file was already there with the same contents\n");
    EXPECT_EQ(fileText(out + "/ana.view"), ana);
}

TEST(ClassFolder, StandardOutputThatCannotBeWrittenLeavesNoFile)
{
    const std::string dir = freshFolder("class-stdout");
    writeFile(dir + "/roster.csv", "id\nana\nbo\n");
    const std::string command = std::string(VIEW_STEPS_PATH) + " --exercise-set " + dir +
                                "/roster.csv --out " + dir + "/ex --keys " + dir + "/keys";
    struct Case {
        std::string redirect, err;
    } cases[] = {
        {">&-", "view-steps: cannot write standard output: Bad file descriptor\n"},
        {">/dev/full", "view-steps: cannot write standard output: No space left on device\n"},
    };
    for (const Case& c : cases) {
        CommandResult r = runCommand({"/bin/sh", "-c", command + " " + c.redirect});
        EXPECT_EQ(r.exitStatus, 2) << c.redirect;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(filesIn(dir), std::set<std::string>{"roster.csv"}) << c.redirect;
    }
}

TEST(ClassAnswers, AnyLetterCaseOfTxtAndEveryOtherFileNamed)
{
    const std::string dir = freshFolder("class-answers");
    CommandResult r = exerciseSet(dir, "id\nana\nbo\ncy\n", {"--keys", dir + "/answers"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::string answers = dir + "/answers";
    ASSERT_EQ(rename((answers + "/ana.txt").c_str(), (answers + "/ana.TXT").c_str()), 0);
    ASSERT_EQ(rename((answers + "/bo.txt").c_str(), (answers + "/bo.Txt").c_str()), 0);
    writeFile(answers + "/bo.txt", "Paso 1 T =\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n");
    writeFile(answers + "/notes.pdf", "%PDF");
    writeFile(answers + "/.DS_Store", "");
    writeFile(answers + "/zed.txt", "");
    ASSERT_EQ(mkdir((answers + "/old").c_str(), 0777), 0);
    r = viewSteps({"--grade", dir + "/ex", "--answers", answers});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    const std::vector<std::vector<std::string>> sheet = readCsv(r.out);
    ASSERT_EQ(sheet.size(), 4u);
    EXPECT_EQ(sheet[1][0], "ana");
    EXPECT_EQ(stepsRight(sheet, 1), "6") << "ana.TXT is ana's answers";
    EXPECT_EQ(stepsRight(sheet, 2), "0") << "bo.txt, not bo.Txt, is bo's answers";
    const std::string notGraded = "\nNot graded:\n"
                                  "  " + answers + "/.DS_Store: not an answers file (ID.txt)\n"
                                  "  " + answers + "/bo.Txt: bo.txt is graded for the same student\n"
                                  "  " + answers + "/notes.pdf: not an answers file (ID.txt)\n"
                                  "  " + answers + "/old: not an answers file (ID.txt)\n"
                                  "  " + answers + "/zed.txt: no exercise zed.view\n";
    ASSERT_GE(r.err.size(), notGraded.size());
    EXPECT_EQ(r.err.substr(r.err.size() - notGraded.size()), notGraded) << r.err;
}

TEST(ClassAnswers, ANameInAnyLetterCaseOrUnicodeFormIsTheStudents)
{
    // zoë, éva and lhernandez on the roster in the composed form (NFC); their answers named
    // as students and systems name them: capitals, and zoë decomposed as macOS writes it;
    // zoë's exercise decomposed too.
    const std::string dir = freshFolder("class-names");
    const std::string ZOE = "zo\xC3\xAB", ZOE_DECOMPOSED = "zoe\xCC\x88";
    CommandResult r = exerciseSet(dir, "id\n" + ZOE + "\n\xC3\xA9va\nlhernandez\napz\n", {"--keys", dir + "/keys"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::string answers = dir + "/answers";
    ASSERT_EQ(mkdir(answers.c_str(), 0777), 0);
    ASSERT_EQ(rename((dir + "/keys/" + ZOE + ".txt").c_str(), (answers + "/" + ZOE_DECOMPOSED + ".txt").c_str()), 0);
    ASSERT_EQ(rename((dir + "/keys/\xC3\xA9va.txt").c_str(), (answers + "/\xC3\x89VA.txt").c_str()), 0);
    ASSERT_EQ(rename((dir + "/keys/lhernandez.txt").c_str(), (answers + "/LHERNANDEZ.TXT").c_str()), 0);
    ASSERT_EQ(rename((dir + "/keys/apz.txt").c_str(), (answers + "/apz.txt").c_str()), 0);
    writeFile(answers + "/APZ.txt", "Paso 1 T =\n");  // the exact name is graded first
    ASSERT_EQ(rename((dir + "/ex/" + ZOE + ".view").c_str(), (dir + "/ex/" + ZOE_DECOMPOSED + ".view").c_str()), 0);

    r = viewSteps({"--grade", dir + "/ex", "--answers", answers, "--roster", dir + "/roster.csv",
                   "--feedback", dir + "/back"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    const std::vector<std::vector<std::string>> sheet = readCsv(r.out);
    ASSERT_EQ(sheet.size(), 5u);
    const std::vector<std::string> ids = {ZOE, "\xC3\xA9va", "lhernandez", "apz"};
    for (size_t s = 1; s < sheet.size(); ++s) {
        EXPECT_EQ(sheet[s][0], ids[s - 1]);
        EXPECT_EQ(stepsRight(sheet, s), "6") << ids[s - 1];
    }
    // Each student once in the summary: nobody without answers, no file left over but the
    // second apz.
    EXPECT_EQ(r.err.find("No answers file"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("not on the roster"), std::string::npos) << r.err;
    const std::string notGraded = "\nNot graded:\n  " + answers + "/APZ.txt: apz.txt is graded for the same student\n";
    ASSERT_GE(r.err.size(), notGraded.size());
    EXPECT_EQ(r.err.substr(r.err.size() - notGraded.size()), notGraded) << r.err;
    EXPECT_EQ(r.err.rfind("4 students: 4 answers files read, 0 missing", 0), 0u) << r.err;
    EXPECT_EQ(fileText(dir + "/back/" + ZOE + ".txt").rfind("Feedback for " + ZOE + "\n\nPaso 1 T: correct\n", 0), 0u);

    // Without the roster the exercises' names are the ids, and the answers still find them.
    r = viewSteps({"--grade", dir + "/ex", "--answers", answers});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    const std::vector<std::vector<std::string>> bare = readCsv(r.out);
    ASSERT_EQ(bare.size(), 5u);
    for (size_t s = 1; s < bare.size(); ++s) EXPECT_EQ(stepsRight(bare, s), "6") << bare[s][0];
}

// The .xlsx grade sheet read back by openpyxl: every cell with its type, the frozen pane and
// the column widths, as JSON.
Json readXlsx(const std::string& path)
{
    const std::string script =
        "import json, sys, openpyxl\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
        "rows = [[{'value': c.value, 'type': type(c.value).__name__} for c in row] for row in ws.iter_rows()]\n"
        "widths = [ws.column_dimensions[openpyxl.utils.get_column_letter(i + 1)].width for i in range(ws.max_column)]\n"
        "print(json.dumps({'rows': rows, 'freeze': ws.freeze_panes, 'widths': widths, 'bold': ws['A1'].font.b}))\n";
    CommandResult r = runCommand({"/usr/bin/python3", "-c", script, path});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    return Json::parse(r.out.empty() ? "{}" : r.out);
}

TEST(ClassSheet, AnXlsxSheetHasTypedCellsAFrozenHeaderAndFittingColumns)
{
    const std::string dir = freshFolder("class-xlsx");
    const std::string longName = "Mar\xC3\xAD" "a Jos\xC3\xA9 de la Concepci\xC3\xB3n Fern\xC3\xA1ndez";  // 37 characters
    CommandResult r = exerciseSet(dir, "id,name,group\n007,\"" + longName + "\",12\n=x,\"=SUM(A1:A2)\",-3\n",
                                  {"--keys", dir + "/keys"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::string sheet = dir + "/grades.xlsx";
    r = viewSteps({"--grade", dir + "/ex", "--answers", dir + "/keys", "--roster", dir + "/roster.csv",
                   "--sheet", sheet});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "") << "the sheet goes to its file, not to stdout";
    EXPECT_EQ(r.err.rfind("2 students: 2 answers files read", 0), 0u) << r.err;
    const Json x = readXlsx(sheet);
    ASSERT_EQ(x["rows"].size(), 3u) << x.dump();
    auto cell = [&](size_t row, size_t column) { return x["rows"][row][column]; };
    // The header, bold and frozen: the first row stays in view.
    EXPECT_EQ(x["freeze"], "A2");
    EXPECT_EQ(x["bold"], true);
    EXPECT_EQ(cell(0, 0)["value"], "id");
    EXPECT_EQ(cell(0, 8)["value"], "Transformacion Total");
    EXPECT_EQ(cell(0, 9)["value"], "steps asked");
    // Ids and roster columns as text, even when they look like numbers; the counts as numbers.
    EXPECT_EQ(cell(1, 0), Json({{"value", "007"}, {"type", "str"}}));
    EXPECT_EQ(cell(1, 1)["value"], longName);
    EXPECT_EQ(cell(1, 2), Json({{"value", "12"}, {"type", "str"}}));
    EXPECT_EQ(cell(1, 3)["value"], "correct");
    EXPECT_EQ(cell(1, 9), Json({{"value", 6}, {"type", "int"}}));
    EXPECT_EQ(cell(1, 10), Json({{"value", 6}, {"type", "int"}}));
    // The mark, ten for six of six, as a number.
    EXPECT_EQ(cell(0, 11)["value"], "mark");
    EXPECT_EQ(cell(1, 11), Json({{"value", 10}, {"type", "int"}}));
    EXPECT_EQ(cell(1, 12)["value"], nullptr);  // no slips: an empty cell
    // What a spreadsheet would run keeps its leading ', as in the CSV.
    EXPECT_EQ(cell(2, 0), Json({{"value", "'=x"}, {"type", "str"}}));
    EXPECT_EQ(cell(2, 1)["value"], "'=SUM(A1:A2)");
    EXPECT_EQ(cell(2, 2)["value"], "'-3");
    // Each column as wide as its longest cell, in characters, and no narrower than 6.
    const std::vector<double> widths = x["widths"];
    ASSERT_EQ(widths.size(), 14u);
    EXPECT_GE(widths[1], 37);
    EXPECT_LT(widths[1], 41);
    EXPECT_GE(widths[8], 20);  // "Transformacion Total"
    EXPECT_LT(widths[8], 24);
    EXPECT_GE(widths[0], 6);
    EXPECT_LT(widths[0], 9);

    // A CSV name writes the CSV that stdout would have had.
    const std::string csv = viewSteps({"--grade", dir + "/ex", "--answers", dir + "/keys", "--roster", dir + "/roster.csv"}).out;
    r = viewSteps({"--grade", dir + "/ex", "--answers", dir + "/keys", "--roster", dir + "/roster.csv",
                   "--sheet", dir + "/grades.csv"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(fileText(dir + "/grades.csv"), csv);

    // A sheet that cannot be written: exit 2, nothing on stdout, the old file untouched.
    for (const std::string& bad : {dir + "/none/grades.xlsx", dir + "/none/grades.csv"}) {
        r = viewSteps({"--grade", dir + "/ex", "--answers", dir + "/keys", "--sheet", bad});
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_EQ(r.out, "");
        const std::string expected = "--sheet: cannot write " + bad + ": No such file or directory\n";
        ASSERT_GE(r.err.size(), expected.size());
        EXPECT_EQ(r.err.substr(r.err.size() - expected.size()), expected);
    }
    const std::string before = fileText(sheet);
    r = viewSteps({"--grade", dir + "/ex", "--answers", dir + "/keys", "--sheet", sheet}, "", 1000);
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(fileText(sheet), before) << "a sheet half written over the old one";
    EXPECT_EQ(filesIn(dir), (std::set<std::string>{"ex", "grades.csv", "grades.xlsx", "keys", "roster.csv"}));
}

// A roster's .xlsx made as Excel saves one, by openpyxl: rows of cells (None an empty
// cell), shared strings, numbers as numbers; a second sheet that is no roster.
void writeWorkbook(const std::string& path, const Json& rows)
{
    const std::string script =
        "import json, sys, openpyxl\n"
        "wb = openpyxl.Workbook()\n"
        "ws = wb.active\n"
        "ws.title = 'Lista'\n"
        "for row in json.loads(sys.argv[2]): ws.append(row)\n"
        "wb.create_sheet('Otra').append(['id', 'nobody'])\n"
        "wb.save(sys.argv[1])\n";
    CommandResult r = runCommand({"/usr/bin/python3", "-c", script, path, rows.dump()});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
}

TEST(ClassRoster, TheIdsColumnByItsUsualNamesBelowTitleRows)
{
    // Each roster: its students' ids, found wherever the header names them.
    struct Case {
        const char* what;
        std::string roster;
        std::vector<std::string> more, ids;
    } cases[] = {
        {"Moodle's participants, in Spanish",
         "Nombre,Apellido(s),N\xC3\xBAmero de ID,Direcci\xC3\xB3n de correo,Roles\n"
         "Ana,P\xC3\xA9rez,0458123,ana@x.es,Estudiante\nBo,Li,0458124,bo@x.es,Estudiante\n",
         {}, {"0458123", "0458124"}},
        {"Moodle's participants, in English",
         "First name,Last name,ID number,Email address\nAna,P,a-1,a@x\nBo,L,b-2,b@x\n", {}, {"a-1", "b-2"}},
        {"a worksheet's Identificador beside a N\xC3\xBAmero de ID: the latter",
         "Identificador;Nombre completo;N\xC3\xBAmero de ID\nParticipante 1;Ana;ana\nParticipante 2;Bo;bo\n",
         {}, {"ana", "bo"}},
        {"Identificador alone",
         "Identificador,Nombre\nana,Ana\nbo,Bo\n", {}, {"ana", "bo"}},
        {"\"id\" first of all, in any letter case",
         "ID number,Name, ID \nx1,Ana,ana\nx2,Bo,bo\n", {}, {"ana", "bo"}},
        {"title rows above the header, as a records system writes them",
         "Lista de clase 2026-27;;;\r\nGrupo 2\xC2\xBA B;;;\r\n;;;\r\nApellidos;Nombre;NIA;Correo\r\n"
         "P\xC3\xA9rez;Ana;11111;a@x\r\nLi;Bo;22222;b@x\r\n",
         {}, {"11111", "22222"}},
        {"a title that holds a comma, quoted",
         "\"Grupo A, martes\"\nStudent ID,Name\ns1,Ana\ns2,Bo\n", {}, {"s1", "s2"}},
        {"--id-column names it, in another letter case, a title row above",
         "Curso 2026\nExpediente,Nombre,id\nE-1,Ana,x\nE-2,Bo,y\n", {"--id-column", "expediente"}, {"E-1", "E-2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = freshFolder("class-id-columns");
        CommandResult r = exerciseSet(dir, c.roster, c.more);
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        std::set<std::string> files;
        for (const std::string& id : c.ids) files.insert(id + ".view");
        EXPECT_EQ(filesIn(dir + "/ex"), files);
        // The grade sheet takes the same column for its ids, in roster order.
        std::vector<std::string> grade = {"--grade", dir + "/ex", "--answers", dir + "/ex", "--roster",
                                          dir + "/roster.csv"};
        grade.insert(grade.end(), c.more.begin(), c.more.end());
        r = viewSteps(grade);
        const std::vector<std::vector<std::string>> sheet = readCsv(r.out);
        ASSERT_EQ(sheet.size(), 3u) << r.out;
        EXPECT_EQ(sheet[1][0], c.ids[0]);
        EXPECT_EQ(sheet[2][0], c.ids[1]);
    }

    // No column fits: the header found is listed, whatever rows are above it; a name given
    // that no row has, likewise; a column named twice; a line given twice, and the same id
    // on two lines, each named for what it is.
    struct Refused {
        std::string roster;
        std::vector<std::string> more;
        std::string err;
    } refused[] = {
        {"Lista 2026\nNombre,Apellidos,Correo\nAna,P,a@x\n", {},
         "2: the header names no column of ids (\"id\", \"ID number\", \"N\xC3\xBAmero de ID\", \xE2\x80\xA6); it has "
         "\"Nombre\", \"Apellidos\", \"Correo\": name the ids' column with --id-column NAME"},
        {"Nombre,Correo\nAna,a@x\n", {"--id-column", "DNI"},
         "1: no row names the column \"DNI\" given by --id-column; the header has \"Nombre\", \"Correo\""},
        {"ID number,Name,id number\na,Ana,b\n", {}, "1: the header names the column \"ID number\" twice"},
        {"Title\n\nid,name\nana,Ana\nbo,Bo\nana,Ana\n", {},
         "6: the same line as line 4: the student \"ana\" is on the roster twice"},
        {"id,name\nana,Ana\nana,Ana P\n", {}, "3: the id \"ana\" is already on line 2"},
    };
    for (const Refused& c : refused) {
        const std::string dir = freshFolder("class-id-refused");
        CommandResult r = exerciseSet(dir, c.roster, c.more);
        EXPECT_EQ(r.exitStatus, 2) << c.roster;
        EXPECT_EQ(r.err, dir + "/roster.csv:" + c.err + "\n");
        EXPECT_FALSE(exists(dir + "/ex"));
    }
    const std::string dir = freshFolder("class-id-grade");
    writeFile(dir + "/roster.csv", "id\nana\n");
    ASSERT_EQ(mkdir((dir + "/ex").c_str(), 0777), 0);
    CommandResult r = viewSteps({"--grade", dir + "/ex", "--answers", dir + "/ex", "--id-column", "x"});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.err, "--id-column: only with --roster\n");
}

TEST(ClassRoster, AnXlsxRosterIsItsFirstSheetAndAnOdsIsRefused)
{
    const std::string dir = freshFolder("class-xlsx-roster");
    // As a records system's workbook has it: a title row, an empty row, then the header; an
    // id typed as a number, one as text with a leading zero; an empty cell in a row; a name
    // on two lines.
    writeWorkbook(dir + "/lista.xlsx",
                  Json::parse(R"([["Lista de clase 2026 \u2014 2\u00ba B"], [],
                                  ["Apellidos", "Nombre", "N\u00famero de ID", "Correo"],
                                  ["P\u00e9rez", "Ana\nMar\u00eda", 458123, "ana@x.es"],
                                  ["Li", "Bo", "0458124", null],
                                  ["O'Connor", "Cy", "cy", "cy@x.es"]])"));
    CommandResult r = viewSteps({"--exercise-set", dir + "/lista.xlsx", "--out", dir + "/ex"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(filesIn(dir + "/ex"), (std::set<std::string>{"458123.view", "0458124.view", "cy.view"}));
    r = viewSteps({"--grade", dir + "/ex", "--answers", dir + "/ex", "--roster", dir + "/lista.xlsx"});
    const std::vector<std::vector<std::string>> sheet = readCsv(r.out);
    ASSERT_EQ(sheet.size(), 4u) << r.out;
    EXPECT_EQ(std::vector<std::string>(sheet[0].begin(), sheet[0].begin() + 4),
              (std::vector<std::string>{"id", "Apellidos", "Nombre", "Correo"}));
    EXPECT_EQ(std::vector<std::string>(sheet[1].begin(), sheet[1].begin() + 4),
              (std::vector<std::string>{"458123", "P\xC3\xA9rez", "Ana\nMar\xC3\xAD" "a", "ana@x.es"}));
    EXPECT_EQ(std::vector<std::string>(sheet[2].begin(), sheet[2].begin() + 4),
              (std::vector<std::string>{"0458124", "Li", "Bo", ""}));
    EXPECT_EQ(sheet[3][0], "cy");

    // The cells where the sheet puts them, empty columns between: the names in column Z,
    // a note in AB.
    Json wide = Json::array();
    for (const Json& row : {Json({"id", "name"}), Json({"ana", "Ana"}), Json({"bo", "Bo"})}) {
        Json cells = Json::array({row[0]});
        for (int c = 1; c < 25; ++c) cells.push_back(nullptr);
        cells.push_back(row[1]);
        cells.push_back(nullptr);
        cells.push_back(row[0] == "id" ? "note" : "n");
        wide.push_back(cells);
    }
    writeWorkbook(dir + "/wide.xlsx", wide);
    r = viewSteps({"--grade", dir + "/ex", "--answers", dir + "/ex", "--roster", dir + "/wide.xlsx"});
    const std::vector<std::vector<std::string>> placed = readCsv(r.out);
    ASSERT_EQ(placed.size(), 3u) << r.out;
    std::vector<std::string> header(28, "");
    header[0] = "id", header[25] = "name", header[27] = "note";
    EXPECT_EQ(std::vector<std::string>(placed[0].begin(), placed[0].begin() + 28), header);
    EXPECT_EQ(placed[1][0], "ana");
    EXPECT_EQ(placed[1][25], "Ana");
    EXPECT_EQ(placed[1][27], "n");

    // A workbook saved under another name is still a workbook; its errors name its rows.
    writeWorkbook(dir + "/twice.xlsx", Json::parse(R"([["T\u00edtulo"], ["id", "name"], ["ana", "Ana"], ["ana", "Ana"]])"));
    ASSERT_EQ(rename((dir + "/twice.xlsx").c_str(), (dir + "/twice.csv").c_str()), 0);
    r = viewSteps({"--exercise-set", dir + "/twice.csv", "--out", dir + "/ex2"});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.err, dir + "/twice.csv:4: the same line as line 3: the student \"ana\" is on the roster twice\n");

    // A name that is only the extension (a hidden file) says nothing: the text is read as CSV.
    writeFile(dir + "/.ods", "id\nana\n");
    r = viewSteps({"--exercise-set", dir + "/.ods", "--out", dir + "/hidden"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(filesIn(dir + "/hidden"), std::set<std::string>{"ana.view"});

    // An OpenDocument spreadsheet, an old .xls and a zip that is no workbook are refused with
    // what to save instead.
    writeFile(dir + "/lista.ods", "PK\x03\x04 an OpenDocument spreadsheet");
    writeFile(dir + "/old.csv", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "an Excel 97 workbook");
    const CommandResult zipped = runCommand({"/usr/bin/python3", "-c",
                                             "import sys, zipfile\n"
                                             "with zipfile.ZipFile(sys.argv[1], 'w') as z: z.writestr('mimetype', "
                                             "'application/vnd.oasis.opendocument.spreadsheet')\n",
                                             dir + "/renamed.xlsx"});
    ASSERT_EQ(zipped.exitStatus, 0) << zipped.err;
    struct Case {
        std::string file, err;
    } cases[] = {
        {"lista.ods", "an OpenDocument spreadsheet (.ods) is not read; save it as .xlsx or CSV UTF-8"},
        {"old.csv", "an Excel 97-2003 workbook (.xls) is not read; save it as .xlsx or CSV UTF-8"},
        {"renamed.xlsx", "not a workbook that can be read (no xl/workbook.xml in it); save it as .xlsx or CSV UTF-8"},
        {"none.xlsx", "cannot open: No such file or directory"},
    };
    for (const Case& c : cases) {
        r = viewSteps({"--exercise-set", dir + "/" + c.file, "--out", dir + "/ex3"});
        EXPECT_EQ(r.exitStatus, 2) << c.file;
        EXPECT_EQ(r.err, dir + "/" + c.file + ": " + c.err + "\n");
        EXPECT_FALSE(exists(dir + "/ex3"));
    }
}

// format with its %d made n.
std::string formatted(const std::string& format, int n)
{
    return format.substr(0, format.find("%d")) + std::to_string(n) + format.substr(format.find("%d") + 2);
}

// The workbook at from copied to to, one part rewritten by a Python expression over its
// text (part), as a damaged or hand-edited workbook has it; the other parts as they were.
void editWorkbookPart(const std::string& from, const std::string& to, const std::string& part,
                      const std::string& expression)
{
    const std::string script =
        "import re, sys, zipfile\n"
        "old = zipfile.ZipFile(sys.argv[1])\n"
        "entries = [(i, old.read(i.filename)) for i in old.infolist()]\n"
        "old.close()\n"
        "with zipfile.ZipFile(sys.argv[3], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    for info, data in entries:\n"
        "        if info.filename == sys.argv[2]:\n"
        "            part = data.decode()\n"
        "            data = (" + expression + ").encode()\n"
        "        z.writestr(info.filename, data)\n";
    CommandResult r = runCommand({"/usr/bin/python3", "-c", script, from, part, to});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
}

TEST(ClassRoster, AWorkbookWithSharedStringsAsExcelWritesItIsRead)
{
    // The grade workbook itself, which libxlsxwriter writes as Excel does (shared strings, a
    // carriage return written _x000D_, a text that reads as such an escape with its _
    // escaped), read back as a roster: the same ids and columns.
    const std::string dir = freshFolder("class-xlsx-shared");
    CommandResult r = exerciseSet(dir, "id,name,note\n0458123,\"Ana\nMar\xC3\xAD" "a\",\"a\rb_x0041_\"\nbo,Bo,\"end\r\"\n");
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    r = viewSteps({"--grade", dir + "/ex", "--answers", dir + "/ex", "--roster", dir + "/roster.csv", "--sheet",
                   dir + "/notas.xlsx"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    ASSERT_NE(runCommand({"/usr/bin/unzip", "-p", dir + "/notas.xlsx", "xl/sharedStrings.xml"}).out.find("a_x000D_b"),
              std::string::npos);
    r = viewSteps({"--grade", dir + "/ex", "--answers", dir + "/ex", "--roster", dir + "/notas.xlsx"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    const std::vector<std::vector<std::string>> sheet = readCsv(r.out);
    ASSERT_EQ(sheet.size(), 3u) << r.out;
    EXPECT_EQ(std::vector<std::string>(sheet[0].begin(), sheet[0].begin() + 4),
              (std::vector<std::string>{"id", "name", "note", "Paso 1 T"}));
    // The roster's name and note, then the first workbook's own verdicts as roster columns.
    EXPECT_EQ(std::vector<std::string>(sheet[1].begin(), sheet[1].begin() + 4),
              (std::vector<std::string>{"0458123", "Ana\nMar\xC3\xAD" "a", "a\rb_x0041_", "not answered"}));
    EXPECT_EQ(std::vector<std::string>(sheet[2].begin(), sheet[2].begin() + 3),
              (std::vector<std::string>{"bo", "Bo", "end\r"}));

    // Damaged workbooks are named, never read past their end: a cell naming the shared
    // string one past the last, a cell past the sheet's last column, a sheet too wide for
    // a roster.
    const std::string sharedCount =
        "str(len(re.findall('<si>', zipfile.ZipFile(sys.argv[1]).read('xl/sharedStrings.xml').decode())))";
    const std::string SHEET = "xl/worksheets/sheet1.xml", WORKBOOK = "xl/workbook.xml";
    // A sheet part of exactly the most bytes a part may unpack to (64 MiB), and one more.
    const std::string sized = "'<worksheet><sheetData/></worksheet><!--' + ' ' * (67108864 - 42 + %d) + '-->'";
    struct Case {
        std::string part, expression, err;
    } cases[] = {
        {SHEET, "re.sub('t=\"s\"><v>[0-9]+</v>', 't=\"s\"><v>' + " + sharedCount + " + '</v>', part, count=1)",
         "not a workbook that can be read (a cell names a shared string that is not there); save it as .xlsx or CSV UTF-8"},
        {SHEET, "part.replace('r=\"A2\"', 'r=\"XFE2\"')",
         "not a workbook that can be read (a cell beyond the sheet's last row or column); save it as .xlsx or CSV "
         "UTF-8"},
        {SHEET, "part.replace('r=\"A2\"', 'r=\"XFD2\"').replace('</sheetData>', ''.join('<row r=\"%d\"><c r=\"A%d\" "
         "t=\"inlineStr\"><is><t>s%d</t></is></c></row>' % (n, n, n) for n in range(10, 72)) + '</sheetData>')",
         "the first sheet spreads over 65 rows and 16384 columns, too many for a roster"},
        {SHEET, "re.sub('r=\"([A-Z]*)3\"', 'r=\"\\\\g<1>1048577\"', part)",
         "not a workbook that can be read (a cell beyond the sheet's last row or column); save it as .xlsx or CSV "
         "UTF-8"},
        {WORKBOOK, "re.sub(' r:id=\"[^\"]*\"', '', part)",
         "not a workbook that can be read (the workbook names no sheet); save it as .xlsx or CSV UTF-8"},
        {WORKBOOK, "re.sub('r:id=\"[^\"]*\"', 'r:id=\"rId99\"', part)",
         "not a workbook that can be read (the workbook's first sheet is not in it); save it as .xlsx or CSV UTF-8"},
        {SHEET, formatted(sized, 1),
         "not a workbook that can be read (xl/worksheets/sheet1.xml is too long for a roster); save it as .xlsx or "
         "CSV UTF-8"},
        {SHEET, formatted(sized, 0), "empty; a roster is CSV with a header naming a column \"id\""},
    };
    for (const Case& c : cases) {
        const std::string damaged = dir + "/damaged.xlsx";
        editWorkbookPart(dir + "/notas.xlsx", damaged, c.part, c.expression);
        r = viewSteps({"--exercise-set", damaged, "--out", dir + "/none"});
        EXPECT_EQ(r.exitStatus, 2) << c.expression;
        EXPECT_EQ(r.err, damaged + ": " + c.err + "\n");
        EXPECT_FALSE(exists(dir + "/none"));
    }
    // The sheet's last row is a row like any other: bo's, numbered so.
    editWorkbookPart(dir + "/notas.xlsx", dir + "/last.xlsx", SHEET,
                     "re.sub('r=\"([A-Z]*)3\"', 'r=\"\\\\g<1>1048576\"', part)");
    r = viewSteps({"--exercise-set", dir + "/last.xlsx", "--out", dir + "/last"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(filesIn(dir + "/last"), (std::set<std::string>{"0458123.view", "bo.view"}));
}

TEST(ClassRoster, IdsAPersonCannotTellApartAreRefusedByName)
{
    const std::string dir = freshFolder("class-id-lookalikes");
    const std::string ZOE = "zo\xC3\xAB", ZOE_DECOMPOSED = "zoe\xCC\x88";
    struct Case {
        std::string roster, err;
    } cases[] = {
        // The same letters composed and decomposed, and in other letter case as well.
        {"id\n" + ZOE + "\n" + ZOE_DECOMPOSED + "\n",
         "3: the id \"" + ZOE_DECOMPOSED + "\" is the id \"" + ZOE + "\" of line 2 written another way (the same "
         "letters as Unicode composes them or not); the two would share a file"},
        {"id\n" + ZOE_DECOMPOSED + "\nZOE\xCC\x88\n",
         "3: the id \"ZOE\xCC\x88\" is already on line 2 (ids apart only by letter case would share a file)"},
        {"id\nZO\xC3\x8B\n" + ZOE_DECOMPOSED + "\n",
         "3: the id \"" + ZOE_DECOMPOSED + "\" is the id \"ZO\xC3\x8B\" of line 2 written another way (the same "
         "letters as Unicode composes them or not); the two would share a file"},
        // Characters that do not show, written where they are; full-width forms.
        {"id\nana\xE2\x80\x8B\n", "2: the id \"ana<U+200B>\" has the character U+200B, which shows nothing (zero width)"},
        {"id\nan\xE2\x81\xA0" "a\n", "2: the id \"an<U+2060>a\" has the character U+2060, which shows nothing (zero width)"},
        {"id\nana\xE2\x80\xAEtxt\n",
         "2: the id \"ana<U+202E>txt\" has the bidirectional control U+202E, which shows nothing and turns the text around"},
        {"id\n\xE2\x80\x8F" "ana\n",
         "2: the id \"<U+200F>ana\" has the bidirectional control U+200F, which shows nothing and turns the text around"},
        {"id\n\xE2\x81\xA6" "ana\n",
         "2: the id \"<U+2066>ana\" has the bidirectional control U+2066, which shows nothing and turns the text around"},
        {"id\n\xEF\xBC\xA1na\n",
         "2: the id \"\xEF\xBC\xA1na\" has the full-width character U+FF21 (\xEF\xBC\xA1), which looks like another; write "
         "the ordinary one"},
        {"id\nana\xEF\xBC\x91\n",
         "2: the id \"ana\xEF\xBC\x91\" has the full-width character U+FF11 (\xEF\xBC\x91), which looks like another; write "
         "the ordinary one"},
    };
    for (const Case& c : cases) {
        CommandResult r = exerciseSet(dir, c.roster);
        EXPECT_EQ(r.exitStatus, 2) << c.err;
        EXPECT_EQ(r.err, dir + "/roster.csv:" + c.err + "\n");
        EXPECT_FALSE(exists(dir + "/ex"));
    }
    // Letters of other scripts and accents are ids like any other; so are half-width forms.
    CommandResult r = exerciseSet(dir, "id\n" + ZOE + "\nzoe\n\xE6\x9D\x8E\xE5\x9B\x9B\n\xEF\xBD\xB1\n");
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(filesIn(dir + "/ex").size(), 4u);
}

TEST(ClassSheet, AMarkOutOfMaxMarkIsWorkedInDecimal)
{
    const std::string dir = freshFolder("class-mark");
    CommandResult r = exerciseSet(dir, "id\nana\nbo\ncy\n", {"--keys", dir + "/answers"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // ana hands in the key (6 of 6), bo its first step alone (1 of 6), cy nothing (0 of 6).
    const std::string key = fileText(dir + "/answers/bo.txt");
    const size_t step2 = key.find("Paso 2");
    ASSERT_NE(step2, std::string::npos);
    writeFile(dir + "/answers/bo.txt", key.substr(0, key.rfind('\n', step2 - 2) + 1));
    ASSERT_EQ(unlink((dir + "/answers/cy.txt").c_str()), 0);
    const std::vector<std::string> grade = {"--grade", dir + "/ex", "--answers", dir + "/answers"};
    // Each mark worked by hand: right / 6 of the maximum, to the hundredth, a half up.
    struct Case {
        std::string maxMark;
        std::vector<std::string> marks;  // ana, bo, cy
    } cases[] = {
        {"", {"10.00", "1.67", "0.00"}},          // 10/6 = 1.666...
        {"100", {"100.00", "16.67", "0.00"}},     // 100/6 = 16.666...
        {"7.5", {"7.50", "1.25", "0.00"}},        // 7.5/6 = 1.25 exactly
        {"7,5", {"7.50", "1.25", "0.00"}},
        {"0.03", {"0.03", "0.01", "0.00"}},       // 0.03/6 = 0.005, a half: up
        {"0.02", {"0.02", "0.00", "0.00"}},       // 0.02/6 = 0.00333...
        {"1000", {"1000.00", "166.67", "0.00"}},
        {"1", {"1.00", "0.17", "0.00"}},          // 1/6 = 0.1666...
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = grade;
        if (!c.maxMark.empty()) args.insert(args.end(), {"--max-mark", c.maxMark});
        r = viewSteps(args);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        const std::vector<std::vector<std::string>> sheet = readCsv(r.out);
        ASSERT_EQ(sheet.size(), 4u);
        ASSERT_EQ(sheet[0][sheet[0].size() - 3], "mark");
        for (size_t s = 0; s < 3; ++s) {
            EXPECT_EQ(sheet[s + 1][sheet[0].size() - 3], c.marks[s]) << c.maxMark << " " << sheet[s + 1][0];
        }
    }
    // In the workbook, a number as the sheet writes it.
    r = viewSteps({"--grade", dir + "/ex", "--answers", dir + "/answers", "--max-mark", "7.5", "--sheet",
                   dir + "/notas.xlsx"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    const Json x = readXlsx(dir + "/notas.xlsx");
    ASSERT_EQ(x["rows"].size(), 4u);
    const size_t mark = x["rows"][0].size() - 3;
    EXPECT_EQ(x["rows"][0][mark]["value"], "mark");
    EXPECT_EQ(x["rows"][2][mark], Json({{"value", 1.25}, {"type", "float"}}));
    EXPECT_EQ(x["rows"][1][mark]["value"], 7.5);

    for (const std::string bad : {"0", "0.00", "1000.01", "7.555", "-5", "abc", "1e1", "10.", ".5", "7.5x", " 10"}) {
        std::vector<std::string> args = grade;
        args.insert(args.end(), {"--max-mark", bad});
        r = viewSteps(args);
        EXPECT_EQ(r.exitStatus, 2) << bad;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "--max-mark: \"" + bad + "\" is not a mark, use a number above 0 and up to 1000 with at "
                         "most two decimals (e.g. 10 or 7.5)\n");
    }
}

TEST(ClassSheet, NoSplitAtSemicolonsOrTabsStartsACellWithAFormula)
{
    const std::string dir = freshFolder("class-split");
    // Names as a hostile roster has them: a formula after a semicolon, a tab, a line break,
    // with spaces between; a plain semicolon or tab, which stays as it was.
    const std::string roster =
        "id;name;note\n"
        "ana;\"x;=2+3;y\";\"a\t+1\"\n"
        "bo;\"b; @SUM(1)\";\"c;\t=1\"\n"
        "cy;\"line\n-1\";\"d;e\tf\"\n";
    CommandResult r = exerciseSet(dir, roster);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    r = viewSteps({"--grade", dir + "/ex", "--answers", dir + "/none", "--roster", dir + "/roster.csv"});
    ASSERT_EQ(mkdir((dir + "/none").c_str(), 0777), 0);
    r = viewSteps({"--grade", dir + "/ex", "--answers", dir + "/none", "--roster", dir + "/roster.csv"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    // Read at commas, the fields carry a ' where another split would start a cell.
    const std::vector<std::vector<std::string>> sheet = readCsv(r.out);
    ASSERT_EQ(sheet.size(), 4u);
    const std::vector<std::vector<std::string>> expected = {
        {"ana", "x;'=2+3;y", "a\t'+1"},
        {"bo", "b;' @SUM(1)", "c;'\t'=1"},
        {"cy", "line\n'-1", "d;e\tf"},
    };
    for (size_t s = 0; s < expected.size(); ++s) {
        EXPECT_EQ(std::vector<std::string>(sheet[s + 1].begin(), sheet[s + 1].begin() + 3), expected[s]);
    }
    // Split at semicolons or at tabs, as a Spanish spreadsheet's import does: no cell starts
    // with a formula's character, spaces at its start or not.
    for (const char separator : {';', '\t'}) {
        for (const std::vector<std::string>& record : readCsv(r.out, separator)) {
            for (const std::string& cell : record) {
                const size_t first = cell.find_first_not_of(' ');
                EXPECT_TRUE(first == std::string::npos || std::string("=+-@\t\r").find(cell[first]) == std::string::npos)
                    << "split at " << (separator == ';' ? "';'" : "tab") << ": [" << cell << "]";
            }
        }
    }

    // The summary's lists of ids and its quotes of a student's line, likewise, at commas too.
    const std::string ids = freshFolder("class-split-summary");
    r = exerciseSet(ids, "id\n=1+1\nx;=2\nana\n");
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    ASSERT_EQ(mkdir((ids + "/answers").c_str(), 0777), 0);
    // A line after a step that is no title: prose before the first title would be skipped.
    writeFile(ids + "/answers/ana.txt", "Paso 1 T\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\nhello;@x\n");
    r = viewSteps({"--grade", ids + "/ex", "--answers", ids + "/answers", "--roster", ids + "/roster.csv"});
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_NE(r.err.find("\nNo answers file: '=1+1, x;'=2\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("unknown title \"hello;'@x\""), std::string::npos) << r.err;
    for (const char separator : {';', ',', '\t'}) {
        const std::string script =
            "import csv, io, json, sys\n"
            "print(json.dumps(list(csv.reader(io.StringIO(sys.stdin.read(), newline=''), delimiter=sys.argv[1]))))\n";
        const CommandResult split = runCommand({"/usr/bin/python3", "-c", script, std::string(1, separator)}, r.err);
        ASSERT_EQ(split.exitStatus, 0) << split.err;
        for (const std::vector<std::string>& record : Json::parse(split.out).get<std::vector<std::vector<std::string>>>()) {
            for (const std::string& cell : record) {
                const size_t first = cell.find_first_not_of(' ');
                EXPECT_TRUE(first == std::string::npos || std::string("=+-@").find(cell[first]) == std::string::npos)
                    << "the summary split at " << separator << ": [" << cell << "]";
            }
        }
    }
}

TEST(ClassSheet, OnATerminalTheSheetShowsEscapesNotTheirEffect)
{
    const std::string dir = freshFolder("class-terminal");
    CommandResult r = exerciseSet(dir, "id,name\nana,\"Ana\x1b[31m\x1b]0;title\x07\"\nbo,Bo\n");
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // view-steps with standard output a terminal (a pseudo-terminal here), its bytes as shown.
    const std::string script =
        "import os, pty, sys\n"
        "pid, fd = pty.fork()\n"
        "if pid == 0:\n"
        "    os.dup2(os.open(os.devnull, os.O_WRONLY), 2)\n"
        "    os.execv(sys.argv[1], sys.argv[1:])\n"
        "out = b''\n"
        "while True:\n"
        "    try: chunk = os.read(fd, 65536)\n"
        "    except OSError: break\n"
        "    if not chunk: break\n"
        "    out += chunk\n"
        "os.waitpid(pid, 0)\n"
        "sys.stdout.buffer.write(out)\n";
    r = runCommand({"/usr/bin/python3", "-c", script, VIEW_STEPS_PATH, "--grade", dir + "/ex", "--answers",
                    dir + "/ex", "--roster", dir + "/roster.csv"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x07'), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\xEF\xBB\xBF"), std::string::npos) << "a byte-order mark on the screen";
    EXPECT_EQ(r.out.rfind("id,name,Paso 1 T,", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nana,Ana\\x1b[31m\\x1b]0;title\\x07,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nbo,Bo,"), std::string::npos) << r.out;
    // Into a file or a pipe the sheet keeps its bytes.
    r = viewSteps({"--grade", dir + "/ex", "--answers", dir + "/ex", "--roster", dir + "/roster.csv"});
    EXPECT_NE(r.out.find("\r\nana,Ana\x1b[31m\x1b]0;title\x07,"), std::string::npos) << r.out;
}

TEST(ClassSheet, ALineBreakInARosterFieldReachesTheWorkbookAsTheCsvKeepsIt)
{
    const std::string dir = freshFolder("class-xlsx-breaks");
    const std::string roster = "id,name,note\nana,\"Ana\nMar\xC3\xAD" "a\",\"a\tb\"\nbo,\"Bo\x01Li\",plain\n";
    CommandResult r = exerciseSet(dir, roster);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::vector<std::string> grade = {"--grade", dir + "/ex", "--answers", dir + "/ex", "--roster",
                                            dir + "/roster.csv"};
    const std::vector<std::vector<std::string>> csv = readCsv(viewSteps(grade).out);
    ASSERT_EQ(csv.size(), 3u);
    std::vector<std::string> args = grade;
    args.insert(args.end(), {"--sheet", dir + "/notas.xlsx"});
    r = viewSteps(args);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const Json x = readXlsx(dir + "/notas.xlsx");
    ASSERT_EQ(x["rows"].size(), 3u);
    // The line break and the tab as the CSV keeps them, not a space and not "\x0a".
    EXPECT_EQ(csv[1][1], "Ana\nMar\xC3\xAD" "a");
    EXPECT_EQ(x["rows"][1][1]["value"], csv[1][1]);
    EXPECT_EQ(x["rows"][1][2]["value"], "a\tb");
    // A control byte XML cannot hold is shown escaped, the rest of its field kept.
    EXPECT_EQ(x["rows"][2][1]["value"], "Bo\\x01Li");
}

TEST(ClassSheet, TheWorkbooksSheetIsNamedForTheGradesInTheReadersLanguage)
{
    const std::string dir = freshFolder("class-sheet-name");
    CommandResult r = exerciseSet(dir, "id\n0458123\n");
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::string names =
        "import sys, openpyxl\nprint(openpyxl.load_workbook(sys.argv[1]).sheetnames)\n";
    for (const auto& [language, name] : {std::pair<std::string, std::string>{"LANGUAGE=es", "Notas"},
                                         {"LANG=C", "Grades"}}) {
        const std::string path = dir + "/" + name + ".xlsx";
        r = viewStepsWith({language}, {"--grade", dir + "/ex", "--answers", dir + "/ex", "--sheet", path});
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_EQ(runCommand({"/usr/bin/python3", "-c", names, path}).out, "['" + name + "']\n");
        // An id that looks like a number stays text, its leading zero kept.
        EXPECT_EQ(readXlsx(path)["rows"][1][0], Json({{"value", "0458123"}, {"type", "str"}}));
    }
}

}  // namespace
