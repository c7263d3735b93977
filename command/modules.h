// The parts of view-steps that need large libraries (GL for the window, Cairo for the
// sheet) are modules, loaded only when asked for: printing reports loads neither.
#pragma once

#include "viewing.h"

#include <string>

// What the window module needs: the normalization whose total it draws and whose reports
// it prints on every redraw, and the window title.
struct ShowRequest {
    const ViewNormalization* normalization;
    const char* title;
};
// Opens the window and runs the toolkit's loop, which ends the process.
using ShowEntry = void (*)(const ShowRequest*);
constexpr const char WINDOW_MODULE[] = "view-steps-window.so";
constexpr const char WINDOW_ENTRY[] = "viewStepsShowWindow";

// The address of entry in module, looked up beside the running executable and then in
// the installed module folder; nullptr with the reason in error when it cannot be loaded.
void* loadModuleEntry(const char* module, const char* entry, std::string& error);
