#include "i18n.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool spanish = false;

// Whether a locale or language name ("es", "es_ES.UTF-8", "es@euro") is Spanish.
bool isSpanish(const std::string& name)
{
    return name.compare(0, 2, "es") == 0 && (name.size() == 2 || std::strchr("_.@", name[2]));
}

}  // namespace

const char* chosenLanguage() { return spanish ? "es" : "en"; }

#if defined(__EMSCRIPTEN__)
#include "catalog_table.h"

#include <algorithm>

namespace {

// The Spanish of msgid (plural form 0 or 1), or nullptr when the catalog has none.
const char* catalogText(const char* msgid, unsigned long form)
{
    const CatalogEntry* end = CATALOG + CATALOG_SIZE;
    const CatalogEntry* found = std::lower_bound(
        CATALOG, end, msgid,
        [](const CatalogEntry& e, const char* id) { return std::strcmp(e.msgid, id) < 0; });
    if (found == end || std::strcmp(found->msgid, msgid) != 0) return nullptr;
    return form == 0 || found->plural == nullptr ? found->text : found->plural;
}

}  // namespace

void chooseLanguage(const char* language) { spanish = language != nullptr && isSpanish(language); }
void chooseLanguageFromEnvironment() {}

const char* translatedText(const char* msgid)
{
    const char* text = spanish ? catalogText(msgid, 0) : nullptr;
    return text != nullptr ? text : msgid;
}

const char* translatedPlural(const char* singular, const char* plural, unsigned long n)
{
    // Spanish has English's rule: one is singular, every other count plural.
    const char* text = spanish ? catalogText(singular, n == 1 ? 0 : 1) : nullptr;
    return text != nullptr ? text : n == 1 ? singular : plural;
}
#else
#include <libintl.h>
#include <limits.h>
#include <locale.h>
#include <unistd.h>

#include <cstdlib>

// The catalog folder from the executable's folder, as CMake works them out; a program
// built without them (the fuzzer) looks in the usual places.
#ifndef I18N_BUILD_LOCALE_DIR
#define I18N_BUILD_LOCALE_DIR "../locale"
#endif
#ifndef I18N_INSTALLED_LOCALE_DIR
#define I18N_INSTALLED_LOCALE_DIR "../share/locale"
#endif

namespace {

// Whether it names English or the C locale, before which no later entry of a list counts.
bool isEnglish(const std::string& name)
{
    return name == "C" || name == "POSIX" || name.compare(0, 2, "en") == 0;
}

// Whether the messages locale the environment names is exactly "C" or "POSIX", under which
// gettext passes LANGUAGE over ("C.UTF-8" is not: there LANGUAGE still counts).
bool environmentNamesTheCLocale()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0') continue;
        return std::strcmp(value, "C") == 0 || std::strcmp(value, "POSIX") == 0;
    }
    return false;
}

// Spanish or not, from the environment as gettext reads it: LANGUAGE first, unless the
// locale is named C or POSIX; then LC_ALL, LC_MESSAGES and LANG. With no locale named at
// all, LANGUAGE still counts, so that LANGUAGE=es alone asks for Spanish.
bool environmentAsksSpanish()
{
    const bool cLocale = environmentNamesTheCLocale();
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0') continue;
        if (std::strcmp(variable, "LANGUAGE") != 0) return isSpanish(value);
        if (cLocale) continue;
        // A list by preference: the first Spanish or English entry decides; an entry in a
        // language without a catalog is passed over, as gettext passes it over.
        std::string list = value;
        for (size_t start = 0; start <= list.size();) {
            const size_t colon = std::min(list.find(':', start), list.size());
            const std::string entry = list.substr(start, colon - start);
            if (isSpanish(entry)) return true;
            if (isEnglish(entry)) return false;
            start = colon + 1;
        }
        return false;
    }
    return false;
}

// The folder holding es/LC_MESSAGES/view-steps.mo, found from the running executable:
// the build tree's locale folder, or share/locale once installed; empty when neither.
std::string catalogFolder()
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return "";
    std::string folder(self, static_cast<size_t>(length));
    folder.erase(folder.rfind('/'));
    for (const std::string& candidate : {folder + "/" + I18N_BUILD_LOCALE_DIR,
                                         folder + "/" + I18N_INSTALLED_LOCALE_DIR}) {
        const std::string catalog = candidate + "/es/LC_MESSAGES/" + TEXT_DOMAIN + ".mo";
        if (access(catalog.c_str(), R_OK) == 0) return candidate;
    }
    return "";
}

}  // namespace

void chooseLanguage(const char* language)
{
    spanish = language != nullptr && isSpanish(language);
    if (!spanish) {
        // The messages locale "C" makes gettext hand back every msgid as it is.
        setlocale(LC_MESSAGES, "C");
        return;
    }
    const std::string folder = catalogFolder();
    // glibc ignores LANGUAGE only under the messages locale "C"; C.UTF-8 is built into
    // glibc, so no Spanish locale has to be generated.
    if (folder.empty() || setlocale(LC_MESSAGES, "C.UTF-8") == nullptr) {
        spanish = false;
        return;
    }
    setenv("LANGUAGE", "es", 1);
    bindtextdomain(TEXT_DOMAIN, folder.c_str());
    bind_textdomain_codeset(TEXT_DOMAIN, "UTF-8");
}

void chooseLanguageFromEnvironment() { chooseLanguage(environmentAsksSpanish() ? "es" : "en"); }

const char* translatedText(const char* msgid) { return dgettext(TEXT_DOMAIN, msgid); }
const char* translatedPlural(const char* singular, const char* plural, unsigned long n)
{
    return dngettext(TEXT_DOMAIN, singular, plural, n);
}
#endif

std::string formatText(const char* format, ...)
{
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
