// The Moodle question bank (--quiz), as a teacher imports it and Moodle grades it: the XML
// read with libxml2, the question text read by a Cloze reader of our own written from
// Moodle's documentation, and every blank held against what --check and --grade accept.
#include "quiz_bank.h"
#include "run_command.h"
#include "sheet_layout.h"
#include "test_files.h"
#include "viewfile.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// ---- Cloze, as Moodle's documentation writes it ---------------------------------------------
//
// A blank is {WEIGHT:TYPE:ALTERNATIVES}, WEIGHT digits (may be empty), TYPE one of the
// documented names. ALTERNATIVES are apart by ~; each starts with = (100%) or %P% (P percent),
// or neither (0%), then the answer, then # and its feedback. A NUMERICAL answer is VALUE or
// VALUE:TOLERANCE, or * for any answer. A \ before }, ~, #, /, " or \ takes it literally.
// Moodle takes the first alternative within its tolerance.

struct ClozeAlternative {
    // Stays 0 for an alternative that starts with neither = nor a percent, which is how a plain
    // wrong choice reads.
    double percent = 0;
    bool any = false;  // "*"
    std::string answer;
    // Read for NUMERICAL and NM blanks alone; for the other types, and for "*", both stay 0 and
    // say nothing about the answer.
    double value = 0, tolerance = 0;
    std::string feedback;
};

struct ClozeBlank {
    size_t at = 0, end = 0;  // where it lies in the text
    std::string type;
    long weight = 1;  // the points it is worth, Moodle's 1 when none is written
    std::vector<ClozeAlternative> alternatives;
};

// Looked up by exact, upper-case spelling. A name that is not here does not raise an error:
// readCloze then takes the whole brace for plain text, and the missing blank shows in the counts
// the tests check.
const std::set<std::string> CLOZE_TYPES = {
    "NUMERICAL", "NM", "SHORTANSWER", "SA", "MW", "SHORTANSWER_C", "SAC", "MWC",
    "MULTICHOICE", "MC", "MULTICHOICE_V", "MCV", "MULTICHOICE_H", "MCH", "MULTIRESPONSE", "MR",
    "MULTIRESPONSE_H", "MRH", "MULTICHOICE_S", "MCS", "MULTICHOICE_VS", "MCVS",
    "MULTICHOICE_HS", "MCHS", "MULTIRESPONSE_S", "MRS", "MULTIRESPONSE_HS", "MRHS"};

// The alternatives' text split at the unescaped separator, escapes kept.
std::vector<std::string> splitUnescaped(const std::string& text, char separator, size_t most)
{
    // Starting with one empty part means that even an empty text gives a part, so callers can use
    // parts[0] without looking at the size.
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < text.size(); ++i) {
        // The backslash and the character after it are copied as a pair, so an escaped separator
        // cannot split: a\~b~c gives a\~b and c. A backslash that ends the text has no partner and
        // is kept as an ordinary character.
        if (text[i] == '\\' && i + 1 < text.size()) {
            parts.back() += text.substr(i, 2);
            ++i;
        } else if (text[i] == separator && parts.size() < most) {
            parts.emplace_back();
        } else {
            parts.back() += text[i];
        }
    }
    return parts;
}

// Drops a backslash where one of the six escapable characters follows and keeps it elsewhere.
// Stepping past the backslash before copying means that of two backslashes the second is copied as
// text and not taken for the start of another escape. It has to run after the splitting, which
// needs the escapes still in place.
std::string unescaped(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && std::string("}~#/\"\\").find(text[i + 1]) != std::string::npos) {
            ++i;
        }
        out += text[i];
    }
    return out;
}

// Reads the whole text as one number; ok is false when anything is left over, as in "0.7x". The
// test for empty text is needed because strtod then stops at the start, which is also the end, and
// would look like success. Leading blanks and forms such as inf are accepted, as strtod accepts
// them.
double numberIn(const std::string& text, bool& ok)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    ok = !text.empty() && end == text.c_str() + text.size();
    return value;
}

// Every blank of html, in order; a "{" that opens no blank is text.
std::vector<ClozeBlank> readCloze(const std::string& html)
{
    std::vector<ClozeBlank> blanks;
    for (size_t at = html.find('{'); at != std::string::npos; at = html.find('{', at + 1)) {
        size_t i = at + 1;
        while (i < html.size() && std::isdigit(static_cast<unsigned char>(html[i]))) ++i;
        if (i >= html.size() || html[i] != ':') continue;
        const size_t typeEnd = html.find(':', i + 1);
        if (typeEnd == std::string::npos || CLOZE_TYPES.count(html.substr(i + 1, typeEnd - i - 1)) == 0) {
            continue;
        }
        size_t end = typeEnd + 1;
        while (end < html.size() && html[end] != '}') end += html[end] == '\\' ? 2 : 1;
        if (end >= html.size()) continue;
        ClozeBlank blank;
        blank.at = at;
        blank.end = end + 1;
        blank.type = html.substr(i + 1, typeEnd - i - 1);
        if (i > at + 1) blank.weight = std::stol(html.substr(at + 1, i - at - 1));
        for (std::string text : splitUnescaped(html.substr(typeEnd + 1, end - typeEnd - 1), '~', SIZE_MAX)) {
            ClozeAlternative alternative;
            if (!text.empty() && text[0] == '=') {
                alternative.percent = 100;
                text.erase(0, 1);
            } else if (!text.empty() && text[0] == '%') {
                const size_t close = text.find('%', 1);
                bool ok = false;
                alternative.percent = numberIn(text.substr(1, close - 1), ok);
                EXPECT_TRUE(ok) << text;
                text.erase(0, close + 1);
            }
            const std::vector<std::string> parts = splitUnescaped(text, '#', 2);
            alternative.answer = unescaped(parts[0]);
            if (parts.size() > 1) alternative.feedback = unescaped(parts[1]);
            if (alternative.answer == "*") {
                alternative.any = true;
            } else if (blank.type == "NUMERICAL" || blank.type == "NM") {
                const size_t colon = alternative.answer.find(':');
                bool ok = false, tolerable = true;
                alternative.value = numberIn(alternative.answer.substr(0, colon), ok);
                if (colon != std::string::npos) {
                    alternative.tolerance = numberIn(alternative.answer.substr(colon + 1), tolerable);
                }
                EXPECT_TRUE(ok && tolerable) << alternative.answer;
            }
            blank.alternatives.push_back(alternative);
        }
        blanks.push_back(blank);
    }
    return blanks;
}

// The alternative Moodle takes for a number typed into a NUMERICAL blank: the first within
// its tolerance (up to a hair of binary rounding); nullptr for none.
const ClozeAlternative* moodleMatch(const ClozeBlank& blank, double given)
{
    // The order decides when two alternatives both reach the number given: a right answer written
    // before a slip wins over it. The pointer returned points into the blank, so it is good only
    // as long as the blank is neither changed nor destroyed.
    for (const ClozeAlternative& a : blank.alternatives) {
        // 0.708 against 0.707 with tolerance 0.001 is a match on paper, but the binary difference
        // can come out a little above 0.001. The hair covers that and stays below a unit: for 366
        // it is 3.66e-7, under the 1e-6 of six decimals. The 1e-6 in the list keeps it above 0
        // when value and tolerance are both 0.
        const double hair = 1e-9 * std::max({a.tolerance, std::fabs(a.value), 1e-6});
        if (a.any || std::fabs(given - a.value) <= a.tolerance + hair) return &a;
    }
    return nullptr;
}

// ---- HTML, as far as the bank writes it --------------------------------------------------

std::string htmlDecoded(std::string text)
{
    // &amp; has to come last. "&amp;lt;" stands for the text "&lt;"; were the ampersand decoded
    // first, the &lt; pass would turn it into "<".
    const std::pair<const char*, const char*> references[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#123;", "{"}, {"&#125;", "}"},
        {"&#126;", "~"}, {"&#35;", "#"}, {"&#92;", "\\"}, {"&#47;", "/"}, {"&amp;", "&"}};
    for (const auto& [reference, character] : references) {
        for (size_t at = text.find(reference); at != std::string::npos;
             at = text.find(reference, at + 1)) {
            // Each replacement is one character long and the search resumes just after it, so an
            // ampersand made here is not read again: "&amp;amp;" becomes "&amp;" and stays so.
            text.replace(at, std::strlen(reference), character);
        }
    }
    return text;
}

// The text between open and close after from, and where it ends; npos when there is none.
std::string between(const std::string& text, const std::string& open, const std::string& close,
                    size_t& from)
{
    // from goes in as the place to start and comes out just past close, so a caller walks repeated
    // elements by handing in the same variable again until it is npos.
    const size_t start = text.find(open, from);
    if (start == std::string::npos) {
        from = std::string::npos;
        return "";
    }
    const size_t end = text.find(close, start + open.size());
    // When open is found but close is not, from becomes npos and the text returned is all that
    // follows open. A loop should therefore look at from before it uses the text, as tablesOf
    // does.
    from = end == std::string::npos ? end : end + close.size();
    return text.substr(start + open.size(), end - start - open.size());
}

// A table of the question text, filled by tablesOf. The caption is decoded but the cells are not,
// since readCloze must still be able to tell a blank's brace from a brace written as &#123;.
struct Table {
    std::string caption;
    std::vector<std::string> cells;  // 16, row-major, as written in the HTML
    // Offsets into the HTML given to tablesOf, of "<table" and of one past "</table>". They can be
    // compared with a ClozeBlank's at and end when readCloze was given that same HTML, not when it
    // was given a single cell.
    size_t at, end;
};

std::vector<Table> tablesOf(const std::string& html)
{
    std::vector<Table> tables;
    for (size_t from = 0;;) {
        // Found before the call to between, which moves from past the table and would lose where
        // it began.
        const size_t at = html.find("<table", from);
        Table table;
        // The opening is "<table" without its bracket, so a table with attributes is found too;
        // the attributes are then the start of body, where no search below looks for them.
        std::string body = between(html, "<table", "</table>", from);
        if (from == std::string::npos) break;
        table.at = at;
        table.end = from;
        size_t c = 0;
        table.caption = htmlDecoded(between(body, "<caption>", "</caption>", c));
        size_t row = 0;
        while (true) {
            // The rows are found in body and the cells in their own row, each walk with its own
            // position. The tags must match exactly, so a <th> or a <td> with attributes is
            // skipped and shows as a count of cells other than 16.
            const std::string tr = between(body, "<tr>", "</tr>", row);
            if (row == std::string::npos) break;
            size_t cell = 0;
            while (true) {
                const std::string td = between(tr, "<td>", "</td>", cell);
                if (cell == std::string::npos) break;
                table.cells.push_back(td);
            }
        }
        tables.push_back(table);
    }
    return tables;
}

// A table's caption as the reports title the matrix: the symbol beside a step's left out.
std::string reportTitle(const std::string& caption)
{
    const size_t symbol = caption.rfind(" (");
    return symbol == std::string::npos || caption.back() != ')' ? caption : caption.substr(0, symbol);
}

// ---- The XML, read as Moodle's import reads it ---------------------------------------------

struct Question {
    // An entry of the bank, the category entry included. Elements that are absent read as empty
    // strings, so a cloze entry has no category and the category entry no question text.
    std::string type, name, text, feedback, idnumber, category;
    std::map<std::string, std::string> files;  // name -> base64, as written
    // One for each file element in document order, even when two share a name and so one place in
    // the map. A list of exactly one encoding therefore also shows that there was exactly one
    // file.
    std::vector<std::string> encodings;
};

// The first direct child element with that name, grandchildren not searched. It takes a null node
// and gives null back, so calls can be nested without a test at each level. Checking the node type
// passes over the whitespace between elements, which libxml2 keeps as text nodes.
xmlNode* child(xmlNode* node, const char* name)
{
    for (xmlNode* c = node ? node->children : nullptr; c != nullptr; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && std::string(reinterpret_cast<const char*>(c->name)) == name) return c;
    }
    return nullptr;
}

// xmlNodeGetContent gives a fresh copy with entities and CDATA already resolved, which the caller
// has to free; it is copied into the string first. A null node gives "", so this can wrap child
// directly.
std::string contentOf(xmlNode* node)
{
    if (node == nullptr) return "";
    xmlChar* text = xmlNodeGetContent(node);
    std::string s = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return s;
}

// An absent attribute and an empty one both read as "". The value is a copy owned by the caller,
// hence the xmlFree.
std::string attribute(xmlNode* node, const char* name)
{
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string s = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return s;
}

std::vector<Question> readBank(const std::string& path)
{
    std::vector<Question> questions;
    // NONET keeps the parser from fetching anything over the network, and HUGE lifts its built-in
    // size limits, which a long base64 picture in one text node could meet.
    xmlDoc* doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
    EXPECT_NE(doc, nullptr) << path;
    // An explicit return, because gtest's ASSERT macros can be used only in functions that return
    // void. The caller then sees an empty list beside the failure.
    if (doc == nullptr) return questions;
    xmlNode* root = xmlDocGetRootElement(doc);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(root->name)), "quiz");
    for (xmlNode* q = root->children; q != nullptr; q = q->next) {
        if (q->type != XML_ELEMENT_NODE) continue;
        Question question;
        question.type = attribute(q, "type");
        question.category = contentOf(child(child(q, "category"), "text"));
        question.name = contentOf(child(child(q, "name"), "text"));
        xmlNode* text = child(q, "questiontext");
        question.text = contentOf(child(text, "text"));
        for (xmlNode* f = text ? text->children : nullptr; f != nullptr; f = f->next) {
            if (f->type == XML_ELEMENT_NODE && std::string(reinterpret_cast<const char*>(f->name)) == "file") {
                question.files[attribute(f, "name")] = contentOf(f);
                question.encodings.push_back(attribute(f, "encoding"));
            }
        }
        question.feedback = contentOf(child(child(q, "generalfeedback"), "text"));
        question.idnumber = contentOf(child(q, "idnumber"));
        questions.push_back(question);
    }
    // Everything kept was copied into strings above, so no Question points into the document when
    // it is freed.
    xmlFreeDoc(doc);
    return questions;
}

// A second reader beside readBank's. The error output must be empty as well as the status 0, since
// a warning alone need not change the status.
void expectWellFormed(const std::string& path)
{
    const CommandResult lint = runCommand({"/usr/bin/xmllint", "--noout", path});
    EXPECT_EQ(lint.exitStatus, 0) << lint.err;
    EXPECT_EQ(lint.err, "");
}

// ---- Numbers ---------------------------------------------------------------------------

// units of 10^-decimals written with decimals decimals and a point, worked out here.
std::string decimalText(long long units, int decimals)
{
    // The sign is set aside first so that the zeros go between it and the digits: -5 with 3
    // decimals goes from "5" to "0005", then "0.005", then "-0.005". Zero gets no sign. With 0
    // decimals the point would end the text, so callers pass at least 1.
    const bool negative = units < 0;
    std::string digits = std::to_string(negative ? -units : units);
    while (digits.size() <= static_cast<size_t>(decimals)) digits.insert(0, "0");
    digits.insert(digits.size() - static_cast<size_t>(decimals), ".");
    return (negative ? "-" : "") + digits;
}

// The way back from decimalText. The product can land a hair off the whole number in binary, so it
// is rounded to the nearest and not cut: "-36.599998" with 6 decimals is -36599998.
long long unitsOfText(const std::string& text, int decimals)
{
    return std::llround(std::strtod(text.c_str(), nullptr) * std::pow(10.0, decimals));
}

// A bank written by view-steps into a fresh folder: the file and its questions.
struct Bank {
    std::string dir, path;
    CommandResult run;
    // Empty when the run failed, so look at run.exitStatus first.
    std::vector<Question> questions;
};

Bank writeBank(const std::string& name, std::vector<std::string> args,
               const std::vector<std::string>& environment = {})
{
    Bank bank;
    bank.dir = freshFolder(name);
    bank.path = bank.dir + "/bank.xml";
    args.insert(args.end(), {"--out", bank.path});
    bank.run = viewStepsWith(environment, args);
    // A failed run is not reported here: the bank comes back without questions and the caller
    // asserts on the status, with the program's own error text.
    if (bank.run.exitStatus == 0) {
        expectWellFormed(bank.path);
        bank.questions = readBank(bank.path);
    }
    return bank;
}

// The cloze questions of a bank, the category left out.
std::vector<Question> clozeQuestions(const Bank& bank)
{
    // The order of the file is kept, so the question at index i is variant i + 1, as the tests
    // count on.
    std::vector<Question> cloze;
    for (const Question& q : bank.questions) {
        if (q.type == "cloze") cloze.push_back(q);
    }
    return cloze;
}

// The view file a question shows, as the <pre> holds it.
std::string viewFileOf(const Question& q)
{
    size_t from = 0;
    return htmlDecoded(between(q.text, "<pre>", "</pre>", from));
}

// What --exercise-set writes for ids 1 .. count with course.
std::vector<std::string> exerciseSetFiles(int count, const std::string& course,
                                          const std::vector<std::string>& more)
{
    // Runs the other command over a roster of ids 1 to count and reads the files back by id, so
    // that index i here and index i of clozeQuestions are the same variant and can be compared
    // directly.
    const std::string dir = freshFolder("set");
    std::string roster = "id\n";
    for (int i = 1; i <= count; ++i) roster += std::to_string(i) + "\n";
    writeFile(dir + "/roster.csv", roster);
    std::vector<std::string> args = {"--exercise-set", dir + "/roster.csv", "--out", dir + "/ex"};
    // An empty course leaves the flag out altogether, as BlanksAsCheck does for the bank, so both
    // commands see the same arguments.
    if (!course.empty()) args.insert(args.end(), {"--course", course});
    args.insert(args.end(), more.begin(), more.end());
    const CommandResult set = viewSteps(args);
    EXPECT_EQ(set.exitStatus, 0) << set.err;
    std::vector<std::string> files;
    for (int i = 1; i <= count; ++i) files.push_back(fileText(dir + "/ex/" + std::to_string(i) + ".view"));
    return files;
}

// The elements --grade's feedback file names wrong: step title -> row-major indices.
std::map<std::string, std::set<int>> wrongElements(const std::string& feedback)
{
    std::map<std::string, std::set<int>> wrong;
    std::string step;
    size_t start = 0;
    while (start < feedback.size()) {
        // With no further newline find gives npos, which min turns into the size, so a last line
        // without a newline is read too and the loop still ends.
        const size_t end = std::min(feedback.find('\n', start), feedback.size());
        const std::string line = feedback.substr(start, end - start);
        start = end + 1;
        if (line.rfind("Paso ", 0) == 0 || line.rfind("Transformacion Total", 0) == 0) {
            step = line.substr(0, line.find(':'));
            // Makes an entry for a step even if no element under it is wrong. The caller needs
            // that empty entry: it is what replaces the total of one feedback file by the total of
            // the other.
            wrong[step];
        } else if (line.rfind("  row ", 0) == 0) {
            int r = 0, c = 0;
            EXPECT_EQ(std::sscanf(line.c_str(), "  row %d, column %d", &r, &c), 2) << line;
            // The file counts rows and columns from 1, the set from 0 along the rows: row 2,
            // column 3 is 4 * 1 + 2 = 6.
            wrong[step].insert(4 * (r - 1) + (c - 1));
        }
    }
    return wrong;
}

// ---- Every blank accepts what --check accepts ---------------------------------------------

struct BankCase {
    const char* kind;
    const char* method;
    int decimals;
    const char* course;
};

// gtest finds this by its name and uses it to show the parameter in messages; without it the
// struct would be shown as raw bytes, pointers among them.
void PrintTo(const BankCase& c, std::ostream* os)
{
    *os << "kind " << c.kind << " " << c.method << " to " << c.decimals << " decimals";
}

class BlanksAsCheck : public ::testing::TestWithParam<BankCase> {};

// Each blank's answers, typed with D decimals at the right answer and one and two units off
// it either way, go to --grade as a student's answers: an element is right for --grade
// exactly when Moodle's first matching alternative is a right one, one unit off is right and
// two are wrong. The printed elements, written as printed, are right.
TEST_P(BlanksAsCheck, EveryBlankAcceptsWhatCheckAccepts)
{
    const BankCase c = GetParam();
    constexpr int COUNT = 3;
    std::vector<std::string> args = {"--quiz", std::to_string(COUNT), "--kind", c.kind,
                                     "--method", c.method, "--decimals", std::to_string(c.decimals)};
    if (c.course[0] != '\0') args.insert(args.end(), {"--course", c.course});
    const Bank bank = writeBank("blanks", args);
    ASSERT_EQ(bank.run.exitStatus, 0) << bank.run.err;
    EXPECT_EQ(bank.run.out, "3 questions written to " + bank.path + " (kind " + c.kind + ", " +
                                c.method + " method)\n");
    EXPECT_EQ(bank.run.err, "");
    const std::vector<Question> questions = clozeQuestions(bank);
    ASSERT_EQ(questions.size(), static_cast<size_t>(COUNT));
    const std::vector<std::string> set =
        exerciseSetFiles(COUNT, c.course, {"--kind", c.kind, "--method", c.method});

    const std::string dir = freshFolder("grade");
    ASSERT_EQ(mkdir((dir + "/ex").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir + "/answers").c_str(), 0755), 0);
    int blanks = 0;
    for (int offset = -2; offset <= 2; ++offset) {
        // s<i>: the steps, t<i>: the total alone (so that no total follows from the steps).
        std::map<std::string, std::vector<std::pair<const Table*, std::vector<ClozeBlank>>>> asked;
        std::vector<std::vector<Table>> tables(COUNT);
        for (int i = 0; i < COUNT; ++i) {
            const Question& q = questions[static_cast<size_t>(i)];
            EXPECT_EQ(viewFileOf(q), set[static_cast<size_t>(i)]) << "variant " << i + 1;
            const std::string id = std::to_string(i + 1);
            writeFile(dir + "/ex/s" + id + ".view", viewFileOf(q));
            writeFile(dir + "/ex/t" + id + ".view", viewFileOf(q));
            tables[static_cast<size_t>(i)] = tablesOf(q.text);
            std::string steps, total;
            for (const Table& table : tables[static_cast<size_t>(i)]) {
                EXPECT_EQ(table.cells.size(), 16u) << table.caption;
                std::string text = reportTitle(table.caption) + " =\n";
                for (size_t k = 0; k < table.cells.size(); ++k) {
                    const std::vector<ClozeBlank> cell = readCloze(table.cells[k]);
                    std::string value;
                    if (cell.empty()) {
                        value = htmlDecoded(table.cells[k]);
                    } else {
                        EXPECT_EQ(cell.size(), 1u);
                        EXPECT_EQ(cell[0].type, "NUMERICAL");
                        EXPECT_EQ(cell[0].alternatives[0].percent, 100);
                        const long long right = unitsOfText(cell[0].alternatives[0].answer, c.decimals);
                        value = decimalText(right + offset, c.decimals);
                        if (offset == 0) ++blanks;
                    }
                    text += value + (k % 4 == 3 ? "\n" : " ");
                }
                (table.caption == "Transformacion Total" ? total : steps) += text + "\n";
            }
            writeFile(dir + "/answers/s" + id + ".txt", steps);
            writeFile(dir + "/answers/t" + id + ".txt", total);
        }
        const CommandResult grade = viewSteps({"--grade", dir + "/ex", "--answers", dir + "/answers",
                                               "--feedback", dir + "/back", "--decimals",
                                               std::to_string(c.decimals)});
        ASSERT_EQ(grade.exitStatus, 0) << grade.err;
        for (int i = 0; i < COUNT; ++i) {
            const std::string id = std::to_string(i + 1);
            std::map<std::string, std::set<int>> wrong = wrongElements(fileText(dir + "/back/s" + id + ".txt"));
            for (const auto& [step, elements] : wrongElements(fileText(dir + "/back/t" + id + ".txt"))) {
                if (step == "Transformacion Total") wrong[step] = elements;
            }
            for (const Table& table : tables[static_cast<size_t>(i)]) {
                for (int k = 0; k < 16; ++k) {
                    const std::vector<ClozeBlank> cell = readCloze(table.cells[static_cast<size_t>(k)]);
                    const bool checkRight = wrong[reportTitle(table.caption)].count(k) == 0;
                    if (cell.empty()) {
                        EXPECT_TRUE(checkRight) << table.caption << " printed element " << k;
                        continue;
                    }
                    const long long right = unitsOfText(cell[0].alternatives[0].answer, c.decimals);
                    const double typed = std::strtod(decimalText(right + offset, c.decimals).c_str(), nullptr);
                    const ClozeAlternative* taken = moodleMatch(cell[0], typed);
                    const bool moodleRight = taken != nullptr && taken->percent == 100;
                    EXPECT_EQ(moodleRight, checkRight)
                        << "variant " << id << ", " << table.caption << ", element " << k
                        << ", offset " << offset << ": " << table.cells[static_cast<size_t>(k)];
                    // A step's blank takes one unit either way and not two; a total's takes
                    // that and the spread of hand work on the key's rounded steps besides.
                    if (table.caption != "Transformacion Total" || std::abs(offset) <= 1) {
                        EXPECT_EQ(moodleRight, std::abs(offset) <= 1) << table.caption << " " << k;
                    }
                }
            }
        }
    }
    EXPECT_GT(blanks, 10 * COUNT);
}

// The decimals run from 1 to 6, the two ends a bank accepts, and the courses include one with a
// letter outside ASCII and one left out.
INSTANTIATE_TEST_SUITE_P(
    KindsMethodsDecimals, BlanksAsCheck,
    ::testing::Values(BankCase{"3", "documented", 3, "Graphics 2026"},
                      BankCase{"3", "textbook", 4, "Gráficos 2026"},
                      BankCase{"2", "documented", 6, ""},
                      BankCase{"1", "textbook", 1, "G"}));

// ---- The bank's parts ---------------------------------------------------------------------

TEST(QuizBank, NamesAndIdsAndTheViewsAsExerciseSetGivesThem)
{
    const Bank bank = writeBank("names", {"--quiz", "4", "--course", "Graphics 2026", "--steps",
                                          "R,total", "--page-url", "https://example.org/vs/index.html#old"});
    ASSERT_EQ(bank.run.exitStatus, 0) << bank.run.err;
    ASSERT_EQ(bank.questions.size(), 5u);
    EXPECT_EQ(bank.questions[0].type, "category");
    EXPECT_EQ(bank.questions[0].category, "$course$/top/Graphics 2026/kind 3, documented, R total, 3 decimals");
    EXPECT_EQ(bank.run.out, "4 questions written to " + bank.path + " (kind 3, documented method)\n");
    const std::vector<Question> questions = clozeQuestions(bank);
    const std::vector<std::string> set = exerciseSetFiles(4, "Graphics 2026", {});
    std::set<std::string> ids, views;
    for (size_t i = 0; i < questions.size(); ++i) {
        const Question& q = questions[i];
        const std::string number = std::to_string(i + 1);
        EXPECT_EQ(q.name, "Graphics 2026: variant " + number);
        ids.insert(q.idnumber);
        EXPECT_EQ(viewFileOf(q), set[i]);
        views.insert(viewFileOf(q).substr(viewFileOf(q).find('\n') + 1));
        // Only R and the total asked, each 4 x 4, and no blank outside the tables.
        const std::vector<Table> tables = tablesOf(q.text);
        ASSERT_EQ(tables.size(), 2u);
        EXPECT_EQ(tables[0].caption, "Paso 2 R (R)");
        EXPECT_EQ(tables[1].caption, "Transformacion Total");
        for (const ClozeBlank& blank : readCloze(q.text)) {
            EXPECT_TRUE((blank.at > tables[0].at && blank.end < tables[0].end) ||
                        (blank.at > tables[1].at && blank.end < tables[1].end));
        }
        // The <pre> is a view file view-steps reads as the exercise's own.
        const std::string viewPath = bank.dir + "/variant" + number + ".view";
        writeFile(viewPath, set[i]);
        const CommandResult fromPre = viewSteps({"-"}, viewFileOf(q));
        EXPECT_EQ(fromPre.exitStatus, 0);
        EXPECT_EQ(fromPre.out, viewSteps({viewPath}).out);
        // The key and the explanation for the review.
        EXPECT_NE(htmlDecoded(q.feedback).find(fromPre.out), std::string::npos);
        EXPECT_NE(htmlDecoded(q.feedback).find(viewSteps({viewPath, "--explain"}).out.substr(fromPre.out.size())),
                  std::string::npos);
        // The page's link: the view's keys as the page reads them, answers hidden.
        size_t from = 0;
        const std::string href = htmlDecoded(between(q.text, "<a href=\"", "\"", from));
        EXPECT_EQ(href.rfind("https://example.org/vs/index.html#vrp=", 0), 0u) << href;
        EXPECT_NE(href.find("&kind=3&method=documented&exercise=1"), std::string::npos) << href;
        EXPECT_EQ(href.find("#old"), std::string::npos);
    }
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_EQ(views.size(), 4u);
}

// The example bank in examples/ is what its documented command writes (its pictures aside,
// which follow the machine's fonts).
TEST(QuizBank, TheExampleBankIsTheDocumentedCommands)
{
    const std::string example = std::string(EXAMPLES_DIR) + "/quiz-bank.xml";
    expectWellFormed(example);
    const std::vector<Question> kept = readBank(example);
    // These arguments are the ones the kept file was written with. A change to the wording or the
    // numbers of a bank needs that file written again with the same arguments, or the comparison
    // below fails.
    const Bank bank = writeBank("example", {"--quiz", "2", "--course", "Graphics 2026", "--steps",
                                            "R,total", "--page-url",
                                            "https://www.example.edu/graphics/view-steps/index.html"});
    ASSERT_EQ(bank.run.exitStatus, 0) << bank.run.err;
    ASSERT_EQ(kept.size(), bank.questions.size());
    // Field by field and not byte by byte, so the files of a question can be left out of the
    // comparison.
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].category, bank.questions[i].category);
        EXPECT_EQ(kept[i].name, bank.questions[i].name);
        EXPECT_EQ(kept[i].text, bank.questions[i].text);
        EXPECT_EQ(kept[i].feedback, bank.questions[i].feedback);
        EXPECT_EQ(kept[i].idnumber, bank.questions[i].idnumber);
    }
}

// The world's picture: a PNG embedded as the question's file, referenced with alt text, and
// from the legend down the --stages sheet's top at its width, in a palette of few colours:
// every pixel near the sheet's, and the notice about the house in the legend's black ink.
TEST(QuizBank, ThePictureIsTheStagesSheetsWorldRow)
{
    const Bank bank = writeBank("picture", {"--quiz", "1", "--kind", "2"});
    ASSERT_EQ(bank.run.exitStatus, 0) << bank.run.err;
    const Question q = clozeQuestions(bank).at(0);
    ASSERT_EQ(q.files.count("view-1.png"), 1u);
    EXPECT_EQ(q.encodings, std::vector<std::string>{"base64"});
    EXPECT_NE(q.text.find("<img src=\"@@PLUGINFILE@@/view-1.png\" alt=\"The world: "), std::string::npos);
    const std::string pngPath = bank.dir + "/view-1.png";
    writeFile(bank.dir + "/view-1.b64", q.files.at("view-1.png"));
    const std::string png = runCommand({"/usr/bin/base64", "-d", bank.dir + "/view-1.b64"}).out;
    writeFile(pngPath, png);
    // An indexed PNG: colour type 3 in its header.
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png[25], 3);
    EXPECT_LT(png.size(), 12000u);
    cairo_surface_t* picture = cairo_image_surface_create_from_png(pngPath.c_str());
    ASSERT_EQ(cairo_surface_status(picture), CAIRO_STATUS_SUCCESS);
    const int width = cairo_image_surface_get_width(picture);
    const int height = cairo_image_surface_get_height(picture);
    EXPECT_EQ(width, 640);
    const std::string html = htmlDecoded(q.text);
    EXPECT_NE(html.find("width=\"640\" height=\"" + std::to_string(height) + "\""), std::string::npos);

    const std::string viewPath = bank.dir + "/picture.view";
    writeFile(viewPath, viewFileOf(q));
    const CommandResult sheet = viewSteps({viewPath, "--stages", bank.dir + "/sheet.png", "--size", "640"});
    ASSERT_EQ(sheet.exitStatus, 0) << sheet.err;
    cairo_surface_t* whole = cairo_image_surface_create_from_png((bank.dir + "/sheet.png").c_str());
    ASSERT_EQ(cairo_surface_status(whole), CAIRO_STATUS_SUCCESS);
    const ViewReading view = parseViewText(viewFileOf(q), "");
    const ViewDrawing drawing = drawView(view.settings.view, view.settings.kind, view.settings.method);
    const SheetLayout layout = layoutSheet(drawing, 640, SCREEN_MIN_TEXT, SCREEN_MIN_LINE);
    ASSERT_GT(layout.rows.size(), 1u);
    // The sheet's title line left out: the picture starts at the legend's top.
    const int cut = static_cast<int>(std::floor(layout.legendTop));
    EXPECT_EQ(height, static_cast<int>(std::ceil(layout.rows[1].titleBand.y)) - cut);
    const unsigned char* a = cairo_image_surface_get_data(picture);
    const unsigned char* b = cairo_image_surface_get_data(whole);
    const int strideA = cairo_image_surface_get_stride(picture), strideB = cairo_image_surface_get_stride(whole);
    auto channel = [](uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xff); };
    int far = 0, inked = 0, red = 0;
    const int rowsTop = static_cast<int>(layout.rows[0].titleBand.y) - cut;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t pa = *reinterpret_cast<const uint32_t*>(a + y * strideA + 4 * x);
            const uint32_t pb = *reinterpret_cast<const uint32_t*>(b + (y + cut) * strideB + 4 * x);
            int most = 0;
            for (const int shift : {0, 8, 16}) most = std::max(most, std::abs(channel(pa, shift) - channel(pb, shift)));
            // Where the notice is, the sheet writes it in red; the picture in black.
            const bool notice = y + cut < rowsTop + cut && y + cut > layout.legendBottom - 1;
            if (!notice) far += most > 64;
            inked += (pa & 0xffffff) != 0xffffff;
            red += notice && channel(pa, 16) > channel(pa, 8) + 60;
        }
    }
    EXPECT_LT(far, width * height / 200) << "of " << width * height;
    EXPECT_GT(inked, 1000);
    if (!drawing.notice.empty()) {
        EXPECT_EQ(red, 0);
    }
    cairo_surface_destroy(picture);
    cairo_surface_destroy(whole);
}

// A course text that Cloze or HTML would read adds no blank and breaks nothing: the names and
// the category say it as it is, the question text holds no "{" but its blanks'.
TEST(QuizBank, ACourseTextIsEscapedEverywhere)
{
    const std::string course = "A {1:NUMERICAL:=1} ~ # } & <b>bold</b> / \"q\" {2:MC:x~=y}";
    const Bank bank = writeBank("escape", {"--quiz", "2", "--course", course, "--steps", "T1"});
    ASSERT_EQ(bank.run.exitStatus, 0) << bank.run.err;
    EXPECT_EQ(bank.questions.at(0).category,
              "$course$/top/A {1:NUMERICAL:=1} ~ # } & <b>bold<//b> // \"q\" {2:MC:x~=y}/kind 3, documented, T1, 3 decimals");
    for (const Question& q : clozeQuestions(bank)) {
        EXPECT_EQ(q.name.rfind(course + ": variant ", 0), 0u) << q.name;
        const std::vector<Table> tables = tablesOf(q.text);
        ASSERT_EQ(tables.size(), 1u);
        const std::vector<ClozeBlank> blanks = readCloze(q.text);
        // T1 asks its translation only: the rest are 0s and 1s every exercise has.
        ASSERT_EQ(blanks.size(), 3u);
        for (const ClozeBlank& blank : blanks) {
            EXPECT_GT(blank.at, tables[0].at);
            EXPECT_LT(blank.end, tables[0].end);
        }
        EXPECT_NE(q.text.find("<strong>A &#123;1:NUMERICAL:=1&#125; ~ # &#125; &amp; &lt;b&gt;bold&lt;/b&gt;"),
                  std::string::npos)
            << q.text.substr(0, 200);
        EXPECT_EQ(q.text.find("<b>"), std::string::npos);
        size_t braces = 0;
        for (size_t at = q.text.find('{'); at != std::string::npos; at = q.text.find('{', at + 1)) ++braces;
        EXPECT_EQ(braces, blanks.size());
    }
}

// ---- The slips, named as --check names them ---------------------------------------------

struct SlipCase {
    const char* language;  // "" English
    const char* step;      // the caption
    const char* symbol;
};

void PrintTo(const SlipCase& c, std::ostream* os)
{
    *os << c.symbol << (c.language[0] != '\0' ? " in " : "") << c.language;
}

class SlipsAsCheck : public ::testing::TestWithParam<SlipCase> {};

// A student who makes a slip over a whole matrix types, in each blank, the slip's element:
// where no right answer takes it, Moodle's first match is a 0% alternative whose feedback is
// the sentence --check says for that matrix, in the same language.
TEST_P(SlipsAsCheck, AStudentsSlipIsNamedInCheckWords)
{
    const SlipCase c = GetParam();
    const std::vector<std::string> environment =
        c.language[0] != '\0' ? std::vector<std::string>{std::string("LANGUAGE=") + c.language}
                              : std::vector<std::string>{};
    constexpr int DECIMALS = 3;
    const Bank bank = writeBank("slips", {"--quiz", "6", "--course", "slips", "--steps", c.symbol},
                                environment);
    ASSERT_EQ(bank.run.exitStatus, 0) << bank.run.err;
    int named = 0;
    for (const Question& q : clozeQuestions(bank)) {
        const std::vector<Table> tables = tablesOf(q.text);
        ASSERT_EQ(tables.size(), 1u);
        ASSERT_EQ(reportTitle(tables[0].caption), c.step);
        long long right[16];
        for (int k = 0; k < 16; ++k) {
            const std::vector<ClozeBlank> cell = readCloze(tables[0].cells[static_cast<size_t>(k)]);
            right[k] = cell.empty() ? unitsOfText(htmlDecoded(tables[0].cells[static_cast<size_t>(k)]), DECIMALS)
                                    : unitsOfText(cell[0].alternatives[0].answer, DECIMALS);
        }
        // The slip over the whole matrix, worked out here from the right answers.
        long long slipped[16];
        for (int k = 0; k < 16; ++k) {
            const int r = k / 4, col = k % 4;
            slipped[k] = std::string(c.symbol) == "R" ? right[4 * col + r]
                                                      : (col == 3 && r < 3 ? -right[k] : right[k]);
        }
        std::string answers = std::string(c.step) + " =\n";
        for (int k = 0; k < 16; ++k) answers += decimalText(slipped[k], DECIMALS) + (k % 4 == 3 ? "\n" : " ");
        // In the bank's own folder: the cases run side by side.
        const std::string viewPath = bank.dir + "/slip.view";
        const std::string answersPath = bank.dir + "/slip.txt";
        writeFile(viewPath, viewFileOf(q));
        writeFile(answersPath, answers);
        const CommandResult check =
            viewStepsWith(environment, {viewPath, "--check", answersPath, "--decimals", "3"});
        const size_t line = check.out.find(c.step);
        ASSERT_NE(line, std::string::npos) << check.out;
        const std::string verdict = check.out.substr(line, check.out.find('\n', line) - line);
        const size_t semicolon = verdict.rfind("; ");
        if (semicolon == std::string::npos) continue;  // within the rounding: no slip to name
        const std::string sentence = verdict.substr(semicolon + 2);
        for (int k = 0; k < 16; ++k) {
            const std::vector<ClozeBlank> cell = readCloze(tables[0].cells[static_cast<size_t>(k)]);
            if (cell.empty() || std::llabs(slipped[k] - right[k]) <= 1) continue;
            const ClozeAlternative* taken = moodleMatch(cell[0], static_cast<double>(slipped[k]) / 1000);
            ASSERT_NE(taken, nullptr) << tables[0].cells[static_cast<size_t>(k)];
            EXPECT_EQ(taken->percent, 0);
            EXPECT_EQ(htmlDecoded(taken->feedback), sentence) << tables[0].cells[static_cast<size_t>(k)];
            ++named;
        }
    }
    EXPECT_GT(named, 6);
}

// The captions are the same in both languages, so only the feedback and the --check sentence
// change with the language.
INSTANTIATE_TEST_SUITE_P(
    TransposeAndTranslation, SlipsAsCheck,
    ::testing::Values(SlipCase{"", "Paso 2 R", "R"}, SlipCase{"", "Paso 1 T", "T1"},
                      SlipCase{"es", "Paso 2 R", "R"}, SlipCase{"es", "Paso 1 T", "T1"}));

// The question speaks the language view-steps speaks (a student reads it: tú in Spanish); the
// step titles and the numbers are the same in every language.
TEST(QuizBank, SpanishUnderLanguageEs)
{
    const Bank es = writeBank("es", {"--quiz", "1", "--course", "Gráficos"}, {"LANGUAGE=es"});
    const Bank en = writeBank("en", {"--quiz", "1", "--course", "Gráficos"});
    ASSERT_EQ(es.run.exitStatus, 0);
    const Question q = clozeQuestions(es).at(0), e = clozeQuestions(en).at(0);
    EXPECT_EQ(q.name, "Gráficos: variante 1");
    EXPECT_NE(q.text.find("<p>Calcula las matrices"), std::string::npos) << q.text.substr(0, 400);
    EXPECT_NE(q.text.find("vale el punto o la coma decimal"), std::string::npos);
    EXPECT_EQ(e.text.find("Calcula"), std::string::npos);
    EXPECT_NE(q.feedback.find("La solución, tal como la imprime view-steps:"), std::string::npos);
    std::vector<std::string> captions, captionsEn;
    for (const Table& t : tablesOf(q.text)) captions.push_back(t.caption);
    for (const Table& t : tablesOf(e.text)) captionsEn.push_back(t.caption);
    EXPECT_EQ(captions, captionsEn);
    EXPECT_EQ(captions.front(), "Paso 1 T (T1)");
    EXPECT_EQ(captions.back(), "Transformacion Total");
    EXPECT_EQ(es.questions[0].category, en.questions[0].category);
    EXPECT_EQ(q.idnumber, e.idnumber);
}

// ---- For an exam too ---------------------------------------------------------------------

// With --exam a question neither invites the student to paste the view into view-steps or
// the page nor links to the page whose "Show the answers" gives the key; without it, both.
TEST(QuizBank, AnExamTellsNoOneWhereTheKeyIs)
{
    const std::vector<std::string> args = {"--quiz", "3", "--page-url", "https://example.org/vs/"};
    std::vector<std::string> exam = args;
    exam.push_back("--exam");
    const Bank homework = writeBank("homework", args), test = writeBank("exam", exam);
    ASSERT_EQ(homework.run.exitStatus, 0) << homework.run.err;
    ASSERT_EQ(test.run.exitStatus, 0) << test.run.err;
    const std::vector<Question> h = clozeQuestions(homework), e = clozeQuestions(test);
    ASSERT_EQ(h.size(), 3u);
    ASSERT_EQ(e.size(), 3u);
    for (size_t i = 0; i < h.size(); ++i) {
        EXPECT_NE(h[i].text.find("paste it into view-steps or the page"), std::string::npos);
        EXPECT_NE(h[i].text.find("https://example.org/vs/#"), std::string::npos);
        for (const std::string& text : {htmlDecoded(e[i].text), e[i].text}) {
            EXPECT_EQ(text.find("paste"), std::string::npos);
            EXPECT_EQ(text.find("example.org"), std::string::npos);
            EXPECT_EQ(text.find("<a "), std::string::npos);
            EXPECT_EQ(text.find("on the page"), std::string::npos);
        }
        EXPECT_NE(e[i].text.find("The view, as a view file:"), std::string::npos);
        // The same view and the same blanks.
        EXPECT_EQ(viewFileOf(e[i]), viewFileOf(h[i]));
        EXPECT_EQ(readCloze(e[i].text).size(), readCloze(h[i].text).size());
    }
}

// Banks made differently share no category and no idnumber, so that imported as one file
// into one course they stay apart; the same bank made again is the same category and ids.
TEST(QuizBank, TwoBanksOfOneCourseNeverCollide)
{
    const std::vector<std::vector<std::string>> banks = {
        {"--quiz", "3", "--course", "Gráficos 2026"},
        {"--quiz", "3", "--course", "Gráficos 2026", "--steps", "R,total", "--decimals", "4"},
        {"--quiz", "3", "--course", "Gráficos 2026", "--exam"},
        {"--quiz", "3", "--course", "Gráficos 2026", "--weights", "elements"},
        {"--quiz", "3", "--course", "Gráficos 2026", "--method", "textbook"},
        {"--quiz", "3", "--course", "Gráficos 2026", "--kind", "2"},
        {"--quiz", "3", "--course", "Gráficos 2027"},
    };
    std::string combined = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n";
    std::vector<Bank> made;
    for (size_t b = 0; b < banks.size(); ++b) {
        made.push_back(writeBank("collide" + std::to_string(b), banks[b]));
        ASSERT_EQ(made.back().run.exitStatus, 0) << made.back().run.err;
        const std::string xml = fileText(made.back().path);
        combined += xml.substr(xml.find("<quiz>\n") + 7, xml.rfind("</quiz>") - xml.find("<quiz>\n") - 7);
    }
    combined += "</quiz>\n";
    const std::string dir = freshFolder("combined");
    writeFile(dir + "/both.xml", combined);
    expectWellFormed(dir + "/both.xml");
    std::set<std::string> categories, ids;
    size_t questions = 0;
    for (const Question& q : readBank(dir + "/both.xml")) {
        if (q.type == "category") {
            EXPECT_TRUE(categories.insert(q.category).second) << q.category;
            EXPECT_EQ(q.category.rfind("$course$/top/Gráficos 202", 0), 0u) << q.category;
        } else {
            ++questions;
            EXPECT_TRUE(ids.insert(q.idnumber).second) << q.idnumber;
            EXPECT_LE(q.idnumber.size(), 100u);  // Moodle's idnumber field
        }
    }
    EXPECT_EQ(categories.size(), banks.size());
    EXPECT_EQ(questions, 3 * banks.size());
    EXPECT_EQ(made[1].questions[0].category, "$course$/top/Gráficos 2026/kind 3, documented, R total, 4 decimals");
    EXPECT_EQ(made[2].questions[0].category, "$course$/top/Gráficos 2026/kind 3, documented, T1 R T2 SH S total, 3 decimals, exam");

    // Made again, in another language too: the same category and idnumbers, to land on itself.
    const Bank again = writeBank("collide-again", banks[1], {"LANGUAGE=es"});
    ASSERT_EQ(again.run.exitStatus, 0);
    ASSERT_EQ(again.questions.size(), made[1].questions.size());
    for (size_t i = 0; i < again.questions.size(); ++i) {
        EXPECT_EQ(again.questions[i].category, made[1].questions[i].category);
        EXPECT_EQ(again.questions[i].idnumber, made[1].questions[i].idnumber);
    }
}

// The marks Moodle gives a question whose blanks at indices right are answered right and the
// rest wrong: the right blanks' weights over all the weights.
double moodleFraction(const std::vector<ClozeBlank>& blanks, const std::vector<bool>& right)
{
    double got = 0, all = 0;
    for (size_t b = 0; b < blanks.size(); ++b) {
        all += blanks[b].weight;
        if (right[b]) got += blanks[b].weight;
    }
    return got / all;
}

// By default each matrix asked weighs the same, whatever its count of blanks: a student with
// every step right and the total wrong gets five sixths, as --grade's steps right say; with
// --weights elements every blank is one point.
TEST(QuizBank, EachStepWeighsTheSameOrEachBlankOnePoint)
{
    for (const std::string weights : {"steps", "elements"}) {
        SCOPED_TRACE(weights);
        const Bank bank = writeBank("weights-" + weights, {"--quiz", "3", "--weights", weights});
        ASSERT_EQ(bank.run.exitStatus, 0) << bank.run.err;
        for (const Question& q : clozeQuestions(bank)) {
            const std::vector<Table> tables = tablesOf(q.text);
            ASSERT_EQ(tables.size(), 6u);
            std::vector<ClozeBlank> blanks;
            std::vector<bool> stepsRight;
            std::set<long> perStep;
            std::set<int> counts;
            for (const Table& table : tables) {
                long sum = 0;
                int count = 0;
                for (const std::string& cell : table.cells) {
                    for (const ClozeBlank& blank : readCloze(cell)) {
                        blanks.push_back(blank);
                        stepsRight.push_back(table.caption != "Transformacion Total");
                        sum += blank.weight;
                        ++count;
                        if (weights == "elements") {
                            EXPECT_EQ(blank.weight, 1);
                        }
                    }
                }
                perStep.insert(sum);
                counts.insert(count);
            }
            EXPECT_GT(counts.size(), 1u);  // steps with more blanks than others
            if (weights == "steps") {
                EXPECT_EQ(perStep.size(), 1u);
                EXPECT_NEAR(moodleFraction(blanks, stepsRight), 5.0 / 6.0, 1e-12);
            } else {
                EXPECT_GT(perStep.size(), 1u);
                EXPECT_LT(moodleFraction(blanks, stepsRight), 0.7);
            }
        }
    }
}

// A question's tables: every cell as wide as the others, so that a printed 0 or 1 takes a
// blank's room; and for the documented kind 3 the text says the total is M·S·SH·T2·R·T1 and
// prints M, where the textbook method, whose M is a step, asks for it.
TEST(QuizBank, FixedCellsAndMGiven)
{
    const Bank documented = writeBank("m-documented", {"--quiz", "1"});
    const Bank textbook = writeBank("m-textbook", {"--quiz", "1", "--method", "textbook"});
    ASSERT_EQ(documented.run.exitStatus, 0);
    ASSERT_EQ(textbook.run.exitStatus, 0);
    const std::string d = htmlDecoded(clozeQuestions(documented).at(0).text);
    const std::string t = htmlDecoded(clozeQuestions(textbook).at(0).text);
    EXPECT_NE(d.find("The total is M·S·SH·T2·R·T1; M, the same in every view, has the rows 1 0 0 0, "
                     "0 1 0 0, 0 0 1 0 and 0 0 -1 0."),
              std::string::npos);
    EXPECT_NE(t.find("The total is M·S·SH·T2·R·T1."), std::string::npos);
    EXPECT_EQ(t.find("has the rows"), std::string::npos);
    EXPECT_NE(t.find("<caption>Paso 6 M (M)</caption>"), std::string::npos);
    const std::regex table("<table[^>]*style=\"table-layout:fixed;width:32em;text-align:center\"[^>]*>");
    EXPECT_EQ(std::distance(std::sregex_iterator(d.begin(), d.end(), table), std::sregex_iterator()), 6);
    EXPECT_EQ(d.find("<td "), std::string::npos);
}

// A bank of 200, the pictures with it, fits the usual upload limit of 5 MB as Moodle counts
// it (5 × 1024 × 1024 bytes).
TEST(QuizBank, TwoHundredQuestionsWithinFiveMegabytes)
{
    const Bank bank = writeBank("size", {"--quiz", "200"});
    ASSERT_EQ(bank.run.exitStatus, 0) << bank.run.err;
    struct stat info;
    ASSERT_EQ(stat(bank.path.c_str(), &info), 0);
    EXPECT_LE(info.st_size, 5 * 1024 * 1024);
    const std::vector<Question> questions = clozeQuestions(bank);
    EXPECT_EQ(questions.size(), 200u);
    for (const Question& q : questions) EXPECT_EQ(q.files.size(), 1u);
}

// view-steps' largest resident memory, in kilobytes, for a run with these arguments.
long peakKilobytes(const std::vector<std::string>& args)
{
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        std::string path = VIEW_STEPS_PATH;
        argv.push_back(path.data());
        std::vector<std::string> copies = args;
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    EXPECT_EQ(wait4(child, &status, 0, &usage), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return usage.ru_maxrss;
}

// The bank is written as it is made: six times the questions take about the memory of the
// few (a bank held whole grows by over 100 KB a question).
TEST(QuizBank, MemoryStaysFlatAsTheBankGrows)
{
#ifdef HOUSE_SANITIZE
    GTEST_SKIP() << "the sanitizer holds freed memory in its quarantine: measured on the plain build";
#endif
    const std::string dir = freshFolder("memory");
    const long few = peakKilobytes({"--quiz", "50", "--out", dir + "/few.xml"});
    const long many = peakKilobytes({"--quiz", "300", "--out", dir + "/many.xml"});
    EXPECT_GT(few, 0);
    EXPECT_LT(many - few, 4 * 1024) << few << " KB for 50, " << many << " KB for 300";
    EXPECT_GT(fileText(dir + "/many.xml").size(), 5 * fileText(dir + "/few.xml").size());
}

// Over a few seconds on a terminal, how far the bank is: "question N of M" on stderr, the
// line taken back once it is written; nothing of it where stderr is no terminal.
TEST(QuizBank, ProgressOnATerminal)
{
    const std::string dir = freshFolder("progress");
    const std::string command = std::string(VIEW_STEPS_PATH) + " --quiz 200 --out " + dir + "/bank.xml";
    // script(1) runs it with a terminal as its standard streams.
    const CommandResult onTerminal = runCommand({"/usr/bin/script", "-qec", command, "/dev/null"});
    ASSERT_EQ(onTerminal.exitStatus, 0) << onTerminal.err;
    EXPECT_NE(onTerminal.out.find("question 200 of 200"), std::string::npos) << onTerminal.out;
    EXPECT_NE(onTerminal.out.find("\r\x1b[K"), std::string::npos);
    EXPECT_NE(onTerminal.out.find("200 questions written to " + dir + "/bank.xml"), std::string::npos);
    const CommandResult piped = viewSteps({"--quiz", "200", "--out", dir + "/bank2.xml"});
    ASSERT_EQ(piped.exitStatus, 0);
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(piped.out, "200 questions written to " + dir + "/bank2.xml (kind 3, documented method)\n");
}

// ---- Errors ----------------------------------------------------------------------------

struct QuizError {
    // The exact command, the whole of the error output expected for it, and whether --out is
    // given; one case leaves it out, since its absence is the error.
    std::vector<std::string> args;  // after --quiz, --out is added when out is true
    bool out;
    std::string message;
};

TEST(QuizBank, BadValuesEndWithStatus2AndNoFile)
{
    const std::string dir = freshFolder("errors");
    const std::string path = dir + "/bank.xml";
    const std::vector<QuizError> cases = {
        {{"0"}, true, "--quiz: \"0\" is not a number of questions, use a whole number from 1 to 10000, the most a bank Moodle imports holds (e.g. --quiz 200)\n"},
        {{"2.5"}, true, "--quiz: \"2.5\" is not a number of questions, use a whole number from 1 to 10000, the most a bank Moodle imports holds (e.g. --quiz 200)\n"},
        {{"ten"}, true, "--quiz: \"ten\" is not a number of questions, use a whole number from 1 to 10000, the most a bank Moodle imports holds (e.g. --quiz 200)\n"},
        {{"3", "--decimals", "0"}, true,
         "--decimals: \"0\" is not a count of decimals for a question bank, use 1 to 6 (e.g. --decimals 4)\n"},
        {{"3", "--decimals", "7"}, true,
         "--decimals: \"7\" is not a count of decimals for a question bank, use 1 to 6 (e.g. --decimals 4)\n"},
        {{"3", "--steps", "R,Q"}, true,
         "--steps: \"Q\" is no step of this kind and method; the names are T1, R, T2, SH, S, total\n"},
        {{"3", "--kind", "1", "--steps", "T2"}, true,
         "--steps: \"T2\" is no step of this kind and method; the names are T1, R, SH, Tpar, Spar, total\n"},
        {{"10001"}, true, "--quiz: \"10001\" is not a number of questions, use a whole number from 1 to 10000, the most a bank Moodle imports holds (e.g. --quiz 200)\n"},
        {{"3", "--weights", "blanks"}, true, "--weights: unknown weights \"blanks\", use steps or elements\n"},
        {{"3"}, false, "--quiz: needs --out FILE.xml, the file for the question bank\n"},
        {{"3", "--stages", "s.png"}, true, "--stages: not with --quiz\n"},
    };
    for (const QuizError& c : cases) {
        std::vector<std::string> args = {"--quiz"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (c.out) args.insert(args.end(), {"--out", path});
        const CommandResult r = viewSteps(args);
        EXPECT_EQ(r.exitStatus, 2) << c.message;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(filesIn(dir), std::set<std::string>{}) << c.message;
    }
    const CommandResult only = viewSteps({"--steps", "R"});
    EXPECT_EQ(only.exitStatus, 2);
    EXPECT_EQ(only.err, "--steps: only with --exercise-set or --quiz\n");

    // A folder, and a file that may not be written: said, and nothing written.
    ASSERT_EQ(mkdir((dir + "/folder.xml").c_str(), 0755), 0);
    const CommandResult folder = viewSteps({"--quiz", "2", "--out", dir + "/folder.xml"});
    EXPECT_EQ(folder.exitStatus, 2);
    EXPECT_EQ(folder.out, "");
    EXPECT_EQ(folder.err, "cannot write " + dir + "/folder.xml: it is a folder\n");
    writeFile(dir + "/kept.xml", "kept\n", 0444);
    const CommandResult readOnly = viewSteps({"--quiz", "2", "--out", dir + "/kept.xml"});
    EXPECT_EQ(readOnly.exitStatus, 2);
    EXPECT_EQ(readOnly.err.rfind("cannot write " + dir + "/kept.xml: ", 0), 0u) << readOnly.err;
    EXPECT_EQ(fileText(dir + "/kept.xml"), "kept\n");
    EXPECT_EQ(filesIn(dir), (std::set<std::string>{"folder.xml", "kept.xml"}));
    EXPECT_EQ(filesIn(dir + "/folder.xml"), std::set<std::string>{});

    // The teacher reads the messages: impersonal Spanish.
    const CommandResult es = viewStepsWith({"LANGUAGE=es"}, {"--quiz", "0", "--out", path});
    EXPECT_EQ(es.exitStatus, 2);
    EXPECT_EQ(es.err, "--quiz: \"0\" no es un número de preguntas: debe ser un número entero "
                      "de 1 a 10000, lo más que admite un banco que Moodle importa (p. ej. --quiz 200)\n");
}

// A kind or a method that names none: quiz refuses it with check's very line and status, in
// English and in Spanish, and writes no bank.
TEST(QuizBank, ABadKindOrMethodIsRefusedAsCheckRefusesIt)
{
    const std::string dir = freshFolder("kind-method");
    writeFile(dir + "/answers.txt", "Step 1 T =\n1 0 0 -16\n0 1 0 0\n0 0 1 -54\n0 0 0 1\n");
    struct Refusal {
        std::vector<std::string> environment;
        std::vector<std::string> flags;
        std::string message;
    };
    const std::vector<Refusal> cases = {
        {{}, {"--kind", "9"},
         "--kind: unknown kind \"9\", use 1, 2, 3, parallel, perspective or perspective-to-parallel\n"},
        {{}, {"--kind", "Parallel"},
         "--kind: unknown kind \"Parallel\", use 1, 2, 3, parallel, perspective or "
         "perspective-to-parallel\n"},
        {{}, {"--method", "x"}, "--method: unknown method \"x\", use documented or textbook\n"},
        {{}, {"--kind", "0", "--method", "book"},
         "--kind: unknown kind \"0\", use 1, 2, 3, parallel, perspective or perspective-to-parallel\n"
         "--method: unknown method \"book\", use documented or textbook\n"},
        {{"LANGUAGE=es"}, {"--kind", "9"},
         "--kind: tipo desconocido \"9\"; debe ser 1, 2, 3, parallel, perspective o "
         "perspective-to-parallel\n"},
        {{"LANGUAGE=es"}, {"--method", "x"},
         "--method: método desconocido \"x\"; debe ser documented o textbook\n"},
    };
    for (const Refusal& c : cases) {
        std::vector<std::string> quiz = {"quiz", "3", "--out", dir + "/bank.xml"};
        std::vector<std::string> check = {"check", dir + "/answers.txt"};
        quiz.insert(quiz.end(), c.flags.begin(), c.flags.end());
        check.insert(check.end(), c.flags.begin(), c.flags.end());
        const CommandResult q = viewStepsWith(c.environment, quiz);
        const CommandResult k = viewStepsWith(c.environment, check);
        EXPECT_EQ(q.err, c.message);
        EXPECT_EQ(k.err, c.message);
        EXPECT_EQ(q.exitStatus, 2) << c.message;
        EXPECT_EQ(k.exitStatus, 2) << c.message;
        EXPECT_EQ(q.out, "");
        EXPECT_EQ(filesIn(dir), std::set<std::string>{"answers.txt"}) << c.message;
    }
}

// ---- The pure parts ------------------------------------------------------------------------

// The whole file from its parts: the head, each variant's question in order, the tail.
TEST(QuizText, TheBankIsItsHeadItsQuestionsAndItsTail)
{
    QuizSettings settings;
    settings.course = "C";
    const std::vector<std::string> files = quizViewFiles("C", settings.kind, settings.method, 2);
    ViewNormalization n;
    buildNormalization(parseViewText(files[0], "").settings.view, settings.kind, settings.method, n);
    settings.asked = everyStep(n);
    const std::vector<QuizVariant> variants = {{files[0], "", "one"}, {files[1], "", "two"}};
    const SharedElements shared = sharedElements(settings.kind, settings.method);
    const std::string xml = quizBankXml(settings, variants);
    EXPECT_EQ(xml, quizBankHead(settings, 2) + quizQuestionXml(settings, variants[0], 1, shared) +
                       quizQuestionXml(settings, variants[1], 2, shared) + quizBankTail());
    EXPECT_EQ(xml.substr(xml.size() - 8), "</quiz>\n");
}

TEST(QuizText, NumbersWithAPointAndEscapes)
{
    const std::pair<std::pair<long long, int>, const char*> numbers[] = {
        {{-707, 3}, "-0.707"}, {{5, 4}, "0.0005"}, {{0, 2}, "0.00"}, {{123456, 6}, "0.123456"},
        {{-1, 1}, "-0.1"}, {{18000, 3}, "18.000"}, {{-366000000, 6}, "-366.000000"}, {{7, 0}, "7"}};
    for (const auto& [in, text] : numbers) EXPECT_EQ(unitsText(in.first, in.second), text);
    EXPECT_EQ(htmlText("{1:NUMERICAL:=1} ~ # & <b>\"x\"</b>"),
              "&#123;1:NUMERICAL:=1&#125; ~ # &amp; &lt;b&gt;&quot;x&quot;&lt;/b&gt;");

    QuizCell cell;
    cell.blank = true;
    cell.alternatives = {{-707, 10, 100, ""}, {-705, 0, 100, ""}, {707, 10, 0, "a}b~c#d\\e/f<g"},
                         {-709, 5, 0, "half"}};
    EXPECT_EQ(clozeBlank(cell, 3),
              "{1:NUMERICAL:=-0.707:0.001~=-0.705:0~0.707#a&#125;b&#126;c&#35;d&#92;e&#47;f&lt;g"
              "~-0.709#half}");
    const std::vector<ClozeBlank> read = readCloze("x " + clozeBlank(cell, 3) + " y");
    ASSERT_EQ(read.size(), 1u);
    ASSERT_EQ(read[0].alternatives.size(), 4u);
    EXPECT_EQ(htmlDecoded(read[0].alternatives[2].feedback), "a}b~c#d\\e/f<g");
    EXPECT_EQ(read[0].alternatives[3].tolerance, 0.0);  // a slip: its value to the digit
}

ViewSpec houseViewWith(float vrpX)
{
    ViewReading reading = parseViewText("vrp 16 0 54\nvpn 1 0 1\nvup 0 1 0\nprp 0 25 28.2\n"
                                        "window -20 20 -5 35\nfront -1\nback -30\n", "");
    // Changes the float alone. Callers pass the bare view to writtenView, so the number as written
    // becomes the float's shortest decimal, 36.6 for 36.6f, and not the 16 of the text above.
    reading.settings.view.vrp.x = vrpX;
    return reading.settings.view;
}

// At six decimals the report's float is right too, as --check takes it copied; a slip two
// units off the right answer gets half a unit, so that a right value never reads as the slip.
TEST(QuizText, CellsOfTheTranslation)
{
    const SharedElements shared = sharedElements(PROJ_PERSPECTIVE_TO_PARALLEL, NormalizationMethod::Documented);
    // Step 0 is the translation and 6 the decimals. Element 3, first row and fourth column, is
    // minus the x of vrp, so its right answer is -36.6.
    const std::vector<QuizCell> six = quizCells(houseViewWith(36.6f), writtenView(houseViewWith(36.6f)), PROJ_PERSPECTIVE_TO_PARALLEL,
                                                NormalizationMethod::Documented, 0, 6, shared);
    EXPECT_FALSE(six[0].blank);
    EXPECT_EQ(six[0].text, "1");
    EXPECT_EQ(six[1].text, "0");
    ASSERT_TRUE(six[3].blank);
    // The right answer, the report's float, then the transpose's 0 and the flipped sign.
    ASSERT_EQ(six[3].alternatives.size(), 4u);
    EXPECT_EQ(six[3].alternatives[0].units, -36600000);
    EXPECT_EQ(six[3].alternatives[0].toleranceTenths, 10);
    EXPECT_EQ(six[3].alternatives[0].percent, 100);
    // The float nearest 36.6 is about 36.5999985. At six decimals it is two units from the right
    // answer, beyond its tolerance of one unit, so a copied report would be wrong without an
    // alternative of its own.
    EXPECT_EQ(six[3].alternatives[1].units, -36599998);  // the float -36.599998
    EXPECT_EQ(six[3].alternatives[1].percent, 100);
    // Element 3 changes places with element 12 in the transpose, and that is 0 in a translation.
    EXPECT_EQ(six[3].alternatives[2].units, 0);
    EXPECT_EQ(six[3].alternatives[2].feedback, "it is the transpose of the expected matrix");
    EXPECT_EQ(six[3].alternatives[3].units, 36600000);
    EXPECT_EQ(six[3].alternatives[3].percent, 0);
    EXPECT_EQ(six[3].alternatives[3].toleranceTenths, 10);
    EXPECT_EQ(six[3].alternatives[3].feedback,
              "the translation goes the other way: column 4's signs are flipped above the 1");
    const std::vector<QuizCell> three = quizCells(houseViewWith(36.6f), writtenView(houseViewWith(36.6f)), PROJ_PERSPECTIVE_TO_PARALLEL,
                                                  NormalizationMethod::Documented, 0, 3, shared);
    // One fewer than at six decimals: at three the float and the exact value both round to -36600,
    // so the copied report needs no alternative.
    ASSERT_EQ(three[3].alternatives.size(), 3u);
    EXPECT_EQ(three[3].alternatives[2].units, 36600);

    const std::vector<QuizCell> near = quizCells(houseViewWith(0.001f), writtenView(houseViewWith(0.001f)), PROJ_PERSPECTIVE_TO_PARALLEL,
                                                 NormalizationMethod::Documented, 0, 3, shared);
    // The right answer is -1 unit and reaches from -2 to 0, so the transpose's 0 gets no
    // alternative. The flipped sign, 1, is two units off and stays, with half a unit, 0.5 to 1.5;
    // a full unit would reach down to 0.
    ASSERT_EQ(near[3].alternatives.size(), 2u);
    EXPECT_EQ(near[3].alternatives[1].units, 1);
    EXPECT_EQ(near[3].alternatives[1].toleranceTenths, 5);
    // 0.0004 is less than half a unit at three decimals, so the right value, the transpose and the
    // flipped sign all round to 0.
    const std::vector<QuizCell> nearer = quizCells(houseViewWith(0.0004f), writtenView(houseViewWith(0.0004f)), PROJ_PERSPECTIVE_TO_PARALLEL,
                                                   NormalizationMethod::Documented, 0, 3, shared);
    EXPECT_EQ(nearer[3].alternatives.size(), 1u);  // the slip is within the right answer's reach
}

}  // namespace
