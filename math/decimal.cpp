#include "decimal.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

#if defined(__cpp_lib_to_chars)

template <typename T>
std::from_chars_result readWithLibrary(const char* first, const char* last, T& out)
{
    return std::from_chars(first, last, out, std::chars_format::general);
}

#else

// Standard libraries without floating-point from_chars (libc++ 13, which em++ 3.1.6 uses):
// the C library's strtof and strtod, which also round decimals straight to the nearest
// value of their type, held to from_chars's grammar and range errors. The C locale is the
// only one there, so the point is always '.'.
void readC(const char* text, char** end, float& out) { out = std::strtof(text, end); }
void readC(const char* text, char** end, double& out) { out = std::strtod(text, end); }

// Whether the digits before the exponent include one that is not zero.
bool hasNonZeroDigit(const std::string& text, size_t end)
{
    for (size_t i = 0; i < end; ++i) {
        const char c = text[i];
        if (c == 'e' || c == 'E') break;
        if (c >= '1' && c <= '9') return true;
    }
    return false;
}

template <typename T>
std::from_chars_result readWithLibrary(const char* first, const char* last, T& out)
{
    std::string text(first, last);  // strtof needs a terminator
    const size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
    if (text.size() == sign || text[sign] == '+' || text[sign] == '-' ||
        std::isspace(static_cast<unsigned char>(text[sign]))) {
        return {first, std::errc::invalid_argument};
    }
    // from_chars reads "0x1p3" as the number 0 followed by other text.
    if (text.size() > sign + 1 && text[sign] == '0' && (text[sign + 1] == 'x' || text[sign + 1] == 'X')) {
        text.resize(sign + 1);
    }
    char* end = nullptr;
    T value = 0;
    readC(text.c_str(), &end, value);
    const size_t used = static_cast<size_t>(end - text.c_str());
    if (used == 0) {
        return {first, std::errc::invalid_argument};
    }
    const char c = text[sign];
    const bool spelledOut = c == 'i' || c == 'I' || c == 'n' || c == 'N';
    if (!spelledOut && (std::isinf(value) || (value == 0 && hasNonZeroDigit(text, used)))) {
        return {first + used, std::errc::result_out_of_range};
    }
    out = value;
    return {first + used, std::errc()};
}

#endif

}  // namespace

std::from_chars_result readDecimal(const char* first, const char* last, float& out)
{
    return readWithLibrary(first, last, out);
}

std::from_chars_result readDecimal(const char* first, const char* last, double& out)
{
    return readWithLibrary(first, last, out);
}
