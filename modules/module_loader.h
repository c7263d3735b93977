// Loading the modules of module_interface.h, from beside the running view-steps or from
// where they are installed: for view-steps and for the explorer, which loads the sheet's.
#pragma once

#include "module_interface.h"

#include <string>

// The address of entry in module, looked up beside the running executable and then in
// the installed module folder; nullptr with the reason in error when it cannot be loaded.
void* loadModuleEntry(const char* module, const char* entry, std::string& error);

// Empty when a window can be opened; otherwise why not, for any mode that opens one:
// "cannot open display \":4093\"", "cannot open display (DISPLAY is not set)", or "the
// window module, which looks for one, cannot be loaded: ...". Say it as "--show needs an
// X display: " + the reason.
std::string displayProblem();
