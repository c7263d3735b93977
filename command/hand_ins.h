// A class's hand-ins at the edge: the answers folder, Moodle's download unpacked (a folder per
// student or flat files) or its zip read in memory; each hand-in's answers text (plain text
// in UTF-8 or Windows-1252, Moodle's online text, a .docx's or .odt's paragraphs, a .pdf's
// text); people's names folded as Moodle's download and a roster are compared; the feedback
// zip made in memory. What is pure (Moodle's names, the worksheet) is in classroom/moodle.h.
#pragma once

#include "grading.h"
#include "moodle.h"

#include <string>
#include <vector>

// One entry of the answers, as handed in. Links and what is not a regular file are never
// read, in a folder or in a zip.
struct HandIn {
    enum class Kind { File, Folder, Link, NotFile, TooLong, Unreadable };
    std::string name;  // its path inside the answers, apart by "/": "ana.txt", "Ana_7_assignsubmission_file_/r.txt"
    Kind kind = Kind::File;
    std::string path;   // a folder's file: where it is on the disk; empty for a zip's
    std::string bytes;  // a zip's file: its bytes; Unreadable: why
    bool inZip = false;
};

// Every entry of answers: a folder's entries, sorted byte by byte, those of a folder Moodle
// names for a student ("Full Name_7_assignsubmission_file_") in place of the folder; or, when
// answers is a .zip file, every entry of the zip but its folders. False with the sentence
// that says why the folder or the zip cannot be read.
bool listHandIns(const std::string& answers, std::vector<HandIn>& handIns, std::string& error);

// A hand-in's answers text, in the form its name gives: contents read (as UTF-8), or failed
// with why; note says how it was read when that is worth saying (Windows-1252); noRows when a
// PDF's text holds no row of numbers.
struct HandInText {
    FileContents contents;
    std::string note;
    bool noRows = false;
};
HandInText handInText(const HandIn& handIn, AnswersForm form);

// A person's name as compared with another: composed (NFC), letter case and accents aside,
// without the characters Moodle drops from a download's names (apostrophes, & < > " ` | : \ /),
// underscores as spaces, spaces collapsed: "María O'Connor" and "maria oconnor" are one.
std::string personKey(const std::string& name);

// The zip of files (name, bytes), in memory; false with why.
bool zipBytes(const std::vector<std::pair<std::string, std::string>>& files, std::string& bytes,
              std::string& error);
