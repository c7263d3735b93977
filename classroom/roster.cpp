#include "roster.h"

#include "exercise.h"
#include "quote.h"

#include <unordered_map>
#include <unordered_set>

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// The longest id, in bytes: ID.view stays well within any file system's name limit.
constexpr size_t MAX_ID_BYTES = 200;

// The column of the ids, as the header names it.
constexpr const char ID_COLUMN[] = "id";

std::string asciiLowered(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Why id would not make a safe file name ID.view, or empty when it does.
std::string idProblem(const std::string& id)
{
    if (id.empty()) return "the id is empty";
    if (id.size() > MAX_ID_BYTES) {
        return "the id is longer than " + std::to_string(MAX_ID_BYTES) + " bytes";
    }
    // printableText escapes control bytes and whatever is not well-formed UTF-8.
    if (printableText(id) != id) {
        return "the id " + quotedText(id) + " has a control character or is not UTF-8";
    }
    if (id.find('/') != std::string::npos || id.find('\\') != std::string::npos) {
        return "the id " + quotedText(id) + " has a slash; it names a file";
    }
    if (id == "." || id.find("..") != std::string::npos) {
        return "the id " + quotedText(id) + " is \".\" or holds \"..\"; it names a file";
    }
    if (id.front() == ' ' || id.back() == ' ') {
        return "the id " + quotedText(id) + " begins or ends with a space";
    }
    return "";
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

CsvReading parseCsv(std::string_view text)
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
                        reading.error = std::to_string(opened) + ": a quoted field is not closed";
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
                if (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
                    reading.error = std::to_string(line) +
                                    ": text after a quoted field's closing quote";
                    return reading;
                }
            } else {
                while (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
                    if (text[i] == '"') {
                        reading.error = std::to_string(line) +
                                        ": a quote inside a field that does not start with one";
                        return reading;
                    }
                    field += text[i++];
                }
            }
            record.push_back(field);
            if (i < text.size() && text[i] == ',') {
                ++i;
                continue;
            }
            break;
        }
        // The record's end: CRLF, LF, or the end of the text.
        if (i < text.size() && text[i] == '\r') {
            if (i + 1 >= text.size() || text[i + 1] != '\n') {
                reading.error = std::to_string(line) + ": a carriage return that ends no line";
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
        const std::string& field = fields[f];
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

RosterReading parseRoster(std::string_view text, const std::string& name)
{
    RosterReading reading;
    auto error = [&](int line, const std::string& message) {
        reading.errors.push_back(name + ":" + std::to_string(line) + ": " + message);
    };
    const CsvReading csv = parseCsv(text);
    if (!csv.error.empty()) {
        reading.errors.push_back(name + ":" + csv.error);
        return reading;
    }
    if (csv.records.empty()) {
        reading.errors.push_back(name + ": empty; a roster is CSV with a header naming a column \"id\"");
        return reading;
    }
    Roster& roster = reading.roster;
    roster.header = csv.records[0];
    size_t idColumns = 0;
    for (size_t c = 0; c < roster.header.size(); ++c) {
        if (roster.header[c] == ID_COLUMN) {
            roster.idColumn = c;
            ++idColumns;
        }
    }
    if (idColumns != 1) {
        error(csv.lines[0], idColumns == 0 ? "the header names no column \"id\""
                                           : "the header names the column \"id\" twice");
        return reading;
    }
    std::unordered_map<std::string, int> firstLine;  // lower-cased id -> its line
    for (size_t r = 1; r < csv.records.size(); ++r) {
        const std::vector<std::string>& record = csv.records[r];
        const int line = csv.lines[r];
        if (record.size() != roster.header.size()) {
            error(line, std::to_string(record.size()) + (record.size() == 1 ? " field" : " fields") +
                            ", the header has " + std::to_string(roster.header.size()));
            continue;
        }
        const std::string& id = record[roster.idColumn];
        if (const std::string problem = idProblem(id); !problem.empty()) {
            error(line, problem);
            continue;
        }
        const auto [earlier, added] = firstLine.emplace(asciiLowered(id), line);
        if (!added) {
            error(line, "the id " + quotedText(id) + " is already on line " +
                            std::to_string(earlier->second) +
                            " (ids apart only by letter case would share a file)");
            continue;
        }
        roster.students.push_back(record);
        roster.lines.push_back(line);
    }
    if (reading.errors.empty() && roster.students.empty()) {
        reading.errors.push_back(name + ": no students, only the header");
    }
    return reading;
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
