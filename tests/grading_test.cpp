// A whole class at once, as a teacher runs it: an exercise per student of a roster, the
// class's answers graded into one CSV sheet (read back with Python's csv module) and the
// summary of what the class got right and which slips it made.
#include "run_command.h"
#include "test_files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

// Follows symbolic links and takes folders as well as files; a path that stat cannot reach for
// whatever reason, a link to nothing included, counts as absent. The tests ask it about output
// folders that a refused run must not leave behind.
bool exists(const std::string& path)
{
    // The word struct is needed: the function stat has the same name as the type and would hide
    // it.
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// A view file without its first line, the comment: the view itself.
std::string settingsOf(const std::string& viewFile)
{
    // With no line break, find gives npos and npos + 1 wraps to 0, so a text of one line comes
    // back whole instead of throwing.
    return viewFile.substr(viewFile.find('\n') + 1);
}

// The seed as the documentation derives it, worked out here: FNV-1a over the course text, a
// zero byte and the id.
uint32_t documentedSeed(const std::string& course, const std::string& id)
{
    // Unsigned 32-bit on purpose: each multiplication below may overflow, and FNV-1a is defined
    // with that wrap modulo 2^32. A signed type would make the overflow undefined.
    uint32_t hash = 2166136261u;
    // The zero byte is built with its length, since a literal "\0" would convert to an empty
    // string and add nothing. It keeps course and id apart: "ab" with "c" and "a" with "bc" would
    // otherwise hash the same bytes.
    const std::string bytes = course + std::string(1, '\0') + id;
    // Read as unsigned char: where plain char is signed, a byte of an accented id such as 0xC3
    // would extend its sign and flip the upper 24 bits of the hash as well.
    for (unsigned char c : bytes) {
        // The XOR comes before the multiplication; the other order is FNV-1, which gives other
        // seeds.
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

// A roster whose ids and names are awkward: accents in UTF-8, commas, quotes, a line break
// inside a quoted field.
const std::string ROSTER =
    "id,name,note\r\n"
    "ana.p\xC3\xA9rez,\"P\xC3\xA9rez, Ana\",\"says \"\"hi\"\"\"\r\n"
    "bo-42,Bo Li,\r\n"
    "Zo\xC3\xAB,\"Zo\xC3\xAB \"\"Z\"\" M\xC3\xBCller\",\"line one\nline two\"\r\n"
    "c_3,\xC3\x87,x\r\n";
// The ids of ROSTER in their order, to be changed together with it. The count 4 is also spelled
// out in the message the first test expects: the quoted line break makes five lines of data, but
// still four students.
const std::vector<std::string> ROSTER_IDS = {"ana.p\xC3\xA9rez", "bo-42", "Zo\xC3\xAB", "c_3"};

// Runs the same roster three times, twice with one course text and once with another: the first
// two folders must agree byte for byte, the third must differ for each student. The seed may
// therefore depend on the course and the id, but not on the folder or the run.
TEST(ExerciseSet, TheSameRosterGivesTheSameDistinctFilesEverywhere)
{
    const std::string dir = freshFolder("grading-set");
    const std::string roster = dir + "/roster.csv";
    writeFile(roster, ROSTER);
    const std::string course = "Graphics 2026";
    CommandResult first = viewSteps({"--exercise-set", roster, "--out", dir + "/a", "--course", course});
    ASSERT_EQ(first.exitStatus, 0) << first.err;
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(first.out, "4 exercises written to " + dir +
                             "/a/, one ID.view per student (kind 3, documented method)\n");
    // This folder is given with a trailing slash and the first one without, so both spellings have
    // to lead to the same files.
    CommandResult again = viewSteps({"--exercise-set", roster, "--out", dir + "/b/", "--course", course});
    ASSERT_EQ(again.exitStatus, 0) << again.err;
    CommandResult otherCourse = viewSteps({"--exercise-set", roster, "--out", dir + "/c", "--course", "Graphics 2027"});
    ASSERT_EQ(otherCourse.exitStatus, 0) << otherCourse.err;

    std::set<std::string> expectedNames, views;
    for (const std::string& id : ROSTER_IDS) expectedNames.insert(id + ".view");
    // Compares the whole listing, so a leftover temporary file or an extra exercise fails here
    // too, not just a missing one.
    EXPECT_EQ(filesIn(dir + "/a"), expectedNames);
    for (const std::string& id : ROSTER_IDS) {
        SCOPED_TRACE(id);
        const std::string text = fileText(dir + "/a/" + id + ".view");
        EXPECT_EQ(text, fileText(dir + "/b/" + id + ".view"));
        // The first lines name no course, so they say nothing about whether the view changed; only
        // the settings are compared.
        EXPECT_NE(settingsOf(text), settingsOf(fileText(dir + "/c/" + id + ".view")));
        // Handed out as it is: the comment names the student, not the seed.
        EXPECT_EQ(text.substr(0, text.find('\n') + 1),
                  "# view-steps exercise for " + id + ": kind 3 (perspective-to-parallel), "
                  "documented method\n");
        EXPECT_EQ(text.find("seed"), std::string::npos);
        views.insert(settingsOf(text));
        // The seed is the documented one: the single exercise of that seed is the same view.
        const std::string single =
            viewSteps({"--exercise", std::to_string(documentedSeed(course, id))}).out;
        // The first line names the student in the set, so it is cut from both texts before they
        // are compared.
        EXPECT_EQ(settingsOf(text), settingsOf(single));
        // And view-steps reads it as the key.
        CommandResult key = viewSteps({dir + "/a/" + id + ".view"});
        EXPECT_EQ(key.exitStatus, 0);
        EXPECT_EQ(key.err, "");
    }
    // A set drops duplicates, so its size equals the number of students only when no two views are
    // the same. The settings are inserted without the comment; with it, the id alone would make
    // each entry distinct.
    EXPECT_EQ(views.size(), ROSTER_IDS.size()) << "two students share a view";

    // --kind and --method reach every file.
    CommandResult parallel = viewSteps({"--exercise-set", roster, "--out", dir + "/d", "--kind", "1", "--method", "textbook"});
    ASSERT_EQ(parallel.exitStatus, 0) << parallel.err;
    // The leading line break ties the match to a settings line, so the mention of the kind in the
    // comment cannot satisfy it. The spacing between key and value is part of what is checked.
    EXPECT_NE(fileText(dir + "/d/bo-42.view").find("\nkind    1\nmethod  textbook\n"), std::string::npos)
        << fileText(dir + "/d/bo-42.view");
}

TEST(ExerciseSet, RefusesUnsafeIdsAndWritesNoFileAtAll)
{
    const std::string dir = freshFolder("grading-refuse");
    const std::string NO_ID_COLUMN =
        "the header names no column of ids (\"id\", \"ID number\", \"N\xC3\xBAmero de ID\", \xE2\x80\xA6); it has ";
    struct Case {
        std::string roster, err;
    } cases[] = {
        {"id,name\nana,Ana\na/b,Slash\n", "R:3: the id \"a/b\" has a slash; it names a file\n"},
        {"id,name\nana,Ana\n..,Dots\n", "R:3: the id \"..\" is \".\" or holds \"..\"; it names a file\n"},
        {"id,name\n../up,Up\n", "R:2: the id \"../up\" has a slash; it names a file\n"},
        {"id,name\nx..y,Dots\n", "R:2: the id \"x..y\" is \".\" or holds \"..\"; it names a file\n"},
        {"id,name\n\"a\x01z\",Control\n", "R:2: the id \"a\\x01z\" has a control character or is not UTF-8\n"},
        {"id,name\n,Nobody\n", "R:2: the id is empty\n"},
        {"id,name\n\"a\nb\",Break\n", "R:2: the id \"a\\x0ab\" has a control character or is not UTF-8\n"},
        {"id,name\nana,Ana\n\"Pérez, \"\"B\"\"\",\"two\nlines\"\nana,Again\n",
         "R:3: the id \"Pérez, \"B\"\" has the character \", which Windows does not allow in a file name\n"
         "R:5: the id \"ana\" is already on line 2\n"},
        {"id,name\nAna,Ana\nana,Also\n",
         "R:3: the id \"ana\" is already on line 2 (ids apart only by letter case would share a file)\n"},
        {"name,mail\nAna,a@x\n", "R:1: " + NO_ID_COLUMN + "\"name\", \"mail\": name the ids' column with --id-column NAME\n"},
        {"name;mail\nAna;a@x\n", "R:1: " + NO_ID_COLUMN + "\"name\", \"mail\": name the ids' column with --id-column NAME\n"},
        {"id,name\nana\n", "R:2: 1 field, the header has 2\n"},
        {"id,name\nana,\"Ana\n", "R:2: a quoted field is not closed\n"},
        {"", "R: empty; a roster is CSV with a header naming a column \"id\"\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string roster = dir + "/roster" + std::to_string(n) + ".csv";
        const std::string out = dir + "/out" + std::to_string(n++);
        writeFile(roster, c.roster);
        CommandResult r = viewSteps({"--exercise-set", roster, "--out", out});
        // Every line starts with R, the roster's name.
        std::string expected;
        for (size_t at = 0; at < c.err.size(); at = c.err.find('\n', at) + 1) {
            expected += roster + c.err.substr(at + 1, c.err.find('\n', at) - at);
        }
        EXPECT_EQ(r.exitStatus, 2) << c.roster;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, expected);
        EXPECT_FALSE(exists(out)) << c.roster;
    }

    // An existing exercise is kept, and no other file is written, unless --force.
    const std::string roster = dir + "/roster.csv", out = dir + "/kept";
    writeFile(roster, ROSTER);
    ASSERT_EQ(mkdir(out.c_str(), 0777), 0);
    writeFile(out + "/bo-42.view", "# by hand\n");
    CommandResult r = viewSteps({"--exercise-set", roster, "--out", out});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.err, out + "/bo-42.view: already there with other contents; --force replaces it\n");
    EXPECT_EQ(filesIn(out), std::set<std::string>{"bo-42.view"});
    EXPECT_EQ(fileText(out + "/bo-42.view"), "# by hand\n");
    r = viewSteps({"--exercise-set", roster, "--out", out, "--force"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(filesIn(out).size(), 4u);
    EXPECT_EQ(fileText(out + "/bo-42.view").rfind("# view-steps exercise for bo-42: ", 0), 0u);

    // A disk that takes no file over 300 bytes: the last student's, with a long id in its
    // comment, fails after the others were written; nothing is left, not even the folder.
    const std::string longId(150, 'x');
    writeFile(dir + "/long.csv", "id\na\nb\n" + longId + "\n");
    r = viewSteps({"--exercise-set", dir + "/long.csv", "--out", dir + "/full"}, "", 300);
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "cannot write " + dir + "/full/" + longId + ".view: File too large\n");
    EXPECT_FALSE(exists(dir + "/full")) << "files left: " << filesIn(dir + "/full").size();

    // A folder that cannot be made, and options that need their partner.
    r = viewSteps({"--exercise-set", roster, "--out", roster + "/sub"});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.err, "--out: " + roster + " is not a folder\n");
    r = viewSteps({"--exercise-set", roster});
    EXPECT_EQ(r.err, "--exercise-set: needs --out DIR, the folder for the exercises\n");
    r = viewSteps({"--exercise-set", roster, "--out", out, "--tolerance", "0.1"});
    EXPECT_EQ(r.err, "--tolerance: not with --exercise-set\n");
}

// ---- Grading -----------------------------------------------------------------------

// One step of an exercise as its JSON lists it: the title (empty for the unreported M),
// the symbol, and the sixteen values, row-major.
struct Step {
    // The symbol finds a step whatever its number in the report: the report's "Paso 1 T" is T1 and
    // its "Paso 3 T" is T2, which the titles tell apart by number alone.
    std::string title, symbol;
    std::vector<double> m;
};

// Runs view-steps on the file and turns its JSON into steps, in the order they are applied. An
// empty method passes no option, so the one the file sets, or the default, holds. If the run fails
// and prints no JSON, parse throws and the test ends there.
std::vector<Step> stepsOf(const std::string& viewFile, const std::string& method = "")
{
    std::vector<std::string> args = {viewFile, "--format", "json"};
    if (!method.empty()) args.insert(args.end(), {"--method", method});
    const Json j = Json::parse(viewSteps(args).out);
    std::vector<Step> steps;
    for (const Json& s : j["steps"]) {
        // A null title must be caught before get<std::string>, which throws on null. It becomes
        // the empty string, the sign by which answersFor leaves the step out of what a student
        // writes.
        Step step{s["title"].is_null() ? "" : s["title"].get<std::string>(), s["symbol"], {}};
        for (const Json& row : s["rows"]) {
            // Rows are appended one after the other, so row r, column c (from 0) lands at 4 * r +
            // c. The element numbers used in the slips below rest on this.
            for (const Json& v : row) step.m.push_back(v.get<double>());
        }
        steps.push_back(step);
    }
    return steps;
}

// The matrix product a * b of two row-major 4x4 matrices. With column vectors, b is the one
// applied first.
std::vector<double> multiplied(const std::vector<double>& a, const std::vector<double>& b)
{
    // Starts from zeros because the innermost loop adds to each element four times.
    std::vector<double> out(16, 0.0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) out[4 * i + j] += a[4 * i + k] * b[4 * k + j];
    return out;
}

// The product of the steps in the order listed, the first applied (on the right).
std::vector<double> total(const std::vector<Step>& steps)
{
    // Each later step multiplies from the left: T1, R, T2 give T2 * (R * T1). Swapping the
    // arguments would build the very slip that "wrong order" stands for. The list must not be
    // empty, since front() is read without a check.
    std::vector<double> product = steps.front().m;
    for (size_t i = 1; i < steps.size(); ++i) product = multiplied(steps[i].m, product);
    return product;
}

// Writes a matrix the way a student would hand it in: a title line and four lines of four numbers,
// five lines in all. The tests count on those five lines when they expect line numbers in
// messages. A negated zero prints as -0.000000, so the grader meets that spelling too.
std::string answer(const std::string& title, const std::vector<double>& m, int decimals = 6)
{
    std::string t = title + "\n";
    char value[64];
    for (int i = 0; i < 16; ++i) {
        // The index i counts through the row-major values, so 3, 7, 11 and 15 end a row and take
        // the line break.
        std::snprintf(value, sizeof value, "%.*f%s", decimals, m[i], i % 4 == 3 ? "\n" : " ");
        t += value;
    }
    return t;
}

// Takes the matrix by value and hands back the changed copy, so the exact step stays intact for
// other uses. The elements are row-major indices from 0: 3, 7, 11 are the translation column
// without its corner 15, while 0 to 3, 4 to 7 and 8 to 11 are rows 1, 2 and 3.
std::vector<double> negated(std::vector<double> m, std::initializer_list<int> elements)
{
    for (int i : elements) m[i] = -m[i];
    return m;
}

// Element 4 * r + c moves to 4 * c + r: index 2 (row 1, column 3) goes to 8 (row 3, column 1), and
// the diagonal 0, 5, 10, 15 stays.
std::vector<double> transposed(const std::vector<double>& m)
{
    std::vector<double> t(16);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) t[4 * c + r] = m[4 * r + c];
    return t;
}

// The reference points into the list passed in, so the list has to outlive it or the caller has to
// copy within the same expression.
const Step& stepWith(const std::vector<Step>& steps, const std::string& symbol)
{
    for (const Step& s : steps) {
        if (s.symbol == symbol) return s;
    }
    // Marks the test as failed but still returns a step, since a reference must refer to
    // something; the caller goes on with the first step. This needs a list that is not empty.
    ADD_FAILURE() << "no step " << symbol;
    return steps.front();
}

// The answers each student hands in, made from the student's own exercise: the slip is
// made here, by hand, on the exact steps.
std::string answersFor(const std::string& who, const std::string& viewFile)
{
    const std::vector<Step> steps = stepsOf(viewFile);
    // These four refer into steps, which therefore must not change below. The slips in the total
    // are made in a separate copy for that reason.
    const Step &t1 = stepWith(steps, "T1"), &r = stepWith(steps, "R"), &sh = stepWith(steps, "SH"),
               &s = stepWith(steps, "S");
    const std::string TOTAL = "Transformacion Total =";
    if (who == "all right") {
        std::string text;
        // M has no title in the documented kind 3, so no matrix is written for it, yet total()
        // still multiplies it in. That makes five steps and the total: the six that the sheet
        // counts as asked.
        for (const Step& step : steps) {
            if (!step.title.empty()) text += answer(step.title, step.m);
        }
        return text + answer(TOTAL, total(steps), 4);
    }
    if (who == "R transposed") {
        // Guards the test itself: if R equalled its transpose, the answer would be right and the
        // grader would have no slip to name.
        EXPECT_NE(transposed(r.m), r.m) << "a symmetric R has no transpose slip";
        return answer(r.title, transposed(r.m));
    }
    // Only the three translation values change sign and the corner stays 1. The "T1 column" slip
    // below also turns the corner into -1, and the grader has to tell the two apart by that one
    // element.
    if (who == "translation") return answer(t1.title, negated(t1.m, {3, 7, 11}));
    if (who == "u and v") return answer(r.title, negated(r.m, {0, 1, 2, 3, 4, 5, 6, 7}));
    if (who == "S row") return answer(s.title, negated(s.m, {8, 9, 10, 11}));
    if (who == "T1 column") return answer(t1.title, negated(t1.m, {3, 7, 11, 15}));
    if (who == "textbook SH") {
        // The list returned by stepsOf is a temporary that lives until the end of this statement,
        // so m is copied out of it here. Keeping a reference to the step instead would leave it
        // dangling.
        const std::vector<double> textbook = stepWith(stepsOf(viewFile, "textbook"), "SH").m;
        EXPECT_NE(textbook, sh.m);
        return answer(sh.title, textbook);
    }
    std::vector<Step> formed = steps;
    if (who == "wrong order") {
        // Reversed, the list makes total() build T1 * R * ... * M in place of M * ... * R * T1.
        // Each step is right in itself; only the order of the product is not.
        formed.assign(steps.rbegin(), steps.rend());
    } else if (who == "without M") {
        formed.pop_back();  // the documented kind 3 lists M last
    } else if (who == "without SH") {
        // Index 3 counts from 0 through T1, R, T2, SH, so the shear is the step left out. This
        // rests on the list of the documented kind 3, as does the index 1 for R just below.
        formed.erase(formed.begin() + 3);
    } else if (who == "total u and v") {
        formed[1].m = negated(r.m, {0, 1, 2, 3, 4, 5, 6, 7});
    } else if (who == "one off") {
        // One element of the shear (row 1, column 3) is off by 0.01. That fits none of the named
        // slips, so the sheet must say wrong and leave the slip empty; the right T1 beside it
        // gives this student 1 of 6.
        std::vector<double> off = sh.m;
        off[2] += 0.01;
        return answer(t1.title, t1.m) + answer(sh.title, off);
    } else {
        // An unknown name fails the test; what follows then hands in the unchanged total, so the
        // function still returns a text.
        ADD_FAILURE() << who;
    }
    return answer(TOTAL, total(formed), 4);
}

// The grade sheet read back by Python's csv module, as a list of records.
std::vector<std::vector<std::string>> readCsv(const std::string& path)
{
    const std::string script =
        "import csv, json, sys\n"
        "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
        "    print(json.dumps(list(csv.reader(f, strict=True))))\n";
    // Written as "CSV UTF-8" is, after a byte-order mark, which the reader takes away.
    EXPECT_EQ(fileText(path).rfind("\xEF\xBB\xBF", 0), 0u) << path;
    CommandResult r = runCommand({"/usr/bin/python3", "-c", script, path});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    return Json::parse(r.out).get<std::vector<std::vector<std::string>>>();
}

TEST(Grade, EveryVerdictAndSlipInOneSheetAndSummary)
{
    const std::string dir = freshFolder("grading-grade");
    // The students, in roster order, with what each hands in.
    const std::vector<std::pair<std::string, std::string>> students = {
        {"ana.p\xC3\xA9rez", "all right"}, {"bo", "R transposed"}, {"Zo\xC3\xAB", "R transposed"},
        {"c1", "translation"},   {"c2", "u and v"},      {"c3", "S row"},
        {"c4", "T1 column"},     {"c5", "textbook SH"},  {"c6", "wrong order"},
        {"c7", "without M"},     {"c8", "without SH"},   {"c9", "total u and v"},
        {"c10", "one off"},      {"d", "unreadable"},    {"e", "missing"}};
    std::string roster = "name,id\r\n";
    for (const auto& [id, who] : students) roster += "\"" + who + ", \"\"" + id + "\"\"\"," + id + "\r\n";
    writeFile(dir + "/roster.csv", roster);
    const std::string exercises = dir + "/ex", answers = dir + "/answers";
    ASSERT_EQ(viewSteps({"--exercise-set", dir + "/roster.csv", "--out", exercises}).exitStatus, 0);
    ASSERT_EQ(mkdir(answers.c_str(), 0777), 0);
    for (const auto& [id, who] : students) {
        if (who == "missing") continue;
        writeFile(answers + "/" + id + ".txt",
                  who == "unreadable" ? "Paso 1 T =\n1 0 x 0\nmy notes\n"
                                      : answersFor(who, exercises + "/" + id + ".view"));
    }
    writeFile(answers + "/zz.txt", "Paso 1 T =\n");

    CommandResult r = viewSteps({"--grade", exercises, "--answers", answers, "--roster",
                                 dir + "/roster.csv", "--summary", dir + "/summary.txt"});
    EXPECT_EQ(r.exitStatus, 1) << r.err;  // one file could not be read
    EXPECT_EQ(r.err, "");
    writeFile(dir + "/grades.csv", r.out);
    const std::vector<std::vector<std::string>> sheet = readCsv(dir + "/grades.csv");

    const std::vector<std::string> header = {"id", "name", "Paso 1 T", "Paso 2 R", "Paso 3 T",
                                             "Paso 4 Sh", "Paso 5 S", "Transformacion Total",
                                             "steps asked", "steps right", "mark", "slips", "problem"};
    ASSERT_EQ(sheet.size(), students.size() + 1);
    EXPECT_EQ(sheet[0], header);
    // Each student's verdicts: the steps (T1 R T2 SH S total), the count and the slip.
    const std::string C = "correct", W = "wrong", N = "not answered", U = "unreadable";
    const std::map<std::string, std::vector<std::string>> expected = {
        {"all right", {C, C, C, C, C, C, "6", "6", "10.00", "", ""}},
        {"R transposed", {N, W, N, N, N, N, "6", "0", "0.00", "R transposed", ""}},
        {"translation", {W, N, N, N, N, N, "6", "0", "0.00", "T1 translation sign flipped", ""}},
        {"u and v", {N, W, N, N, N, N, "6", "0", "0.00", "R with u and v negated", ""}},
        {"S row", {N, N, N, N, W, N, "6", "0", "0.00", "S row 3 sign flipped", ""}},
        {"T1 column", {W, N, N, N, N, N, "6", "0", "0.00", "T1 column 4 sign flipped", ""}},
        {"textbook SH", {N, N, N, W, N, N, "6", "0", "0.00", "SH of the textbook method", ""}},
        {"wrong order", {N, N, N, N, N, W, "6", "0", "0.00", "total in the wrong order", ""}},
        {"without M", {N, N, N, N, N, W, "6", "0", "0.00", "total without M", ""}},
        {"without SH", {N, N, N, N, N, W, "6", "0", "0.00", "total without SH", ""}},
        {"total u and v", {N, N, N, N, N, W, "6", "0", "0.00", "total with u and v negated", ""}},
        {"one off", {C, N, N, W, N, N, "6", "1", "1.67", "", ""}},
        {"unreadable", {U, U, U, U, U, U, "6", "0", "", "", answers + "/d.txt:2: \"x\" is not a number"}},
        {"missing", {N, N, N, N, N, N, "6", "0", "0.00", "", ""}},
    };
    for (size_t i = 0; i < students.size(); ++i) {
        const auto& [id, who] = students[i];
        std::vector<std::string> row = {id, who + ", \"" + id + "\""};
        const std::vector<std::string>& verdicts = expected.at(who);
        row.insert(row.end(), verdicts.begin(), verdicts.end());
        EXPECT_EQ(sheet[i + 1], row) << who;
    }

    const std::string summary =
        "15 students: 13 answers files read, 1 missing (every step not answered), 1 unreadable.\n"
        "\n"
        "Right, per step:\n"
        "  Paso 1 T: 2 students (13%)\n"
        "  Paso 2 R: 1 student (7%)\n"
        "  Paso 3 T: 1 student (7%)\n"
        "  Paso 4 Sh: 1 student (7%)\n"
        "  Paso 5 S: 1 student (7%)\n"
        "  Transformacion Total: 1 student (7%)\n"
        "\n"
        "Slips, most frequent first:\n"
        "  R transposed: 2 students (13%)\n"
        "  R with u and v negated: 1 student (7%)\n"
        "  S row 3 sign flipped: 1 student (7%)\n"
        "  SH of the textbook method: 1 student (7%)\n"
        "  T1 column 4 sign flipped: 1 student (7%)\n"
        "  T1 translation sign flipped: 1 student (7%)\n"
        "  total in the wrong order: 1 student (7%)\n"
        "  total with u and v negated: 1 student (7%)\n"
        "  total without M: 1 student (7%)\n"
        "  total without SH: 1 student (7%)\n"
        "\n"
        "Could not be read:\n"
        "  d: " + answers + "/d.txt:2: \"x\" is not a number\n"
        "\n"
        "No answers file: e\n"
        "\n"
        "Not graded:\n"
        "  " + answers + "/zz.txt: no exercise zz.view\n";
    EXPECT_EQ(fileText(dir + "/summary.txt"), summary);

    // Without the roster: sorted by id, no roster columns, the summary on stderr.
    r = viewSteps({"--grade", exercises, "--answers", answers, "--decimals", "2"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, summary);
    const std::string sorted = r.out;
    writeFile(dir + "/sorted.csv", sorted);
    const std::vector<std::vector<std::string>> bare = readCsv(dir + "/sorted.csv");
    ASSERT_EQ(bare.size(), students.size() + 1);
    EXPECT_EQ(bare[0][1], "Paso 1 T");
    std::vector<std::string> ids;
    for (size_t i = 1; i < bare.size(); ++i) ids.push_back(bare[i][0]);
    // Byte by byte, whatever the locale: capitals before small letters, c10 before c2.
    EXPECT_EQ(ids, (std::vector<std::string>{"Zo\xC3\xAB", "ana.p\xC3\xA9rez", "bo", "c1", "c10", "c2",
                                             "c3", "c4", "c5", "c6", "c7", "c8", "c9", "d", "e"}));
    // Every file read: exit 0.
    ASSERT_EQ(unlink((answers + "/d.txt").c_str()), 0);
    r = viewSteps({"--grade", exercises, "--answers", answers});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
}

TEST(Grade, AClassOfMixedKindsHasAColumnForEveryStep)
{
    // A perspective exercise answered right, and a parallel one not answered (its steps T1,
    // R, SH, Tpar, Spar print as Paso 1 T, 2 R, 3 Sh, 4 T, 4 S): each step a column, the
    // total last; each step's share taken among the exercises that have it.
    const std::string dir = freshFolder("grading-mixed");
    const std::string exercises = dir + "/ex", answers = dir + "/answers";
    ASSERT_EQ(mkdir(exercises.c_str(), 0777), 0);
    ASSERT_EQ(mkdir(answers.c_str(), 0777), 0);
    writeFile(exercises + "/a.view", viewSteps({"--exercise", "7", "--kind", "2"}).out);
    writeFile(exercises + "/b.view", viewSteps({"--exercise", "7", "--kind", "1"}).out);
    writeFile(answers + "/a.txt", viewSteps({exercises + "/a.view"}).out);
    CommandResult r = viewSteps({"--grade", exercises, "--answers", answers});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    const std::string C = "correct", N = "not answered";
    writeFile(dir + "/grades.csv", r.out);
    const std::vector<std::vector<std::string>> sheet = readCsv(dir + "/grades.csv");
    ASSERT_EQ(sheet.size(), 3u);
    EXPECT_EQ(sheet[0], (std::vector<std::string>{"id", "Paso 1 T", "Paso 2 R", "Paso 3 T", "Paso 4 Sh",
                                                  "Paso 5 S", "Paso 3 Sh", "Paso 4 T", "Paso 4 S",
                                                  "Transformacion Total", "steps asked", "steps right",
                                                  "mark", "slips", "problem"}));
    EXPECT_EQ(sheet[1], (std::vector<std::string>{"a", C, C, C, C, C, "", "", "", C, "6", "6", "10.00", "", ""}));
    EXPECT_EQ(sheet[2], (std::vector<std::string>{"b", N, N, "", "", "", N, N, N, N, "6", "0", "0.00", "", ""}));
    EXPECT_NE(r.err.find("Right, per step:\n  Paso 1 T: 1 student (50%)\n  Paso 2 R: 1 student (50%)\n"
                         "  Paso 3 T: 1 student (100%)\n  Paso 4 Sh: 1 student (100%)\n"
                         "  Paso 5 S: 1 student (100%)\n  Paso 3 Sh: 0 students (0%)\n"
                         "  Paso 4 T: 0 students (0%)\n  Paso 4 S: 0 students (0%)\n"
                         "  Transformacion Total: 1 student (50%)\n"),
              std::string::npos)
        << r.err;
}

TEST(Grade, AFileNameATerminalCouldNotShowIsEscapedInTheProblem)
{
    const std::string dir = freshFolder("grading-shown-names");
    const std::string exercises = dir + "/ex", answers = dir + "/answers";
    ASSERT_EQ(mkdir(exercises.c_str(), 0777), 0);
    ASSERT_EQ(mkdir(answers.c_str(), 0777), 0);
    // Empty exercises, unreadable each: a byte that is not UTF-8, a tab, and a plain name.
    for (const char* id : {"caf\xff", "tab\tx", "plain"}) writeFile(exercises + "/" + id + ".view", "");
    CommandResult r = viewSteps({"--grade", exercises, "--answers", answers});
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_EQ(r.out, "\xEF\xBB\xBFid,steps asked,steps right,mark,slips,problem\r\n"
                     "caf\xff,0,0,,,\"" + exercises + "/caf\\xff.view: empty, no settings in it\"\r\n"
                     "plain,0,0,,,\"" + exercises + "/plain.view: empty, no settings in it\"\r\n"
                     "tab\tx,0,0,,,\"" + exercises + "/tab\\x09x.view: empty, no settings in it\"\r\n");
    // The summary is read on a terminal: its ids are escaped too, a missing file's as well.
    writeFile(exercises + "/esc\x1b[31m.view", viewSteps({"--exercise", "7"}).out);
    r = viewSteps({"--grade", exercises, "--answers", answers});
    EXPECT_NE(r.err.find("Could not be read:\n"
                         "  caf\\xff: " + exercises + "/caf\\xff.view: empty, no settings in it\n"
                         "  plain: " + exercises + "/plain.view: empty, no settings in it\n"
                         "  tab\\x09x: " + exercises + "/tab\\x09x.view: empty, no settings in it\n"
                         "\nNo answers file: esc\\x1b[31m\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);

    // Nor does a matrix that is no step of the exercise bring the escape in with its id.
    writeFile(answers + "/esc\x1b[31m.txt", "Paso 7 Q =\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n");
    r = viewSteps({"--grade", exercises, "--answers", answers});
    EXPECT_NE(r.err.find("\nNot steps of the exercise, not graded:\n  esc\\x1b[31m: Paso 7 Q (line 1)\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
}

TEST(Grade, OnlyABadFolderOrRosterEndsTheRun)
{
    const std::string dir = freshFolder("grading-badgrade");
    ASSERT_EQ(mkdir((dir + "/empty").c_str(), 0777), 0);
    writeFile(dir + "/bad.csv", "name\nAna\n");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--grade", dir + "/none", "--answers", dir + "/empty"},
         dir + "/none: cannot open the folder: No such file or directory\n"},
        {{"--grade", dir + "/empty", "--answers", dir + "/none"},
         dir + "/none: cannot open the folder: No such file or directory\n"},
        {{"--grade", dir + "/empty", "--answers", dir + "/empty"}, dir + "/empty: no exercises (ID.view) in it\n"},
        {{"--grade", dir + "/empty", "--answers", dir + "/empty", "--roster", dir + "/bad.csv"},
         dir + "/bad.csv:1: the header names no column of ids (\"id\", \"ID number\", \"N\xC3\xBAmero de ID\", "
                        "\xE2\x80\xA6); it has \"name\": name the ids' column with --id-column NAME\n"},
        {{"--grade", dir + "/empty"}, "--grade: needs --answers DIR, the folder of ID.txt\n"},
        {{"--grade", dir + "/empty", "--answers", dir + "/empty", "--force"}, "--force: not with --grade\n"},
        {{"--grade", dir + "/empty", "--answers", dir + "/empty", "--decimals", "3", "--tolerance", "1"},
         "--tolerance: replaces the rule that --decimals sets; give one of them\n"},
    };
    for (const Case& c : cases) {
        CommandResult r = viewSteps(c.args);
        EXPECT_EQ(r.exitStatus, 2) << c.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    // A roster student without an exercise is "no exercise", not the end.
    writeFile(dir + "/one.csv", "id\nana\n");
    CommandResult r = viewSteps({"--grade", dir + "/empty", "--answers", dir + "/empty", "--roster", dir + "/one.csv"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "\xEF\xBB\xBFid,steps asked,steps right,mark,slips,problem\r\nana,0,0,,,\r\n");
    EXPECT_EQ(r.err, "1 student: 0 answers files read, 0 missing (every step not answered), 0 unreadable.\n\n"
                     "Right, per step:\n\nSlips: none named.\n\nNo exercise (ID.view), not graded: ana\n");

    // A summary that cannot be written ends the run before the sheet, and leaves no file:
    // a folder that is not there, and a disk that fills up after 120 bytes (the message
    // fits, the summary does not).
    const std::string out = freshFolder("grading-badsummary");
    const std::vector<std::string> grade = {"--grade", dir + "/empty", "--answers", dir + "/empty",
                                            "--roster", dir + "/one.csv", "--summary"};
    std::vector<std::string> args = grade;
    args.push_back(out + "/none/summary.txt");
    r = viewSteps(args);
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "--summary: cannot write " + out + "/none/summary.txt: No such file or directory\n");
    args = grade;
    args.push_back(out + "/summary.txt");
    r = viewSteps(args, "", 120);
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "--summary: cannot write " + out + "/summary.txt: File too large\n");
    EXPECT_EQ(std::system(("test -z \"$(ls -A " + out + ")\"").c_str()), 0) << "a file is left in " << out;
}

}  // namespace

namespace {

// The built-in view as a file, for a class whose every value is known.
const std::string HOUSE_VIEW = "vrp 16 0 54\nvpn 1 0 1\nvup 0 1 0\nprp 0 25 28.2\n"
                               "window -20 20 -5 35\nfront -1\nback -30\nkind 3\n";

// Gives the values as the report prints them, with six decimals. A student who copies the report
// multiplies these and not the exact ones, so the expected "follows" verdict has to be built from
// them.
std::vector<double> roundedTo6(std::vector<double> m)
{
    for (double& v : m) v = std::round(v * 1e6) / 1e6;
    return m;
}

TEST(Grade, FeedbackFilesHandBackEveryVerdictWrongElementAndSlip)
{
    const std::string dir = freshFolder("grading-feedback");
    const std::string exercises = dir + "/ex", answers = dir + "/answers", back = dir + "/back";
    ASSERT_EQ(mkdir(exercises.c_str(), 0777), 0);
    ASSERT_EQ(mkdir(answers.c_str(), 0777), 0);
    for (const char* id : {"a", "b", "c", "d", "e"}) writeFile(exercises + "/" + id + ".view", HOUSE_VIEW);
    const std::vector<Step> steps = stepsOf(exercises + "/a.view");
    // a: the report copied. b: R transposed, and M, which the documented kind 3 does not
    // report. c: unreadable. d: nothing. e: R transposed, the other steps right (S under
    // the title "Paso 4 S"), and the total multiplied from those steps as written.
    writeFile(answers + "/a.txt", viewSteps({exercises + "/a.view"}).out);
    const std::vector<double> rT = transposed(roundedTo6(steps[1].m));
    writeFile(answers + "/b.txt", answer("Paso 2 R =", rT) + "Paso 6 M =\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 -1 0\n");
    writeFile(answers + "/c.txt", "Paso 1 T =\n1 0 x 0\nmy notes\n");
    std::vector<Step> written = steps;
    for (Step& s : written) s.m = roundedTo6(s.m);
    written[1].m = rT;
    std::string e;
    for (size_t i = 0; i < 5; ++i) e += answer(i == 4 ? "Paso 4 S =" : written[i].title, written[i].m);
    writeFile(answers + "/e.txt", e + answer("Transformacion Total =", total(written)));
    // f: two slips, both in the sheet.
    writeFile(exercises + "/f.view", HOUSE_VIEW);
    writeFile(answers + "/f.txt", answer("Paso 1 T =", negated(steps[0].m, {3, 7, 11})) + answer("Paso 2 R =", rT));

    CommandResult r = viewSteps({"--grade", exercises, "--answers", answers, "--feedback", back});
    EXPECT_EQ(r.exitStatus, 1) << r.err;  // c could not be read
    EXPECT_EQ(filesIn(back), (std::set<std::string>{"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt"}));
    const std::string notAnswered = "Paso 1 T: not answered\n";
    const std::string rWrong =
        "Paso 2 R: wrong, 2 elements\n"
        "  it is the transpose of the expected matrix (R transposed)\n"
        "  row 1, column 3: 0.707107 given, -0.707107 expected\n"
        "  row 3, column 1: -0.707107 given, 0.707107 expected\n";
    EXPECT_EQ(fileText(back + "/a.txt"),
              "Feedback for a\n\nPaso 1 T: correct\nPaso 2 R: correct\nPaso 3 T: correct\n"
              "Paso 4 Sh: correct\nPaso 5 S: correct\nTransformacion Total: correct\n\n"
              "6 of 6 steps right.\n");
    EXPECT_EQ(fileText(back + "/b.txt"),
              "Feedback for b\n\nPaso 1 T: not answered\n" + rWrong +
                  "Paso 3 T: not answered\nPaso 4 Sh: not answered\nPaso 5 S: not answered\n"
                  "Transformacion Total: not answered\n"
                  "Paso 6 M (line 6): M, given with the exercise, not graded\n\n"
                  "0 of 6 steps right.\n");
    EXPECT_EQ(fileText(back + "/c.txt"),
              "Feedback for c\n\nYour work could not be graded: " + answers + "/c.txt:2: \"x\" is not a number\n");
    EXPECT_EQ(fileText(back + "/d.txt"),
              "Feedback for d\n\nNo answers file was handed in.\n\nPaso 1 T: not answered\n"
              "Paso 2 R: not answered\nPaso 3 T: not answered\nPaso 4 Sh: not answered\n"
              "Paso 5 S: not answered\nTransformacion Total: not answered\n\n0 of 6 steps right.\n");
    EXPECT_EQ(fileText(back + "/e.txt"),
              "Feedback for e\n\nPaso 1 T: correct\n" + rWrong +
                  "Paso 3 T: correct\nPaso 4 Sh: correct\nPaso 5 S: correct\n"
                  "  written as \"Paso 4 S\" on line 21, and graded as Paso 5 S\n"
                  "Transformacion Total: follows from your steps: it is the product of the steps "
                  "you gave, but they are not all right\n\n"
                  "5 of 6 steps right.\n");

    // The sheet: the total that follows counts as right; --strict-total counts it wrong.
    writeFile(dir + "/grades.csv", r.out);
    std::vector<std::vector<std::string>> sheet = readCsv(dir + "/grades.csv");
    ASSERT_EQ(sheet.size(), 7u);
    const std::string C = "correct", W = "wrong", F = "follows from your steps", N = "not answered";
    EXPECT_EQ(sheet[5], (std::vector<std::string>{"e", C, W, C, C, C, F, "6", "5", "8.33", "R transposed", ""}));
    EXPECT_EQ(sheet[6], (std::vector<std::string>{"f", W, W, N, N, N, N, "6", "0", "0.00",
                                                  "T1 translation sign flipped; R transposed", ""}));
    // b's M is the one the exercise gives: no stray step for the teacher to look at.
    EXPECT_EQ(r.err.find("Not steps of the exercise"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("  Transformacion Total: 2 students (33%)\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("  R transposed: 3 students (50%)\n"), std::string::npos) << r.err;
    r = viewSteps({"--grade", exercises, "--answers", answers, "--strict-total"});
    writeFile(dir + "/strict.csv", r.out);
    sheet = readCsv(dir + "/strict.csv");
    ASSERT_EQ(sheet.size(), 7u);
    // --strict-total judges the total against its exact value only: no "follows".
    EXPECT_EQ(sheet[5], (std::vector<std::string>{"e", C, W, C, C, C, W, "6", "4", "6.67", "R transposed", ""}));
    EXPECT_NE(r.err.find("  Transformacion Total: 1 student (17%)\n"), std::string::npos) << r.err;

    // A textbook kind 3 asks for seven: six steps and the total. Every missing folder of
    // the feedback's path is made; a file in the way ends the run before the sheet, and
    // leaves no folder it made.
    writeFile(exercises + "/a.view", HOUSE_VIEW + "method textbook\n");
    r = viewSteps({"--grade", exercises, "--answers", answers});
    writeFile(dir + "/textbook.csv", r.out);
    EXPECT_EQ(readCsv(dir + "/textbook.csv")[1][8], "7");
    r = viewSteps({"--grade", exercises, "--answers", answers, "--feedback", dir + "/made/here"});
    EXPECT_EQ(r.exitStatus, 1) << r.err;  // c still could not be read
    EXPECT_EQ(filesIn(dir + "/made/here"),
              (std::set<std::string>{"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt"}));
    EXPECT_EQ(fileText(dir + "/made/here/a.txt").rfind("Feedback for a\n\n", 0), 0u);
    writeFile(dir + "/plain", "a file\n");
    r = viewSteps({"--grade", exercises, "--answers", answers, "--feedback", dir + "/plain/new/back"});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "--feedback: " + dir + "/plain is not a folder\n");
    EXPECT_FALSE(std::filesystem::exists(dir + "/plain/new"));
}

TEST(Grade, ANumberThatCannotBeReadCostsItsStepAlone)
{
    // a: R with a mistyped number, the rest copied from the report; b: a decimal comma
    // ambiguous in T1 and a number beyond float's range in the total; c: no exercise on
    // the roster's word; d: a fraction for the shear's -1/6 (exercise 7), right.
    const std::string dir = freshFolder("grading-one-number");
    const std::string exercises = dir + "/ex", answers = dir + "/answers";
    ASSERT_EQ(mkdir(exercises.c_str(), 0777), 0);
    ASSERT_EQ(mkdir(answers.c_str(), 0777), 0);
    for (const char* id : {"a", "b", "d"}) writeFile(exercises + "/" + id + ".view", viewSteps({"--exercise", "7", "--kind", "2"}).out);
    writeFile(dir + "/roster.csv", "id,name\na,Ana\nb,Bo\nc,Cy\nd,Dee\n");
    const std::string key = viewSteps({exercises + "/a.view"}).out;
    std::string a = key;
    const size_t r = a.find("\n0.707107 0.707107 0.000000");
    ASSERT_NE(r, std::string::npos) << key;
    a.replace(r + 1, 8, "0.7o7107");
    writeFile(answers + "/a.txt", a);
    std::string b = key;
    b.replace(b.find("-18.000000"), 10, "-18,0,0");
    b.replace(b.rfind("1.000000"), 8, "1e39");
    writeFile(answers + "/b.txt", b);
    writeFile(answers + "/d.txt", "Paso 4 Sh\n1 0 -1/6 0\n0 1 -3 0\n0 0 1 0\n0 0 0 1\n");

    CommandResult g = viewSteps({"--grade", exercises, "--answers", answers, "--roster", dir + "/roster.csv",
                                 "--feedback", dir + "/back"});
    EXPECT_EQ(g.exitStatus, 1) << g.err;  // something could not be read
    writeFile(dir + "/grades.csv", g.out);
    const std::vector<std::vector<std::string>> sheet = readCsv(dir + "/grades.csv");
    ASSERT_EQ(sheet.size(), 5u);
    const std::string C = "correct", U = "unreadable", N = "not answered", X = "no exercise";
    const std::string aProblem = answers + "/a.txt:14: \"0.7o7107\" is not a number";
    const std::string bProblems =
        answers + "/b.txt:5: the commas of \"-18,0,0\" are ambiguous: write a decimal with a point (0.5) "
                  "and put spaces between the numbers; " +
        answers + "/b.txt:48: \"1e39\" is out of the float range (magnitudes from 1.4e-45 to 3.4e38)";
    EXPECT_EQ(sheet[1], (std::vector<std::string>{"a", "Ana", C, U, C, C, C, C, "6", "5", "8.33", "", aProblem}));
    EXPECT_EQ(sheet[2], (std::vector<std::string>{"b", "Bo", U, C, C, C, C, U, "6", "4", "6.67", "", bProblems}));
    EXPECT_EQ(sheet[3], (std::vector<std::string>{"c", "Cy", X, X, X, X, X, X, "0", "0", "", "", ""}));
    EXPECT_EQ(sheet[4], (std::vector<std::string>{"d", "Dee", N, N, N, C, N, N, "6", "1", "1.67", "", ""}));

    EXPECT_EQ(fileText(dir + "/back/a.txt"),
              "Feedback for a\n\nPaso 1 T: correct\nPaso 2 R: could not be read: " + aProblem + "\n"
              "Paso 3 T: correct\nPaso 4 Sh: correct\nPaso 5 S: correct\nTransformacion Total: correct\n\n"
              "5 of 6 steps right.\n");
    EXPECT_EQ(fileText(dir + "/back/c.txt"),
              "Feedback for c\n\nNo exercise of yours was found (" + exercises + "/c.view), so nothing was graded.\n");
    EXPECT_EQ(g.err.rfind("4 students: 3 answers files read, 0 missing (every step not answered), 0 unreadable.\n", 0), 0u)
        << g.err;
    EXPECT_NE(g.err.find("\nCould not be read:\n  a: " + aProblem + "\n  b: " + answers + "/b.txt:5: the commas"),
              std::string::npos)
        << g.err;
    EXPECT_NE(g.err.find("\nNo exercise (ID.view), not graded: c\n"), std::string::npos) << g.err;
    EXPECT_NE(g.err.find("  Paso 2 R: 1 student (33%)\n  Paso 3 T: 2 students (67%)\n  Paso 4 Sh: 3 students (100%)\n"), std::string::npos) << g.err;
}

TEST(Grade, AnExercisesNumbersAreTakenAsWritten)
{
    // vrp.x = 1234567.891 reads as the float 1234567.875: a's T1 as written is right, b's,
    // two off in the last decimal of what was written, is wrong.
    const std::string dir = freshFolder("grading-as-written");
    const std::string exercises = dir + "/ex", answers = dir + "/answers";
    ASSERT_EQ(mkdir(exercises.c_str(), 0777), 0);
    ASSERT_EQ(mkdir(answers.c_str(), 0777), 0);
    for (const char* id : {"a", "b"}) {
        writeFile(exercises + "/" + id + ".view", "vrp 1234567.891 0 54\nvpn 1 0 1\nvup 0 1 0\nprp 0 25 28.2\n"
                                                  "window -20 20 -5 35\nfront -1\nback -30\n");
    }
    writeFile(dir + "/roster.csv", "id,name\na,Ana\nb,Bo\n");
    writeFile(answers + "/a.txt", "Paso 1 T =\n1 0 0 -1234567.891\n0 1 0 0\n0 0 1 -54\n0 0 0 1\n");
    writeFile(answers + "/b.txt", "Paso 1 T =\n1 0 0 -1234567.893\n0 1 0 0\n0 0 1 -54\n0 0 0 1\n");
    CommandResult g = viewSteps({"--grade", exercises, "--answers", answers, "--roster", dir + "/roster.csv",
                                 "--feedback", dir + "/back"});
    EXPECT_EQ(g.exitStatus, 0) << g.err;
    writeFile(dir + "/grades.csv", g.out);
    const std::vector<std::vector<std::string>> sheet = readCsv(dir + "/grades.csv");
    ASSERT_EQ(sheet.size(), 3u) << g.out;
    const std::string C = "correct", W = "wrong", N = "not answered";
    EXPECT_EQ(sheet[1], (std::vector<std::string>{"a", "Ana", C, N, N, N, N, N, "6", "1", "1.67", "", ""}));
    EXPECT_EQ(sheet[2], (std::vector<std::string>{"b", "Bo", W, N, N, N, N, N, "6", "0", "0.00", "", ""}));
    EXPECT_NE(fileText(dir + "/back/b.txt").find("Paso 1 T: wrong, 1 element\n  row 1, column 4: "
                                                 "-1234567.893 given, -1234567.891000 expected\n"),
              std::string::npos)
        << fileText(dir + "/back/b.txt");
}

}  // namespace

namespace {

TEST(Grade, AStepThatCannotBeReadAloneExitsOneAndAnUnreadableExtraIsStillNamed)
{
    // One student, every file there: the report copied whole, then a number of R mistyped
    // (a run of its own), then a matrix that is no step with a number that cannot be read.
    const std::string dir = freshFolder("grading-one-step");
    const std::string exercises = dir + "/ex", answers = dir + "/answers";
    ASSERT_EQ(mkdir(exercises.c_str(), 0777), 0);
    ASSERT_EQ(mkdir(answers.c_str(), 0777), 0);
    writeFile(exercises + "/a.view", viewSteps({"--exercise", "7"}).out);
    const std::string key = viewSteps({exercises + "/a.view"}).out;
    const std::string extra = "Paso 9 Q\n1 0 x 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n";
    writeFile(answers + "/a.txt", key + extra);
    CommandResult g = viewSteps({"--grade", exercises, "--answers", answers, "--feedback", dir + "/back"});
    EXPECT_EQ(g.exitStatus, 0) << g.err;  // the extra is not graded, nothing else is amiss
    const int keyLines = static_cast<int>(std::count(key.begin(), key.end(), '\n'));
    const std::string named = "Paso 9 Q (line " + std::to_string(keyLines + 1) + ")";
    EXPECT_NE(g.err.find("\nNot steps of the exercise, not graded:\n  a: " + named + "\n"), std::string::npos) << g.err;
    EXPECT_NE(fileText(dir + "/back/a.txt").find("\n" + named + ": not a step of this exercise, not graded\n"),
              std::string::npos)
        << fileText(dir + "/back/a.txt");

    std::string mistyped = key;
    const size_t r = mistyped.find("\n0.707107 0.707107 0.000000");
    ASSERT_NE(r, std::string::npos) << key;
    mistyped.replace(r + 1, 8, "0.7o7107");
    writeFile(answers + "/a.txt", mistyped);
    g = viewSteps({"--grade", exercises, "--answers", answers});
    EXPECT_EQ(g.exitStatus, 1) << g.err;  // a step could not be read
    EXPECT_EQ(g.err.rfind("1 student: 1 answers file read, 0 missing (every step not answered), 0 unreadable.\n", 0), 0u) << g.err;
}

}  // namespace
