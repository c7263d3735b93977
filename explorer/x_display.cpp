/*
 * Opens the X display and closes it again, keeping no connection.
 */
#include "x_display.h"

#include <X11/Xlib.h>

bool displayOpens()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    XCloseDisplay(display);
    return true;
}
