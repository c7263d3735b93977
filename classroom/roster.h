// A class roster: CSV text as RFC 4180 writes it, the students' ids, and one exercise per
// student from a seed that the id and the course text give. Pure functions over text.
#pragma once

#include "viewing.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// CSV as RFC 4180 has it: records of fields apart by commas, a field in double quotes when
// it holds a comma, a quote (written twice) or a line end. Lines end with CRLF or LF; a
// UTF-8 byte-order mark at the start and blank lines are skipped.
struct CsvReading {
    std::vector<std::vector<std::string>> records;
    std::vector<int> lines;  // the line each record starts on
    std::string error;       // empty when the text reads, else "LINE: message"
};
CsvReading parseCsv(std::string_view text);

// One record as RFC 4180 writes it, ended by CRLF: each field quoted only when it holds a
// comma, a double quote, CR or LF, its quotes doubled.
std::string csvRecord(const std::vector<std::string>& fields);

// A roster as read: the header, the column that holds the ids, and one record per student
// in roster order, each as long as the header.
struct Roster {
    std::vector<std::string> header;
    size_t idColumn = 0;
    std::vector<std::vector<std::string>> students;
    std::vector<int> lines;  // the line each student's record starts on
};
struct RosterReading {
    Roster roster;
    std::vector<std::string> errors;  // "NAME:LINE: message" or "NAME: message"
};

// Reads a roster: CSV with a header naming a column "id". Every id must make a safe file
// name, ID.view: not empty, at most 200 bytes of well-formed UTF-8, no slash or backslash,
// no "..", not ".", no control character, no space at either end, and no two ids alike
// (letter case aside, as some disks do not tell "Ana" from "ana"). name is what messages
// call the file.
RosterReading parseRoster(std::string_view text, const std::string& name);

// The student's exercise seed: FNV-1a, 32 bits (offset basis 2166136261, prime 16777619),
// over the bytes of the course text, a zero byte, and the id's bytes; for attempt n > 0,
// another zero byte and n in decimal follow. Bytes, not characters: the same on every
// machine.
uint32_t studentSeed(std::string_view course, std::string_view id, uint32_t attempt);

// The exercise view file of every student, in roster order: the seed of attempt 0, or of
// the next attempt when a student earlier in the roster already has the same view, so that
// no two students share a view. The first line names the student, not the seed.
std::vector<std::string> rosterExercises(const Roster& roster, std::string_view course,
                                         ProjectionKind kind, NormalizationMethod method);
