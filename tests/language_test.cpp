// view-steps in the language a user's environment asks for, as gettext reads it: Spanish
// for es and es_*, English otherwise, on a machine with no Spanish locale generated. The
// words change; the reports, the numbers and the exit statuses never do.
#include "run_command.h"

#include "expected_reports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The usage lines, which tell the two languages apart on every run.
const std::string USAGE_EN = "Usage: view-steps [OPTIONS] [VIEW_FILE]\n";
// VIEW_FILE stays as it is in both lines, while the words around it change. The closing newline is
// part of the match, so a subcommand's own usage line, such as "Uso: view-steps check [OPCIONES]
// RESPUESTAS [VIEW_FILE]", does not pass for this one.
const std::string USAGE_ES = "Uso: view-steps [OPCIONES] [VIEW_FILE]\n";

// The built-in view's explanation (kind 3, documented), after its reports.
const std::string HOUSE_EXPLAINED_ES =
    "Explicación para comprobar a mano\n"
    "u    = (0.707107, 0.000000, -0.707107)   fila 1 de R, en el mundo\n"
    "v    = (0.000000, 1.000000, 0.000000)   fila 2 de R, en el mundo\n"
    "n    = (0.707107, 0.000000, 0.707107)   fila 3 de R, en el mundo\n"
    "CW   = (0.000000, 15.000000, 0.000000)   centro de la ventana, (u, v, n)\n"
    "DOP  = (0.000000, -10.000000, -28.200001)   CW - prp, (u, v, n)\n"
    "d    = -58.200001   back - prp.z\n"
    "Esquinas del volumen de vista: (u, v, n) -> (x, y, z) tras la transformación total, "
    "divididas entre w\n"
    "delantero umin vmin  (-20.709220, -6.063830, -1.000000) -> (-1.417777, -1.108333, -1.000000)\n"
    "delantero umax vmin  (20.709220, -6.063830, -1.000000) -> (0.582222, -1.108333, -1.000000)\n"
    "delantero umax vmax  (20.709220, 35.354610, -1.000000) -> (0.582222, 0.891667, -1.000000)\n"
    "delantero umin vmax  (-20.709220, 35.354610, -1.000000) -> (-1.417777, 0.891667, -1.000000)\n"
    "trasero   umin vmin  (-41.276595, -36.914893, -30.000000) -> (-1.417778, -1.108333, -1.000000)\n"
    "trasero   umax vmin  (41.276595, -36.914893, -30.000000) -> (0.582222, -1.108333, -1.000000)\n"
    "trasero   umax vmax  (41.276595, 45.638298, -30.000000) -> (0.582222, 0.891667, -1.000000)\n"
    "trasero   umin vmax  (-41.276595, 45.638298, -30.000000) -> (-1.417778, 0.891667, -1.000000)\n"
    "No coincide con el volumen de vista canónico de la proyección paralela (x, y en [-1, 1], z "
    "en [-1, 0]): los lados quedan en x entre -1.417778 y 0.582222, e y entre -1.108333 y "
    "0.891667, en lugar de entre -1 y 1 (la cizalla del método «documented», calculada desde "
    "vrp, no lleva la línea central de la ventana al eje z); el plano delantero queda en "
    "z = -1.000000 en lugar de z = 0.000000; M no tiene términos de los planos delantero y "
    "trasero, así que tras la división todo punto tiene z = -1.\n";

// The characters of a UTF-8 line, for widths on a terminal.
size_t columns(const std::string& line)
{
    size_t n = 0;
    // In UTF-8 every byte after the first of a character has the form 10xxxxxx, which the mask
    // turns into 0x80, so only first bytes are counted. "Órdenes:" is 9 bytes and gives 8. One
    // column per code point is assumed, which holds for the accented Latin letters of the help.
    for (unsigned char c : line) n += (c & 0xc0) != 0x80;
    return n;
}

// An empty folder of that name in GoogleTest's temporary folder.
std::string freshFolder(const std::string& name)
{
    // The folder's path depends on the name alone, so two tests that pass the same name would wipe
    // each other's files. Each caller here has a name of its own.
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / name;
    // Clears what an earlier run left, since old answers or feedback would otherwise be read as
    // this run's. A folder that does not exist yet is no error for remove_all.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

// Splits at each '\n' and drops it; empty lines are kept as empty strings. Text after the last
// '\n' is left out: "a\n\nb" gives "a" and "". Callers that index into the result must therefore
// look at its size first.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// Runs --help once per environment and looks for the usage line of the expected language. The
// cases only mean something if the language variables of whoever runs the tests do not reach the
// program: the empty environment, for one, must come out in English.
TEST(Language, TheEnvironmentChoosesAsGettextDoes)
{
    struct Case {
        // Each entry is a NAME=value string, handed to the command as it stands; "LANGUAGE=" sets
        // the variable to an empty value, which is a different case from leaving it out.
        std::vector<std::string> environment;
        bool spanish;
    };
    // The cases pin this order. The first non-empty one of LC_ALL, LC_MESSAGES and LANG gives the
    // locale; if that is C or POSIX the answer is English, whatever LANGUAGE says. Otherwise a
    // non-empty LANGUAGE is read from left to right and the first language available wins, English
    // counting as one: "en:es" stops at en, "fr:es" goes on to es. With LANGUAGE empty or unset,
    // the locale itself decides. LANGUAGE=es with no locale variable at all still gives Spanish.
    const Case cases[] = {
        {{}, false},
        {{"LANGUAGE=en"}, false},
        {{"LANGUAGE=es"}, true},
        {{"LC_ALL=C"}, false},
        {{"LANG=C"}, false},
        {{"LANG=POSIX"}, false},
        {{"LANG=es_ES.UTF-8"}, true},
        {{"LC_MESSAGES=es_MX"}, true},
        {{"LC_ALL=es_AR.UTF-8", "LANG=en_GB.UTF-8"}, true},
        {{"LC_ALL=en_GB.UTF-8", "LANG=es_ES.UTF-8"}, false},
        {{"LANGUAGE=es:en"}, true},
        {{"LANGUAGE=en:es"}, false},
        {{"LANGUAGE=fr:es"}, true},   // no French catalog: the next language on the list
        {{"LANGUAGE=de"}, false},
        {{"LANGUAGE=es", "LANG=en_US.UTF-8"}, true},
        {{"LANGUAGE=es", "LC_ALL=C"}, false},  // the C locale passes LANGUAGE over
        {{"LANGUAGE=es", "LANG=POSIX"}, false},
        {{"LANGUAGE=es", "LC_MESSAGES=C.UTF-8"}, true},  // only C itself passes it over
        {{"LANGUAGE=es", "LC_ALL=es_ES.UTF-8", "LANG=C"}, true},
        {{"LANGUAGE=", "LANG=es_ES.UTF-8"}, true},  // empty counts as unset
        {{"LANG=fr_FR.UTF-8"}, false},
        {{"LANG=est"}, false},
        // LC_ALL before LC_MESSAGES, LC_MESSAGES before LANG, for the language and for C.
        {{"LC_ALL=en_US.UTF-8", "LC_MESSAGES=es_ES.UTF-8"}, false},
        {{"LC_MESSAGES=es_ES.UTF-8", "LANG=en_US.UTF-8"}, true},
        {{"LANGUAGE=es", "LC_ALL=C", "LC_MESSAGES=es_ES.UTF-8"}, false},
        {{"LANGUAGE=es", "LC_ALL=es_ES.UTF-8", "LC_MESSAGES=C"}, true},
        {{"LANGUAGE=es", "LC_MESSAGES=C", "LANG=es_ES.UTF-8"}, false},
        // An empty LC_ALL or LC_MESSAGES is unset: the next variable decides.
        {{"LANGUAGE=es", "LC_ALL=", "LANG=C"}, false},
        {{"LANGUAGE=es", "LC_MESSAGES=", "LANG=C"}, false},
        {{"LC_ALL=", "LANG=es_ES.UTF-8"}, true},
        {{"LC_ALL=", "LC_MESSAGES=", "LANG=es_AR.UTF-8"}, true},
    };
    for (const Case& c : cases) {
        // The assignments joined for the failure message, since the loop would otherwise not tell
        // which case failed. For the empty environment the message is empty too.
        std::string shown;
        for (const std::string& e : c.environment) shown += e + " ";
        const CommandResult r = viewStepsWith(c.environment, {"--help"});
        EXPECT_EQ(r.exitStatus, 0) << shown;
        // Searched for anywhere in the output, because the description of the program is printed
        // before the usage line.
        EXPECT_NE(r.out.find(c.spanish ? USAGE_ES : USAGE_EN), std::string::npos) << shown;
    }
}

// Holds the explanation to two promises: the matrices printed before it are the same bytes in both
// languages, and English is what comes out whether it is asked for, left to the default or forced
// by the C locale.
TEST(Language, ExplainSpeaksSpanishAndTheReportsStayTheSame)
{
    const std::string reports = reportsText(HOUSE_KIND3);
    const CommandResult es = viewStepsWith({"LANGUAGE=es"}, {"--explain"});
    EXPECT_EQ(es.exitStatus, 0);
    EXPECT_EQ(es.err, "");
    // Comparing the whole output with the reports followed by the Spanish text also proves that
    // nothing stands between the two or after them.
    EXPECT_EQ(es.out, reports + HOUSE_EXPLAINED_ES);
    // English: asked for, by default and under C, the same bytes.
    const CommandResult en = viewStepsWith({"LANGUAGE=en"}, {"--explain"});
    // The English explanation is not spelled out here; only the reports before it and its heading
    // are. The cut at reports.size() works because the reports come first.
    EXPECT_EQ(en.out.substr(0, reports.size()), reports);
    // rfind with position 0 can match only at the very start, so this asks whether the rest begins
    // with the heading. If the output were shorter than the reports, substr would throw and the
    // test would fail there.
    EXPECT_EQ(en.out.substr(reports.size()).rfind("Explained for checking by hand\n", 0), 0u);
    // With the reports and heading of en.out settled above, comparing whole outputs carries that
    // over to the default and to the C locale, and covers the rest of the explanation as well.
    EXPECT_EQ(viewStepsWith({}, {"--explain"}).out, en.out);
    EXPECT_EQ(viewStepsWith({"LC_ALL=C"}, {"--explain"}).out, en.out);
}

// Reports and JSON are data that other tools or a student's notes may depend on, so the language
// must not touch them. Each run is made twice, with no language set and in Spanish, and the
// outputs are compared whole.
TEST(Language, OutputsThatAreNotWordsAreTheSameBytesInEveryLanguage)
{
    const std::string view = writeTempFile("language.view",
                                           "vrp 16 0 54\nvpn 1 0 1\nvup 0 1 0\nprp 0 25 28.2\n"
                                           "window -20 20 -5 35\nfront -1\nback -30\nkind 2\n");
    // The runs cover a view read from a file, the same view by another method, a view given by
    // options alone with negative and fractional numbers, and the JSON format.
    const std::vector<std::vector<std::string>> runs = {
        {view},
        {view, "--method", "textbook"},
        {"--kind", "1", "--vrp=1.5,-2.25,3", "--prp=0.5,0.5,10"},
        {view, "--format", "json"},
    };
    for (const auto& args : runs) {
        const CommandResult en = viewStepsWith({}, args);
        const CommandResult es = viewStepsWith({"LANGUAGE=es"}, args);
        // The last argument labels a failure: the file's path for the first run, then "textbook",
        // "--prp=0.5,0.5,10" and "json".
        EXPECT_EQ(es.out, en.out) << args.back();
        EXPECT_EQ(es.exitStatus, en.exitStatus) << args.back();
        // Spanish usage writes a decimal comma, which would creep in if numbers were formatted by
        // the user's locale. The equality above already compares every digit; this one gives that
        // particular slip a message of its own.
        EXPECT_NE(es.out.find('.'), std::string::npos) << "numbers keep their decimal point";
    }
}

// Pins the Spanish text of stderr in full, and checks that the English run of the same command
// ends with the same status and the same stdout.
TEST(Language, ErrorsAndWarningsSpeakSpanishWithTheSameStatus)
{
    // Five lines, of which four are wrong in different ways, so one run must report them all
    // instead of stopping at the first. The misspelt vpm does not count as vpn, which is why vpn
    // is also listed among the keys not given. prp is not listed there: its line is present,
    // though it has two numbers instead of three.
    const std::string bad = writeTempFile("language-bad.view",
                                          "vrp 0 0 0\nvpm 0 0 1\nvrp 1 2 3\nprp 0 0\nkind 9\n");
    struct Case {
        std::vector<std::string> args;
        // Expected of both languages: 2 where the command is refused, 0 where it only warns and
        // goes on to print its reports.
        int status;
        std::string err;
    };
    // The wrong arguments are chosen so that several messages can meet in one run: --size, --paper
    // and the clash of --paper with a PNG sheet give three lines, in that order. The front = back
    // and umax = umin views are degenerate but still computed, hence a warning with status 0.
    const Case cases[] = {
        {{bad}, 2,
         bad + ":2: clave desconocida \"vpm\"; quizá sea vpn\n" +
             bad + ":3: vrp se repite (la primera vez, en la línea 1)\n" +
             bad + ":4: prp necesita 3 números y tiene 2\n" +
             bad + ":5: tipo desconocido \"9\"; debe ser 1, 2, 3, parallel, perspective o "
                   "perspective-to-parallel\n" +
             bad + ": no da vpn, vup, window, front y back (una vista da vrp, vpn, vup, prp, "
                   "window, front y back)\n"},
        {{"--front=-5", "--back=-5", "--vrp=1,2,1"}, 0,
         "aviso: front = back: el volumen de vista no tiene profundidad\n"},
        {{"--window=1,1,0,2", "--kind", "1"}, 0,
         "aviso: la ventana está vacía, umax = umin: la escala de x divide entre umax - umin = 0\n"},
        {{"--explain", "--check", "answers.txt"}, 2, "--explain: no se puede usar con --check\n"},
        {{"--size", "10", "--stages", "x.png", "--paper", "b5"}, 2,
         "--size: \"10\" no es un ancho de lámina; debe ir de 600 a 8000\n"
         "--paper: papel desconocido \"b5\"; debe ser a4 o letter\n"
         "--paper: solo con una lámina .pdf; PNG y SVG son una única lámina alta\n"},
        {{"--vrp=1,x"}, 2, "--vrp: necesita 3 números separados por comas y tiene 2\n"},
        {{"--tolerance", "0.1"}, 2, "--tolerance: solo con --check o --grade\n"},
        {{"--colour"}, 2,
         "view-steps: --colour: opción desconocida\n"
         "Para ver las opciones: view-steps --help\n"},
        {{"--kind"}, 2,
         "view-steps: --kind: falta el valor\nPara ver las opciones: view-steps --help\n"},
        // No display (DISPLAY unset): said before any window module speaks.
        {{"--show"}, 2,
         "--show necesita una pantalla X: no se puede abrir la pantalla (DISPLAY no está definida)\n"},
        {{"--explore"}, 2,
         "--explore necesita una pantalla X: no se puede abrir la pantalla (DISPLAY no está "
         "definida)\n"},
    };
    for (const Case& c : cases) {
        const CommandResult es = viewStepsWith({"LANGUAGE=es"}, c.args);
        EXPECT_EQ(es.err, c.err) << c.args[0];
        EXPECT_EQ(es.exitStatus, c.status) << c.args[0];
        const CommandResult en = viewStepsWith({}, c.args);
        EXPECT_EQ(en.exitStatus, c.status) << c.args[0];
        // For the two warnings this compares real reports, so a message in another language must
        // not alter what is printed on stdout.
        EXPECT_EQ(en.out, es.out) << c.args[0];
        // The English wording is not pinned here, only that it differs from the Spanish. Without
        // this line a program that spoke Spanish in every environment would pass.
        EXPECT_NE(en.err, es.err) << c.args[0];
    }
}

// Goes through the slips that the option parser itself detects, as opposed to wrong values or
// clashes between options, and compares stderr whole in both languages.
TEST(Language, CommandLineSlipsAreSaidInOurWordsNamingTheOption)
{
    // Every refusal of the option parser, in each language, naming what is at fault; never
    // the parser's own English ("At Most 1 required but received 2").
    struct Case {
        std::vector<std::string> args;
        // One entry per slip, without the program's name and the line end, which the loop adds. A
        // run with two slips therefore has two entries.
        std::vector<std::string> english, spanish;  // the lines after "view-steps: "
    };
    // An option that differs only in its capitals or its dashes gets a suggestion, spelled as the
    // real option even when the slip carried a value: --VRP=1,2,3 is answered with --vrp. --colour
    // resembles none and gets no suggestion.
    const Case cases[] = {
        {{"--Kind=2"}, {"--Kind=2: unknown option, did you mean --kind?"},
         {"--Kind=2: opción desconocida; quizá sea --kind"}},
        {{"-explain"}, {"-explain: unknown option, did you mean --explain?"},
         {"-explain: opción desconocida; quizá sea --explain"}},
        {{"--colour", "--VRP=1,2,3"},
         {"--colour: unknown option", "--VRP=1,2,3: unknown option, did you mean --vrp?"},
         {"--colour: opción desconocida", "--VRP=1,2,3: opción desconocida; quizá sea --vrp"}},
        {{"--kind=2", "--kind=3"}, {"--kind: given more than once"}, {"--kind: aparece más de una vez"}},
        {{"--check", "a.txt", "--check", "b.txt"}, {"--check: given more than once"},
         {"--check: aparece más de una vez"}},
        {{"a.view", "b.view"}, {"b.view: one argument too many; view-steps reads one view file"},
         {"b.view: un argumento de más; view-steps lee un solo archivo de vista"}},
        {{"--tolerance"}, {"--tolerance: the value is missing"}, {"--tolerance: falta el valor"}},
        {{"--explain=maybe"}, {"--explain: takes no value"}, {"--explain: no lleva valor"}},
        {{"--strict-total=often"}, {"--strict-total: takes no value"}, {"--strict-total: no lleva valor"}},
    };
    for (const Case& c : cases) {
        std::string english, spanish;
        // Every slip has its own "view-steps: " line, while the pointer to --help comes once,
        // after all of them. For --colour with --VRP=1,2,3 that makes three lines in all.
        for (const std::string& line : c.english) english += "view-steps: " + line + "\n";
        for (const std::string& line : c.spanish) spanish += "view-steps: " + line + "\n";
        const CommandResult en = viewStepsWith({}, c.args);
        const CommandResult es = viewStepsWith({"LANGUAGE=es"}, c.args);
        EXPECT_EQ(en.err, english + "Run view-steps --help for the options.\n") << c.args[0];
        EXPECT_EQ(es.err, spanish + "Para ver las opciones: view-steps --help\n") << c.args[0];
        EXPECT_EQ(en.exitStatus, 2) << c.args[0];
        EXPECT_EQ(es.exitStatus, 2) << c.args[0];
        // The joined text is empty only if both outputs are, so a refused command line prints
        // nothing on stdout in either language.
        EXPECT_EQ(en.out + es.out, "") << c.args[0];
    }
}

TEST(Language, StandardInputIsNamedInWords)
{
    // The view and the answers from standard input ("-"), each named at the head of its
    // message: "stdin" in English, "entrada estándar" in Spanish.
    const std::string view = writeTempFile("language-stdin.view", "vrp 16 0 54\nvpn 1 0 1\nvup 0 1 0\n"
                                           "prp 0 25 28.2\nwindow -20 20 -5 35\nfront -1\nback -30\n");
    // "-" stands first for the view and then, beside a good view file, for the answers, so both
    // readers are tried.
    const std::vector<std::vector<std::string>> runs = {{"-"}, {view, "--check", "-"}};
    for (const std::vector<std::string>& args : runs) {
        // The same one line on standard input is refused in both roles. As a view it gives vrp and
        // none of the other keys; as answers it also has to end with status 2. Either way a
        // message appears whose head can be looked at.
        const CommandResult es = viewStepsWith({"LANGUAGE=es"}, args, "vrp 1 2 3\n");
        const CommandResult en = viewStepsWith({}, args, "vrp 1 2 3\n");
        EXPECT_EQ(es.exitStatus, 2) << args.back();
        // Only the head of the message is compared, as the rest differs between the two runs;
        // rfind with position 0 matches nowhere but at the start.
        EXPECT_EQ(es.err.rfind("entrada estándar:", 0), 0u) << es.err;
        // The English name must not slip through further on in the message either.
        EXPECT_EQ(es.err.find("stdin"), std::string::npos) << es.err;
        EXPECT_EQ(en.err.rfind("stdin:", 0), 0u) << en.err;
    }
}

// The first word of each entry of a help's lists ("--kind", "check"), in order.
std::vector<std::string> entryNames(const std::vector<std::string>& lines)
{
    std::vector<std::string> names;
    for (const std::string& line : lines) {
        // An entry is indented by exactly two spaces. A third space means the wrapped rest of a
        // description or a sample line, and a line without indentation is a heading or running
        // text. The size comes first in the test because line[2] is read after it.
        if (line.size() > 2 && line.compare(0, 2, "  ") == 0 && line[2] != ' ') {
            // Takes the text from the third character to the next space: "  -h,--help
            // Muestra" gives "-h,--help". If no space follows, find returns npos, the length
            // becomes huge and substr stops at the end of the line.
            names.push_back(line.substr(2, line.find(' ', 2) - 2));
        }
    }
    return names;
}

// Compares the shape of each help page between the languages, then some of its Spanish lines word
// for word. A translation may change descriptions and the names of values, but not which options
// are listed or their order.
TEST(Language, HelpSpeaksSpanishInTheEntriesOfTheEnglish)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"check", "--help"}, {"handouts", "--help"},
          {"--help-all"}}) {
        // COLUMNS fixes the width to wrap to, so the result does not depend on the terminal the
        // tests run in.
        const CommandResult es = viewStepsWith({"LANGUAGE=es", "COLUMNS=80"}, args);
        const CommandResult en = viewStepsWith({"LANGUAGE=en", "COLUMNS=80"}, args);
        ASSERT_EQ(es.exitStatus, 0);
        // The default and the C locale must give the very bytes that LANGUAGE=en gives, as for the
        // explanation and the answers.
        EXPECT_EQ(viewStepsWith({"COLUMNS=80"}, args).out, en.out);
        EXPECT_EQ(viewStepsWith({"LANG=C", "COLUMNS=80"}, args).out, en.out);
        const std::vector<std::string> spanish = linesOf(es.out), english = linesOf(en.out);
        // The same commands, options and sample lines, in the same order, the options' and
        // commands' names untranslated; their values' names in Spanish.
        std::vector<std::string> namesEs = entryNames(spanish), namesEn = entryNames(english);
        // Keeps the names that begin with a dash. The others include names of values such as
        // RESPUESTAS, which are translated and could not be equal. The list is taken by value, so
        // the caller's stays whole, and n[0] can be read because entryNames never yields an empty
        // name.
        const auto options = [](std::vector<std::string> names) {
            names.erase(std::remove_if(names.begin(), names.end(),
                                       [](const std::string& n) { return n[0] != '-'; }),
                        names.end());
            return names;
        };
        EXPECT_EQ(options(namesEs), options(namesEn)) << args[0];
        // Wrapped to 80 columns; the full help keeps its samples and examples whole.
        if (args[0] == "--help-all") continue;
        // Measured in characters: a line with accents can be longer than 80 bytes and still fit on
        // an 80-column terminal.
        for (const std::string& line : spanish) EXPECT_LE(columns(line), 80u) << line;
    }
    // No COLUMNS from here on, so the lines are those of the width the program uses by itself.
    const std::vector<std::string> top = linesOf(viewStepsWith({"LANGUAGE=es"}, {"--help"}).out);
    // The lines below are read by index, so a help page that is too short has to stop the test
    // here.
    ASSERT_GE(top.size(), 4u);
    // Joining the three lines with spaces undoes the wrapping and leaves the sentence to compare.
    // It must fill exactly three lines, since the usage line is expected as the fourth.
    EXPECT_EQ(top[0] + " " + top[1] + " " + top[2],
              "Imprime las matrices de cada paso de la transformación de normalización de una "
              "vista, leída de un archivo de vista o de las opciones; sin archivo, la vista "
              "predefinida de house-viewer.");
    // linesOf dropped the newline that USAGE_ES ends with, so it is put back before comparing.
    EXPECT_EQ(top[3] + "\n", USAGE_ES);
    const std::vector<std::string> all = linesOf(viewStepsWith({"LANGUAGE=es"}, {"--help-all"}).out);
    const std::vector<std::string> check = linesOf(viewStepsWith({"LANGUAGE=es"}, {"check", "--help"}).out);
    // Each pair says in which help page a line is to be found; pointers spare copying the pages.
    // Only the first pair names its type, from which the types of the others follow.
    for (const auto& [lines, line] :
         {std::pair{&top, "Órdenes:"}, {&top, "Opciones:"},
          {&top, "  check RESPUESTAS [VIEW_FILE]  corrige paso a paso las respuestas de un alumno"},
          {&top, "  -h,--help         Muestra esta ayuda y termina"},
          {&top, "  --vpn X,Y,Z       normal al plano de vista, en el mundo (p. ej. --vpn 1,0,1)"},
          {&check, "Uso: view-steps check [OPCIONES] RESPUESTAS [VIEW_FILE]"},
          {&check, "  RESPUESTAS        las respuestas del alumno, cada paso escrito como lo"},
          {&all, "Archivos:"}, {&all, "Ejemplos:"},
          {&all, "    Paso 1 T =               # T1, lleva vrp al origen"},
          {&all, "  view-steps check respuestas.txt ex7.view    las respuestas de un alumno, corregidas"},
          {&all, "Estado de salida: 0 si todo ha ido bien; 1 si hay respuestas mal o que faltan"}}) {
        // The line must be equal as a whole, leading spaces and padding included, so this also
        // holds the column where the descriptions begin.
        EXPECT_NE(std::find(lines->begin(), lines->end(), line), lines->end()) << line;
    }
}

// In the two formats meant to be read by a program, the words of the language go into comments,
// "#" in a view file and "%" in LaTeX, and in LaTeX also into \text{}. Everything else has to
// remain readable as before.
TEST(Language, ExerciseFilesAndLatexSpeakSpanishInTheirComments)
{
    const CommandResult en = viewStepsWith({}, {"--exercise", "7", "--kind", "2"});
    const CommandResult es = viewStepsWith({"LANGUAGE=es"}, {"--exercise", "7", "--kind", "2"});
    ASSERT_EQ(es.exitStatus, 0);
    // One past the first newline, so that substr(0, firstLine) holds the header with its line end
    // and substr(firstLine) all that follows.
    const size_t firstLine = en.out.find('\n') + 1;
    EXPECT_EQ(en.out.substr(0, firstLine),
              "# view-steps exercise, seed 7: kind 2 (perspective), documented method\n");
    EXPECT_EQ(es.out.substr(0, es.out.find('\n') + 1),
              "# ejercicio de view-steps, semilla 7: tipo 2 (perspectiva), método documented\n");
    // The same seed and kind must give the same exercise in either language: apart from the
    // header, the files are equal byte for byte.
    EXPECT_EQ(es.out.substr(es.out.find('\n') + 1), en.out.substr(firstLine));
    // The Spanish exercise is a view file all the same, with the English one's key.
    const std::string path = writeTempFile("language-exercise.view", es.out);
    // Reads both files back and compares the reports, which shows that the translated header,
    // accents included, is skipped as a comment.
    EXPECT_EQ(viewStepsWith({}, {path}).out,
              viewStepsWith({}, {writeTempFile("language-exercise-en.view", en.out)}).out);

    const CommandResult latex = viewStepsWith({"LANGUAGE=es"}, {"--format", "latex"});
    EXPECT_EQ(latex.out.substr(0, latex.out.find('\n') + 1),
              "% view-steps, tipo 3, método documented; requiere \\usepackage{amsmath}\n");
    // The note beside a matrix is typeset text and so is translated as well, inside its \text{}.
    EXPECT_NE(latex.out.find("\\quad \\text{(aplicada, no impresa)} \\]\n"), std::string::npos);
}

// Pins the verdicts of --check in both languages. The step titles, "Paso 1 T" to "Transformacion
// Total", are names shared with the answers file and remain the same in English.
TEST(Language, CheckedAnswersSpeakSpanish)
{
    // The built-in view: T1 with the translation the wrong way round, R right to three decimals.
    const std::string answers = writeTempFile("language-answers.txt",
                                              "Paso 1 T =\n1 0 0 16\n0 1 0 0\n0 0 1 54\n0 0 0 1\n"
                                              "Paso 2 R =\n0.707 0 -0.707 0\n0 1 0 0\n0.707 0 0.707 0\n0 0 0 1\n");
    const CommandResult es = viewStepsWith({"LANGUAGE=es"}, {"--check", answers});
    // A wrong step and four unanswered ones make the status 1, which is not an error: the verdicts
    // go to stdout and stderr stays empty.
    EXPECT_EQ(es.exitStatus, 1);
    EXPECT_EQ(es.err, "");
    // Of the two wrong elements in T1, 16 and 54, the first is the one reported, followed by the
    // reason they share. In R, 0.707 stands for 0.707107 and is accepted.
    EXPECT_EQ(es.out,
              "Paso 1 T  = : mal en la fila 1, columna 4: pusiste 16 y se esperaba -16.000000; la "
              "traslación va en sentido contrario: los signos de la columna 4 están cambiados por "
              "encima del 1\n"
              "Paso 2 R  = : bien\n"
              "Paso 3 T  = : sin responder\n"
              "Paso 4 Sh = : sin responder\n"
              "Paso 5 S  = : sin responder\n"
              "Transformacion Total : sin responder\n");
    const std::string english =
        "Paso 1 T  = : wrong at row 1, column 4: 16 given, -16.000000 expected; the translation "
        "goes the other way: column 4's signs are flipped above the 1\n"
        "Paso 2 R  = : correct\n"
        "Paso 3 T  = : not answered\n"
        "Paso 4 Sh = : not answered\n"
        "Paso 5 S  = : not answered\n"
        "Transformacion Total : not answered\n";
    for (const std::vector<std::string>& environment :
         std::vector<std::vector<std::string>>{{}, {"LANGUAGE=en"}, {"LC_ALL=C"}}) {
        const CommandResult en = viewStepsWith(environment, {"--check", answers});
        // The empty environment has no first entry to show, hence the word "unset" in its place.
        EXPECT_EQ(en.out, english) << (environment.empty() ? "unset" : environment[0]);
        EXPECT_EQ(en.exitStatus, 1);
    }
}

// Follows the whole course of a graded set: a roster, the exercises made from it, then the grading
// in each language with its sheet on stdout, its summary on stderr and a feedback file per
// student.
TEST(Language, GradingSpeaksSpanishInTheSummaryTheFeedbackAndTheSheetsWords)
{
    // Two students: ana hands in T1 with the translation the wrong way round and R copied from
    // the key; beto hands in nothing. The exercises come from the ids, the same everywhere.
    const std::string dir = freshFolder("language-grade");
    const std::string roster = dir + "/roster.csv";
    std::filesystem::create_directories(dir + "/answers");
    {
        // The shell writes both files. The answers travel as $0, the argument after the script, so
        // their line breaks need no quoting, and '%s' writes them unchanged. In the roster's text
        // the doubled backslash leaves \n for printf to turn into line ends.
        const CommandResult made = runCommand({"/bin/sh", "-c",
                                               "printf 'id,name\\nana,Ana\\nbeto,Beto\\n' > '" + roster +
                                                   "' && printf '%s' \"$0\" > '" + dir + "/answers/ana.txt'",
                                               "Paso 1 T =\n1 0 0 11\n0 1 0 -12\n0 0 1 -18\n0 0 0 1\n"
                                               "Paso 2 R =\n0.904534 -0.301511 -0.301511 0\n"
                                               "-0.123092 -0.861640 0.492366 0\n"
                                               "-0.408248 -0.408248 -0.816497 0\n0 0 0 1\n"});
        ASSERT_EQ(made.exitStatus, 0) << made.err;
    }
    const CommandResult set = viewStepsWith({"LANGUAGE=es"}, {"--exercise-set", roster, "--out", dir + "/ex",
                                                              "--kind", "1"});
    ASSERT_EQ(set.exitStatus, 0) << set.err;
    // Both streams are joined, so the test does not settle which of them carries the message, only
    // that nothing else is said.
    EXPECT_EQ(set.out + set.err,
              "2 ejercicios escritos en " + dir + "/ex/, un ID.view por alumno (tipo 1, método documented)\n");

    // Shared by both runs, so that the same exercises and answers are graded and only the language
    // and the feedback folder differ.
    const std::vector<std::string> grade = {"--grade", dir + "/ex", "--answers", dir + "/answers"};
    std::vector<std::string> es = grade, en = grade;
    // A folder for each language, because the feedback files are named after the students and the
    // second run would otherwise write over the first one's.
    es.insert(es.end(), {"--feedback", dir + "/es"});
    en.insert(en.end(), {"--feedback", dir + "/en"});
    const CommandResult spanish = viewStepsWith({"LANGUAGE=es"}, es);
    const CommandResult english = viewStepsWith({"LANG=C"}, en);
    EXPECT_EQ(spanish.exitStatus, english.exitStatus);
    // The grade sheet is CSV with CRLF line ends; its words speak the language, its step titles never.
    // The mark's decimals keep their point: the sheet's numbers are a file format's.
    EXPECT_EQ(spanish.out,
              "\xEF\xBB\xBFid,Paso 1 T,Paso 2 R,Paso 3 Sh,Paso 4 T,Paso 4 S,Transformacion Total,pasos pedidos,"
              "pasos correctos,nota,errores típicos,problema\r\n"
              "ana,mal,bien,sin responder,sin responder,sin responder,sin responder,6,1,1.67,"
              "T1 con la traslación cambiada de signo,\r\n"
              "beto,sin responder,sin responder,sin responder,sin responder,sin responder,sin responder,"
              "6,0,0.00,,\r\n");
    // Kind 1 has its own steps, with two matrices under Paso 4, so there are six columns to
    // answer. One right out of six gives 10 * 1 / 6 = 1.67. The sheet opens with the UTF-8 byte
    // order mark, in English too.
    EXPECT_EQ(english.out,
              "\xEF\xBB\xBFid,Paso 1 T,Paso 2 R,Paso 3 Sh,Paso 4 T,Paso 4 S,Transformacion Total,steps asked,"
              "steps right,mark,slips,problem\r\n"
              "ana,wrong,correct,not answered,not answered,not answered,not answered,6,1,1.67,"
              "T1 translation sign flipped,\r\n"
              "beto,not answered,not answered,not answered,not answered,not answered,not answered,6,0,0.00,,\r\n");
    // The shares are of all students on the roster, including the one who handed in nothing: one
    // of two is 50 %. The nouns follow the count, "1 alumno" but "0 alumnos" and "2 alumnos".
    EXPECT_EQ(spanish.err,
              "2 alumnos: 1 archivo de respuestas leído; sin entregar: 1 (todos los pasos sin "
              "responder); no se pudieron leer: 0.\n"
              "\n"
              "Aciertos por paso:\n"
              "  Paso 1 T: 0 alumnos (0 %)\n"
              "  Paso 2 R: 1 alumno (50 %)\n"
              "  Paso 3 Sh: 0 alumnos (0 %)\n"
              "  Paso 4 T: 0 alumnos (0 %)\n"
              "  Paso 4 S: 0 alumnos (0 %)\n"
              "  Transformacion Total: 0 alumnos (0 %)\n"
              "\n"
              "Errores típicos, de más a menos frecuente:\n"
              "  T1 con la traslación cambiada de signo: 1 alumno (50 %)\n"
              "\n"
              "Sin archivo de respuestas: beto\n");
    EXPECT_EQ(english.err.substr(0, english.err.find('\n') + 1),
              "2 students: 1 answers file read, 1 missing (every step not answered), 0 unreadable.\n");
    // Where --check names the first wrong element, the feedback lists them all, three for this T1,
    // after the reason they have in common. The correct values are the given ones with the sign
    // changed.
    EXPECT_EQ(fileText(dir + "/es/ana.txt"),
              "Corrección para ana\n"
              "\n"
              "Paso 1 T: mal, 3 elementos\n"
              "  la traslación va en sentido contrario: los signos de la columna 4 están cambiados por "
              "encima del 1 (T1 con la traslación cambiada de signo)\n"
              "  fila 1, columna 4: pusiste 11 y se esperaba -11.000000\n"
              "  fila 2, columna 4: pusiste -12 y se esperaba 12.000000\n"
              "  fila 3, columna 4: pusiste -18 y se esperaba 18.000000\n"
              "Paso 2 R: bien\n"
              "Paso 3 Sh: sin responder\n"
              "Paso 4 T: sin responder\n"
              "Paso 4 S: sin responder\n"
              "Transformacion Total: sin responder\n"
              "\n"
              "1 de 6 pasos correctos.\n");
    // A student without answers still gets a file, which says so before listing the steps. Only
    // its beginning is compared.
    EXPECT_EQ(fileText(dir + "/es/beto.txt").rfind("Corrección para beto\n\nNo entregaste ningún archivo de "
                                                   "respuestas.\n\nPaso 1 T: sin responder\n", 0),
              0u);
    const std::string feedbackEn = fileText(dir + "/en/ana.txt");
    // Everything before the list of wrong elements is compared. If the list were not there, find
    // would give npos, the whole file would be taken and the comparison would fail.
    EXPECT_EQ(feedbackEn.substr(0, feedbackEn.find("  row 1")),
              "Feedback for ana\n"
              "\n"
              "Paso 1 T: wrong, 3 elements\n"
              "  the translation goes the other way: column 4's signs are flipped above the 1 (T1 "
              "translation sign flipped)\n");
    EXPECT_NE(feedbackEn.find("\n1 of 6 steps right.\n"), std::string::npos);
}

// Tells apart two reasons for having no verdicts, an answers file that cannot be read and a
// student with no exercise, and checks that each has its own words in both languages.
TEST(Language, AnUnreadableStudentsCellsSpeakTheLanguage)
{
    // carla's answers have a title, no rows and a line that is no title; dora, on the roster,
    // has no exercise file.
    // Every step cell of theirs says which, in the language.
    const std::string dir = freshFolder("language-unreadable");
    std::filesystem::create_directories(dir + "/answers");
    // Each stream is a temporary, closed at the end of its statement, so the file is complete
    // before the program reads it. This list has one student and is used to make the exercises;
    // the roster below adds a second, who therefore gets none.
    std::ofstream(dir + "/carla.csv") << "id\ncarla\n";
    std::ofstream(dir + "/roster.csv") << "id\ncarla\ndora\n";
    std::ofstream(dir + "/answers/carla.txt") << "Paso 1 T =\nmy notes\n";
    ASSERT_EQ(viewStepsWith({}, {"--exercise-set", dir + "/carla.csv", "--out", dir + "/ex", "--kind", "1"}).exitStatus, 0);
    // --roster brings in the student without an exercise file, who could not be known from the
    // exercises folder alone.
    const std::vector<std::string> grade = {"--grade", dir + "/ex", "--answers", dir + "/answers",
                                            "--roster", dir + "/roster.csv"};
    const CommandResult spanish = viewStepsWith({"LANGUAGE=es"}, grade);
    const CommandResult english = viewStepsWith({"LANG=C"}, grade);
    EXPECT_EQ(spanish.exitStatus, english.exitStatus);
    // A student's row up to its problem, which names the file.
    const auto row = [](const std::string& sheet, const std::string& expected) {
        // Looks for the id with its comma right after a CRLF, so the same text inside a row does
        // not match; "+ 2" skips the CRLF. The row is cut to the length of the expected text,
        // which leaves out the problem and its path. If there is no such row, the whole sheet is
        // returned, so that the failure shows it.
        const size_t at = sheet.find("\r\n" + expected.substr(0, expected.find(',') + 1));
        return at == std::string::npos ? sheet : sheet.substr(at + 2, expected.size());
    };
    // All six steps count as asked and none as right, but the mark stays empty, unlike the 0.00 of
    // a student who handed in nothing.
    const std::string es = "carla,no se pudo leer,no se pudo leer,no se pudo leer,no se pudo leer,"
                           "no se pudo leer,no se pudo leer,6,0,,";
    const std::string en = "carla,unreadable,unreadable,unreadable,unreadable,unreadable,unreadable,6,0,,";
    EXPECT_EQ(row(spanish.out, es), es);
    EXPECT_EQ(row(english.out, en), en);
    // dora has no exercise: that, not "unreadable".
    const std::string esNone = "dora,sin ejercicio,sin ejercicio,sin ejercicio,sin ejercicio,sin ejercicio,"
                               "sin ejercicio,0,0,,,\r\n";
    const std::string enNone = "dora,no exercise,no exercise,no exercise,no exercise,no exercise,no exercise,0,0,,,\r\n";
    // Here the expected text runs to the line end, so the problem column is proved empty too. With
    // no exercise, 0 steps are asked.
    EXPECT_EQ(row(spanish.out, esNone), esNone);
    EXPECT_EQ(row(english.out, enNone), enNone);
}

TEST(Language, TheSheetSpeaksSpanishAndKeepsTheStepTitles)
{
    // Cairo's SVG holds glyphs; its PDF keeps the text, which pdftotext reads back.
    const std::string dir = freshFolder("language-sheet");
    // The text of the Spanish sheet in words[0] and of the English one in words[1], in the order
    // of names.
    std::string words[2];
    const char* const names[2] = {"es", "en"};
    for (int i = 0; i < 2; ++i) {
        const std::string pdf = dir + "/" + names[i] + ".pdf";
        const CommandResult r = viewStepsWith({std::string("LANGUAGE=") + names[i]}, {"--stages", pdf});
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        // The "-" makes pdftotext write to its stdout, where the text can be taken from without
        // another file.
        words[i] = runCommand({"/usr/bin/pdftotext", pdf, "-"}).out;
    }
    // Short fragments are looked for one by one, since the order in which the text of a drawing is
    // read back is no concern here. "Paso 1 T" and "Transformacion Total" are the step titles,
    // which do not change with the language.
    for (const char* text : {"view-steps: vista predefinida, tipo 3, método documented", "casa z=30",
                             "z=54 fuera del volumen", "plano delantero", "plano trasero",
                             "aristas del volumen", "volumen canónico", "El mundo, sin transformar",
                             "planta (x-z)", "perfil (z-y)", "proyección gabinete", "Paso 1 T", "Transformacion Total",
                             "página 1 de"}) {
        EXPECT_NE(words[0].find(text), std::string::npos) << text;
    }
    // Finding these in the English sheet shows that they are spelled as the program prints them;
    // without that, their absence from the Spanish sheet would prove nothing.
    for (const char* text : {"house z=30", "World, before any step", "top (x-z)", "page 1 of"}) {
        EXPECT_EQ(words[0].find(text), std::string::npos) << text;
        EXPECT_NE(words[1].find(text), std::string::npos) << text;
    }
}

}  // namespace
