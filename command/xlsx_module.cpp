// The spreadsheet module: a grade sheet as an .xlsx workbook, through libxlsxwriter, and a
// roster's workbook read, through libzip and pugixml; loaded by view-steps only for
// --sheet FILE.xlsx and a roster in .xlsx, so that no other run loads the libraries.
#include "module_interface.h"

#include <pugixml.hpp>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Column widths, in characters: the longest cell of a column, within these bounds.
constexpr double NARROWEST_COLUMN = 6;
constexpr double WIDEST_COLUMN = 60;

// The characters text shows: its UTF-8 lead bytes, the longest of its lines.
double shownWidth(const char* text)
{
    double widest = 0, line = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0; ++c) {
        if (*c == '\n') {
            line = 0;
            continue;
        }
        if ((*c & 0xC0) != 0x80) widest = std::max(widest, ++line);
    }
    return widest;
}

// text as a workbook's string holds it: a run that reads as one of the _xHHHH_ escapes by
// which workbooks write control characters gets its _ escaped (_x005F_), so that it
// shows as it is.
std::string workbookText(const char* text)
{
    std::string out;
    for (const char* c = text; *c != '\0'; ++c) {
        bool escape = c[0] == '_' && c[1] == 'x';
        for (int i = 2; escape && i < 6; ++i) escape = std::isxdigit(static_cast<unsigned char>(c[i])) != 0;
        if (escape && c[6] == '_') out += "_x005F";
        out += *c;
    }
    return out;
}

void say(XlsxRequest* request, const char* what, lxw_error error)
{
    std::snprintf(request->error, sizeof request->error, "%s: %s", what, lxw_strerror(error));
}

}  // namespace

// The sheet named as asked, typed cells (counts and marks as numbers, everything else as
// text, ids included), the header row in bold and frozen, each column as wide as its
// longest cell.
extern "C" __attribute__((visibility("default"))) int viewStepsWriteXlsx(XlsxRequest* request)
{
    request->error[0] = '\0';
    lxw_workbook* workbook = workbook_new(request->path);
    if (workbook == nullptr) {
        std::snprintf(request->error, sizeof request->error, "cannot make the workbook");
        return 1;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, request->sheetName);
    if (sheet == nullptr) {
        std::snprintf(request->error, sizeof request->error, "cannot name the sheet %s", request->sheetName);
        workbook_close(workbook);
        return 1;
    }
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    std::vector<double> widths(request->columns, NARROWEST_COLUMN);
    for (size_t r = 0; r < request->rows; ++r) {
        for (size_t c = 0; c < request->columns; ++c) {
            const char* cell = request->cells[r * request->columns + c];
            widths[c] = std::max(widths[c], shownWidth(cell) + 1);
            if (cell[0] == '\0') continue;
            const auto row = static_cast<lxw_row_t>(r);
            const auto column = static_cast<lxw_col_t>(c);
            const lxw_error error =
                r > 0 && request->numbers[c] != 0
                    ? worksheet_write_number(sheet, row, column, std::strtod(cell, nullptr), nullptr)
                    : worksheet_write_string(sheet, row, column, workbookText(cell).c_str(), r == 0 ? bold : nullptr);
            if (error != LXW_NO_ERROR) {
                say(request, "cell", error);
                workbook_close(workbook);
                return 1;
            }
        }
    }
    for (size_t c = 0; c < request->columns; ++c) {
        const auto column = static_cast<lxw_col_t>(c);
        worksheet_set_column(sheet, column, column, std::min(widths[c], WIDEST_COLUMN), nullptr);
    }
    worksheet_freeze_panes(sheet, 1, 0);
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) {
        say(request, "workbook", error);
        return 1;
    }
    return 0;
}

namespace {

// The most bytes one part of a roster's workbook may unpack to: a class's list is far less.
constexpr zip_uint64_t LONGEST_PART = 64u << 20;

// The last row and column a sheet has (Excel's XFD1048576).
constexpr size_t LAST_ROW = 1048576;
constexpr size_t LAST_COLUMN = 16384;

// An element's or attribute's name without its namespace prefix ("x:row" is "row").
std::string localName(const char* name)
{
    const char* colon = std::strrchr(name, ':');
    return colon == nullptr ? name : colon + 1;
}

// The children of node whose local name is name.
std::vector<pugi::xml_node> childrenNamed(pugi::xml_node node, const char* name)
{
    std::vector<pugi::xml_node> found;
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_element && localName(child.name()) == name) found.push_back(child);
    }
    return found;
}

pugi::xml_node childNamed(pugi::xml_node node, const char* name)
{
    const std::vector<pugi::xml_node> found = childrenNamed(node, name);
    return found.empty() ? pugi::xml_node() : found.front();
}

// The text of a string item (<si>, <is>): its <t>, or its runs' <t> in order, phonetic
// guides (<rPh>) left out; the _xHHHH_ escapes by which Excel writes control characters
// made the characters again.
std::string itemText(pugi::xml_node item)
{
    std::string text;
    for (pugi::xml_node child : item.children()) {
        const std::string name = localName(child.name());
        if (name == "t") text += child.text().get();
        if (name == "r") text += childNamed(child, "t").text().get();
    }
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned code = 0;
        if (text.compare(i, 2, "_x") == 0 && i + 7 <= text.size() && text[i + 6] == '_' &&
            std::sscanf(text.substr(i + 2, 4).c_str(), "%4x", &code) == 1 &&
            text.substr(i + 2, 4).find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
            if (code < 0x80) {
                out += static_cast<char>(code);
            } else if (code < 0x800) {
                out += static_cast<char>(0xC0 | (code >> 6));
                out += static_cast<char>(0x80 | (code & 0x3F));
            } else {
                out += static_cast<char>(0xE0 | (code >> 12));
                out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (code & 0x3F));
            }
            i += 6;
            continue;
        }
        out += text[i];
    }
    return out;
}

// A cell reference's column, from 1 ("B7" is 2); 0 when it has none, past LAST_COLUMN when
// it is beyond it.
size_t columnOf(const char* reference)
{
    size_t column = 0;
    for (const char* c = reference; *c >= 'A' && *c <= 'Z' && column <= LAST_COLUMN; ++c) {
        column = column * 26 + (*c - 'A' + 1);
    }
    return column;
}

// One part of the open workbook parsed; false with why in error.
bool parsePart(zip_t* archive, const std::string& part, pugi::xml_document& document, std::string& error)
{
    zip_stat_t info;
    if (zip_stat(archive, part.c_str(), 0, &info) != 0) {
        error = "no " + part + " in it";
        return false;
    }
    if (info.size > LONGEST_PART) {
        error = part + " is too long for a roster";
        return false;
    }
    zip_file_t* file = zip_fopen(archive, part.c_str(), 0);
    if (file == nullptr) {
        error = part + ": " + zip_strerror(archive);
        return false;
    }
    std::string bytes(info.size, '\0');
    const zip_int64_t got = zip_fread(file, bytes.data(), info.size);
    zip_fclose(file);
    if (got != static_cast<zip_int64_t>(info.size)) {
        error = part + ": cannot be unpacked";
        return false;
    }
    const pugi::xml_parse_result parsed = document.load_buffer(bytes.data(), bytes.size());
    if (!parsed) {
        error = part + ": " + parsed.description();
        return false;
    }
    return true;
}

// The part of the first sheet, from the workbook's list of sheets and its relationships.
bool firstSheetPart(zip_t* archive, std::string& part, std::string& error)
{
    pugi::xml_document workbook, relationships;
    if (!parsePart(archive, "xl/workbook.xml", workbook, error)) return false;
    const pugi::xml_node sheet = childNamed(childNamed(childNamed(workbook, "workbook"), "sheets"), "sheet");
    std::string id;
    for (pugi::xml_attribute attribute : sheet.attributes()) {
        if (std::strchr(attribute.name(), ':') != nullptr && localName(attribute.name()) == "id") id = attribute.value();
    }
    if (id.empty()) {
        error = "the workbook names no sheet";
        return false;
    }
    if (!parsePart(archive, "xl/_rels/workbook.xml.rels", relationships, error)) return false;
    for (pugi::xml_node relation : childrenNamed(childNamed(relationships, "Relationships"), "Relationship")) {
        if (relation.attribute("Id").value() != id) continue;
        const std::string target = relation.attribute("Target").value();
        part = target[0] == '/' ? target.substr(1) : "xl/" + target;
        return true;
    }
    error = "the workbook's first sheet is not in it";
    return false;
}

// Every cell of the first sheet that holds something, handed over row by row.
bool readFirstSheet(zip_t* archive, XlsxReading* request, std::string& error)
{
    std::string part;
    if (!firstSheetPart(archive, part, error)) return false;
    std::vector<std::string> shared;
    pugi::xml_document strings, sheet;
    if (zip_name_locate(archive, "xl/sharedStrings.xml", 0) >= 0) {
        if (!parsePart(archive, "xl/sharedStrings.xml", strings, error)) return false;
        for (pugi::xml_node item : childrenNamed(childNamed(strings, "sst"), "si")) shared.push_back(itemText(item));
    }
    if (!parsePart(archive, part, sheet, error)) return false;
    size_t row = 0;
    for (pugi::xml_node r : childrenNamed(childNamed(childNamed(sheet, "worksheet"), "sheetData"), "row")) {
        const size_t numbered = r.attribute("r").as_ullong();
        row = numbered > 0 ? numbered : row + 1;
        size_t column = 0;
        for (pugi::xml_node c : childrenNamed(r, "c")) {
            const size_t referenced = columnOf(c.attribute("r").value());
            column = referenced > 0 ? referenced : column + 1;
            if (row > LAST_ROW || column > LAST_COLUMN) {
                error = "a cell beyond the sheet's last row or column";
                return false;
            }
            const std::string type = c.attribute("t").value();
            const std::string value = childNamed(c, "v").text().get();
            std::string text;
            if (type == "s") {
                const size_t index = std::strtoul(value.c_str(), nullptr, 10);
                if (value.empty() || index >= shared.size()) {
                    error = "a cell names a shared string that is not there";
                    return false;
                }
                text = shared[index];
            } else if (type == "inlineStr") {
                text = itemText(childNamed(c, "is"));
            } else if (type == "b") {
                text = value == "1" ? "TRUE" : value.empty() ? "" : "FALSE";
            } else {
                text = value;
            }
            if (!text.empty()) request->cell(request->closure, row, column, text.data(), text.size());
        }
    }
    return true;
}

}  // namespace

// A roster's workbook: its first sheet's cells, with the text each shows.
extern "C" __attribute__((visibility("default"))) int viewStepsReadXlsx(XlsxReading* request)
{
    request->error[0] = '\0';
    int code = 0;
    zip_t* archive = zip_open(request->path, ZIP_RDONLY, &code);
    if (archive == nullptr) {
        zip_error_t why;
        zip_error_init_with_code(&why, code);
        std::snprintf(request->error, sizeof request->error, "%s", zip_error_strerror(&why));
        zip_error_fini(&why);
        return 1;
    }
    std::string error;
    const bool read = readFirstSheet(archive, request, error);
    zip_discard(archive);
    if (!read) std::snprintf(request->error, sizeof request->error, "%s", error.c_str());
    return read ? 0 : 1;
}
