#include "i18n.h"

#include <cstdarg>
#include <cstdio>

#if defined(__EMSCRIPTEN__)
const char* translatedText(const char* msgid) { return msgid; }
const char* translatedPlural(const char* singular, const char* plural, unsigned long n) {
    return n == 1 ? singular : plural;
}
#else
#include <libintl.h>
const char* translatedText(const char* msgid) { return dgettext(TEXT_DOMAIN, msgid); }
const char* translatedPlural(const char* singular, const char* plural, unsigned long n) {
    return dngettext(TEXT_DOMAIN, singular, plural, n);
}
#endif

std::string formatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<size_t>(length));
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}
