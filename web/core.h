// The page's work, apart from the browser: a view from the page's query or a pasted view
// file, and every text the page shows or offers for download, the same bytes as view-steps.
#pragma once

#include "viewfile.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A view as the page holds it: the settings (the view, kind and method), and the errors
// that kept it from being read (the settings are complete and usable only when there are
// none).
struct PageView {
    ViewSettings settings;
    std::vector<std::string> errors;
};

// The built-in view, kind 3, documented method: what the page shows with no fragment.
PageView builtInPageView();

// Reads a query such as "vrp=16,0,54&vpn=1,0,1&kind=3&method=documented" (the URL
// fragment, and what the fields make): each key is a view-file key or "method", each value
// what view-steps takes for the flag of that name; keys not given keep the built-in view's
// values, as view-steps' flags do. Errors as "vrp: \"x\" is not a number".
PageView readViewQuery(std::string_view query);

// One key of a query and its value, apart: what a field holds is its value whole, never
// read for "&" or "=" (nullopt: a key given without "=").
struct PageEntry {
    std::string key;
    std::optional<std::string> value;
};

// Reads entries as readViewQuery reads the pairs of a query, each value whole.
PageView readViewEntries(const std::vector<PageEntry>& entries);

// The errors of text as the one number of a field of key ("vrp: \"x\" is not a number"), as
// view-steps says them for the flag; none for a number.
std::vector<std::string> fieldErrors(std::string_view key, std::string_view text);

// Reads a pasted view file; errors as "line N: message", or the message alone for the
// file as a whole. A file without a kind has kind 3, without a method the documented one.
PageView readPastedView(std::string_view text);

// The query for a view, every number as written (writtenView): the shortest text that reads
// back as the same double, for a number never written more closely its float's shortest.
std::string viewQuery(const ViewSettings& settings);

// What the page shows for a good view: view-steps' reports, what --explain adds, and the
// warnings, one per line.
struct PageTexts {
    std::string reports;
    std::string explain;
    std::string warnings;
};
PageTexts pageTexts(const PageView& view);

// What view-steps --format latex and --format json write for the view.
std::string pageLatex(const PageView& view);
std::string pageJson(const PageView& view);

// What the page's OpenGL section shows for a view: the calls in C and in JavaScript
// (glMatrix), as view-steps --opengl writes them, and OpenGL's warnings, one per line.
struct PageOpenGl {
    std::string c;
    std::string js;
    std::string warnings;
};
PageOpenGl pageOpenGl(const PageView& view);

// What --check prints for the answers (or, for answers that cannot be read, its error
// lines), and whether every step was given and correct.
struct PageCheck {
    std::string text;
    bool allCorrect;
    std::vector<std::string> rightTitles;  // the titles of the steps graded right, as printed
    int wrongCount = 0;                     // how many steps were graded wrong
};
PageCheck checkPageAnswers(const PageView& view, std::string_view answers);
