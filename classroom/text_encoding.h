// What a file that is not UTF-8 text most likely is, for the sentence that tells a teacher
// or a student how to save it again.
#pragma once

#include <string_view>

enum class TextEncoding {
    Utf8,         // well-formed UTF-8 (a byte-order mark allowed)
    Utf16,        // with its byte-order mark, or ASCII-heavy text every other byte of it NUL
    Utf32,        // with its byte-order mark, or ASCII-heavy text three bytes in four NUL
    Windows1252,  // single bytes of Windows-1252 only, no UTF-8 sequence among them
    Unknown,      // none of these: binary data, or UTF-8 with broken sequences
};

// The encoding of text, guessed from its byte-order mark and its bytes.
TextEncoding textEncoding(std::string_view text);
