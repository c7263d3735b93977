// A class roster read from its file as teachers get it: CSV text, or a workbook's first
// sheet (.xlsx), with the rules of ids that need Unicode's tables (classroom/roster.h has
// the others).
#pragma once

#include "roster.h"

#include <string>

// The key two ids share when they would share a file: composed (NFC, the "ë" that macOS
// writes as "e" and a combining diaeresis is the one "ë") and folded as idFolded folds
// letter case; an id that is not UTF-8 stays its bytes.
std::string idKey(const std::string& id);

// Why id holds a character a person cannot tell from another: one that does not show (a
// zero-width character, a bidirectional control: Unicode's format characters) or a
// full-width form, the character named by its code point; empty when it holds none.
std::string idCharacterProblem(const std::string& id);

// The roster at path, read as parseRoster reads it under these rules (idColumn as
// --id-column names it, "" for the usual names): a .xlsx workbook (or any zip file) through
// the spreadsheet module, its first sheet; an .ods or an Excel 97-2003 .xls refused with the
// advice to save it as .xlsx or CSV UTF-8; anything else as CSV text.
RosterReading readRosterFile(const std::string& path, const std::string& idColumn);
