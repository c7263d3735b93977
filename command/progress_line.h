// How far a long run is, for a person watching it: one line on standard error, written over
// itself, only when standard error is a terminal and the run has taken a few seconds.
#pragma once

#include <chrono>
#include <string>

class ProgressLine {
public:
    // what(done, count) is the line's text: "question 150 of 200".
    using Text = std::string (*)(int done, int count);
    explicit ProgressLine(Text what);
    // done of count are done: the line shown anew once the run is past PROGRESS_AFTER_SECONDS.
    void done(int done, int count);
    // The line taken back (before the run says what it wrote).
    void finish();

    // A run shorter than this shows nothing.
    static constexpr double PROGRESS_AFTER_SECONDS = 2;

private:
    Text what_;
    bool terminal_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_, shownAt_;
};
