/*
 * Timing starts at construction: done() redraws the text with the latest counts, and finish()
 * erases it and clears shown_, so a later done() can draw again.
 */
#include "progress_line.h"

#include <unistd.h>

#include <cstdio>

ProgressLine::ProgressLine(Text what)
    : what_(what), terminal_(isatty(STDERR_FILENO) == 1),
      start_(std::chrono::steady_clock::now())
{
}

void ProgressLine::done(int done, int count)
{
    if (!terminal_) return;
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - start_).count();
    if (seconds < PROGRESS_AFTER_SECONDS) return;
    // At most ten times a second, and the last one always.
    if (shown_ && done < count && std::chrono::duration<double>(now - shownAt_).count() < 0.1) return;
    shownAt_ = now;
    std::fprintf(stderr, "\r%s", what_(done, count).c_str());
    std::fflush(stderr);
    shown_ = true;
}

void ProgressLine::finish()
{
    // Without a drawn line no escape sequence is sent, which keeps redirected output free of them.
    if (shown_) std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    shown_ = false;
}
