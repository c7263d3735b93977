// Whether the X display named by DISPLAY can be opened, apart from the rest: Xlib's macros
// (KeyPress, None) clash with our names.
#pragma once

bool displayOpens();
