// What every mode's run shares: its errors said, its standard output written and judged,
// and the --kind and --method flags read.
#pragma once

#include "kind_method_flags.h"
#include "viewing.h"

#include <string>
#include <vector>

// Each error on a line of its own, on stderr.
void printErrors(const std::vector<std::string>& errors);

// What messages call the file "-": "stdin", in Spanish "entrada estándar".
std::string standardInputName();

// Writes text to stdout; a short write is remembered for finishOutput.
void writeOut(const std::string& text);

// Writes text to stdout and flushes it: whether everything written to stdout so far has
// gone through.
bool announceOut(const std::string& text);

// status once stdout is flushed; "cannot write standard output" and EXIT_BAD_INPUT when any
// write to it failed, so that a full disk or a closed pipe never passes for success.
int finishOutput(int status);
