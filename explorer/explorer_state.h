// The explorer's state and its keys, without any toolkit: what a key press does to the
// view, the selected number, the typing, the stage, the kind, the method and the camera,
// and what the program must then say. The window (GL) and the browser page both drive it.
#pragma once

#include "drawing.h"
#include "viewing.h"
#include "written_view.h"

#include <string>
#include <string_view>

// The eighteen numbers of a view (VIEW_NUMBER_COUNT) in the order Tab walks them: vrp.x
// vrp.y vrp.z vpn.x vpn.y vpn.z vup.x vup.y vup.z prp.u prp.v prp.n umin umax vmin vmax front
// back.

// The number's name as the band and stderr write it, e.g. "prp.n"; index in [0, 18).
const char* viewNumberName(int index);
float viewNumber(const ViewSpec& view, int index);
void setViewNumber(ViewSpec& view, int index, float value);

// The shortest decimal text that reads back (as a file's number) as exactly value,
// e.g. "28.2", "-0.1", "1e-07"; "inf", "-inf" or "nan" for those.
std::string shortestDecimal(float value);

// The same for a double: the shortest decimal that reads back as exactly value, in the
// same form, e.g. "1234567.891", "28.2" (the double nearest 28.2), "1e-07".
std::string shortestDecimal(double value);

// The text of value's shortest decimal plus tenths / 10, added exactly in decimal, e.g.
// ("28.2", 10) gives "282e-1" + "10e-1" = "292e-1"; empty for a value that is not finite.
std::string steppedDecimal(float value, int tenths);

// A key as the toolkits deliver it: a named key, or a printable character.
enum class Key { Character, Tab, ShiftTab, Up, Down, Left, Right, Enter, Backspace, Escape };
struct KeyPress {
    Key key = Key::Character;
    char character = 0;  // for Key::Character
    bool shift = false;  // Shift held (Up and Down step by 0.1)
};

// The orbit camera shared by both panes, as the drawing model's orbit projection takes it:
// yaw about the frame's y axis, then pitch about the camera's x axis, in degrees, and
// zoom as a magnification (1 fits the picture). It starts at the front, right and above.
struct OrbitAngles {
    double yaw = DEFAULT_ORBIT_YAW;
    double pitch = DEFAULT_ORBIT_PITCH;
    double zoom = 1;
};

struct ExplorerState {
    ViewSpec view{};
    ProjectionKind kind = PROJ_PERSPECTIVE_TO_PARALLEL;
    NormalizationMethod method = NormalizationMethod::Documented;
    // What `r` returns to.
    ViewSpec startView{};
    // The view as its file (or the built-in view) gives it, before any flag: what the
    // title's ", edited" is measured from.
    ViewSpec uneditedView{};
    ProjectionKind startKind = PROJ_PERSPECTIVE_TO_PARALLEL;
    NormalizationMethod startMethod = NormalizationMethod::Documented;

    int selected = 0;     // index of the selected number
    bool typing = false;  // a number is being typed into typed
    std::string typed;
    int stage = 0;        // the right pane's stage; 0 is the world
    OrbitAngles camera{};
    bool morphing = false;    // Space pressed: the morph into stage plays from morphStart
    double morphStart = 0.0;  // seconds, on the caller's clock
    // What the band says about the last key, e.g. a refused value; red when error.
    std::string notice;
    bool noticeIsError = false;
};

// The name the window title and the sheet give the view: name as given (a file's name or
// "built-in"), with ", edited" once any of the eighteen numbers differs from the view as
// its file or the built-in view gives it (flags count as edits).
std::string editedName(const ExplorerState& state, const std::string& name);

// The state at start: the view, kind and method given, the last stage shown, vrp.x selected;
// unedited is the view before any flag changed it (nullptr: view itself).
ExplorerState startExplorer(const ViewSpec& view, ProjectionKind kind, NormalizationMethod method,
                            const ViewSpec* unedited = nullptr);

// How many stages the normalization of the state's view, kind and method has: the world,
// one per reported step, and for the documented kind 3 the total with its unreported M.
int stageCount(const ExplorerState& state);

// What the program does beyond showing the new state.
enum class ExplorerAction { None, WriteView, WriteSheet, Quit };

struct KeyOutcome {
    ExplorerState state;
    std::string change;         // the stderr line for a change, e.g. "prp.n = 29.2"; or empty
    bool viewChanged = false;   // view, kind or method changed: print the reports again
    ExplorerAction action = ExplorerAction::None;
};

// The state after key, at time now (seconds, on the clock that morphProgress reads).
KeyOutcome pressKey(const ExplorerState& state, KeyPress key, double now);

// How far a drag turns the camera, and the highest pitch: never over the pole, where yaw
// would lose its sense.
constexpr double DEGREES_PER_PIXEL = 0.5;
constexpr double MAX_PITCH = 89;

// The camera after a drag of (dx, dy) pixels (right and down positive): yaw down by
// DEGREES_PER_PIXEL a pixel right, pitch up a pixel down, so that the front of the picture
// follows the pointer; or after wheel notches (up positive): a tenth more or less each.
OrbitAngles orbitDrag(OrbitAngles camera, double dx, double dy);
OrbitAngles orbitZoom(OrbitAngles camera, int notches);

// The morph's time s in [0, 1] at now: 1 when none is playing; the morph lasts one second.
double morphProgress(const ExplorerState& state, double now);

// The text of a view file for the view's numbers as written (writtenView), kind and method,
// every number the shortest decimal that reads back as the same double (for a float's
// shortest decimal, that decimal), headed by the comment line given.
std::string viewFileText(const WrittenView& numbers, ProjectionKind kind,
                         NormalizationMethod method, std::string_view comment);

