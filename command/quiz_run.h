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
    bool exam = false;     // --exam
    std::string weights;   // --weights steps|elements
};

// Writes the bank whole or not at all, each question as it is made (the memory it takes
// does not grow with N), showing how far it is on a terminal's stderr when it takes more
// than a few seconds; 0 once written, saying so on stdout, 2 after saying on stderr what is
// wrong (a bad value, a module that cannot be loaded, a file that cannot be written).
int runQuiz(const QuizCommand& command);
