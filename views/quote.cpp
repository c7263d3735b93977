#include "quote.h"

#include <cstdio>

namespace {

// The length of the well-formed UTF-8 sequence at text[i], or 0 when the byte there does
// not start one (RFC 3629: no overlong forms, no surrogates, nothing past U+10FFFF).
size_t utf8SequenceLength(std::string_view text, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
    if (b0 >= 0xc2 && b0 <= 0xdf) {
        length = 2;
    } else if (b0 >= 0xe0 && b0 <= 0xef) {
        length = 3;
        if (b0 == 0xe0) low = 0xa0;
        if (b0 == 0xed) high = 0x9f;
    } else if (b0 >= 0xf0 && b0 <= 0xf4) {
        length = 4;
        if (b0 == 0xf0) low = 0x90;
        if (b0 == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xbf) return 0;
    }
    return length;
}

// The next character of text from i, as it is shown: itself, or \xNN for a byte that
// could garble a terminal; i moves past it.
std::string nextShown(std::string_view text, size_t& i)
{
    const size_t length = utf8SequenceLength(text, i);
    const auto b0 = static_cast<unsigned char>(text[i]);
    const auto b1 = length == 2 ? static_cast<unsigned char>(text[i + 1]) : 0;
    // C0 controls and DEL; U+0080 to U+009F are C2 80 to C2 9F.
    const bool control = (length == 1 && (b0 < 0x20 || b0 == 0x7f)) || (b0 == 0xc2 && b1 < 0xa0);
    if (length == 0 || control) {
        std::string shown;
        for (size_t k = 0; k < (length == 0 ? 1 : length); ++k) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(text[i + k]));
            shown += hex;
        }
        i += length == 0 ? 1 : length;
        return shown;
    }
    const std::string shown(text.substr(i, length));
    i += length;
    return shown;
}

}  // namespace

std::string printableText(std::string_view text)
{
    // Printable ASCII, most ids and file names, is shown as it is: taken whole up to the
    // first other byte.
    size_t i = 0;
    while (i < text.size() && text[i] >= 0x20 && text[i] < 0x7f) ++i;
    std::string out(text.substr(0, i));
    while (i < text.size()) out += nextShown(text, i);
    return out;
}

std::string quotedText(std::string_view text)
{
    std::string out = "\"";
    size_t i = 0;
    for (size_t shown = 0; i < text.size() && shown < QUOTED_CHARACTERS; ++shown) {
        out += nextShown(text, i);
    }
    out += "\"";
    return i < text.size() ? out + "..." : out;
}
