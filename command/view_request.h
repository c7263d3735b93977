// The view the modes that work on one view read: from the file or the built-in view, with
// the flags over it; and the sheet of stages drawn beside the reports or the window.
#pragma once

#include "modes.h"
#include "sheet_layout.h"
#include "viewfile.h"

#include <string>
#include <vector>

// The width of a sheet of stages, in PNG pixels and in the vector formats' units.
constexpr int DEFAULT_SHEET_WIDTH = 1500;

// What the command line asks for: the view, the kind and the method; every error in it.
struct Request {
    ViewSettings settings;
    NormalizationMethod method = NormalizationMethod::Documented;
    std::string name;  // for the window title, in the chosen language
    std::string stem;  // what written files are named after: the file's name or "built-in"
    ViewSpec unedited{};  // the view as its file or the built-in view gives it, before the flags
    int sheetWidth = DEFAULT_SHEET_WIDTH;
    const Paper* paper = &PAPER_A4;
    std::vector<std::string> errors;
};

// The view, kind and method that the file (or the built-in view) and the flags give, with
// the sheet's width and paper; every error in them, none said yet.
Request readRequest(const Options& o);

// The view of the command line read into q and its normalization into n, its warnings said
// on stderr; false after saying its errors, for EXIT_BAD_INPUT.
bool openView(const Options& o, Request& q, ViewNormalization& n);

// --stages: the sheet of stages, written whole or not at all; false after saying why; true
// at once when no sheet is asked for.
bool drawSheet(const Options& o, const Request& q, const ViewNormalization& n);
