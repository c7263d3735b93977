#include "text_encoding.h"

#include <cstddef>

namespace {

unsigned char at(std::string_view text, size_t i)
{
    return static_cast<unsigned char>(text[i]);
}

// Whether, of the units of width bytes, nearly all (all but one in ten) have NUL at every
// place but one, the same place in each: ASCII text in UTF-16 (width 2) or UTF-32 (width 4).
bool nulPattern(std::string_view text, size_t width)
{
    if (text.size() < width || text.size() % width != 0) return false;
    const size_t units = text.size() / width;
    for (size_t kept = 0; kept < width; ++kept) {
        size_t matching = 0;
        for (size_t u = 0; u < units; ++u) {
            bool nul = true;
            for (size_t b = 0; b < width; ++b) {
                if (b != kept && at(text, u * width + b) != 0) nul = false;
            }
            if (nul && at(text, u * width + kept) != 0) ++matching;
        }
        if (matching * 10 >= units * 9) return true;
    }
    return false;
}

// The length of the well-formed UTF-8 sequence of two or more bytes at text[i], or 0: no
// overlong forms, no surrogates, nothing past U+10FFFF.
size_t multiByteSequence(std::string_view text, size_t i)
{
    const unsigned char lead = at(text, i);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    if (at(text, i + 1) < low || at(text, i + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k) {
        if (at(text, i + k) < 0x80 || at(text, i + k) > 0xBF) return 0;
    }
    return length;
}

}  // namespace

TextEncoding textEncoding(std::string_view text)
{
    if (text.substr(0, 4) == std::string_view("\xFF\xFE\0\0", 4) ||
        text.substr(0, 4) == std::string_view("\0\0\xFE\xFF", 4)) {
        return TextEncoding::Utf32;
    }
    if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF") return TextEncoding::Utf16;
    if (nulPattern(text, 4)) return TextEncoding::Utf32;
    if (nulPattern(text, 2)) return TextEncoding::Utf16;
    bool broken = false, sequences = false, high = false;
    for (size_t i = 0; i < text.size();) {
        const unsigned char byte = at(text, i);
        if (byte == 0) return TextEncoding::Unknown;
        if (byte < 0x80) {
            ++i;
            continue;
        }
        if (const size_t length = multiByteSequence(text, i)) {
            sequences = true;
            i += length;
            continue;
        }
        broken = true;
        // Bytes Windows-1252 leaves undefined.
        if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D) {
            return TextEncoding::Unknown;
        }
        high = true;
        ++i;
    }
    if (!broken) return TextEncoding::Utf8;
    return high && !sequences ? TextEncoding::Windows1252 : TextEncoding::Unknown;
}
