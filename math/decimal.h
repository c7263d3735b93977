// Reading a decimal number's text straight to the nearest float or double, the same on
// every standard library.
#pragma once

#include <charconv>

// Reads [first, last) as std::from_chars(first, last, out, std::chars_format::general)
// does: an optional minus, digits with an optional point and exponent, or inf, infinity,
// nan, nan(...); no leading plus or space, no hexadecimal. Returns where the number ends
// and errc::invalid_argument (no number there) or errc::result_out_of_range (beyond the
// type's range, or a non-zero number that rounds to zero); out is set only on success.
std::from_chars_result readDecimal(const char* first, const char* last, float& out);
std::from_chars_result readDecimal(const char* first, const char* last, double& out);
