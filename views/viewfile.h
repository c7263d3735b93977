// Reading a view: the view file, the numbers and names in it, and the same numbers given
// as command-line values. Pure functions over text; the file itself is read at the edge.
//
// A view file has one setting per line, fields separated by spaces or tabs, "#" starting
// a comment:   vrp 16 0 54   vpn 1 0 1   vup 0 1 0   prp 0 25 28.2
//              window -20 20 -5 35   front -1   back -30
// and optionally   kind 3   method textbook   (the kind and the method it was made for).
#pragma once

#include "i18n.h"
#include "viewing.h"
#include "written_view.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What is wrong with a number's text.
enum class NumberProblem { None, NotANumber, OutOfRange, NotFinite };

// Reads a decimal or scientific number (an optional sign, digits, point, exponent)
// straight to the nearest float, whatever the locale; the whole token must be the number.
// written, when given, gets the number as written, to the nearest double.
NumberProblem parseNumber(std::string_view token, float& out, double* written = nullptr);

// The message for a token with that problem, e.g. "\"1,5\" is not a number".
std::string numberProblemText(std::string_view token, NumberProblem problem);

// The settings of a view file, in file order; KIND and METHOD are optional, the seven
// before KIND make the view.
enum ViewKey { KEY_VRP, KEY_VPN, KEY_VUP, KEY_PRP, KEY_WINDOW, KEY_FRONT, KEY_BACK, KEY_KIND,
               KEY_METHOD, KEY_COUNT };

// The key's name in a file ("vrp") and how many values it takes.
const char* viewKeyName(ViewKey key);
int viewKeyArity(ViewKey key);

// Edit cost between a and b: insertion, deletion and substitution cost 2, a swap of two
// neighbouring letters 1 (the commonest slip at the keyboard, "vpr" for "vrp").
int slipCost(std::string_view a, std::string_view b);

// The key whose name is nearest to an unknown word, a swap of two neighbouring letters
// counting less than any other slip; empty when none is near enough to suggest. Keys
// marked in taken (indexed by ViewKey), already given, count as one slip further away.
std::string nearestViewKey(std::string_view word, const bool* taken = nullptr);

// The names of the kinds, as a view file, a flag, a page link or the completion gives them:
// kind 1 is "1" or "parallel", and so on; label is how a text or a choice shows the kind to
// a reader, in English (kindLabel gives it in the chosen language).
struct KindName {
    ProjectionKind kind;
    const char* number;
    const char* name;
    const char* label;
};
constexpr KindName KIND_NAMES[] = {
    {PROJ_PARALLEL, "1", "parallel", N_("1 (parallel)")},
    {PROJ_PERSPECTIVE, "2", "perspective", N_("2 (perspective)")},
    {PROJ_PERSPECTIVE_TO_PARALLEL, "3", "perspective-to-parallel", N_("3 (perspective-to-parallel)")}};
// The names of the methods, in NormalizationMethod's order.
constexpr const char* METHOD_NAMES[] = {"documented", "textbook"};

// 1, 2 or 3 from its number or its name in KIND_NAMES.
std::optional<ProjectionKind> parseProjectionKind(std::string_view text);

// The label of KIND_NAMES for kind, in the chosen language: "1 (parallel)", in Spanish
// "1 (paralela)"; any kind but 1 and 2 is 3, as the reports take it.
const char* kindLabel(ProjectionKind kind);

// The name of method in METHOD_NAMES: "documented" or "textbook".
const char* methodName(NormalizationMethod method);

// A method from its name in METHOD_NAMES.
std::optional<NormalizationMethod> parseMethod(std::string_view text);

// The refusal of a kind or a method that names none, given quoted, in the chosen language:
// "unknown kind "5", use 1, 2, 3, parallel, perspective or perspective-to-parallel".
std::string unknownKindText(std::string_view given);
std::string unknownMethodText(std::string_view given);

// A view as read: the values and which keys gave them. written holds the numbers as the
// text wrote them, for grading; writtenView(settings) is what to take of it.
struct ViewSettings {
    ViewSpec view{};
    WrittenView written{};
    ProjectionKind kind = PROJ_PERSPECTIVE_TO_PARALLEL;
    NormalizationMethod method = NormalizationMethod::Documented;
    bool given[KEY_COUNT] = {};
};

// Stores viewKeyArity(key) values, as floats and as written, into the fields that key
// names (not KEY_KIND or KEY_METHOD).
void storeViewSetting(ViewKey key, const float* values, const double* written,
                      ViewSettings& settings);

// The numbers of settings' view as written: those of written that still read as the view's
// floats, the floats' shortest decimals for the others (a number changed since).
WrittenView writtenView(const ViewSettings& settings);

// The settings in text and every error in it, each as "NAME:LINE: message" or
// "NAME: message"; the settings are complete when there is no error. Keys marked in
// supplied (indexed by ViewKey) come from elsewhere, the command line, and are not missing
// when the text leaves them out.
struct ViewReading {
    ViewSettings settings;
    std::vector<std::string> errors;
};
ViewReading parseViewText(std::string_view text, const std::string& name,
                          const bool* supplied = nullptr);

// The longest view file read; anything longer is not a view file.
constexpr size_t MAX_VIEW_FILE_BYTES = 1 << 20;

// The whole of a text file of at most MAX_VIEW_FILE_BYTES ("-" for standard input);
// false with the reason ("cannot open: No such file or directory") otherwise.
bool readTextFile(const std::string& path, std::string& text, std::string& error);

// Reads the file at path ("-" for standard input) and parses it; errors as above, also
// for a file that cannot be read. name is what messages call it.
ViewReading readViewFile(const std::string& path, const std::string& name,
                         const bool* supplied = nullptr);

// count comma-separated numbers from a command-line value, e.g. "16,0,54", into out and, when
// given, as written into written; errors as "FLAG: message".
std::vector<std::string> parseNumberList(std::string_view text, int count, const std::string& flag,
                                         float* out, double* written = nullptr);
