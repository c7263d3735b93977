/*
 * Turns the names and contents of a Moodle assignment's files into plain values and back, working
 * on strings alone without opening a file. On the way in, a path is split into its parts, a name's
 * ending is sorted into a form, online text loses its tags and a grading worksheet becomes rows of
 * fields. On the way out, grades and feedback are formatted and spliced into the worksheet. That
 * splice relies on byte positions recorded while reading, so filledWorksheet must get a Worksheet
 * whose text and rows are as readWorksheet left them. Input that does not fit comes back as an
 * empty or default value, or as messages in errors.
 */
#include "moodle.h"

#include "answers.h"
#include "i18n.h"
#include "quote.h"
#include "quiz_bank.h"

#include <algorithm>
#include <cstdint>

namespace {

// moodleName searches for this mark and feedbackFileName writes it, so a change here moves both
// the reading and the writing of names together.
constexpr char SUBMISSION_MARK[] = "_assignsubmission_";

// text in ASCII small letters (other bytes as they are).
std::string asciiLower(std::string_view text)
{
    // The ranges are tested by hand instead of with tolower, so the locale has no say and the
    // bytes of a UTF-8 letter pass through unbroken.
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

bool allDigits(std::string_view text)
{
    // all_of is true of an empty range, so the first test is what refuses a missing number, as in
    // "Ana_" before the mark or "ana()".
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The ending of name from its last dot, in small letters; empty without one.
std::string endingOf(std::string_view name)
{
    // A dot in first place does not count: ".txt" has no ending here, which leaves plainName at
    // least one character before the dot.
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? "" : asciiLower(name.substr(dot));
}

// name without a trailing browser copy number, " (2)" or "(1)"; unchanged without one.
std::string_view withoutCopyNumber(std::string_view name)
{
    // Three characters, as in "(1)", are the least a copy number takes; testing the size first
    // also keeps back() off an empty name.
    if (name.size() < 3 || name.back() != ')') return name;
    const size_t open = name.rfind('(');
    // The last character is known to be the closing bracket, so the length cannot go below zero.
    // For "ana (2)", size 7 and open 4 give one character from position 5, "2". A name that is
    // nothing but "(1)" is kept, since cutting it would leave no name.
    if (open == std::string_view::npos || open == 0 || !allDigits(name.substr(open + 1, name.size() - open - 2))) {
        return name;
    }
    // One number is taken off, with the spaces before it: "ana (1) (2)" becomes "ana (1)". The
    // result still views the caller's bytes.
    name = name.substr(0, open);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return name;
}

}  // namespace

MoodleName moodleName(std::string_view path)
{
    // The fields are filled only once every check below has passed, so an early return hands back
    // the untouched default with moodle false.
    MoodleName name;
    // The first mark counts, so a student's file whose own name holds the mark again stays whole.
    // "Ana B_123_assignsubmission_file_/a.txt" splits into person "Ana B_123" and rest
    // "file_/a.txt".
    const size_t mark = path.find(SUBMISSION_MARK);
    if (mark == std::string_view::npos) return name;
    const std::string_view person = path.substr(0, mark);
    // Searching from the back lets the full name hold underscores, as only the digits after the
    // last one are the participant number. Position 0 would mean an empty full name and is
    // refused.
    const size_t apart = person.rfind('_');
    if (apart == std::string_view::npos || apart == 0 || !allDigits(person.substr(apart + 1))) return name;
    // The string_view's size leaves out the array's closing zero, which sizeof would count.
    const std::string_view rest = path.substr(mark + std::string_view(SUBMISSION_MARK).size());
    // The plugin stops at the first underscore, so later ones belong to the file's name:
    // "file_my_work.txt" gives "file" and "my_work.txt".
    const size_t pluginEnd = rest.find('_');
    if (pluginEnd == std::string_view::npos || pluginEnd == 0) return name;
    // With a folder per student the file follows a slash, which goes; a path that names the folder
    // alone ends up empty here and is not taken as a hand-in.
    std::string_view file = rest.substr(pluginEnd + 1);
    while (!file.empty() && file.front() == '/') file.remove_prefix(1);
    if (file.empty()) return name;
    name.moodle = true;
    name.fullName = std::string(person.substr(0, apart));
    name.participant = std::string(person.substr(apart + 1));
    name.plugin = std::string(rest.substr(0, pluginEnd));
    name.file = std::string(file);
    return name;
}

AnswersForm answersForm(std::string_view name)
{
    // Only the last ending counts, already in small letters: "ANA.TXT" is Text and "ana.txt.docx"
    // is Docx. The contents play no part.
    const std::string ending = endingOf(name);
    if (ending == ".txt") return AnswersForm::Text;
    if (ending == ".html" || ending == ".htm") return AnswersForm::Html;
    if (ending == ".docx") return AnswersForm::Docx;
    if (ending == ".odt") return AnswersForm::Odt;
    if (ending == ".pdf") return AnswersForm::Pdf;
    return AnswersForm::None;
}

PlainName plainName(std::string_view name)
{
    PlainName plain;
    // Past this check the name has a known ending after at least one character, so the rfind below
    // finds its dot and substr cannot throw.
    if (answersForm(name) == AnswersForm::None) return plain;
    const size_t dot = name.rfind('.');
    const std::string_view ending = name.substr(dot);
    std::string_view stem = name.substr(0, dot);
    // The ending is compared with its own small-letter form, so ".TXT" or ".Txt" marks a near miss
    // while ".txt" does not.
    plain.nearMiss = ending != asciiLower(ending);
    // An ending doubled: "ana.txt.txt", "ana.txt.docx".
    if (stem.size() > 4 && asciiLower(stem.substr(stem.size() - 4)) == ".txt") {
        // The stem must be longer than the ending itself, so ".txt.txt" keeps ".txt" as its stem.
        // One doubling is undone: "ana.txt.txt.txt" gives "ana.txt".
        stem.remove_suffix(4);
        plain.nearMiss = true;
    }
    // This comes after the doubled ending is gone, so "ana(1).txt.txt" loses first ".txt" and then
    // "(1)". The view can only get shorter at its end, so comparing sizes tells whether a number
    // was there.
    const std::string_view bare = withoutCopyNumber(stem);
    plain.nearMiss = plain.nearMiss || bare.size() != stem.size();
    stem = bare;
    // Catches the space in "ana .txt". A stem made of spaces alone ends up empty with nearMiss
    // set.
    while (!stem.empty() && stem.back() == ' ') {
        stem.remove_suffix(1);
        plain.nearMiss = true;
    }
    plain.stem = std::string(stem);
    return plain;
}

namespace {

// The character an HTML entity (without & and ;) stands for, UTF-8; empty when unknown.
std::string entityText(std::string_view entity)
{
    // Names match in their exact letter case. The escaped bytes are the UTF-8 forms of U+00A0,
    // U+2212 and U+2013, so a no-break space or a minus sign stays that character and does not
    // become its ASCII cousin.
    static const std::pair<const char*, const char*> NAMED[] = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"},
        {"nbsp", "\xC2\xA0"}, {"minus", "\xE2\x88\x92"}, {"ndash", "\xE2\x80\x93"}};
    for (const auto& [named, text] : NAMED) {
        if (entity == named) return text;
    }
    // From here on only numeric references are left, "#" with at least one character after it.
    if (entity.size() < 2 || entity[0] != '#') return "";
    const bool hex = entity[1] == 'x' || entity[1] == 'X';
    uint32_t code = 0;
    for (const char c : entity.substr(hex ? 2 : 1)) {
        const int digit = c >= '0' && c <= '9' ? c - '0'
                          : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                        : -1;
        // The range is tested before the next digit is taken in, so code is at most 0x10FFFF times
        // 16 plus 15 when it grows, far inside 32 bits, however many digits follow.
        if (digit < 0 || code > 0x10FFFF) return "";
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
    }
    // Zero also covers "#x" with no digits after it. Surrogates and values above 0x10FFFF are no
    // characters in UTF-8, so they count as unknown.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return "";
    std::string utf8;
    if (code < 0x80) {
        utf8 += static_cast<char>(code);
    } else if (code < 0x800) {
        utf8 += static_cast<char>(0xC0 | (code >> 6));
        utf8 += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: "#8722" is 0x2212, which gives E2, 88 and 92, the
        // same bytes the table has for "minus".
        utf8 += static_cast<char>(0xE0 | (code >> 12));
        utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        utf8 += static_cast<char>(0xF0 | (code >> 18));
        utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (code & 0x3F));
    }
    return utf8;
}

// Whether a tag (its text between < and >) ends a line: a paragraph, a line break, a
// heading, a list item, a table row or a block closed.
bool endsLine(std::string_view tag)
{
    // The opening and the closing tag both count, so a paragraph's text has a line end before and
    // after it. The slash in front goes first, as the cut at a slash or space would otherwise
    // leave nothing of "/p"; that cut turns "br/" and "br /" into "br".
    std::string name = asciiLower(tag);
    if (!name.empty() && name[0] == '/') name.erase(0, 1);
    name = name.substr(0, name.find_first_of(" \t\r\n/"));
    static const char* const BLOCKS[] = {"p", "br", "div", "li", "tr", "h1", "h2", "h3", "h4", "h5", "h6", "pre"};
    return std::any_of(std::begin(BLOCKS), std::end(BLOCKS), [&](const char* b) { return name == b; });
}

}  // namespace

std::string onlineText(std::string_view html)
{
    std::string text;
    // Each branch moves at forward by at least one byte or leaves the loop, so the scan ends on
    // broken markup too.
    for (size_t at = 0; at < html.size();) {
        const char c = html[at];
        if (c == '<') {
            const size_t close = html.find('>', at);
            // A tag that never closes ends the text: what follows it is dropped.
            if (close == std::string_view::npos) break;
            if (endsLine(html.substr(at + 1, close - at - 1))) text += '\n';
            at = close + 1;
        } else if (c == '&') {
            // At most nine characters may stand between the ampersand and the semicolon, just
            // enough for "#x10FFFF" and the names known here, so a lone ampersand does not reach
            // for a semicolon far on in the text.
            const size_t semicolon = html.find(';', at);
            const std::string shown =
                semicolon == std::string_view::npos || semicolon - at > 10 ? "" : entityText(html.substr(at + 1, semicolon - at - 1));
            // An unknown entity gives just its ampersand and the scan goes on right behind it, so
            // "&foo;" comes out as it was written.
            text += shown.empty() ? "&" : shown;
            at = shown.empty() ? at + 1 : semicolon + 1;
        } else {
            // HTML's own line ends are spaces; its lines are the tags'.
            text += c == '\n' || c == '\r' ? ' ' : c;
            ++at;
        }
    }
    return text;
}

bool hasNumberRows(std::string_view text)
{
    size_t start = 0;
    // Equality is let in so that an empty last line gets its turn as well; start then becomes size
    // plus one and the loop ends. The min calls turn a search that finds nothing into the end of
    // the text or line.
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        size_t numbers = 0, at = 0;
        while (at < line.size()) {
            // Brackets, bars, commas and semicolons part words just as blanks do, so "[1; 0; 0;
            // -18]" yields "1", "0", "0" and "-18".
            const size_t begin = line.find_first_not_of(" \t\r,;[]()|", at);
            if (begin == std::string_view::npos) break;
            const size_t stop = std::min(line.find_first_of(" \t\r,;[]()|", begin), line.size());
            // A word that is no number is passed over without resetting the count, so a label in
            // front of a row does no harm; the count starts anew with each line.
            if (readAnswerNumber(line.substr(begin, stop - begin))) ++numbers;
            at = stop;
        }
        if (numbers >= 4) return true;
        start = end + 1;
    }
    return false;
}

namespace {

// The header names of each worksheet column this reads, English and Spanish, small letters.
struct ColumnNames {
    // A pointer to a member of Worksheet lets a single loop in readWorksheet fill whichever column
    // index a header name belongs to.
    size_t Worksheet::*column;
    std::vector<std::string> names;
};
const std::vector<ColumnNames>& worksheetColumns()
{
    // The names are compared with what headerKey returns, so a name added here must be in small
    // letters, accented ones included, or it will not match.
    static const std::vector<ColumnNames> columns = {
        {&Worksheet::identifier, {"identifier", "identificador"}},
        {&Worksheet::fullName, {"full name", "nombre completo", "nombre"}},
        {&Worksheet::email, {"email address", "email", "dirección de correo", "dirección email",
                             "dirección de correo electrónico", "correo electrónico"}},
        {&Worksheet::idNumber, {"id number", "número de id", "idnumber"}},
        {&Worksheet::grade, {"grade", "calificación"}},
        {&Worksheet::maximum, {"maximum grade", "calificación máxima"}},
        {&Worksheet::feedback, {"feedback comments", "comentarios de retroalimentación", "comentarios de retroalimentacion"}},
    };
    return columns;
}

// A header field as compared: trimmed, ASCII and the Spanish capitals small.
std::string headerKey(std::string field)
{
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.pop_back();
    field.erase(0, std::min(field.find_first_not_of(" \t"), field.size()));
    // asciiLower leaves accented capitals alone, so they are replaced afterwards as two-byte UTF-8
    // pairs: "CALIFICACIÓN" becomes "calificaciÓn" here and "calificación" below.
    std::string key = asciiLower(field);
    static const std::pair<const char*, const char*> CAPITALS[] = {
        {"\xC3\x81", "\xC3\xA1"}, {"\xC3\x89", "\xC3\xA9"}, {"\xC3\x8D", "\xC3\xAD"},
        {"\xC3\x93", "\xC3\xB3"}, {"\xC3\x9A", "\xC3\xBA"}, {"\xC3\x91", "\xC3\xB1"}};
    for (const auto& [capital, small] : CAPITALS) {
        for (size_t at = key.find(capital); at != std::string::npos; at = key.find(capital, at)) {
            key.replace(at, 2, small);
        }
    }
    return key;
}

// The separator of a worksheet: the most frequent of comma, semicolon and tab on its first
// line (a spreadsheet may have saved it again), a comma on a tie.
char separatorOf(std::string_view text)
{
    const std::string_view first = text.substr(0, text.find('\n'));
    char best = ',';
    size_t most = static_cast<size_t>(std::count(first.begin(), first.end(), ','));
    for (const char c : {';', '\t'}) {
        const size_t n = static_cast<size_t>(std::count(first.begin(), first.end(), c));
        // Strictly more is needed to win, which keeps the comma on a tie and puts the semicolon
        // before the tab. "Identifier;Grade;Feedback comments" has two semicolons and no comma, so
        // the semicolon is taken.
        if (n > most) {
            best = c;
            most = n;
        }
    }
    return best;
}

}  // namespace

WorksheetReading readWorksheet(std::string text, const std::string& name)
{
    WorksheetReading reading;
    Worksheet& sheet = reading.worksheet;
    // The text moves in before it is scanned, because the fields record offsets into this very
    // string; offsets, unlike pointers, stay right when the reading is returned or copied.
    sheet.text = std::move(text);
    const std::string& t = sheet.text;
    const char separator = separatorOf(t);
    // A byte order mark is stepped over so that it does not become part of the first header name;
    // it stays in text and is copied out again with the rest.
    size_t at = t.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    int line = 1;
    // Record by record: each field's bytes and value, a quoted field's quotes doubled.
    while (at < t.size()) {
        std::vector<WorksheetField> record;
        // A quoted field can run over several lines, so the record's first line is kept for the
        // message.
        const int recordLine = line;
        // Reads one field per turn. After a separator it turns again even at the end of the text,
        // so "a," makes two fields, the second empty; hence the repeated checks of at against the
        // size.
        for (;;) {
            WorksheetField field{at, at, ""};
            if (at < t.size() && t[at] == '"') {
                ++at;
                for (;;) {
                    if (at >= t.size()) {
                        reading.errors.push_back(formatText(_("%s:%d: a quoted field that never ends"),
                                                            name.c_str(), recordLine));
                        return reading;
                    }
                    if (t[at] == '"') {
                        // Two quotes in a row stand for one in the value, and a single one closes
                        // the field: the bytes "a""b" with quotes around give a"b.
                        if (at + 1 < t.size() && t[at + 1] == '"') {
                            field.value += '"';
                            at += 2;
                            continue;
                        }
                        ++at;
                        break;
                    }
                    if (t[at] == '\n') ++line;
                    field.value += t[at++];
                }
            }
            while (at < t.size() && t[at] != separator && t[at] != '\n' && t[at] != '\r') field.value += t[at++];
            // The end lies before the separator or line end, and begin lies on any opening quote,
            // so replacing the range leaves the row's layout alone.
            field.end = at;
            record.push_back(std::move(field));
            if (at < t.size() && t[at] == separator) {
                ++at;
                continue;
            }
            break;
        }
        // Takes CR LF, LF or CR alone as the end of a record; only LF counts as a line for
        // messages.
        if (at < t.size() && t[at] == '\r') ++at;
        if (at < t.size() && t[at] == '\n') {
            ++at;
            ++line;
        }
        // Blank lines get no row, so a row index counts records and not lines of the file. Their
        // bytes are still in text.
        const bool blank = record.size() == 1 && record[0].value.empty();
        if (!blank) sheet.rows.push_back(std::move(record));
    }
    if (sheet.rows.empty()) {
        reading.errors.push_back(formatText(_("%s: empty, not a grading worksheet"), name.c_str()));
        return reading;
    }
    const std::vector<WorksheetField>& header = sheet.rows.front();
    for (size_t c = 0; c < header.size(); ++c) {
        const std::string key = headerKey(header[c].value);
        for (const ColumnNames& column : worksheetColumns()) {
            const auto& names = column.names;
            // The first column with a matching name keeps its place; a later one of the same
            // meaning does not overwrite it.
            if (sheet.*column.column == NO_COLUMN && std::find(names.begin(), names.end(), key) != names.end()) {
                sheet.*column.column = c;
            }
        }
    }
    // Full name, email and ID number are not asked for here, so their index can still be NO_COLUMN
    // in a worksheet read without errors.
    const std::pair<size_t, const char*> needed[] = {{sheet.identifier, "Identifier"},
                                                     {sheet.grade, "Grade"},
                                                     {sheet.maximum, "Maximum grade"},
                                                     {sheet.feedback, "Feedback comments"}};
    for (const auto& [column, named] : needed) {
        if (column == NO_COLUMN) {
            std::string found;
            for (const WorksheetField& f : header) found += (found.empty() ? "" : ", ") + quotedText(f.value);
            reading.errors.push_back(formatText(_("%s: no column %s, as Moodle's grading worksheet has; "
                                                  "its header is %s"),
                                                name.c_str(), named, found.c_str()));
        }
    }
    // The rows below are indexed by these columns, so nothing goes further while one is missing.
    if (!reading.errors.empty()) return reading;
    for (size_t r = 1; r < sheet.rows.size(); ++r) {
        const std::vector<WorksheetField>& row = sheet.rows[r];
        const std::string identifier = sheet.identifier < row.size() ? row[sheet.identifier].value : "";
        // Takes the digits at the end: in "Participante 27" the last other character is the space
        // at 12, so the number is "27". An identifier of digits alone gives npos and is used
        // whole.
        const size_t digits = identifier.find_last_not_of("0123456789");
        std::string number = digits == std::string::npos ? identifier : identifier.substr(digits + 1);
        // A row must also reach the grade, feedback and maximum columns, since filledWorksheet
        // looks up two of them by index.
        if (number.empty() || row.size() <= std::max({sheet.grade, sheet.feedback, sheet.maximum})) {
            reading.errors.push_back(formatText(_("%s: row %zu: no participant number in %s"), name.c_str(), r + 1,
                                                quotedText(identifier).c_str()));
            number.clear();
        }
        // A row in error still adds an entry, an empty one, so participants[r - 1] goes on
        // belonging to rows[r].
        sheet.participants.push_back(number);
    }
    return reading;
}

namespace {

// A field as CSV writes it: quoted, its quotes doubled, when it holds the separator, a quote
// or a line end.
std::string csvField(const std::string& value, char separator)
{
    // The separator in use joins the characters that force quotes, so "6,67" is quoted in a comma
    // worksheet and left bare in a semicolon one.
    if (value.find_first_of(std::string("\"\r\n") + separator) == std::string::npos) return value;
    std::string quoted = "\"";
    for (const char c : value) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

}  // namespace

std::string filledWorksheet(const Worksheet& worksheet, const std::vector<WorksheetFill>& fills)
{
    // The replaced fields, by where their bytes begin.
    std::vector<std::pair<const WorksheetField*, std::string>> replaced;
    const char separator = separatorOf(worksheet.text);
    for (const WorksheetFill& fill : fills) {
        // fill.row indexes rows directly, where 0 is the header. The at calls throw
        // std::out_of_range for a row or column that is not there, NO_COLUMN included.
        const std::vector<WorksheetField>& row = worksheet.rows.at(fill.row);
        if (fill.graded) replaced.emplace_back(&row.at(worksheet.grade), csvField(fill.grade, separator));
        replaced.emplace_back(&row.at(worksheet.feedback), csvField(fill.feedback, separator));
    }
    // The copy below only goes forward, while fills may come in any order and feedback may stand
    // left of the grade. Ranges must not overlap either, so a row may appear in fills once at
    // most.
    std::sort(replaced.begin(), replaced.end(),
              [](const auto& a, const auto& b) { return a.first->begin < b.first->begin; });
    std::string text;
    size_t at = 0;
    for (const auto& [field, bytes] : replaced) {
        // Copies the bytes since the last replaced field, then the new value. An empty field has
        // begin equal to end, so in "a,,b" the value goes in at 2 between the commas.
        text.append(worksheet.text, at, field->begin - at);
        text += bytes;
        at = field->end;
    }
    text.append(worksheet.text, at, std::string::npos);
    return text;
}

std::string moodleGrade(int right, size_t asked, std::string_view maximum)
{
    // maximum as a count of its last decimal's units: "10.00" is 1000 hundredths.
    const size_t mark = maximum.find_first_of(".,");
    const std::string_view whole = maximum.substr(0, mark);
    const std::string_view decimals = mark == std::string_view::npos ? "" : maximum.substr(mark + 1);
    // Both sides of the mark must be digits, so "10." and "1,000.00" are refused. The length
    // limits keep units below 10 to the 15th.
    if (asked == 0 || right < 0 || !allDigits(whole) || (mark != std::string_view::npos && !allDigits(decimals)) ||
        whole.size() > 9 || decimals.size() > 6) {
        return "";
    }
    uint64_t units = 0, scale = 1;
    for (const char c : whole) units = units * 10 + static_cast<uint64_t>(c - '0');
    for (const char c : decimals) {
        units = units * 10 + static_cast<uint64_t>(c - '0');
        scale *= 10;
    }
    if (units == 0) return "";
    // hundredths = right × units × 100 / (asked × scale), half up.
    const uint64_t numerator = static_cast<uint64_t>(right) * units * 100;
    const uint64_t denominator = static_cast<uint64_t>(asked) * scale;
    // Adding half a divisor before dividing rounds half up in whole numbers. Two right of three at
    // "10.00": units 1000 and scale 100 give 200000 over 300, then 400300 / 600 is 667, shown as
    // "6.67".
    const uint64_t hundredths = (2 * numerator + denominator) / (2 * denominator);
    // One digit of cents gets a zero in front, or 605 hundredths would read "6.5" and not "6.05".
    const std::string cents = std::to_string(hundredths % 100);
    const char point = mark != std::string_view::npos ? maximum[mark] : '.';
    return std::to_string(hundredths / 100) + point + (cents.size() == 1 ? "0" : "") + cents;
}

std::string feedbackHtml(std::string_view text)
{
    // The opening tag is three characters long, so a size above 3 below means that some line has
    // been written.
    std::string html = "<p>";
    bool blank = false;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty()) {
            // Blank lines before the first text are ignored, and several in a row make one break.
            // Blank lines at the end only set the flag, so no empty paragraph follows.
            blank = html.size() > 3;
            continue;
        }
        if (blank) html += "</p><p>";
        else if (html.size() > 3) html += "<br>";
        blank = false;
        html += htmlText(line);
    }
    return html + "</p>";
}

std::string feedbackFileName(const std::string& fullName, const std::string& participant,
                             const std::string& file)
{
    // As the download writes a name: underscores as spaces, what a file name cannot hold dropped.
    std::string person;
    for (const char c : fullName) {
        // Only ASCII characters are dropped, so going byte by byte does not split a UTF-8 letter.
        // With "Ana_B", "42" and "a.txt" the result is "Ana B_42_assignsubmission_file_a.txt",
        // which moodleName can take apart again.
        if (std::string_view("&<>\"`|':\\/").find(c) == std::string_view::npos) person += c == '_' ? ' ' : c;
    }
    return person + "_" + participant + SUBMISSION_MARK + "file_" + file;
}
