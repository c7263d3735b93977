// Keys, drags and wheel notches sent to a window on a private X server, as events the
// toolkit reads like a user's (XSendEvent: no focus, no window manager needed).
#pragma once

#include "window_harness.h"

#include <string>

class XInput {
public:
    explicit XInput(const std::string& display);
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    // Presses and releases the key with this keysym, with Shift held when shift.
    void key(WindowId w, unsigned long keysym, bool shift);
    // Drags with the left button from (x0, y0) to (x1, y1) in steps motions.
    void drag(WindowId w, int x0, int y0, int x1, int y1, int steps);
    // One notch of the wheel at (x, y): up (button 4) or down (button 5).
    void wheel(WindowId w, int x, int y, bool up);
    // Waits until the server has every event sent so far.
    void sync();

private:
    _XDisplay* display_ = nullptr;
};
