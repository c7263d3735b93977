// The spreadsheet module: a grade sheet as an .xlsx workbook, through libxlsxwriter, loaded
// by view-steps only for --sheet FILE.xlsx, so that no other run loads the library.
#include "module_interface.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

void say(XlsxRequest* request, const char* what, lxw_error error)
{
    std::snprintf(request->error, sizeof request->error, "%s: %s", what, lxw_strerror(error));
}

}  // namespace

// Typed cells (counts as numbers, everything else as text, ids included), the header row in
// bold and frozen, each column as wide as its longest cell.
extern "C" __attribute__((visibility("default"))) int viewStepsWriteXlsx(XlsxRequest* request)
{
    request->error[0] = '\0';
    lxw_workbook* workbook = workbook_new(request->path);
    if (workbook == nullptr) {
        std::snprintf(request->error, sizeof request->error, "cannot make the workbook");
        return 1;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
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
                    : worksheet_write_string(sheet, row, column, cell, r == 0 ? bold : nullptr);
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
