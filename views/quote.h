// Text from the user, made safe to show in a message: a terminal never receives its
// control bytes, and a pasted megabyte does not flood the screen.
#pragma once

#include <string>
#include <string_view>

// The longest run of the user's text a message quotes, in characters.
constexpr size_t QUOTED_CHARACTERS = 60;

// text with every byte that could garble a terminal written as \xNN (lower-case hex): C0
// controls, DEL, the C1 controls U+0080 to U+009F, and any byte that is not part of
// well-formed UTF-8. Well-formed UTF-8 is kept as it is. For file names at a message's head.
std::string printableText(std::string_view text);

// printableText(text) in double quotes, cut after QUOTED_CHARACTERS characters (a UTF-8
// sequence or an escaped byte counting as one) and then followed by "..." outside the
// quotes: "1,5", "\x1b[31m", "aaaa…60 characters…"...
std::string quotedText(std::string_view text);
