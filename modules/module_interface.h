// The interface between view-steps and the modules it loads (the window, the sheet, the
// explorer): what each module is asked, its file and its entry point. The parts of
// view-steps that need large libraries (GL for the window, Cairo for the sheet,
// libxlsxwriter for a grade sheet in .xlsx) are modules,
// loaded only when asked for: printing reports loads neither. Both sides include this;
// module_loader.h loads a module.
#pragma once

#include "viewing.h"

#include <string>

// What the window module needs: the normalization whose total it draws and whose reports
// it prints on every redraw, the window title, and the view window's aspect (width over
// height, as viewWindowAspect gives it), which the picture keeps.
struct ShowRequest {
    const ViewNormalization* normalization;
    const char* title;
    double aspect;
};
// Opens the window and runs the toolkit's loop, which ends the process.
using ShowEntry = void (*)(const ShowRequest*);
constexpr const char WINDOW_MODULE[] = "view-steps-window.so";
constexpr const char WINDOW_ENTRY[] = "viewStepsShowWindow";

// In the window module too: 0 when an X display opens (DISPLAY, as the toolkit reads it);
// otherwise 1, with why in error (size bytes): "cannot open display \":4093\"".
using DisplayCheckEntry = int (*)(char* error, size_t size);
constexpr const char DISPLAY_CHECK_ENTRY[] = "viewStepsCheckDisplay";

// What the sheet module needs to draw the stages of a normalization into a file.
struct SheetRequest {
    const ViewSpec* view;
    ProjectionKind kind;
    const ViewNormalization* normalization;
    const char* heading;  // the sheet's title line
    const char* path;     // .png, .svg or .pdf
    int width;            // PNG pixels; the vector sheets use the same units
    const char* paper;    // a PDF's paper, "a4" or "letter"; nullptr: A4
    char error[512];      // why the file was not written
};
// Writes the whole file or none of it; 0 when written.
using SheetEntry = int (*)(SheetRequest*);
constexpr const char SHEET_MODULE[] = "view-steps-sheet.so";
constexpr const char SHEET_ENTRY[] = "viewStepsDrawSheet";

// What the explorer window needs: the view it starts with, its kind and method, the NAME of
// its title "view-steps explorer: NAME" (in the chosen language), and the stem of the files
// it writes.
struct ExploreRequest {
    const ViewSpec* view;
    ProjectionKind kind;
    NormalizationMethod method;
    const char* name;
    const ViewSpec* unedited;  // the view before any flag changed it
    const char* stem;  // what the written files are named after, the same in every language
};
// Opens the explorer and runs the toolkit's loop, which ends the process.
using ExploreEntry = void (*)(const ExploreRequest*);
constexpr const char EXPLORER_MODULE[] = "view-steps-explorer.so";
constexpr const char EXPLORER_ENTRY[] = "viewStepsExplore";

// What the sheet module needs to draw the world of several views as PNG pictures (the quiz
// bank's): each picture is the top of the --stages sheet of its view, its legend and the
// world's row, width pixels wide, an indexed PNG kept in memory.
struct WorldPicturesRequest {
    int count;
    const ViewSpec* views;                    // count views
    const ViewNormalization* normalizations;  // each view's, for kind and its method
    ProjectionKind kind;
    int width;
    // Takes picture index's PNG bytes, once per picture, in order.
    void (*deliver)(void* closure, int index, const unsigned char* bytes, size_t size);
    void* closure;
    char error[512];  // why the pictures were not all drawn
};
// Draws every picture; 0 when all were delivered.
using WorldPicturesEntry = int (*)(WorldPicturesRequest*);
constexpr const char WORLD_PICTURES_ENTRY[] = "viewStepsDrawWorlds";

// What the spreadsheet module needs to write a grade sheet as an .xlsx workbook: the cells
// row by row (UTF-8, the header row first), which columns hold numbers, and where the
// workbook goes (a path libxlsxwriter opens; the caller reads it back and puts it in place).
struct XlsxRequest {
    const char* path;
    const char* const* cells;      // rows × columns, row-major
    const unsigned char* numbers;  // per column: 1 when its cells below the header are numbers
    size_t rows;
    size_t columns;
    const char* sheetName;  // the worksheet's name, as the reader's language has it
    char error[512];  // why the workbook was not written
};
// Writes the workbook; 0 when written.
using XlsxEntry = int (*)(XlsxRequest*);
constexpr const char XLSX_MODULE[] = "view-steps-xlsx.so";
constexpr const char XLSX_ENTRY[] = "viewStepsWriteXlsx";

// What the spreadsheet module needs to read a roster's .xlsx workbook: where it is, and
// whom to hand each cell of its first sheet that holds text, as the sheet shows it (row
// and column from 1, UTF-8, a number as the workbook writes it).
struct XlsxReading {
    const char* path;
    void (*cell)(void* closure, size_t row, size_t column, const char* text, size_t size);
    void* closure;
    char error[512];  // why the workbook could not be read
};
// Reads the first sheet; 0 when every cell was handed over.
using XlsxReadEntry = int (*)(XlsxReading*);
constexpr const char XLSX_READ_ENTRY[] = "viewStepsReadXlsx";


// What the sheet module needs to draw a class's handouts (--handouts) and, page for page,
// their keys (--handout-keys): one Handout (handout_layout.h) per student, in roster order,
// read only.
struct Handout;
struct HandoutsRequest {
    const Handout* handouts;
    size_t count;
    ProjectionKind kind;
    NormalizationMethod method;
    const char* paper;  // "a4" or "letter"; nullptr: A4
    int decimals;       // what the grids are sized for
    // Each PDF's bytes are handed, piece by piece, to append with its closure; a null
    // closure: that PDF is not drawn.
    void (*append)(void* closure, const char* data, size_t length);
    void* handoutBytes;
    void* keyBytes;
    // Told, when not null, each time a page is drawn: pages drawn of all the PDFs' pages.
    void (*progress)(void* closure, int done, int count);
    void* progressClosure;
    int pages;        // set: the pages of the handouts' PDF
    int keyPages;     // set: the pages of the keys' PDF, which has no back pages
    char error[512];  // why the PDFs were not drawn
};
// Draws the PDFs into memory; 0 when drawn.
using HandoutsEntry = int (*)(HandoutsRequest*);
constexpr const char HANDOUTS_ENTRY[] = "viewStepsDrawHandouts";

// What the documents module reads and writes for a class's hand-ins (libzip, pugixml and
// poppler, loaded only when a zip or a document is met): the entries of a zip as Moodle's
// "Download all submissions" gives it, the text of a .docx, .odt or .pdf held in memory,
// and a zip made in memory (the feedback files for Moodle).
enum DocumentsEntryKind {
    ZIP_ENTRY_FILE,        // a regular file, its bytes delivered
    ZIP_ENTRY_FOLDER,      // a folder (a name ending in "/")
    ZIP_ENTRY_LINK,        // a symbolic link, never read
    ZIP_ENTRY_OTHER,       // a device, a FIFO or a socket, never read
    ZIP_ENTRY_TOO_LONG,    // a regular file longer than the request's limit, not read
    ZIP_ENTRY_UNREADABLE,  // a regular file whose bytes could not be read (error says why)
};
struct ZipEntriesRequest {
    const char* path;  // the zip
    size_t limit;      // the longest entry read, in bytes
    // Each entry in the zip's order: its name (UTF-8), its kind, and for a file its bytes;
    // for an unreadable one why, as text.
    void (*deliver)(void* closure, const char* name, int kind, const char* bytes, size_t size);
    void* closure;
    char error[512];  // why the zip could not be read
};
// Reads every entry; 0 when the zip could be read.
using ZipEntriesEntry = int (*)(ZipEntriesRequest*);
constexpr const char ZIP_ENTRIES_ENTRY[] = "viewStepsZipEntries";

enum DocumentFormat { DOCUMENT_DOCX, DOCUMENT_ODT, DOCUMENT_PDF };
// Why a document was not read, for the caller to say in the user's language.
enum DocumentFault {
    DOCUMENT_NOT_ZIP,     // not a zip at all (error: the library's words)
    DOCUMENT_NO_PART,     // no word/document.xml or content.xml in it (error: the part)
    DOCUMENT_PART_LONG,   // that part too long to read (error: the part)
    DOCUMENT_NOT_XML,     // the part is not XML (error: the parser's words)
    DOCUMENT_NOT_PDF,     // not a PDF poppler reads
    DOCUMENT_LOCKED,      // a PDF locked with a password
};
struct DocumentTextRequest {
    const char* bytes;
    size_t size;
    int format;  // a DocumentFormat
    // Takes the text once: a .docx's or .odt's paragraphs a line each, a .pdf's pages in
    // their physical layout; UTF-8.
    void (*deliver)(void* closure, const char* text, size_t size);
    void* closure;
    int fault;        // set when the document could not be read: a DocumentFault
    char error[512];  // with it, the detail the fault names
};
// 0 when the text was delivered.
using DocumentTextEntry = int (*)(DocumentTextRequest*);
constexpr const char DOCUMENT_TEXT_ENTRY[] = "viewStepsDocumentText";

struct ZipWriteRequest {
    const char* const* names;  // count names, UTF-8, each a file of the zip
    const char* const* bytes;  // each file's bytes
    const size_t* sizes;
    size_t count;
    // Takes the zip's bytes once, whole.
    void (*deliver)(void* closure, const char* bytes, size_t size);
    void* closure;
    char error[512];  // why the zip could not be made
};
// 0 when the zip was delivered.
using ZipWriteEntry = int (*)(ZipWriteRequest*);
constexpr const char ZIP_WRITE_ENTRY[] = "viewStepsZipWrite";
constexpr const char DOCUMENTS_MODULE[] = "view-steps-documents.so";
