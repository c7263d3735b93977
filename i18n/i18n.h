// Every text a person reads (help, errors, warnings, explanations, verdicts, legends, the
// band) is written _("...") where it is used, or N_("...") where it only sits in a table and
// is translated where it is shown; counts take P_(singular, plural, n). Reports, the window
// title, file keys and JSON keys are not texts of this kind: they never change with the
// language. A text with values in it is one whole sentence with printf directives, filled by
// formatText, so that a translation may reorder them ("%1$s ... %2$d").
#pragma once

#include <string>

#if defined(__GNUC__)
#define I18N_FORMAT_ARG(n) __attribute__((format_arg(n)))
#define I18N_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define I18N_FORMAT_ARG(n)
#define I18N_PRINTF(f, a)
#endif

// The text domain of the catalogs: share/locale/LANG/LC_MESSAGES/view-steps.mo.
constexpr const char* TEXT_DOMAIN = "view-steps";

// msgid in the language chosen for this process; msgid itself in English.
const char* translatedText(const char* msgid) I18N_FORMAT_ARG(1);
// singular or plural for count n, in the chosen language.
const char* translatedPlural(const char* singular, const char* plural, unsigned long n)
    I18N_FORMAT_ARG(1) I18N_FORMAT_ARG(2);

#define _(msgid) translatedText(msgid)
#define N_(msgid) msgid
#define P_(singular, plural, n) translatedPlural(singular, plural, n)

// The language of the commands, chosen once at the start of main as gettext does: the first
// non-empty of LANGUAGE (a list, "es:en"), LC_ALL, LC_MESSAGES, LANG; es or es_* is Spanish,
// anything else English. Needs no generated locale: the catalog is found beside the
// executable (the build's locale folder, or ../share/locale once installed), and only the
// messages category changes, never LC_NUMERIC. Process-wide: the loaded modules follow it.
void chooseLanguageFromEnvironment();
// The language for translatedText by name: "es" (or es_*) Spanish, anything else English.
// The page's core calls it from setLanguage, with its catalog compiled in from po/es.po.
void chooseLanguage(const char* language);
// "es" when the texts are Spanish, "en" otherwise.
const char* chosenLanguage();

// format filled as printf fills it, into a string of any length.
std::string formatText(const char* format, ...) I18N_PRINTF(1, 2);
