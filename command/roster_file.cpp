#include "roster_file.h"

#include "i18n.h"
#include "module_interface.h"
#include "module_loader.h"
#include "quote.h"
#include "viewfile.h"

#include <fcntl.h>
#include <unistd.h>
#include <utf8proc.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

// Whether the file name at the end of path ends in suffix after at least one byte, ASCII
// letter case aside (".ods" alone is a hidden file's name, no extension).
bool namedAs(const std::string& path, const std::string& suffix)
{
    const std::string name = path.substr(path.rfind('/') + 1);
    if (name.size() <= suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        char c = name[name.size() - suffix.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

// The code points of well-formed UTF-8 text, each with its bytes.
struct CodePoint {
    utf8proc_int32_t point;
    std::string bytes;
};
std::vector<CodePoint> codePoints(const std::string& text)
{
    std::vector<CodePoint> points;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    for (size_t at = 0; at < text.size();) {
        utf8proc_int32_t point = 0;
        const utf8proc_ssize_t length =
            utf8proc_iterate(bytes + at, static_cast<utf8proc_ssize_t>(text.size() - at), &point);
        if (length <= 0) return {};
        points.push_back({point, text.substr(at, static_cast<size_t>(length))});
        at += static_cast<size_t>(length);
    }
    return points;
}

// Whether the character shows no mark of its own: a format character (zero width, a
// direction mark or control).
bool invisible(utf8proc_int32_t point)
{
    return utf8proc_category(point) == UTF8PROC_CATEGORY_CF;
}

// Whether the character sets or marks the direction of text rather than being read.
bool directional(utf8proc_int32_t point)
{
    const utf8proc_propval_t bidi = utf8proc_get_property(point)->bidi_class;
    return point == 0x200E || point == 0x200F || point == 0x061C || bidi == UTF8PROC_BIDI_CLASS_LRE ||
           bidi == UTF8PROC_BIDI_CLASS_LRO || bidi == UTF8PROC_BIDI_CLASS_RLE ||
           bidi == UTF8PROC_BIDI_CLASS_RLO || bidi == UTF8PROC_BIDI_CLASS_PDF ||
           bidi == UTF8PROC_BIDI_CLASS_LRI || bidi == UTF8PROC_BIDI_CLASS_RLI ||
           bidi == UTF8PROC_BIDI_CLASS_FSI || bidi == UTF8PROC_BIDI_CLASS_PDI;
}

bool fullWidth(utf8proc_int32_t point)
{
    return utf8proc_get_property(point)->decomp_type == UTF8PROC_DECOMP_TYPE_WIDE;
}

std::string codePointName(utf8proc_int32_t point)
{
    return formatText("U+%04X", static_cast<unsigned>(point));
}

// The id quoted with each character that does not show written as <U+XXXX>, so that the
// message shows where it is and a terminal is not turned around by it.
std::string shownId(const std::vector<CodePoint>& points)
{
    std::string shown;
    for (const CodePoint& c : points) shown += invisible(c.point) ? "<" + codePointName(c.point) + ">" : c.bytes;
    return quotedText(shown);
}

// A workbook's cells as a roster's records: each row that has a cell, numbered as the
// sheet numbers it, as wide as the widest row, the columns empty in every row at the right
// dropped, as a spreadsheet saves the sheet as CSV.
struct SheetCells {
    std::map<size_t, std::map<size_t, std::string>> rows;  // row -> column -> text
};

void takeCell(void* closure, size_t row, size_t column, const char* text, size_t size)
{
    static_cast<SheetCells*>(closure)->rows[row][column] = std::string(text, size);
}

// The most cells a roster's sheet may spread over, empty ones included: a class of a
// thousand students with a hundred columns is a tenth of it.
constexpr size_t MOST_CELLS = 1000000;

RosterReading rosterOfSheet(const SheetCells& cells, const std::string& name, const RosterRules& rules)
{
    size_t width = 0;
    for (const auto& [row, columns] : cells.rows) width = std::max(width, columns.rbegin()->first);
    if (width * cells.rows.size() > MOST_CELLS) {
        return {{}, {name + ": " + formatText(_("the first sheet spreads over %zu rows and %zu columns, too "
                                                "many for a roster"),
                                              cells.rows.size(), width)}};
    }
    std::vector<std::vector<std::string>> records;
    std::vector<int> lines;
    for (const auto& [row, columns] : cells.rows) {
        std::vector<std::string> record(width);
        for (const auto& [column, text] : columns) record[column - 1] = text;
        records.push_back(record);
        lines.push_back(static_cast<int>(row));
    }
    return rosterOfRecords(records, lines, name, rules);
}

// The roster in a workbook, its first sheet read by the spreadsheet module.
RosterReading workbookRoster(const std::string& path, const std::string& name, const RosterRules& rules)
{
    std::string error;
    auto read = reinterpret_cast<XlsxReadEntry>(loadModuleEntry(XLSX_MODULE, XLSX_READ_ENTRY, error));
    if (read == nullptr) return {{}, {name + ": " + error}};
    SheetCells cells;
    XlsxReading request{path.c_str(), takeCell, &cells, {}};
    if (read(&request) != 0) {
        return {{}, {name + ": " + formatText(_("not a workbook that can be read (%s); save it as .xlsx or "
                                                "CSV UTF-8"),
                                              printableText(request.error).c_str())}};
    }
    return rosterOfSheet(cells, name, rules);
}

}  // namespace

std::string idKey(const std::string& id)
{
    utf8proc_uint8_t* composed = utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(id.c_str()));
    if (composed == nullptr) return id;
    const std::string key = idFolded(reinterpret_cast<const char*>(composed));
    std::free(composed);
    return key;
}

std::string idCharacterProblem(const std::string& id)
{
    const std::vector<CodePoint> points = codePoints(id);
    for (const CodePoint& c : points) {
        const std::string code = codePointName(c.point);
        if (invisible(c.point) && directional(c.point)) {
            return formatText(_("the id %s has the bidirectional control %s, which shows nothing and turns "
                                "the text around"),
                              shownId(points).c_str(), code.c_str());
        }
        if (invisible(c.point)) {
            return formatText(_("the id %s has the character %s, which shows nothing (zero width)"),
                              shownId(points).c_str(), code.c_str());
        }
        if (fullWidth(c.point)) {
            return formatText(_("the id %s has the full-width character %s (%s), which looks like another; "
                                "write the ordinary one"),
                              shownId(points).c_str(), code.c_str(), c.bytes.c_str());
        }
    }
    return "";
}

RosterReading readRosterFile(const std::string& path, const std::string& idColumn)
{
    const std::string name = printableText(path);
    const RosterRules rules{idColumn, idKey, idCharacterProblem};
    if (namedAs(path, ".ods")) {
        return {{}, {name + ": " + _("an OpenDocument spreadsheet (.ods) is not read; save it as .xlsx or "
                                     "CSV UTF-8")}};
    }
    if (namedAs(path, ".xlsx")) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return {{}, {name + ": " + formatText(_("cannot open: %s"), std::strerror(errno))}};
        close(fd);
        return workbookRoster(path, name, rules);
    }
    std::string text, error;
    if (!readTextFile(path, text, error)) return {{}, {name + ": " + error}};
    if (text.compare(0, 4, "PK\x03\x04") == 0) return workbookRoster(path, name, rules);
    if (text.compare(0, 4, "\xD0\xCF\x11\xE0") == 0) {
        return {{}, {name + ": " + _("an Excel 97-2003 workbook (.xls) is not read; save it as .xlsx or "
                                     "CSV UTF-8")}};
    }
    return parseRoster(text, name, rules);
}
