#include "explorer_state.h"

#include "i18n.h"
#include "viewfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const NUMBER_NAMES[VIEW_NUMBER_COUNT] = {
    "vrp.x", "vrp.y", "vrp.z", "vpn.x", "vpn.y", "vpn.z", "vup.x", "vup.y", "vup.z",
    "prp.u", "prp.v", "prp.n", "umin",  "umax",  "vmin",  "vmax",  "front", "back",
};

// The field of view that number index names.
float& numberField(ViewSpec& view, int index)
{
    Vector3* vectors[4] = {&view.vrp, &view.vpn, &view.vup, &view.prp};
    if (index < 12) {
        Vector3& v = *vectors[index / 3];
        return index % 3 == 0 ? v.x : index % 3 == 1 ? v.y : v.z;
    }
    switch (index) {
    case 12: return view.window.umin;
    case 13: return view.window.umax;
    case 14: return view.window.vmin;
    case 15: return view.window.vmax;
    case 16: return view.front;
    default: return view.back;
    }
}

// An exact decimal: (negative ? -1 : 1) · digits · 10^exponent, digits a non-negative
// whole number written out without leading zeros ("0" for zero).
struct Decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// digits without leading zeros, "0" for none left.
std::string withoutLeadingZeros(const std::string& digits)
{
    const size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

// The decimal that a printf "%g" text ("-1.5e-07", "28.2", "100") writes.
Decimal decimalOf(const std::string& text)
{
    Decimal d;
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) d.negative = text[i++] == '-';
    std::string digits;
    int fractionDigits = 0;
    bool afterPoint = false;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.') {
            afterPoint = true;
        } else {
            digits += text[i];
            fractionDigits += afterPoint ? 1 : 0;
        }
    }
    const int exponent = i < text.size() ? std::atoi(text.c_str() + i + 1) : 0;
    d.digits = withoutLeadingZeros(digits);
    d.exponent = exponent - fractionDigits;
    return d;
}

// -1, 0 or 1 as the whole number a is below, equal to or above b (no leading zeros).
int compareMagnitudes(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
}

// a + b, or a - b with a >= b, digit by digit from the right, for whole numbers.
std::string addMagnitudes(const std::string& a, const std::string& b, bool subtract)
{
    std::string sum;
    int carry = 0;
    for (size_t k = 0; k < std::max(a.size(), b.size()); ++k) {
        const int x = k < a.size() ? a[a.size() - 1 - k] - '0' : 0;
        const int y = k < b.size() ? b[b.size() - 1 - k] - '0' : 0;
        int digit = subtract ? x - y - carry : x + y + carry;
        carry = subtract ? (digit < 0 ? 1 : 0) : digit / 10;
        digit = subtract ? (digit + 10) % 10 : digit % 10;
        sum += static_cast<char>('0' + digit);
    }
    if (carry != 0 && !subtract) sum += '1';
    std::reverse(sum.begin(), sum.end());
    return withoutLeadingZeros(sum);
}

// a + b exactly.
Decimal addDecimals(Decimal a, Decimal b)
{
    const int exponent = std::min(a.exponent, b.exponent);
    a.digits = withoutLeadingZeros(a.digits + std::string(static_cast<size_t>(a.exponent - exponent), '0'));
    b.digits = withoutLeadingZeros(b.digits + std::string(static_cast<size_t>(b.exponent - exponent), '0'));
    Decimal sum;
    sum.exponent = exponent;
    if (a.negative == b.negative) {
        sum.negative = a.negative;
        sum.digits = addMagnitudes(a.digits, b.digits, false);
    } else if (compareMagnitudes(a.digits, b.digits) >= 0) {
        sum.negative = a.negative;
        sum.digits = addMagnitudes(a.digits, b.digits, true);
    } else {
        sum.negative = b.negative;
        sum.digits = addMagnitudes(b.digits, a.digits, true);
    }
    if (sum.digits == "0") sum.negative = false;
    return sum;
}

// Whether a and b are the same float, bit for bit (-0 is not 0).
bool sameFloat(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The stage shown after the kind or method changed from before to after: the last stays
// the last, any other keeps its number as far as there are stages.
int keptStage(int stage, int countBefore, int countAfter)
{
    if (stage >= countBefore - 1) return countAfter - 1;
    return std::min(stage, countAfter - 1);
}

// Whether c is one of the characters a typed number is made of; a comma for a decimal
// comma, read as its point (see pointedDecimal).
bool isTypingCharacter(char c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == ',' || c == '-' || c == 'e';
}

// typed with its decimal comma as a point, as the answers reader takes one: a comma between
// two digits in a text without a point ("28,5" is 28.5). Any other comma stays, and the
// number is refused.
std::string pointedDecimal(std::string typed)
{
    const size_t comma = typed.find(',');
    const auto digit = [&](size_t at) { return at < typed.size() && typed[at] >= '0' && typed[at] <= '9'; };
    if (comma != std::string::npos && comma > 0 && digit(comma - 1) && digit(comma + 1) &&
        typed.find(',', comma + 1) == std::string::npos && typed.find('.') == std::string::npos) {
        typed[comma] = '.';
    }
    return typed;
}

// The longest typed text kept; a float needs far fewer characters.
constexpr size_t MAX_TYPED = 64;

// Sets the selected number to value: a change when the float differs.
void setSelected(KeyOutcome& out, float value)
{
    ExplorerState& s = out.state;
    const char* name = viewNumberName(s.selected);
    if (sameFloat(value, viewNumber(s.view, s.selected))) {
        s.notice = formatText(_("%s stays %s"), name, shortestDecimal(value).c_str());
        return;
    }
    setViewNumber(s.view, s.selected, value);
    out.change = std::string(name) + " = " + shortestDecimal(value);
    out.viewChanged = true;
}

// Enter while typing: the typed text read as a file's number, or refused in the band.
void commitTyped(KeyOutcome& out)
{
    ExplorerState& s = out.state;
    float value = 0.0f;
    const std::string pointed = pointedDecimal(s.typed);
    const NumberProblem problem = parseNumber(pointed, value);
    if (problem != NumberProblem::None) {
        s.notice = formatText(_("%s: %s; nothing changed"), viewNumberName(s.selected),
                              std::string(numberProblemText(s.typed, problem)).c_str());
        s.noticeIsError = true;
        return;
    }
    s.typing = false;
    s.typed.clear();
    setSelected(out, value);
}

// A key while a number is being typed: it edits, sets or cancels the typing; other keys
// are refused with a hint.
void pressWhileTyping(KeyOutcome& out, KeyPress key)
{
    ExplorerState& s = out.state;
    switch (key.key) {
    case Key::Character:
        if (isTypingCharacter(key.character) && s.typed.size() < MAX_TYPED) {
            s.typed += key.character;
            return;
        }
        break;
    case Key::Backspace:
        s.typed.pop_back();
        s.typing = !s.typed.empty();
        return;
    case Key::Escape:
        s.typing = false;
        s.typed.clear();
        return;
    case Key::Enter:
        commitTyped(out);
        return;
    default:
        break;
    }
    s.notice = formatText(_("typing %s: Enter sets it, Backspace edits, Esc cancels"),
                          viewNumberName(s.selected));
}

// Up or Down: the step added to the shortest decimal of the selected number.
void stepSelected(KeyOutcome& out, int tenths)
{
    ExplorerState& s = out.state;
    const float old = viewNumber(s.view, s.selected);
    const std::string text = steppedDecimal(old, tenths);
    float value = 0.0f;
    const NumberProblem problem = text.empty() ? NumberProblem::NotFinite : parseNumber(text, value);
    if (problem != NumberProblem::None) {
        s.notice = formatText(_("%s: %s %s %s leaves the float range; nothing changed"),
                              viewNumberName(s.selected), shortestDecimal(old).c_str(),
                              tenths > 0 ? "+" : "-", std::abs(tenths) == 10 ? "1" : "0.1");
        s.noticeIsError = true;
        return;
    }
    setSelected(out, value);
}

// k, m or r: a new kind, method or view, keeping the stage where it can.
void changeSetting(KeyOutcome& out, const ExplorerState& before, std::string change)
{
    ExplorerState& s = out.state;
    s.stage = keptStage(before.stage, stageCount(before), stageCount(s));
    s.morphing = false;
    out.change = std::move(change);
    out.viewChanged = true;
}

// A key while nothing is being typed: the key table, a typing character starting a number.
void pressCommand(KeyOutcome& out, const ExplorerState& before, KeyPress key, double now)
{
    ExplorerState& s = out.state;
    const int last = stageCount(s) - 1;
    switch (key.key) {
    case Key::Tab: s.selected = (s.selected + 1) % VIEW_NUMBER_COUNT; return;
    case Key::ShiftTab: s.selected = (s.selected + VIEW_NUMBER_COUNT - 1) % VIEW_NUMBER_COUNT; return;
    case Key::Up: stepSelected(out, key.shift ? 1 : 10); return;
    case Key::Down: stepSelected(out, key.shift ? -1 : -10); return;
    case Key::Left: s.stage = std::max(0, s.stage - 1); s.morphing = false; return;
    case Key::Right: s.stage = std::min(last, s.stage + 1); s.morphing = false; return;
    case Key::Escape: out.action = ExplorerAction::Quit; return;
    case Key::Enter:
    case Key::Backspace: return;
    case Key::Character: break;
    }
    const char c = key.character;
    if (isTypingCharacter(c)) {
        s.typing = true;
        s.typed = std::string(1, c);
    } else if (c == ']') {
        pressCommand(out, before, KeyPress{Key::Tab, 0, false}, now);
    } else if (c == '[') {
        pressCommand(out, before, KeyPress{Key::ShiftTab, 0, false}, now);
    } else if (c == ' ') {
        s.morphing = s.stage > 0;
        s.morphStart = now;
    } else if (c == 'k') {
        s.kind = s.kind == PROJ_PARALLEL ? PROJ_PERSPECTIVE
                 : s.kind == PROJ_PERSPECTIVE ? PROJ_PERSPECTIVE_TO_PARALLEL : PROJ_PARALLEL;
        changeSetting(out, before, "kind = " + std::to_string(s.kind));
    } else if (c == 'm') {
        s.method = s.method == NormalizationMethod::Documented ? NormalizationMethod::Textbook
                                                               : NormalizationMethod::Documented;
        changeSetting(out, before, std::string("method = ") + methodName(s.method));
    } else if (c == 'r') {
        s.view = s.startView;
        s.kind = s.startKind;
        s.method = s.startMethod;
        changeSetting(out, before, formatText(_("reset: the starting view, kind %d, %s"),
                                              s.kind, methodName(s.method)));
    } else if (c == 'o') {
        s.camera = OrbitAngles{};
    } else if (c == 'w') {
        out.action = ExplorerAction::WriteView;
    } else if (c == 'p') {
        out.action = ExplorerAction::WriteSheet;
    } else if (c == 'q') {
        out.action = ExplorerAction::Quit;
    }
}

}  // namespace

const char* viewNumberName(int index)
{
    return NUMBER_NAMES[index];
}

float viewNumber(const ViewSpec& view, int index)
{
    return numberField(const_cast<ViewSpec&>(view), index);
}

void setViewNumber(ViewSpec& view, int index, float value)
{
    numberField(view, index) = value;
}

namespace {

// value's first precision significant digits, written out in full where that stays short
// ("20", not "2e+01"), in scientific notation otherwise ("1e-07", "3e+38").
std::string significantDigits(double value, int precision)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*e", precision - 1, value);
    const int exponent = std::atoi(std::strchr(text, 'e') + 1);
    if (exponent >= -4 && exponent <= 15) {
        std::snprintf(text, sizeof text, "%.*f", std::max(0, precision - 1 - exponent), value);
    } else {
        std::snprintf(text, sizeof text, "%.*g", precision, value);
    }
    return text;
}

}  // namespace

std::string shortestDecimal(float value)
{
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // Nine significant digits always read back as the same float; the first precision
    // that does is the shortest. printf rounds correctly, so of the texts of that length
    // it gives the nearest.
    char text[64];
    int precision = 1;
    for (; precision < 9; ++precision) {
        std::snprintf(text, sizeof text, "%.*e", precision - 1, static_cast<double>(value));
        float back = 0.0f;
        if (parseNumber(text, back) == NumberProblem::None && sameFloat(back, value)) break;
    }
    return significantDigits(value, precision);
}

std::string shortestDecimal(double value)
{
    if (!std::isfinite(value)) return shortestDecimal(static_cast<float>(value));
    // As for a float, with seventeen digits, which always read back as the same double.
    char text[64];
    int precision = 1;
    for (; precision < 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*e", precision - 1, value);
        float asFloat = 0.0f;
        double back = 0;
        if (parseNumber(text, asFloat, &back) == NumberProblem::None && back == value) break;
    }
    return significantDigits(value, precision);
}

std::string steppedDecimal(float value, int tenths)
{
    if (!std::isfinite(value)) return "";
    Decimal step;
    step.negative = tenths < 0;
    step.digits = std::to_string(std::abs(tenths));
    step.exponent = -1;
    const Decimal sum = addDecimals(decimalOf(shortestDecimal(value)), step);
    return (sum.negative ? "-" : "") + sum.digits + "e" + std::to_string(sum.exponent);
}

ExplorerState startExplorer(const ViewSpec& view, ProjectionKind kind, NormalizationMethod method,
                            const ViewSpec* unedited)
{
    ExplorerState s;
    s.view = s.startView = view;
    s.uneditedView = unedited != nullptr ? *unedited : view;
    s.kind = s.startKind = kind;
    s.method = s.startMethod = method;
    s.stage = stageCount(s) - 1;
    return s;
}

int stageCount(const ExplorerState& state)
{
    ViewNormalization n;
    buildNormalization(state.view, state.kind, state.method, n);
    return 1 + n.stepCount + (n.divisionUnreported ? 1 : 0);
}

KeyOutcome pressKey(const ExplorerState& state, KeyPress key, double now)
{
    KeyOutcome out{state, "", false, ExplorerAction::None};
    out.state.notice.clear();
    out.state.noticeIsError = false;
    if (state.typing) {
        pressWhileTyping(out, key);
    } else {
        pressCommand(out, state, key, now);
    }
    return out;
}

OrbitAngles orbitDrag(OrbitAngles camera, double dx, double dy)
{
    // As if the picture were held: what is in front follows the pointer.
    camera.yaw = std::fmod(camera.yaw - DEGREES_PER_PIXEL * dx, 360.0);
    camera.pitch = std::clamp(camera.pitch + DEGREES_PER_PIXEL * dy, -MAX_PITCH, MAX_PITCH);
    return camera;
}

OrbitAngles orbitZoom(OrbitAngles camera, int notches)
{
    camera.zoom = std::clamp(camera.zoom * std::pow(1.1, notches), 0.05, 50.0);
    return camera;
}

double morphProgress(const ExplorerState& state, double now)
{
    if (!state.morphing) return 1.0;
    return std::clamp(now - state.morphStart, 0.0, 1.0);
}

std::string viewFileText(const WrittenView& numbers, ProjectionKind kind,
                         NormalizationMethod method, std::string_view comment)
{
    std::string t = "# " + std::string(comment) + "\n";
    const char* const lines[] = {"vrp     ", "vpn     ", "vup     ", "prp     ", "window  ",
                                 "front   ", "back    "};
    const int first[] = {0, 3, 6, 9, 12, 16, 17, VIEW_NUMBER_COUNT};
    for (int line = 0; line < 7; ++line) {
        t += lines[line];
        for (int i = first[line]; i < first[line + 1]; ++i) {
            t += (i == first[line] ? "" : " ") + shortestDecimal(numbers.number[i]);
        }
        t += "\n";
    }
    t += "kind    " + std::to_string(kind) + "\n";
    t += std::string("method  ") + methodName(method) + "\n";
    return t;
}


std::string editedName(const ExplorerState& state, const std::string& name)
{
    for (int i = 0; i < VIEW_NUMBER_COUNT; ++i) {
        const float now = viewNumber(state.view, i), start = viewNumber(state.uneditedView, i);
        // Bit for bit: -0 typed over 0 is an edit too, and a NaN never equals itself.
        if (std::memcmp(&now, &start, sizeof now) != 0) return formatText(_("%s, edited"), name.c_str());
    }
    return name;
}
