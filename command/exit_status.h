// view-steps' exit statuses, for every mode and the help that tells them.
#pragma once

// Done: the reports printed, the files written, every answer right.
constexpr int EXIT_DONE = 0;
// Some answer wrong or missing (check), some student's file unreadable (grade).
constexpr int EXIT_ANSWERS_WRONG = 1;
constexpr int EXIT_UNREADABLE = 1;
// Bad input or usage: nothing is written.
constexpr int EXIT_BAD_INPUT = 2;
