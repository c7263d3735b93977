// The parts of view-steps that need large libraries (GL for the window, Cairo for the
// sheet) are modules, loaded only when asked for: printing reports loads neither.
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

// The address of entry in module, looked up beside the running executable and then in
// the installed module folder; nullptr with the reason in error when it cannot be loaded.
void* loadModuleEntry(const char* module, const char* entry, std::string& error);

// Empty when a window can be opened; otherwise why not, for any mode that opens one:
// "cannot open display \":4093\"", "cannot open display (DISPLAY is not set)", or "the
// window module, which looks for one, cannot be loaded: ...". Say it as "--show needs an
// X display: " + the reason.
std::string displayProblem();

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
    int pages;        // set: the pages of each PDF
    char error[512];  // why the PDFs were not drawn
};
// Draws the PDFs into memory; 0 when drawn.
using HandoutsEntry = int (*)(HandoutsRequest*);
constexpr const char HANDOUTS_ENTRY[] = "viewStepsDrawHandouts";
