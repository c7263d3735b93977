#include "roster.h"

#include "text_encoding.h"

#include "exercise.h"
#include "i18n.h"
#include "quote.h"

#include <unordered_map>
#include <unordered_set>

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// The longest id, in bytes: ID.view stays well within any file system's name limit.
constexpr size_t MAX_ID_BYTES = 200;

// The column of the ids, as the header names it.
constexpr const char ID_COLUMN[] = "id";

// The longest run of errors said for one roster; the rest are counted.
constexpr size_t MAX_ERRORS = 20;

std::string asciiLowered(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The code point of the UTF-8 sequence at text[at], advancing at past it; -1 (and one byte)
// for a byte that starts no well-formed sequence: overlong forms, surrogates and values
// past U+10FFFF are not well-formed.
long nextCodePoint(std::string_view text, size_t& at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    int length = 0;
    long point = 0, least = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, point = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, point = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, point = lead & 0x07, least = 0x10000;
    } else {
        ++at;
        return -1;
    }
    if (at + length > text.size()) {
        ++at;
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return -1;
        }
        point = (point << 6) | (byte(at + i) & 0x3F);
    }
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        ++at;
        return -1;
    }
    at += length;
    return point;
}

// The small letter of a capital, for the scripts a class list is written in: Latin
// (Latin-1 and Extended-A), Greek and Cyrillic; any other code point is its own. Simple
// case folding, the same on every machine and in every locale.
long smallLetter(long c)
{
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;  // À..Þ, not ×
    if (c == 0x130) return 'i';                             // İ
    if (c == 0x178) return 0xFF;                            // Ÿ
    // Latin Extended-A: capital and small side by side, the capital first; from U+0139 to
    // U+0148 and from U+0179 to U+017E the capital is odd.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c % 2 == 0 ? c + 1 : c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c % 2 == 1 ? c + 1 : c;
    if (c == 0x1E9E) return 0xDF;                                      // ẞ
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;        // Α..Ϋ
    if (c == 0x386) return 0x3AC;                                      // Ά
    if (c >= 0x388 && c <= 0x38A) return c + 37;                       // Έ Ή Ί
    if (c == 0x38C) return 0x3CC;                                      // Ό
    if (c == 0x38E || c == 0x38F) return c + 63;                       // Ύ Ώ
    if (c == 0x3C2) return 0x3C3;                                      // final ς is σ
    if (c >= 0x410 && c <= 0x42F) return c + 32;                       // А..Я
    if (c >= 0x400 && c <= 0x40F) return c + 80;                       // Ѐ..Џ
    return c;
}

void appendUtf8(std::string& out, long c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Well-formed UTF-8 text with every letter small, so that "ZOË" and "zoë" are one id.
std::string foldedCase(std::string_view text)
{
    std::string out;
    for (size_t at = 0; at < text.size();) appendUtf8(out, smallLetter(nextCodePoint(text, at)));
    return out;
}

// Whether name (before its first dot, in any letter case) is a device name on Windows,
// where "con.view" or "lpt1.view" is no file at all.
bool windowsDeviceName(const std::string& id)
{
    const std::string base = asciiLowered(id.substr(0, id.find('.')));
    if (base == "con" || base == "prn" || base == "aux" || base == "nul") return true;
    return base.size() == 4 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

// Why id would not make a safe file name ID.view on every system, or empty when it does.
std::string idProblem(const std::string& id)
{
    if (id.empty()) return _("the id is empty");
    const std::string quoted = quotedText(id);
    if (id.size() > MAX_ID_BYTES) {
        return formatText(_("the id is longer than %zu bytes"), MAX_ID_BYTES);
    }
    // printableText escapes control bytes and whatever is not well-formed UTF-8.
    if (printableText(id) != id) {
        return formatText(_("the id %s has a control character or is not UTF-8"), quoted.c_str());
    }
    if (id.find('/') != std::string::npos || id.find('\\') != std::string::npos) {
        return formatText(_("the id %s has a slash; it names a file"), quoted.c_str());
    }
    if (id == "." || id.find("..") != std::string::npos) {
        return formatText(_("the id %s is \".\" or holds \"..\"; it names a file"), quoted.c_str());
    }
    if (id.front() == '.') {
        return formatText(_("the id %s begins with a dot, which hides a file"), quoted.c_str());
    }
    if (id.front() == '-') {
        return formatText(_("the id %s begins with -, which makes its file name read as an option"),
                          quoted.c_str());
    }
    if (const size_t bad = id.find_first_of("<>:\"|?*"); bad != std::string::npos) {
        return formatText(_("the id %s has the character %c, which Windows does not allow in a "
                            "file name"),
                          quoted.c_str(), id[bad]);
    }
    if (windowsDeviceName(id)) {
        return formatText(_("the id %s is a device name on Windows, not a file name"),
                          quoted.c_str());
    }
    if (id.front() == ' ' || id.back() == ' ') {
        return formatText(_("the id %s begins or ends with a space"), quoted.c_str());
    }
    if (id.back() == '.') {
        return formatText(_("the id %s ends with a dot, which Windows drops from a file name"),
                          quoted.c_str());
    }
    return "";
}

// The field separator a roster uses, from its header line: the most frequent of comma,
// semicolon and tab outside quotes, a comma when none is there.
char separatorOf(std::string_view text)
{
    size_t counts[3] = {0, 0, 0};
    const char separators[3] = {',', ';', '\t'};
    bool quoted = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        if (!quoted && (c == '\n' || c == '\r')) break;
        for (int s = 0; s < 3; ++s) counts[s] += !quoted && c == separators[s];
    }
    int best = 0;
    for (int s = 1; s < 3; ++s) {
        if (counts[s] > counts[best]) best = s;
    }
    return separators[best];
}

// A header name as a person types it into a spreadsheet: without the spaces around it.
std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool emptyRecord(const std::vector<std::string>& record)
{
    for (const std::string& field : record) {
        if (!field.empty()) return false;
    }
    return true;
}

// Whether a spreadsheet would take the field for a formula, as it does for "=", "+", "-"
// and "@" at its start (a tab or a carriage return there is read past).
bool formulaLike(const std::string& field)
{
    return !field.empty() && std::string_view("=+-@\t\r").find(field[0]) != std::string_view::npos;
}

// The names an id column goes by when it is not "id", as learning systems, records systems
// and teachers' workbooks head it, letters small: the first of them a header has is the ids'.
// The assignment's "Identificador" comes last: beside it, a "Número de ID" is the student's.
constexpr const char* ID_COLUMN_NAMES[] = {
    "id number", "idnumber", "número de id", "numero de id", "student id", "student number",
    "id de estudiante", "número de estudiante", "numero de estudiante", "matrícula", "matricula",
    "nia", "identifier", "identificador",
};

// The ids' column of a row taken as a header, and how many of its columns have that name.
struct IdColumn {
    size_t column = 0;
    size_t count = 0;
};

// The column of row named wanted, or else "id", else the first of ID_COLUMN_NAMES the row
// has; each in any letter case, spaces around aside.
IdColumn idColumnOf(const std::vector<std::string>& row, const std::string& wanted)
{
    std::vector<std::string> names;
    for (const std::string& field : row) names.push_back(foldedCase(trimmed(field)));
    auto named = [&](const std::string& name) {
        IdColumn found;
        for (size_t c = 0; c < names.size(); ++c) {
            if (names[c] != name) continue;
            if (found.count++ == 0) found.column = c;
        }
        return found;
    };
    if (!wanted.empty()) return named(foldedCase(trimmed(wanted)));
    IdColumn found = named(ID_COLUMN);
    for (const char* name : ID_COLUMN_NAMES) {
        if (found.count > 0) break;
        found = named(name);
    }
    return found;
}

// The row a header without the ids' column is most likely to be: the first of the most fields.
size_t widestRecord(const std::vector<std::vector<std::string>>& records)
{
    size_t widest = 0;
    for (size_t r = 1; r < records.size(); ++r) {
        if (records[r].size() > records[widest].size()) widest = r;
    }
    return widest;
}

// Why header names no ids' column, the columns it has listed: wanted is --id-column's name.
std::string missingIdColumn(const std::vector<std::string>& header, const std::string& wanted)
{
    std::string columns;
    for (const std::string& column : header) {
        columns += (columns.empty() ? "" : ", ") + quotedText(trimmed(column));
    }
    if (!wanted.empty()) {
        return formatText(_("no row names the column %s given by --id-column; the header has %s"),
                          quotedText(wanted).c_str(), columns.c_str());
    }
    return formatText(_("the header names no column of ids (\"id\", \"ID number\", \"Número de "
                        "ID\", …); it has %s: name the ids' column with --id-column NAME"),
                      columns.c_str());
}

// Why record, whose id has the key of earlier's (on line earlierLine), is refused: the
// same line twice, the same id, the id in other letters, or the same letters written
// another way (Unicode forms).
std::string twinProblem(const std::vector<std::string>& earlier, int earlierLine,
                        const std::vector<std::string>& record, size_t idColumn)
{
    const std::string& id = record[idColumn];
    const std::string& first = earlier[idColumn];
    if (record == earlier) {
        return formatText(_("the same line as line %d: the student %s is on the roster twice"),
                          earlierLine, quotedText(id).c_str());
    }
    if (id == first) return formatText(_("the id %s is already on line %d"), quotedText(id).c_str(), earlierLine);
    if (foldedCase(id) == foldedCase(first)) {
        return formatText(_("the id %s is already on line %d (ids apart only by letter case would share a "
                            "file)"),
                          quotedText(id).c_str(), earlierLine);
    }
    return formatText(_("the id %s is the id %s of line %d written another way (the same letters as "
                        "Unicode composes them or not); the two would share a file"),
                      quotedText(id).c_str(), quotedText(first).c_str(), earlierLine);
}

// FNV-1a's step for each byte of text.
uint32_t fnv1a(uint32_t hash, std::string_view text)
{
    constexpr uint32_t PRIME = 16777619u;
    for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= PRIME;
    }
    return hash;
}

}  // namespace

bool wellFormedUtf8(std::string_view text)
{
    for (size_t at = 0; at < text.size();) {
        if (nextCodePoint(text, at) < 0) return false;
    }
    return true;
}

std::string idFolded(std::string_view id)
{
    return wellFormedUtf8(id) ? foldedCase(id) : std::string(id);
}

std::string spreadsheetSafe(const std::string& field)
{
    return formulaLike(field) ? "'" + field : field;
}

std::string csvSafe(const std::string& field)
{
    const std::string safe = spreadsheetSafe(field);
    std::string out;
    for (size_t i = 0; i < safe.size(); ++i) {
        out += safe[i];
        if (std::string_view(";\t\r\n").find(safe[i]) == std::string_view::npos) continue;
        const size_t next = safe.find_first_not_of(' ', i + 1);
        if (next != std::string::npos && formulaLike(safe.substr(next, 1))) out += '\'';
    }
    return out;
}

CsvReading parseCsv(std::string_view text, char separator)
{
    CsvReading reading;
    if (text.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK) {
        text.remove_prefix(BYTE_ORDER_MARK.size());
    }
    int line = 1;
    size_t i = 0;
    while (i < text.size()) {
        // A blank line between records is no record.
        if (text[i] == '\n' || (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            i += text[i] == '\r' ? 2 : 1;
            ++line;
            continue;
        }
        const int start = line;
        std::vector<std::string> record;
        while (true) {
            std::string field;
            if (i < text.size() && text[i] == '"') {
                // A quoted field: up to the lone closing quote, "" standing for one quote.
                const int opened = line;
                ++i;
                while (true) {
                    if (i >= text.size()) {
                        reading.error = std::to_string(opened) + ": " + _("a quoted field is not closed");
                        return reading;
                    }
                    if (text[i] == '"') {
                        if (i + 1 < text.size() && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (text[i] == '\n') ++line;
                    field += text[i++];
                }
                if (i < text.size() && text[i] != separator && text[i] != '\n' && text[i] != '\r') {
                    reading.error = std::to_string(line) + ": " +
                                    _("text after a quoted field's closing quote");
                    return reading;
                }
            } else {
                while (i < text.size() && text[i] != separator && text[i] != '\n' && text[i] != '\r') {
                    if (text[i] == '"') {
                        reading.error = std::to_string(line) + ": " +
                                        _("a quote inside a field that does not start with one");
                        return reading;
                    }
                    field += text[i++];
                }
            }
            record.push_back(field);
            if (i < text.size() && text[i] == separator) {
                ++i;
                continue;
            }
            break;
        }
        // The record's end: CRLF, LF, or the end of the text.
        if (i < text.size() && text[i] == '\r') {
            if (i + 1 >= text.size() || text[i + 1] != '\n') {
                reading.error = std::to_string(line) + ": " + _("a carriage return that ends no line");
                return reading;
            }
            ++i;
        }
        if (i < text.size()) {
            ++i;
            ++line;
        }
        reading.records.push_back(record);
        reading.lines.push_back(start);
    }
    return reading;
}

std::string csvRecord(const std::vector<std::string>& fields)
{
    std::string out;
    for (size_t f = 0; f < fields.size(); ++f) {
        const std::string field = csvSafe(fields[f]);
        if (f > 0) out += ',';
        if (field.find_first_of(",\"\r\n") == std::string::npos) {
            out += field;
            continue;
        }
        out += '"';
        for (char c : field) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }
    return out + "\r\n";
}

RosterReading parseRoster(std::string_view text, const std::string& name, const RosterRules& rules)
{
    RosterReading reading;
    const TextEncoding encoding = textEncoding(text);
    if (encoding == TextEncoding::Utf16) {
        reading.errors.push_back(name + ": " + _("the roster is UTF-16 text; save it as CSV in UTF-8"));
        return reading;
    }
    if (encoding == TextEncoding::Utf32) {
        reading.errors.push_back(name + ": " + _("the roster is UTF-32 text; save it as CSV in UTF-8"));
        return reading;
    }
    // Broken UTF-8 is named column by column below; bytes no text has, at once.
    if (encoding == TextEncoding::Unknown && text.find('\0') != std::string_view::npos) {
        reading.errors.push_back(name + ": " + _("the roster is not UTF-8 text, and its encoding is "
                                                 "unknown; save it as CSV in UTF-8"));
        return reading;
    }
    if (encoding == TextEncoding::Windows1252) {
        reading.errors.push_back(name + ": " + _("the roster is Windows-1252 text, as Excel saves \"CSV "
                                                 "(Comma delimited)\", not UTF-8; save it as \"CSV UTF-8 "
                                                 "(Comma delimited)\""));
        return reading;
    }
    const CsvReading csv = parseCsv(text, separatorOf(text));
    if (!csv.error.empty()) {
        reading.errors.push_back(name + ":" + csv.error);
        return reading;
    }
    return rosterOfRecords(csv.records, csv.lines, name, rules);
}

RosterReading rosterOfRecords(const std::vector<std::vector<std::string>>& table,
                              const std::vector<int>& tableLines, const std::string& name,
                              const RosterRules& rules)
{
    RosterReading reading;
    size_t unsaid = 0;  // errors past MAX_ERRORS
    auto error = [&](int line, const std::string& message) {
        if (reading.errors.size() < MAX_ERRORS) {
            reading.errors.push_back(name + ":" + std::to_string(line) + ": " + message);
        } else {
            ++unsaid;
        }
    };
    auto finished = [&]() -> RosterReading& {
        if (unsaid > 0) {
            reading.errors.push_back(
                name + ": " + formatText(P_("and %zu more error", "and %zu more errors", unsaid), unsaid));
        }
        return reading;
    };
    // Rows a spreadsheet leaves with every cell empty are no students.
    std::vector<std::vector<std::string>> records;
    std::vector<int> lines;
    for (size_t r = 0; r < table.size(); ++r) {
        if (emptyRecord(table[r])) continue;
        records.push_back(table[r]);
        lines.push_back(tableLines[r]);
    }
    if (records.empty()) {
        reading.errors.push_back(
            name + ": " + _("empty; a roster is CSV with a header naming a column \"id\""));
        return reading;
    }
    for (size_t r = 0; r < records.size(); ++r) {
        for (size_t c = 0; c < records[r].size(); ++c) {
            if (!wellFormedUtf8(records[r][c])) {
                error(lines[r], formatText(_("column %zu is not UTF-8; save the roster as CSV in "
                                             "UTF-8"),
                                           c + 1));
            }
        }
    }
    if (!reading.errors.empty()) return finished();

    // The header: the first row that names the ids' column, the title rows above it skipped.
    size_t headerRow = 0;
    IdColumn found;
    while (headerRow < records.size() && (found = idColumnOf(records[headerRow], rules.idColumn)).count == 0) {
        ++headerRow;
    }
    if (headerRow == records.size()) {
        const size_t shown = widestRecord(records);
        error(lines[shown], missingIdColumn(records[shown], rules.idColumn));
        return finished();
    }
    Roster& roster = reading.roster;
    for (const std::string& column : records[headerRow]) roster.header.push_back(trimmed(column));
    if (found.count > 1) {
        error(lines[headerRow], formatText(_("the header names the column %s twice"),
                                           quotedText(roster.header[found.column]).c_str()));
        return finished();
    }
    roster.idColumn = found.column;
    // Each id's key, with the record that first had it.
    std::unordered_map<std::string, size_t> firstWith;
    for (size_t r = headerRow + 1; r < records.size(); ++r) {
        const std::vector<std::string>& record = records[r];
        const int line = lines[r];
        if (record.size() != roster.header.size()) {
            error(line, formatText(P_("%zu field, the header has %zu", "%zu fields, the header has %zu",
                                      record.size()),
                                   record.size(), roster.header.size()));
            continue;
        }
        const std::string& id = record[roster.idColumn];
        std::string problem = idProblem(id);
        if (problem.empty() && rules.idCharacters) problem = rules.idCharacters(id);
        if (!problem.empty()) {
            error(line, problem);
            continue;
        }
        const auto [earlier, added] = firstWith.emplace(rules.idKey ? rules.idKey(id) : foldedCase(id), r);
        if (!added) {
            error(line, twinProblem(records[earlier->second], lines[earlier->second], record, roster.idColumn));
            continue;
        }
        roster.students.push_back(record);
        roster.lines.push_back(line);
    }
    if (reading.errors.empty() && roster.students.empty()) {
        reading.errors.push_back(name + ": " + _("no students, only the header"));
    }
    return finished();
}

uint32_t studentSeed(std::string_view course, std::string_view id, uint32_t attempt)
{
    constexpr uint32_t OFFSET_BASIS = 2166136261u;
    const char zero[1] = {0};
    uint32_t hash = fnv1a(OFFSET_BASIS, course);
    hash = fnv1a(hash, std::string_view(zero, 1));
    hash = fnv1a(hash, id);
    if (attempt > 0) {
        hash = fnv1a(hash, std::string_view(zero, 1));
        hash = fnv1a(hash, std::to_string(attempt));
    }
    return hash;
}

std::vector<std::string> rosterExercises(const Roster& roster, std::string_view course,
                                         ProjectionKind kind, NormalizationMethod method)
{
    std::vector<std::string> files;
    std::unordered_set<std::string> views;  // the settings, without the naming first line
    for (const std::vector<std::string>& student : roster.students) {
        const std::string& id = student[roster.idColumn];
        for (uint32_t attempt = 0;; ++attempt) {
            std::string file = exerciseViewFile(studentSeed(course, id, attempt), kind, method, id);
            if (views.insert(file.substr(file.find('\n') + 1)).second) {
                files.push_back(file);
                break;
            }
        }
    }
    return files;
}
