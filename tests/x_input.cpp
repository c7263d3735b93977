/*
 * Builds synthetic X key, button and motion events and sends them to a window over a connection
 * the object holds from construction to destruction. Pointer events pass through two helpers, one
 * filling the shared fields, the other adding the button and its state mask. Key, drag and wheel
 * calls end in a flush, because XSendEvent alone may leave requests in the client's buffer.
 */
#include "x_input.h"

#include <X11/Xlib.h>

#include <stdexcept>

XInput::XInput(const std::string& display)
{
    display_ = XOpenDisplay(display.c_str());
    // A throw here means the destructor never runs, so XCloseDisplay is reached only with an open
    // connection.
    if (display_ == nullptr) throw std::runtime_error("cannot open display " + display);
}

XInput::~XInput()
{
    XCloseDisplay(display_);
}

void XInput::key(WindowId w, unsigned long keysym, bool shift)
{
    XKeyEvent event{};
    event.display = display_;
    event.window = w;
    event.root = DefaultRootWindow(display_);
    event.time = CurrentTime;
    event.x = event.y = 10;
    event.same_screen = True;
    // The event carries a keycode, not a keysym, so Shift has to travel in the state mask.
    event.keycode = XKeysymToKeycode(display_, keysym);
    event.state = shift ? ShiftMask : 0;
    for (int type : {KeyPress, KeyRelease}) {
        event.type = type;
        XSendEvent(display_, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                   reinterpret_cast<XEvent*>(&event));
    }
    XFlush(display_);
}

namespace {

// The fields a pointer event (XButtonEvent, XMotionEvent) shares, at (x, y) in w.
template <typename Event>
Event pointerEvent(_XDisplay* display, WindowId w, int type, int x, int y, unsigned state)
{
    Event event{};
    event.type = type;
    event.display = display;
    event.window = w;
    event.root = DefaultRootWindow(display);
    event.time = CurrentTime;
    event.x = x;
    event.y = y;
    event.same_screen = True;
    event.state = state;
    return event;
}

XButtonEvent buttonEvent(_XDisplay* display, WindowId w, int type, unsigned button, int x, int y)
{
    // An event's state is what was held just before it: a press of Button1 carries 0, its release
    // Button1Mask.
    const unsigned held = type == ButtonRelease && button == Button1 ? Button1Mask : 0u;
    XButtonEvent event = pointerEvent<XButtonEvent>(display, w, type, x, y, held);
    event.button = button;
    return event;
}

}  // namespace

void XInput::drag(WindowId w, int x0, int y0, int x1, int y1, int steps)
{
    XButtonEvent press = buttonEvent(display_, w, ButtonPress, Button1, x0, y0);
    XSendEvent(display_, w, True, ButtonPressMask, reinterpret_cast<XEvent*>(&press));
    // Multiplying before dividing makes the last motion land exactly on (x1, y1): from 10 to 20 in
    // 4 steps gives 12, 15, 17, 20.
    for (int i = 1; i <= steps; ++i) {
        XMotionEvent motion = pointerEvent<XMotionEvent>(display_, w, MotionNotify,
                                                         x0 + (x1 - x0) * i / steps,
                                                         y0 + (y1 - y0) * i / steps, Button1Mask);
        XSendEvent(display_, w, True, Button1MotionMask | PointerMotionMask,
                   reinterpret_cast<XEvent*>(&motion));
    }
    XButtonEvent release = buttonEvent(display_, w, ButtonRelease, Button1, x1, y1);
    XSendEvent(display_, w, True, ButtonReleaseMask, reinterpret_cast<XEvent*>(&release));
    XFlush(display_);
}

void XInput::wheel(WindowId w, int x, int y, bool up)
{
    const unsigned button = up ? Button4 : Button5;
    XButtonEvent press = buttonEvent(display_, w, ButtonPress, button, x, y);
    XButtonEvent release = buttonEvent(display_, w, ButtonRelease, button, x, y);
    XSendEvent(display_, w, True, ButtonPressMask, reinterpret_cast<XEvent*>(&press));
    XSendEvent(display_, w, True, ButtonReleaseMask, reinterpret_cast<XEvent*>(&release));
    XFlush(display_);
}

void XInput::sync()
{
    // False keeps the events already queued for this client. The wait covers the server's work,
    // not the receiving window's handling.
    XSync(display_, False);
}
