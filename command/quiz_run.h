// --quiz N --out FILE.xml: a Moodle question bank of view exercises (classroom/quiz_bank),
// its pictures drawn by the sheet module.
#pragma once

#include <string>

// The options of the mode as given, each empty when not given.
struct QuizCommand {
    std::string count;     // --quiz N
    std::string out;       // --out FILE.xml
    std::string course;    // --course TEXT
    std::string kind;      // --kind K
    std::string method;    // --method M
    std::string decimals;  // --decimals D
    std::string steps;     // --steps LIST
    std::string pageUrl;   // --page-url URL
};

// Writes the bank whole or not at all; 0 once written, 2 after saying on stderr what is
// wrong (a bad value, a module that cannot be loaded, a file that cannot be written).
int runQuiz(const QuizCommand& command);
