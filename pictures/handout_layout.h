// The printed handouts of a class (--handouts): where every text, grid and picture of a
// student's pages goes, as pure functions. Drawing them is the sheet module's job.
//
// Units are PDF points (1/72 inch), x to the right, y down from the page's top left corner.
// Every student starts on a new sheet of paper: a student with an odd number of pages gets
// a back page, so that a pile printed double-sided never puts two students on one sheet.
#pragma once

#include "sheet_layout.h"
#include "viewing.h"

#include <functional>
#include <string>
#include <vector>

// Millimetres in points.
constexpr double POINTS_PER_MM = 72 / 25.4;

// The smallest cell of an answer grid a hand can write a number in, in millimetres.
constexpr double HANDOUT_MIN_CELL_WIDTH_MM = 12, HANDOUT_MIN_CELL_HEIGHT_MM = 8;
// The cell heights tried, tallest first: the tallest that puts a student on one page.
constexpr double HANDOUT_CELL_HEIGHTS_MM[] = {10, 9, 8};

// The fonts of a handout: DejaVu Sans, its bold, and DejaVu Sans Mono for the view file.
enum class HandoutFont { Sans, Bold, Mono };

// The width, in points, of text in font at size points.
using MeasureText = std::function<double(const std::string& text, double size, HandoutFont font)>;

// One field of the student's roster line: the column's name and the student's value.
struct HandoutField {
    std::string label;
    std::string value;
};

// A matrix asked: its title as the reports print it (with its symbol beside it), and what
// its 16 cells hold, row-major:
// on the student's page the elements every exercise of the kind shares (others empty); on
// the key's, every element.
struct HandoutGrid {
    std::string title;
    std::string cells[16];
    std::string keys[16];
};

// What a student's pages say, every text already in the reader's language.
struct Handout {
    std::string id;
    ViewSpec view;  // the student's view, for the world's picture
    std::string title;    // empty: no title line; at most two lines, cut with an ellipsis
    std::string heading;  // what the page is, under the title
    std::string note;     // a line of instructions, empty: none; at most three lines, cut
    std::vector<HandoutField> fields;  // the roster columns printed, in the roster's order
    std::string signature;  // the label of a line to sign on; empty: no line
    std::string viewHeading;              // above the view file's lines
    std::vector<std::string> viewLines;   // the view file, line by line, exactly
    std::string task;       // what to work out, and to how many decimals
    std::string product;    // what the total is the product of (and M, where no step shows it)
    std::vector<HandoutGrid> grids;
};

// One text on a page: its baseline's start.
struct HandoutText {
    double x, y;
    double size;
    HandoutFont font;
    std::string text;
};

// A grid on a page: its title's baseline start and the top left corner of its cells.
struct HandoutGridPlace {
    size_t grid;  // index into Handout::grids
    double titleX, titleY;
    SheetRect cells;  // the four by four cells
};

// One page of a student's handout.
struct HandoutPage {
    std::vector<HandoutText> texts;
    std::vector<HandoutGridPlace> grids;
    bool hasPicture = false;
    SheetRect picture{};  // the world's picture, 4:3
    bool hasSignature = false;
    SheetPoint signatureFrom{}, signatureTo{};  // the line to sign on
    int number = 0, count = 0;  // "page number of count"; 0 on the back page of a sheet
};

struct HandoutLayout {
    std::vector<HandoutPage> pages;  // always an even count
    // Why the exercise cannot be printed whole: the label of a field whose value takes more
    // than HANDOUT_MOST_FIELD_LINES lines (tooLong), or a header that leaves the first page
    // no room for the view file, the task and a row of grids (crowded). Either: no pages.
    std::string tooLong;
    bool crowded = false;
    double cellWidth, cellHeight;    // of every grid, in points
    double numberSize;               // the size of the numbers printed in cells
};

// The text sizes of a handout, in points.
constexpr double HANDOUT_COURSE_TEXT = 14, HANDOUT_HEADING_TEXT = 11, HANDOUT_TEXT = 10,
                 HANDOUT_VIEW_TEXT = 9, HANDOUT_FOOTER_TEXT = 8;

// The most lines a field's value may take beside its label; a longer value is refused.
constexpr int HANDOUT_MOST_FIELD_LINES = 3;
// The most lines of the title and of the note; what is longer is cut with an ellipsis.
constexpr int HANDOUT_MOST_TITLE_LINES = 2, HANDOUT_MOST_NOTE_LINES = 3;

// The width of a cell that holds a signed number with decimals decimals written by hand
// (two digits before the point; 2.4 mm a digit, room for the sign, the point and the
// cell's edges), never under HANDOUT_MIN_CELL_WIDTH_MM; in points.
double handoutCellWidth(int decimals);

// text cut into lines no wider than width in font at size: at spaces where it can, inside
// a word (between whole UTF-8 characters) only where a word alone is wider; never empty.
std::vector<std::string> wrapText(const std::string& text, double width, double size,
                                  HandoutFont font, const MeasureText& measure);

// text in at most lines lines of width, as wrapText cuts it; the last line kept cut short
// with "…" when the text needs more.
std::vector<std::string> cutText(const std::string& text, double width, double size,
                                 HandoutFont font, const MeasureText& measure, size_t lines);

// The pages of one student's handout on paper, texts measured by measure, grids sized for
// decimals: the title, the heading, the note, the fields (each label cut to one line) and
// the signature line, the world's picture beside them, the view file's lines, the task and
// the product, then the grids in as many columns as fit, each grid whole on a page with its
// title, every page after the first headed by the id (cut to one line). The first page
// always holds the picture, the view file, the task and the first row of grids; where it
// cannot, tooLong or crowded says why and there are no pages.
HandoutLayout layoutHandout(const Handout& handout, const Paper& paper, int decimals,
                            const MeasureText& measure);

// Whether a roster's column holds the students' names: its name holds "name", "nombre",
// "apellido" or "surname", in any letter case ("First name", "Apellido(s)", "Full name").
bool namesStudents(const std::string& column);

// Whether a roster's header names the students (namesStudents of a column) so that the
// pages need no line to sign on. idColumn is not looked at.
bool rosterNamesStudents(const std::vector<std::string>& header, size_t idColumn);
