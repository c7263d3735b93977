// A class roster: CSV text as RFC 4180 writes it, the students' ids, and one exercise per
// student from a seed that the id and the course text give. Pure functions over text.
#pragma once

#include "viewing.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// CSV as RFC 4180 has it: records of fields apart by the separator (a comma, or the
// semicolon or tab of other spreadsheets), a field in double quotes when it holds a
// separator, a quote (written twice) or a line end. Lines end with CRLF or LF; a UTF-8
// byte-order mark at the start and blank lines are skipped.
struct CsvReading {
    std::vector<std::vector<std::string>> records;
    std::vector<int> lines;  // the line each record starts on
    std::string error;       // empty when the text reads, else "LINE: message"
};
CsvReading parseCsv(std::string_view text, char separator = ',');

// One record of a grade sheet as RFC 4180 writes it, ended by CRLF: each field made
// csvSafe, then quoted only when it holds a comma, a double quote, CR or LF, its quotes
// doubled.
std::string csvRecord(const std::vector<std::string>& fields);

// Whether text is well-formed UTF-8: no overlong forms, surrogates or values past U+10FFFF.
bool wellFormedUtf8(std::string_view text);

// An id with every letter small (Latin, Greek and Cyrillic, as parseRoster tells ids apart),
// so that "ZOË" and "zoë" give the same; text that is not UTF-8 is its own bytes.
std::string idFolded(std::string_view id);

// A field as a spreadsheet takes it as text: with a leading ' when it starts with =, +, -,
// @, a tab or a carriage return, which a spreadsheet would run as a formula.
std::string spreadsheetSafe(const std::string& field);

// A CSV field that no spreadsheet runs however it splits the line (at commas, or at the
// semicolons and tabs of a Spanish import): spreadsheetSafe, and a ' after every
// semicolon, tab or line end that spaces aside comes before =, +, -, @, a tab or a
// carriage return, where such a split would start a cell.
std::string csvSafe(const std::string& field);

// A roster as read: the header, the column that holds the ids, and one record per student
// in roster order, each as long as the header.
struct Roster {
    std::vector<std::string> header;
    size_t idColumn = 0;
    std::vector<std::vector<std::string>> students;
    std::vector<int> lines;  // the line (a workbook's row) each student's record starts on
};
struct RosterReading {
    Roster roster;
    std::vector<std::string> errors;  // "NAME:LINE: message" or "NAME: message"
};

// What the edge adds to the rules a roster is read by. Empty members: the rules below alone.
struct RosterRules {
    std::string idColumn;  // the ids' column as --id-column names it
    // The key two ids share when they would share a file: idFolded, or more (Unicode forms).
    std::function<std::string(const std::string&)> idKey;
    // Why an id holds a character a person cannot tell from another, or empty.
    std::function<std::string(const std::string&)> idCharacters;
};

// Reads a roster as spreadsheets and learning systems export it: CSV apart by commas,
// semicolons or tabs (the header line's most frequent), every field UTF-8 (UTF-16 is
// named as such), rows with every field empty skipped. The header is the first row that
// names the ids' column (rows above it, a title as a records system or a workbook has
// them, are skipped): rules.idColumn when given, else "id", else the first of the other
// names an id column goes by (ID number, Número de ID, Student ID, Matrícula, NIA,
// Identificador, …); each in any letter case with spaces around. Every id must make a
// file name ID.view safe on every system: not empty, at most 200 bytes of well-formed
// UTF-8, no slash or backslash, no "..", no dot first or last, no control character, none
// of < > : " | ? *, no space at either end, not a Windows device name (con, prn, aux, nul,
// com1-com9, lpt1-lpt9, with any extension), and no two ids alike letter case aside, for
// every Latin, Greek or Cyrillic letter ("Zoë" and "ZOË"), as some disks do not tell them
// apart; a line that repeats an earlier one is named as the same student twice. At most
// 20 errors are said, then "NAME: and N more errors". name is what messages call the file.
RosterReading parseRoster(std::string_view text, const std::string& name, const RosterRules& rules = {});

// The same rules over a table already apart in records, each with its line (a workbook's
// first sheet, its rows numbered from 1).
RosterReading rosterOfRecords(const std::vector<std::vector<std::string>>& records,
                              const std::vector<int>& lines, const std::string& name,
                              const RosterRules& rules = {});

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
