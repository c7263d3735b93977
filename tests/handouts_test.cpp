// The printed handouts of a class: where each text and grid goes on a page (pure), and the
// PDFs view-steps --exercise-set --handouts writes, read back with poppler's tools.
#include "handout_layout.h"
#include "run_command.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Characters in text: UTF-8 continuation bytes not counted.
size_t characters(const std::string& text)
{
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// A stand-in for the font's metrics: every character 0.6 em, 0.7 in bold.
double measure(const std::string& text, double size, HandoutFont font)
{
    return characters(text) * size * (font == HandoutFont::Bold ? 0.7 : 0.6);
}

bool overlaps(const SheetRect& a, const SheetRect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

Handout sampleHandout(size_t grids, std::vector<HandoutField> fields = {{"id", "ana"}, {"name", "Ana"}})
{
    Handout h;
    h.id = "ana";
    h.title = "Graphics 2026";
    h.heading = "Exercise";
    h.fields = fields;
    h.viewHeading = "Your view:";
    h.viewLines = {"# view-steps exercise for ana: kind 3 (perspective-to-parallel), documented method",
                   "vrp     20 19 -16", "vpn     0 0 -2", "vup     0 1 0", "prp     -10 -2 20",
                   "window  -15 12 -17 -8", "front   -5", "back    -20", "kind    3",
                   "method  documented"};
    h.task = "Work out each matrix below.";
    for (size_t g = 0; g < grids; ++g) {
        HandoutGrid grid;
        grid.title = "Paso " + std::to_string(g + 1);
        for (std::string& key : grid.keys) key = "-12.345";
        h.grids.push_back(grid);
    }
    return h;
}

// The rectangle a text takes: from its baseline up by its size.
SheetRect textBox(const HandoutText& t)
{
    return {t.x, t.y - t.size, measure(t.text, t.size, t.font), t.size};
}

// What every handout's pages must keep, whatever they hold: every text and grid inside the
// margins, nothing on top of anything else, every grid whole on one page, cells a hand can
// write in, each grid once, an even count of pages numbered 1..n and a back page after an
// odd n.
void expectSoundPages(const Handout& h, const HandoutLayout& layout, const Paper& paper)
{
    const SheetRect inside = {PAPER_MARGIN - 0.01, PAPER_MARGIN - 0.01,
                              paper.width - 2 * PAPER_MARGIN + 0.02, paper.height - 2 * PAPER_MARGIN + 0.02};
    auto within = [&](const SheetRect& r) {
        return r.x >= inside.x && r.y >= inside.y && r.x + r.width <= inside.x + inside.width &&
               r.y + r.height <= inside.y + inside.height;
    };
    EXPECT_GE(layout.cellWidth, 12 * 72 / 25.4 - 1e-9);
    EXPECT_GE(layout.cellHeight, 8 * 72 / 25.4 - 1e-9);
    EXPECT_GT(layout.numberSize, 4.0);
    ASSERT_FALSE(layout.pages.empty());
    EXPECT_EQ(layout.pages.size() % 2, 0u);
    std::vector<int> seen(h.grids.size(), 0);
    int numbered = 0;
    for (size_t p = 0; p < layout.pages.size(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        const HandoutPage& page = layout.pages[p];
        std::vector<SheetRect> taken;
        for (const HandoutText& t : page.texts) {
            EXPECT_TRUE(within(textBox(t))) << t.text;
            taken.push_back(textBox(t));
        }
        if (page.hasPicture) {
            EXPECT_TRUE(within(page.picture));
            EXPECT_NEAR(page.picture.height, 0.75 * page.picture.width, 1e-9);
            taken.push_back(page.picture);
        }
        for (const HandoutGridPlace& g : page.grids) {
            ASSERT_LT(g.grid, h.grids.size());
            ++seen[g.grid];
            EXPECT_NEAR(g.cells.width, 4 * layout.cellWidth, 1e-9);
            EXPECT_NEAR(g.cells.height, 4 * layout.cellHeight, 1e-9);
            EXPECT_TRUE(within(g.cells));
            // Its title just above its cells, on the same page.
            const SheetRect title = {g.titleX, g.titleY - HANDOUT_TEXT,
                                     measure(h.grids[g.grid].title, HANDOUT_TEXT, HandoutFont::Bold),
                                     HANDOUT_TEXT};
            EXPECT_TRUE(within(title));
            EXPECT_LT(g.titleY, g.cells.y);
            EXPECT_GT(g.titleY, g.cells.y - 20);
            taken.push_back({g.cells.x, title.y, g.cells.width, g.cells.y + g.cells.height - title.y});
        }
        for (size_t a = 0; a < taken.size(); ++a) {
            for (size_t b = a + 1; b < taken.size(); ++b) {
                EXPECT_FALSE(overlaps(taken[a], taken[b])) << "items " << a << " and " << b;
            }
        }
        if (page.number > 0) {
            EXPECT_EQ(page.number, ++numbered);
        } else {
            // The back of a sheet: the last page, empty, after an odd count.
            EXPECT_EQ(p + 1, layout.pages.size());
            EXPECT_TRUE(page.texts.empty() && page.grids.empty() && !page.hasPicture);
        }
        // A page after the first is headed by the id.
        if (p > 0 && page.number > 0) {
            ASSERT_FALSE(page.texts.empty());
            EXPECT_EQ(page.texts[0].text, h.id);
        }
    }
    for (size_t g = 0; g < seen.size(); ++g) EXPECT_EQ(seen[g], 1) << "grid " << g;
    for (const HandoutPage& page : layout.pages) EXPECT_EQ(page.count, numbered);
    EXPECT_EQ(layout.pages.size(), static_cast<size_t>(numbered + numbered % 2));
}

TEST(HandoutLayout, EveryPageSoundForEveryPaperDecimalsAndCountOfGrids)
{
    for (const Paper& paper : {PAPER_A4, PAPER_LETTER}) {
        for (int decimals = 0; decimals <= 6; ++decimals) {
            for (size_t grids : {1u, 2u, 6u, 7u, 13u}) {
                SCOPED_TRACE(std::string(paper.name) + ", " + std::to_string(decimals) +
                             " decimals, " + std::to_string(grids) + " grids");
                const Handout h = sampleHandout(grids);
                expectSoundPages(h, layoutHandout(h, paper, decimals, measure), paper);
            }
        }
    }
}

TEST(HandoutLayout, CellsHoldASignedNumberWrittenByHand)
{
    // Two digits before the point at 2.4 mm each and each decimal alike, with room for the
    // sign, the point and the edges; never under 12 mm.
    const double mm = 72 / 25.4;
    EXPECT_NEAR(handoutCellWidth(0), 12 * mm, 1e-9);
    EXPECT_NEAR(handoutCellWidth(3), (3 + 2.4 * 5 + 1.5 + 1.2) * mm, 1e-9);
    EXPECT_NEAR(handoutCellWidth(6), (3 + 2.4 * 8 + 1.5 + 1.2) * mm, 1e-9);
    // On A4 at three decimals the six grids of kind 3 take two columns and one page, the
    // cells at their tallest; at six decimals one column, and they no longer fit on one.
    const HandoutLayout three = layoutHandout(sampleHandout(6), PAPER_A4, 3, measure);
    EXPECT_EQ(three.pages.size(), 2u);  // the page and its back
    EXPECT_NEAR(three.cellHeight, 10 * mm, 1e-9);
    ASSERT_EQ(three.pages[0].grids.size(), 6u);
    EXPECT_GT(three.pages[0].grids[1].cells.x, three.pages[0].grids[0].cells.x);
    EXPECT_EQ(three.pages[0].grids[1].cells.y, three.pages[0].grids[0].cells.y);
    const HandoutLayout six = layoutHandout(sampleHandout(6), PAPER_A4, 6, measure);
    EXPECT_NEAR(six.cellHeight, 8 * mm, 1e-9);
    EXPECT_EQ(six.pages[0].grids[1].cells.x, six.pages[0].grids[0].cells.x);
    EXPECT_EQ(six.pages.size(), 2u);
    EXPECT_EQ(six.pages[0].count, 2);
    ASSERT_FALSE(six.pages[1].grids.empty());
    // Seven grids on Letter at three decimals: smaller cells, as many rows as fit.
    const HandoutLayout letter = layoutHandout(sampleHandout(7), PAPER_LETTER, 3, measure);
    EXPECT_LT(letter.cellHeight, 10 * mm);
    // A key number wider than its cell is printed smaller, to fit.
    Handout wide = sampleHandout(2);
    wide.grids[0].keys[5] = "-123456.789012";
    const HandoutLayout shrunk = layoutHandout(wide, PAPER_A4, 0, measure);
    EXPECT_LE(measure(wide.grids[0].keys[5], shrunk.numberSize, HandoutFont::Mono), shrunk.cellWidth - 4 + 1e-9);
    EXPECT_EQ(layoutHandout(sampleHandout(2), PAPER_A4, 3, measure).numberSize, HANDOUT_VIEW_TEXT);
}

TEST(HandoutLayout, LongNamesAndManyFieldsFitTheHeaderBesideThePicture)
{
    std::vector<HandoutField> fields = {{"id", "maria.jose.fernandez-de-la-torre"}};
    fields.push_back({"name", "María José Fernández de la Torre y Sánchez-Villalobos Ñúñez"});
    fields.push_back({"a column with a very long name indeed, as learning systems export", "x"});
    fields.push_back({"email", "maria.jose.fernandez.de.la.torre.y.sanchez.villalobos@estudiantes.example.edu"});
    for (int f = 0; f < 8; ++f) fields.push_back({"field " + std::to_string(f), "value " + std::to_string(f)});
    Handout h = sampleHandout(6, fields);
    h.title = "Computación Gráfica: Transformaciones de Visualización, grupo de tarde, curso 2026-2027";
    const HandoutLayout layout = layoutHandout(h, PAPER_A4, 3, measure);
    expectSoundPages(h, layout, PAPER_A4);
    const HandoutPage& first = layout.pages[0];
    std::string shown;
    for (const HandoutText& t : first.texts) {
        // Beside the picture, no text reaches under it.
        if (t.y - t.size < first.picture.y + first.picture.height) {
            EXPECT_LE(t.x + measure(t.text, t.size, t.font), first.picture.x) << t.text;
        }
        shown += t.text;
    }
    // Every character of every value is on the page, in order; a label too long for its
    // column is cut to one line with an ellipsis, the rest of it left out.
    std::string compact;
    for (char c : shown) if (c != ' ') compact += c;
    size_t at = 0;
    for (const HandoutField& f : fields) {
        std::string value;
        for (char c : f.value) if (c != ' ') value += c;
        at = compact.find(value, at);
        ASSERT_NE(at, std::string::npos) << f.value;
        at += value.size();
    }
    size_t cut = 0;
    for (const HandoutText& t : first.texts) {
        if (t.text.rfind("a column with", 0) != 0) continue;
        ++cut;
        EXPECT_EQ(t.text.substr(t.text.size() - 3), "\u2026") << t.text;
        EXPECT_LT(characters(t.text), 40u) << t.text;
    }
    EXPECT_EQ(cut, 1u);
}

TEST(HandoutLayout, WrapsAtSpacesAndCutsOnlyWordsTooLongBetweenCharacters)
{
    struct Case {
        std::string text;
        double width;  // in characters at size 10, 0.6 em each
        std::vector<std::string> lines;
    } cases[] = {
        {"one two three", 20, {"one two three"}},
        {"one two three", 7, {"one two", "three"}},
        {"one two three", 3, {"one", "two", "thr", "ee"}},
        {"ÑÑÑÑÑ çç", 2, {"ÑÑ", "ÑÑ", "Ñ", "çç"}},
        {"", 5, {""}},
        {"abcdefgh", 3, {"abc", "def", "gh"}},
        {"abc ", 3, {"abc"}},  // a trailing space makes no empty line
        {"window  -15 12", 14, {"window  -15 12"}},  // spaces kept as they are
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wrapText(c.text, c.width * 6 + 1e-9, 10, HandoutFont::Sans, measure), c.lines) << c.text;
    }
}

TEST(HandoutLayout, ASignatureLineOnlyWhenTheRosterNamesNoOne)
{
    EXPECT_TRUE(rosterNamesStudents({"id", "name"}, 0));
    EXPECT_TRUE(rosterNamesStudents({"Nombre", "ID"}, 1));
    EXPECT_TRUE(rosterNamesStudents({"id", "Apellidos", "grupo"}, 0));
    EXPECT_TRUE(rosterNamesStudents({"id", "Full Name"}, 0));
    EXPECT_FALSE(rosterNamesStudents({"id", "group", "email"}, 0));
    EXPECT_FALSE(rosterNamesStudents({"name"}, 0));  // the id's own column does not count
    Handout h = sampleHandout(6);
    EXPECT_FALSE(layoutHandout(h, PAPER_A4, 3, measure).pages[0].hasSignature);
    h.signature = "Name and signature:";
    const HandoutLayout signing = layoutHandout(h, PAPER_A4, 3, measure);
    const HandoutPage& page = signing.pages[0];
    ASSERT_TRUE(page.hasSignature);
    EXPECT_GT(page.signatureTo.x - page.signatureFrom.x, 100);  // room to sign
    EXPECT_LE(page.signatureTo.x, page.picture.x);
    expectSoundPages(h, signing, PAPER_A4);
}

// ---- The PDFs, read back.

std::string pdfText(const std::string& pdf, int page)
{
    const std::string number = std::to_string(page);
    CommandResult r = runCommand({"/usr/bin/pdftotext", "-f", number, "-l", number, "-layout", pdf, "-"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    return r.out;
}

std::string pdfInfo(const std::string& pdf)
{
    CommandResult r = runCommand({"/usr/bin/pdfinfo", pdf});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    return r.out;
}

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// text with every run of spaces one space: pdftotext lays a line out again from where its
// characters are, and cannot tell two spaces from one.
std::string spaced(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    return out;
}

// The numbers a key prints: every element of every report in KEYS/ID.txt (six decimals)
// rounded to three, except those too near a rounding boundary to tell from six decimals.
std::set<std::string> keyNumbers(const std::string& keyFile)
{
    std::set<std::string> numbers;
    std::istringstream lines(fileText(keyFile));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream values(line);
        double v;
        std::vector<double> row;
        while (values >> v) row.push_back(v);
        if (row.size() != 4 || !values.eof()) continue;
        for (double x : row) {
            const double thousandths = std::fabs(x) * 1000;
            if (std::fabs(thousandths - std::floor(thousandths) - 0.5) < 0.01) continue;
            if (x == std::round(x)) continue;  // 0, 1: printed alike in every view
            char text[32];
            std::snprintf(text, sizeof text, "%.3f", x);
            if (std::string(text) == "-0.000") continue;
            numbers.insert(text);
        }
    }
    return numbers;
}

const char ROSTER[] =
    "id,name,group\n"
    "ana.perez,\"Pérez, Ana\",A\n"
    "zoe,Zoë Mensah,B\n"
    "nuno,Ñuño Garçon,B\n";

TEST(Handouts, EachStudentHisPagesTheKeysTheSamePagesFilled)
{
    const std::string dir = freshFolder("handouts");
    writeFile(dir + "/roster.csv", ROSTER);
    CommandResult r = runCommand({VIEW_STEPS_PATH, "--exercise-set", dir + "/roster.csv", "--out",
                                  dir + "/ex", "--keys", dir + "/keys", "--course", "Gráficos 2026",
                                  "--handouts", dir + "/h.pdf", "--handout-keys", dir + "/k.pdf",
                                  "--fields", "ID, name,group"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "3 exercises written to " + dir + "/ex/, one ID.view per student (kind 3, documented method)\n"
                     "3 answer keys written to " + dir + "/keys/, one ID.txt per student\n"
                     "6 pages of handouts written to " + dir + "/h.pdf\n"
                     "3 pages of handout keys written to " + dir + "/k.pdf\n");
    for (const std::string pdf : {"/h.pdf", "/k.pdf"}) {
        const std::string info = pdfInfo(dir + pdf);
        // The key has no back pages: one page a student.
        EXPECT_TRUE(has(info, pdf == "/h.pdf" ? "Pages:           6\n" : "Pages:           3\n")) << info;
        EXPECT_TRUE(has(info, "Page size:       595.276 x 841.89 pts (A4)")) << info;
        // Every font embedded, DejaVu alone.
        CommandResult fonts = runCommand({"/usr/bin/pdffonts", dir + pdf});
        ASSERT_EQ(fonts.exitStatus, 0);
        std::istringstream lines(fonts.out);
        std::string line;
        int listed = 0;
        std::getline(lines, line);
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            ++listed;
            EXPECT_TRUE(has(line, "DejaVuSans")) << line;
            EXPECT_TRUE(std::regex_search(line, std::regex(" yes +yes +yes "))) << line;
        }
        EXPECT_EQ(listed, 3) << fonts.out;  // sans, bold and mono
    }
    const std::vector<std::vector<std::string>> students = {
        {"ana.perez", "Pérez, Ana", "A"}, {"zoe", "Zoë Mensah", "B"}, {"nuno", "Ñuño Garçon", "B"}};
    const std::vector<std::string> titles = {"Paso 1 T (T1)", "Paso 2 R (R)", "Paso 3 T (T2)",
                                             "Paso 4 Sh (SH)", "Paso 5 S (S)", "Transformacion Total"};
    const std::regex threeDecimals("-?[0-9]+\\.[0-9]{3}(?![0-9])");
    for (size_t s = 0; s < students.size(); ++s) {
        const std::string& id = students[s][0];
        SCOPED_TRACE(id);
        const int page = static_cast<int>(2 * s + 1);
        const std::string handout = pdfText(dir + "/h.pdf", page),
                          key = pdfText(dir + "/k.pdf", static_cast<int>(s + 1));
        EXPECT_TRUE(has(handout, "Gráficos 2026"));
        EXPECT_TRUE(has(handout, "id:"));
        EXPECT_TRUE(has(handout, "name:"));
        EXPECT_TRUE(has(handout, "group:"));
        for (const std::string& field : students[s]) EXPECT_TRUE(has(handout, field)) << field;
        EXPECT_FALSE(has(handout, "Name and signature"));
        // The view file's lines, exactly.
        std::istringstream view(fileText(dir + "/ex/" + id + ".view"));
        std::string line;
        int lines = 0;
        while (std::getline(view, line)) {
            ++lines;
            EXPECT_TRUE(has(spaced(handout), spaced(line))) << line;
            EXPECT_TRUE(has(spaced(key), spaced(line))) << line;
        }
        EXPECT_EQ(lines, 10);
        for (const std::string& title : titles) {
            EXPECT_TRUE(has(handout, title)) << title;
            EXPECT_TRUE(has(key, title)) << title;
        }
        EXPECT_TRUE(has(handout, "with 3 decimals"));
        // No number of the key on the student's page; every one on the key's.
        EXPECT_FALSE(std::regex_search(handout, threeDecimals)) << handout;
        const std::set<std::string> numbers = keyNumbers(dir + "/keys/" + id + ".txt");
        EXPECT_GT(numbers.size(), 8u);
        for (const std::string& n : numbers) EXPECT_TRUE(has(key, n)) << n;
        EXPECT_TRUE(has(key, "ANSWER KEY"));
        EXPECT_FALSE(has(handout, "ANSWER KEY"));
        // In roster order, one sheet each: the page, then its back.
        EXPECT_TRUE(has(handout, id + ", page 1 of 1"));
        EXPECT_TRUE(has(key, id + ", page 1 of 1"));
        EXPECT_TRUE(has(pdfText(dir + "/h.pdf", page + 1), id + ", back of the sheet"));
        for (const auto& other : students) {
            if (other[0] != id) {
                EXPECT_FALSE(has(handout, other[1])) << other[1];
            }
        }
    }
}

TEST(Handouts, StepsAskedPaperDecimalsAndASignatureLine)
{
    const std::string dir = freshFolder("handouts-steps");
    writeFile(dir + "/roster.csv", "id;grupo\nana;A\nbo;B\n");
    CommandResult r = runCommand({VIEW_STEPS_PATH, "--exercise-set", dir + "/roster.csv", "--out",
                                  dir + "/ex", "--kind", "1", "--handouts", dir + "/h.pdf",
                                  "--handout-keys", dir + "/k.pdf", "--steps", " total , r",
                                  "--paper", "Letter", "--decimals", "5"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::string info = pdfInfo(dir + "/h.pdf");
    EXPECT_TRUE(has(info, "Pages:           4\n")) << info;
    EXPECT_TRUE(has(info, "Page size:       612 x 792 pts (letter)")) << info;
    const std::string handout = pdfText(dir + "/h.pdf", 3), key = pdfText(dir + "/k.pdf", 2);
    EXPECT_TRUE(has(handout, "bo, page 1 of 1"));
    EXPECT_TRUE(has(key, "bo, page 1 of 1"));
    EXPECT_TRUE(has(handout, "Paso 2 R"));
    EXPECT_TRUE(has(handout, "Transformacion Total"));
    EXPECT_FALSE(has(handout, "Paso 1 T"));
    EXPECT_FALSE(has(key, "Paso 1 T"));
    EXPECT_TRUE(has(handout, "with 5 decimals"));
    EXPECT_TRUE(has(handout, "Name and signature:"));
    // The key at five decimals, and no number with more or fewer decimals in its grids.
    EXPECT_TRUE(std::regex_search(key, std::regex("-?[0-9]\\.[0-9]{5}(?![0-9])"))) << key;
    EXPECT_FALSE(std::regex_search(key, std::regex("[0-9]\\.[0-9]{6}"))) << key;
}

// Every word pdftotext finds on a page, with its box, in points.
struct Word {
    double xMin, yMin, xMax, yMax;
    std::string text;
};
std::vector<Word> pdfWords(const std::string& pdf, int page)
{
    const std::string number = std::to_string(page);
    CommandResult r = runCommand({"/usr/bin/pdftotext", "-bbox", "-f", number, "-l", number, pdf, "-"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    std::vector<Word> words;
    const std::regex word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                          "yMax=\"([0-9.]+)\">([^<]*)</word>");
    for (auto m = std::sregex_iterator(r.out.begin(), r.out.end(), word); m != std::sregex_iterator(); ++m) {
        words.push_back({std::stod((*m)[1]), std::stod((*m)[2]), std::stod((*m)[3]), std::stod((*m)[4]),
                         (*m)[5]});
    }
    return words;
}

TEST(Handouts, ALongRosterLineStaysInsideItsHeader)
{
    const std::string dir = freshFolder("handouts-long");
    const std::string name = "María José Fernández de la Torre y Sánchez-Villalobos Ñúñez Garçon";
    const std::string mail = "maria.jose.fernandez.de.la.torre.y.sanchez.villalobos@estudiantes.example.edu";
    writeFile(dir + "/roster.csv",
              "id,Apellidos y nombre,correo electrónico,grupo,titulación,turno,aula,convocatoria\n"
              "maria.jose.fernandez-de-la-torre," + name + "," + mail +
              ",B,Ingeniería Informática,tarde,A-2.14,ordinaria\n");
    CommandResult r = runCommand({VIEW_STEPS_PATH, "--exercise-set", dir + "/roster.csv", "--out",
                                  dir + "/ex", "--handouts", dir + "/h.pdf", "--course",
                                  "Computación Gráfica: Transformaciones de Visualización, curso 2026-2027",
                                  "--fields", "id,Apellidos y nombre,correo electrónico,grupo,titulación,"
                                  "turno,aula,convocatoria"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_TRUE(has(pdfInfo(dir + "/h.pdf"), "Pages:           2\n"));
    const std::vector<Word> words = pdfWords(dir + "/h.pdf", 1);
    ASSERT_GT(words.size(), 50u);
    double pictureLeft = 1e9, viewTop = 0;
    for (const Word& w : words) {
        if (w.text == "cabinet") pictureLeft = w.xMin;
        if (w.text == "Your" && viewTop == 0) viewTop = w.yMin;
    }
    ASSERT_GT(viewTop, 0);
    ASSERT_LT(pictureLeft, 595.0);
    std::string header;
    for (const Word& w : words) {
        SCOPED_TRACE(w.text);
        // Inside the half-inch margins, the footer in the bottom one.
        EXPECT_GE(w.xMin, 36 - 0.5);
        EXPECT_LE(w.xMax, 595.276 - 36 + 0.5);
        EXPECT_GE(w.yMin, 36 - 0.5);
        EXPECT_LE(w.yMax, 841.89 - 9);
        // The header's words left of the picture, none in it.
        if (w.yMax < viewTop && w.xMin < pictureLeft - 5) {
            EXPECT_LE(w.xMax, pictureLeft);
            header += w.text + " ";
        }
    }
    for (const std::string& part : {std::string("Fernández"), std::string("Ñúñez"), std::string("Garçon"),
                                    std::string("convocatoria:"), std::string("ordinaria")}) {
        EXPECT_TRUE(has(header, part)) << header;
    }
    EXPECT_FALSE(has(pdfText(dir + "/h.pdf", 1), "Name and signature"));
}

TEST(Handouts, TheElementsEveryViewSharesArePrintedInTheGrid)
{
    // T1 is the identity but for its translation column: thirteen elements every view
    // shares, four 1s and nine 0s, printed; the three of the translation left for the student.
    const std::string dir = freshFolder("handouts-shared");
    writeFile(dir + "/roster.csv", "id,name\nana,Ana\n");
    CommandResult r = runCommand({VIEW_STEPS_PATH, "--exercise-set", dir + "/roster.csv", "--out",
                                  dir + "/ex", "--handouts", dir + "/h.pdf", "--steps", "t1"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::string page = pdfText(dir + "/h.pdf", 1);
    const std::string title = "Paso 1 T (T1)";
    const size_t from = page.find(title), to = page.find("ana, page 1 of 1");
    ASSERT_NE(from, std::string::npos) << page;
    ASSERT_NE(to, std::string::npos);
    std::istringstream grid(page.substr(from + title.size(), to - from - title.size()));
    std::string token;
    std::vector<std::string> tokens;
    while (grid >> token) tokens.push_back(token);
    EXPECT_EQ(std::count(tokens.begin(), tokens.end(), "1"), 4);
    EXPECT_EQ(std::count(tokens.begin(), tokens.end(), "0"), 9);
    EXPECT_EQ(tokens.size(), 13u) << page;
}

// A page rendered in grey at 144 dots per inch (two pixels a point), as a printer sees it.
struct Gray {
    int width = 0, height = 0;
    std::string pixels;
    bool dark(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < width && y < height &&
               static_cast<unsigned char>(pixels[static_cast<size_t>(y) * width + x]) < 170;
    }
};

Gray renderedPage(const std::string& pdf, int page, const std::string& stem)
{
    const std::string number = std::to_string(page);
    CommandResult r = runCommand({"/usr/bin/pdftoppm", "-f", number, "-l", number, "-r", "144", "-gray",
                                  "-singlefile", pdf, stem});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    std::istringstream in(fileText(stem + ".pgm"));
    std::string magic;
    int depth = 0;
    Gray g;
    in >> magic >> g.width >> g.height >> depth;
    in.get();
    EXPECT_EQ(magic, "P5");
    EXPECT_EQ(depth, 255);
    g.pixels.assign(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(g.pixels.size(), static_cast<size_t>(g.width) * g.height);
    return g;
}

// Runs of consecutive indices among those where has(i) holds: their middles.
template <class Has>
std::vector<double> bands(int from, int to, Has has)
{
    std::vector<double> middles;
    for (int i = from; i < to; ++i) {
        if (!has(i)) continue;
        int j = i;
        while (j + 1 < to && has(j + 1)) ++j;
        middles.push_back((i + j) / 2.0);
        i = j;
    }
    return middles;
}

void expectEvenlySpaced(const std::vector<double>& lines, double step, const std::string& what)
{
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_NEAR(lines[i] - lines[i - 1], step, 2.0) << what << " " << i;
}

TEST(Handouts, EveryGridIsDrawnAsFourByFourCellsUnderItsTitle)
{
    // Found on the printed page alone: under each grid's title, five rules across starting
    // where the title starts, as long as each other, and five rules down meeting their ends,
    // evenly spaced into cells at least 12 mm wide and 8 mm tall.
    const std::string dir = freshFolder("handouts-grids");
    writeFile(dir + "/roster.csv", "id,name\nana,Ana\n");
    CommandResult r = runCommand({VIEW_STEPS_PATH, "--exercise-set", dir + "/roster.csv", "--out",
                                  dir + "/ex", "--handouts", dir + "/h.pdf"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const Gray page = renderedPage(dir + "/h.pdf", 1, dir + "/page");
    CommandResult boxes = runCommand({"/usr/bin/pdftotext", "-f", "1", "-l", "1", "-bbox", dir + "/h.pdf", "-"});
    ASSERT_EQ(boxes.exitStatus, 0) << boxes.err;
    const std::regex title("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">"
                           "(Paso|Transformacion)</word>");
    const double mm = 2 * 72 / 25.4;  // pixels
    int grids = 0;
    for (std::sregex_iterator m(boxes.out.begin(), boxes.out.end(), title), end; m != end; ++m) {
        ++grids;
        const int x0 = static_cast<int>(std::lround(2 * std::stod((*m)[1])));
        const int below = static_cast<int>(std::lround(2 * std::stod((*m)[2])));
        SCOPED_TRACE((*m)[3].str() + " at " + std::to_string(x0));
        // Rules across: every pixel of the first 10 mm right of the title's start dark.
        const std::vector<double> rows = bands(below, below + static_cast<int>(50 * mm), [&](int y) {
            for (int x = x0 + 2; x < x0 + static_cast<int>(10 * mm); ++x) {
                if (!page.dark(x, y)) return false;
            }
            return true;
        });
        ASSERT_EQ(rows.size(), 5u);
        std::vector<int> lengths;
        for (double y : rows) {
            int x = x0 + 2;
            while (page.dark(x, static_cast<int>(y))) ++x;
            lengths.push_back(x - x0);
        }
        for (int length : lengths) EXPECT_NEAR(length, lengths[0], 3);
        const double width = lengths[0], height = rows.back() - rows.front();
        EXPECT_GE(width, 4 * 12 * mm - 3);
        EXPECT_GE(height, 4 * 8 * mm - 3);
        expectEvenlySpaced(rows, height / 4, "row");
        // Rules down, from the first rule across to the last, meeting their ends.
        const int top = static_cast<int>(rows.front()) + 2, bottom = static_cast<int>(rows.back()) - 2;
        const std::vector<double> columns = bands(x0 - 4, x0 + static_cast<int>(width) + 4, [&](int x) {
            for (int y = top; y < bottom; ++y) {
                if (!page.dark(x, y)) return false;
            }
            return true;
        });
        ASSERT_EQ(columns.size(), 5u);
        EXPECT_NEAR(columns.front(), x0, 3);
        EXPECT_NEAR(columns.back(), x0 + width, 3);
        expectEvenlySpaced(columns, width / 4, "column");
    }
    EXPECT_EQ(grids, 6);  // T1, R, T2, Sh, S and the total
}

TEST(Handouts, InSpanishUnderLanguageEs)
{
    const std::string dir = freshFolder("handouts-es");
    writeFile(dir + "/roster.csv", "id\nana\n");
    CommandResult r = runCommandWith({"LANGUAGE=es", "LANG=C.UTF-8"},
                                     {VIEW_STEPS_PATH, "--exercise-set", dir + "/roster.csv", "--out",
                                      dir + "/ex", "--handouts", dir + "/h.pdf", "--decimals", "1",
                                      "--handout-keys", dir + "/k.pdf"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_TRUE(has(r.out, "2 páginas de enunciados escritas en " + dir + "/h.pdf\n")) << r.out;
    const std::string handout = pdfText(dir + "/h.pdf", 1);
    EXPECT_TRUE(has(handout, "Ejercicio: la transformación de normalización")) << handout;
    EXPECT_TRUE(has(handout, "Tu vista, como archivo de vista:"));
    EXPECT_TRUE(has(handout, "con 1 decimal,"));
    EXPECT_TRUE(has(handout, "Nombre y firma:"));
    EXPECT_TRUE(has(handout, "ana, página 1 de 1"));
    EXPECT_TRUE(has(handout, "Paso 1 T"));  // step titles as printed, in every language
    EXPECT_TRUE(has(pdfText(dir + "/h.pdf", 2), "ana, reverso de la hoja"));
    EXPECT_TRUE(has(pdfText(dir + "/k.pdf", 1), "SOLUCIÓN"));
}

TEST(Handouts, ErrorsWriteNothing)
{
    const std::string dir = freshFolder("handouts-errors");
    writeFile(dir + "/roster.csv", ROSTER);
    mkdir((dir + "/folder.pdf").c_str(), 0777);
    const std::string roster = dir + "/roster.csv", out = dir + "/ex";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--handouts", dir + "/h.pdf"}, "--handouts: only with --exercise-set\n"},
        {{"examples.view", "--handouts", dir + "/h.pdf"}, "--handouts: only with --exercise-set\n"},
        {{"--exercise-set", roster, "--out", out, "--handout-keys", dir + "/k.pdf"},
         "--handout-keys: only with --handouts\n"},
        {{"--exercise-set", roster, "--out", out, "--steps", "R"}, "--steps: only with --handouts\n"},
        {{"--exercise-set", roster, "--out", out, "--paper", "a4"}, "--paper: only with --handouts\n"},
        {{"--exercise-set", roster, "--out", out, "--decimals", "2"}, "--decimals: only with --handouts\n"},
        {{"--exercise-set", roster, "--out", out, "--handouts", dir + "/h.pdf", "--steps", "R,Q"},
         "--steps: \"Q\" is no step of this kind and method; the names are T1, R, T2, SH, S, total\n"},
        {{"--exercise-set", roster, "--out", out, "--handouts", dir + "/h.pdf", "--paper", "a3"},
         "--paper: unknown paper \"a3\", use a4 or letter\n"},
        {{"--exercise-set", roster, "--out", out, "--handouts", dir + "/h.pdf", "--decimals", "7"},
         "--decimals: \"7\" is not a count of decimals for the handouts, use 1 to 6 (e.g. --decimals 4)\n"},
        {{"--exercise-set", roster, "--out", out, "--handouts", dir + "/h.pdf", "--decimals", "0"},
         "--decimals: \"0\" is not a count of decimals for the handouts, use 1 to 6 (e.g. --decimals 4)\n"},
        {{"--exercise-set", roster, "--out", out, "--title", "Examen"}, "--title: only with --handouts\n"},
        {{"--exercise-set", roster, "--out", out, "--note", "90 min"}, "--note: only with --handouts\n"},
        {{"--exercise-set", roster, "--out", out, "--fields", "id"}, "--fields: only with --handouts\n"},
        {{"--exercise-set", roster, "--out", out, "--handouts", dir + "/h.pdf", "--fields", "id,"},
         "--fields: \"\" is no column of the roster; its columns are \"id\", \"name\", \"group\"\n"},
        {{"--exercise-set", roster, "--out", out, "--handouts", dir + "/h.pdf", "--fields", "id, Name ,grupo"},
         "--fields: \"grupo\" is no column of the roster; its columns are \"id\", \"name\", \"group\"\n"},
        {{"--exercise-set", roster, "--out", out, "--handouts", dir + "/h.png"},
         "--handouts: \"" + dir + "/h.png\" is no .pdf file name; the handouts are PDF\n"},
        {{"--exercise-set", roster, "--out", out, "--handouts", dir + "/h.pdf", "--handout-keys", dir + "/h.pdf"},
         "--handout-keys: the same file as --handouts; the keys need a file of their own\n"},
        {{"--exercise-set", roster, "--out", out, "--handouts", dir + "/folder.pdf"},
         "--handouts: cannot write " + dir + "/folder.pdf: it is a folder\n"},
        {{"--exercise-set", roster, "--out", out, "--handouts", dir + "/h.pdf", "--handout-keys",
          dir + "/missing/k.pdf"},
         "--handout-keys: cannot write " + dir + "/missing/k.pdf: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {VIEW_STEPS_PATH};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        CommandResult r = runCommand(argv);
        SCOPED_TRACE(c.err);
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        // Nothing written: no exercise folder, no PDF.
        EXPECT_EQ(filesIn(dir), (std::set<std::string>{"folder.pdf", "roster.csv"}));
    }
}

// ---- What a teacher prints for an exam ---------------------------------------------------

// text as one line: line breaks as spaces, every run of spaces one space.
std::string flowing(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    return spaced(text);
}

// Every page's text of a PDF, one string a page.
std::vector<std::string> pdfPages(const std::string& pdf)
{
    const std::string info = pdfInfo(pdf);
    std::smatch m;
    EXPECT_TRUE(std::regex_search(info, m, std::regex("Pages: +([0-9]+)"))) << info;
    std::vector<std::string> pages;
    for (int p = 1; p <= (m.empty() ? 0 : std::stoi(m[1])); ++p) pages.push_back(pdfText(pdf, p));
    return pages;
}

// The columns a teacher's workbook and Moodle's export carry beside the names: the id and
// the names printed by default, nothing else on any page of the handouts or the keys;
// --fields prints exactly the columns it names; --title and --note printed, the views made
// from --course alone.
TEST(Handouts, OnlyTheIdAndTheNamesUnlessFieldsChooses)
{
    const std::string dir = freshFolder("handouts-private");
    writeFile(dir + "/roster.csv",
              "Nombre,Apellido(s),id,Observaciones,Roles,Último acceso al curso,Estado\n"
              "Ana,Pérez Gómez,ana,NEE: +25% tiempo,Estudiante,hace 2 días,repetidora\n"
              "Bruno,Díaz,bruno,,Estudiante,hace 5 horas,\n");
    const std::vector<std::string> privateText = {"Observaciones", "NEE", "+25%", "Roles", "Estudiante",
                                                  "Último", "hace 2 días", "hace 5 horas", "Estado",
                                                  "repetidora"};
    auto make = [&](const std::string& name, std::vector<std::string> more) {
        std::vector<std::string> argv = {VIEW_STEPS_PATH, "--exercise-set", dir + "/roster.csv", "--out",
                                         dir + "/" + name, "--course", "Gráficos 2026", "--handouts",
                                         dir + "/" + name + ".pdf", "--handout-keys", dir + "/" + name + "-k.pdf"};
        argv.insert(argv.end(), more.begin(), more.end());
        return runCommand(argv);
    };
    CommandResult r = make("plain", {});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    r = make("exam", {"--title", "Examen parcial de Gráficos", "--note", "Martes 12, 90 minutos; calculadora permitida"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    for (const std::string& name : {std::string("plain"), std::string("exam")}) {
        SCOPED_TRACE(name);
        const std::vector<std::string> pages = pdfPages(dir + "/" + name + ".pdf"),
                                       keys = pdfPages(dir + "/" + name + "-k.pdf");
        ASSERT_EQ(pages.size(), 4u);
        ASSERT_EQ(keys.size(), 2u);
        std::vector<std::string> all = pages;
        all.insert(all.end(), keys.begin(), keys.end());
        for (const std::string& page : all) {
            for (const std::string& text : privateText) EXPECT_FALSE(has(page, text)) << text << "\n" << page;
        }
        for (const std::string& page : {pages[0], keys[0]}) {
            EXPECT_TRUE(has(page, "Nombre:")) << page;
            EXPECT_TRUE(has(page, "Apellido(s):"));
            EXPECT_TRUE(has(page, "Pérez Gómez"));
            EXPECT_TRUE(has(page, "id:"));
            EXPECT_FALSE(has(page, "Name and signature"));
        }
        EXPECT_TRUE(has(pages[2], "Bruno"));
        EXPECT_EQ(has(pages[0], "Gráficos 2026"), name == "plain");
        EXPECT_EQ(has(pages[0], "Examen parcial de Gráficos"), name == "exam");
        EXPECT_EQ(has(pages[0], "Martes 12, 90 minutos; calculadora permitida"), name == "exam");
        EXPECT_EQ(has(keys[1], "Martes 12, 90 minutos"), name == "exam");
    }
    // The title and the note leave every view as it was; another course text does not.
    for (const char* id : {"/ana.view", "/bruno.view"}) {
        EXPECT_EQ(fileText(dir + "/exam" + id), fileText(dir + "/plain" + id));
        EXPECT_NE(fileText(dir + "/exam" + id), "");
    }
    r = runCommand({VIEW_STEPS_PATH, "--exercise-set", dir + "/roster.csv", "--out", dir + "/other",
                    "--course", "Gráficos 2027"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(fileText(dir + "/other/ana.view"), fileText(dir + "/plain/ana.view"));

    // --fields: those columns alone, in the roster's order, whatever the list's and its case.
    r = make("chosen", {"--fields", "estado , ID"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::string first = pdfText(dir + "/chosen.pdf", 1);
    EXPECT_TRUE(has(first, "Estado:"));
    EXPECT_TRUE(has(first, "repetidora"));
    EXPECT_LT(first.find("id:"), first.find("Estado:"));
    for (const char* text : {"Nombre", "Pérez", "Observaciones", "Roles", "Último"}) {
        EXPECT_FALSE(has(first, text)) << text;
    }
    // No name printed: a line to sign on.
    EXPECT_TRUE(has(first, "Name and signature:"));
}

// The key is read, not handed out: a page a student, every page with its grids filled, the
// same pages in the same order as the handouts' fronts.
TEST(Handouts, TheKeysHaveNoBlankPages)
{
    const std::string dir = freshFolder("handouts-key-pages");
    writeFile(dir + "/roster.csv", "id\nana\nbo\ncarla\nduarte\n");
    CommandResult r = runCommand({VIEW_STEPS_PATH, "--exercise-set", dir + "/roster.csv", "--out",
                                  dir + "/ex", "--handouts", dir + "/h.pdf", "--handout-keys", dir + "/k.pdf"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_TRUE(has(r.out, "\n8 pages of handouts written to " + dir + "/h.pdf\n4 pages of handout keys written to " + dir + "/k.pdf\n")) << r.out;
    const std::vector<std::string> keys = pdfPages(dir + "/k.pdf"), pages = pdfPages(dir + "/h.pdf");
    ASSERT_EQ(keys.size(), 4u);
    ASSERT_EQ(pages.size(), 8u);
    const std::vector<std::string> ids = {"ana", "bo", "carla", "duarte"};
    for (size_t s = 0; s < ids.size(); ++s) {
        EXPECT_TRUE(has(keys[s], ids[s] + ", page 1 of 1")) << keys[s];
        EXPECT_TRUE(has(keys[s], "ANSWER KEY"));
        EXPECT_TRUE(std::regex_search(keys[s], std::regex("-?[0-9]+\\.[0-9]{3}(?![0-9])")));
        EXPECT_TRUE(has(pages[2 * s + 1], ids[s] + ", back of the sheet"));
    }
}

// The documented kind 3 applies M, which no grid shows: every handout says what the total is
// the product of and prints M; the parallel kind's two "Paso 4" are told apart by their
// symbols. --exercise says it on the file's comment line.
TEST(Handouts, TheTotalsProductAndMAreSaid)
{
    const std::string dir = freshFolder("handouts-m");
    writeFile(dir + "/roster.csv", "id\nana\n");
    CommandResult r = runCommand({VIEW_STEPS_PATH, "--exercise-set", dir + "/roster.csv", "--out",
                                  dir + "/ex", "--handouts", dir + "/h.pdf"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::string page = flowing(pdfText(dir + "/h.pdf", 1));
    EXPECT_TRUE(has(page, "The total is M·S·SH·T2·R·T1; M, the same in every view, has the rows "
                          "1 0 0 0, 0 1 0 0, 0 0 1 0 and 0 0 -1 0.")) << page;
    r = runCommand({VIEW_STEPS_PATH, "--exercise-set", dir + "/roster.csv", "--out", dir + "/ex1",
                    "--kind", "1", "--handouts", dir + "/h1.pdf"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::string parallel = flowing(pdfText(dir + "/h1.pdf", 1));
    EXPECT_TRUE(has(parallel, "Paso 4 T (Tpar)")) << parallel;
    EXPECT_TRUE(has(parallel, "Paso 4 S (Spar)"));
    EXPECT_TRUE(has(parallel, "The total is Spar·Tpar·SH·R·T1."));
    EXPECT_FALSE(has(parallel, "M·"));

    // M's rows, multiplied by hand onto the printed steps' product, give the key's total.
    for (const auto& [kind, said] : std::vector<std::pair<std::string, bool>>{{"3", true}, {"2", false}}) {
        CommandResult single = runCommand({VIEW_STEPS_PATH, "--exercise", "7", "--kind", kind});
        ASSERT_EQ(single.exitStatus, 0);
        const std::string firstLine = single.out.substr(0, single.out.find('\n'));
        EXPECT_EQ(has(firstLine, ". The total is M·S·SH·T2·R·T1; M, the same in every view, has the rows "
                                 "1 0 0 0, 0 1 0 0, 0 0 1 0 and 0 0 -1 0."),
                  said)
            << firstLine;
        // Still a view file view-steps reads.
        const std::string path = dir + "/e" + kind + ".view";
        writeFile(path, single.out);
        EXPECT_EQ(runCommand({VIEW_STEPS_PATH, path}).exitStatus, 0);
    }
    const CommandResult es = runCommandWith({"LANGUAGE=es"}, {VIEW_STEPS_PATH, "--exercise", "7"});
    EXPECT_TRUE(has(es.out.substr(0, es.out.find('\n')), "La transformación total es M·S·SH·T2·R·T1; M, la misma en "
                                                        "todas las vistas, tiene las filas 1 0 0 0, 0 1 0 0, 0 0 1 0 y 0 0 -1 0."))
        << es.out;
}

// A key prints no "-0.000": the view with vrp x = 0 gives T1 a translation of -0.
TEST(Handouts, AKeyPrintsZeroWithoutASign)
{
    const std::string dir = freshFolder("handouts-zero");
    std::string roster = "id\n";
    for (int i = 1; i <= 300; ++i) roster += "s" + std::to_string(i) + "\n";
    writeFile(dir + "/all.csv", roster);
    ASSERT_EQ(runCommand({VIEW_STEPS_PATH, "--exercise-set", dir + "/all.csv", "--out", dir + "/all"}).exitStatus, 0);
    std::string id;
    for (int i = 1; i <= 300 && id.empty(); ++i) {
        const std::string text = fileText(dir + "/all/s" + std::to_string(i) + ".view");
        if (text.find("\nvrp     0 ") != std::string::npos) id = "s" + std::to_string(i);
    }
    ASSERT_FALSE(id.empty()) << "no view with vrp x = 0 among 300";
    writeFile(dir + "/one.csv", "id\n" + id + "\n");
    CommandResult r = runCommand({VIEW_STEPS_PATH, "--exercise-set", dir + "/one.csv", "--out", dir + "/ex",
                                  "--handouts", dir + "/h.pdf", "--handout-keys", dir + "/k.pdf", "--steps", "T1"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::string key = pdfText(dir + "/k.pdf", 1);
    // T1's translation column: -vrp, the first element 0.000 written as zero.
    const std::string grid = key.substr(key.find("Paso 1 T (T1)"));
    EXPECT_TRUE(std::regex_search(grid, std::regex("(^|[^-0-9.])0\\.000(?![0-9])"))) << grid;
    EXPECT_FALSE(std::regex_search(key, std::regex("-0\\.0+(?![0-9])"))) << key;
}

// Grids that fit on the first page stay there: on A4 under a twelve-column header, on Letter
// with the wider cells of five decimals two grids side by side, three rows of them.
TEST(Handouts, GridsThatFitStayOnTheFirstPage)
{
    const std::string dir = freshFolder("handouts-fit");
    writeFile(dir + "/roster.csv",
              "id,nombre,apellidos,grupo,correo,titulación,turno,aula,convocatoria,observaciones,repetidora,dni\n"
              "ana,Ana,Pérez Gómez,B,ana.perez@example.edu,Ingeniería Informática,tarde,A-2.14,ordinaria,"
              "ninguna,no,12345678Z\n");
    struct Case {
        std::vector<std::string> args;
        double pageWidth;
    } cases[] = {
        {{"--fields", "id,nombre,apellidos,grupo,correo,titulación,turno,aula,convocatoria,observaciones,"
                      "repetidora,dni"},
         595.276},
        {{"--paper", "letter", "--decimals", "5"}, 612},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = std::to_string(n++);
        SCOPED_TRACE(c.args.back());
        std::vector<std::string> argv = {VIEW_STEPS_PATH, "--exercise-set", dir + "/roster.csv", "--out",
                                         dir + "/ex" + name, "--handouts", dir + "/h" + name + ".pdf"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        CommandResult r = runCommand(argv);
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        const std::string pdf = dir + "/h" + name + ".pdf";
        EXPECT_TRUE(has(pdfInfo(pdf), "Pages:           2\n"));
        const std::string back = pdfText(pdf, 2);
        EXPECT_TRUE(has(back, "ana, back of the sheet"));
        EXPECT_FALSE(has(back, "Paso")) << back;
        EXPECT_FALSE(has(back, "Transformacion"));
        // The six titles on the first page, in two columns and three rows.
        std::set<long> xs, ys;
        int titles = 0;
        for (const Word& w : pdfWords(pdf, 1)) {
            if (w.text != "Paso" && w.text != "Transformacion") continue;
            ++titles;
            xs.insert(std::lround(w.xMin));
            ys.insert(std::lround(w.yMin));
            EXPECT_LT(w.xMax, c.pageWidth - 36);
        }
        EXPECT_EQ(titles, 6);
        EXPECT_EQ(xs.size(), 2u);
        EXPECT_EQ(ys.size(), 3u);
    }
}

// A page rendered in colour at 144 dots per inch.
struct Colour {
    int width = 0, height = 0;
    std::string pixels;  // RGB
    unsigned char at(int x, int y, int c) const
    {
        return static_cast<unsigned char>(pixels[(static_cast<size_t>(y) * width + x) * 3 + c]);
    }
};

Colour colourPage(const std::string& pdf, int page, const std::string& stem)
{
    const std::string number = std::to_string(page);
    CommandResult r = runCommand({"/usr/bin/pdftoppm", "-f", number, "-l", number, "-r", "144",
                                  "-singlefile", pdf, stem});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    std::istringstream in(fileText(stem + ".ppm"));
    std::string magic;
    int depth = 0;
    Colour c;
    in >> magic >> c.width >> c.height >> depth;
    in.get();
    EXPECT_EQ(magic, "P6");
    c.pixels.assign(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(c.pixels.size(), static_cast<size_t>(c.width) * c.height * 3);
    return c;
}

// On the key, the numbers every view shares are black like the student's, the key's own blue;
// on the student's page the shared ones black too.
TEST(Handouts, SharedNumbersBlackAndTheKeysBlue)
{
    const std::string dir = freshFolder("handouts-colours");
    writeFile(dir + "/roster.csv", "id\nana\n");
    CommandResult r = runCommand({VIEW_STEPS_PATH, "--exercise-set", dir + "/roster.csv", "--out", dir + "/ex",
                                  "--handouts", dir + "/h.pdf", "--handout-keys", dir + "/k.pdf"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    for (const std::string pdf : {"h", "k"}) {
        SCOPED_TRACE(pdf);
        const Colour page = colourPage(dir + "/" + pdf + ".pdf", 1, dir + "/" + pdf);
        const std::vector<Word> words = pdfWords(dir + "/" + pdf + ".pdf", 1);
        double gridsTop = 1e9;
        for (const Word& w : words) {
            if (w.text == "Paso") gridsTop = std::min(gridsTop, w.yMin);
        }
        ASSERT_LT(gridsTop, 800);
        int black = 0, blue = 0;
        for (const Word& w : words) {
            const bool whole = std::regex_match(w.text, std::regex("-?[0-9]+"));
            const bool key = std::regex_match(w.text, std::regex("-?[0-9]+\\.[0-9]{3}"));
            if (w.yMin < gridsTop || w.yMax > 800 || (!whole && !key)) continue;
            // The darkest pixel of the word: its ink.
            int darkest = 3 * 256, r = 0, b = 0;
            for (int y = static_cast<int>(2 * w.yMin); y <= static_cast<int>(2 * w.yMax); ++y) {
                for (int x = static_cast<int>(2 * w.xMin); x <= static_cast<int>(2 * w.xMax); ++x) {
                    const int sum = page.at(x, y, 0) + page.at(x, y, 1) + page.at(x, y, 2);
                    if (sum < darkest) {
                        darkest = sum;
                        r = page.at(x, y, 0);
                        b = page.at(x, y, 2);
                    }
                }
            }
            SCOPED_TRACE(w.text);
            if (key) {
                EXPECT_GT(b - r, 90);
                ++blue;
            } else {
                EXPECT_LT(b - r, 30);
                EXPECT_LT(darkest, 120);
                ++black;
            }
        }
        EXPECT_GT(black, 30);
        EXPECT_EQ(blue > 30, pdf == "k") << blue;
    }
}

// The file names a teacher types: HANDOUTS.PDF as well as handouts.pdf.
TEST(Handouts, AnUpperCasePdfNameIsAPdf)
{
    const std::string dir = freshFolder("handouts-upper");
    writeFile(dir + "/roster.csv", "id\nana\n");
    CommandResult r = runCommand({VIEW_STEPS_PATH, "--exercise-set", dir + "/roster.csv", "--out", dir + "/ex",
                                  "--handouts", dir + "/HANDOUTS.PDF", "--handout-keys", dir + "/Keys.Pdf"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_TRUE(has(pdfInfo(dir + "/HANDOUTS.PDF"), "Pages:           2\n"));
    EXPECT_TRUE(has(pdfInfo(dir + "/Keys.Pdf"), "Pages:           1\n"));
}

// Long text never pushes the exercise off the page: a long title and note cut with an
// ellipsis, the view file and the grids still on the first page; a field too long to print,
// or more fields than leave room, refused by name with nothing written.
TEST(Handouts, LongTextIsCutOrRefusedNeverPrintedOverTheWork)
{
    const std::string dir = freshFolder("handouts-long-text");
    std::string longWords;
    while (longWords.size() < 12000) longWords += "Computación Gráfica ";
    writeFile(dir + "/roster.csv", "id,name\nana,Ana\n");
    CommandResult r = runCommand({VIEW_STEPS_PATH, "--exercise-set", dir + "/roster.csv", "--out", dir + "/ex",
                                  "--handouts", dir + "/h.pdf", "--course", longWords, "--note", longWords});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_TRUE(has(pdfInfo(dir + "/h.pdf"), "Pages:           2\n"));
    const std::string page = pdfText(dir + "/h.pdf", 1);
    EXPECT_TRUE(has(page, "…"));
    EXPECT_LT(page.size(), 6000u);
    for (const std::string line : {"vrp ", "window ", "method documented"}) EXPECT_TRUE(has(spaced(page), line)) << line;
    EXPECT_TRUE(has(page, "Transformacion Total"));
    EXPECT_TRUE(has(page, "ana, page 1 of 1"));

    const std::string field(3000, 'x');
    writeFile(dir + "/field.csv", "id,name,notes\nana,Ana," + field + "\n");
    writeFile(dir + "/wide.csv", [] {
        std::string header = "id", line = "ana";
        for (int c = 1; c < 60; ++c) {
            header += ",column " + std::to_string(c);
            line += ",value " + std::to_string(c);
        }
        return header + "\n" + line + "\n";
    }());
    std::string every = "id";
    for (int c = 1; c < 60; ++c) every += ",column " + std::to_string(c);
    struct Case {
        std::string roster;
        std::vector<std::string> more;
        std::string err;
    } cases[] = {
        {"field.csv", {"--fields", "id,name,notes"},
         "--handouts: the field notes of ana is too long to print (more than 3 lines); choose the "
         "printed columns with --fields\n"},
        {"wide.csv", {"--fields", every},
         "--handouts: the fields of ana leave no room for the exercise on the first page; print "
         "fewer with --fields\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roster);
        std::vector<std::string> argv = {VIEW_STEPS_PATH, "--exercise-set", dir + "/" + c.roster, "--out",
                                         dir + "/refused", "--handouts", dir + "/refused.pdf"};
        argv.insert(argv.end(), c.more.begin(), c.more.end());
        r = runCommand(argv);
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(has(filesIn(dir).empty() ? "" : *filesIn(dir).begin(), "refused"));
        EXPECT_EQ(filesIn(dir).count("refused.pdf"), 0u);
        EXPECT_EQ(filesIn(dir).count("refused"), 0u);
    }
    // The same long field left out by default: printed as usual.
    r = runCommand({VIEW_STEPS_PATH, "--exercise-set", dir + "/field.csv", "--out", dir + "/ex2",
                    "--handouts", dir + "/h2.pdf"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
}

TEST(HandoutLayout, CutTextEndsWithAnEllipsisWithinItsWidth)
{
    const std::string text = "uno dos tres cuatro cinco seis siete ocho nueve diez once doce";
    const std::vector<std::string> whole = cutText(text, 1000, 10, HandoutFont::Sans, measure, 2);
    EXPECT_EQ(whole, std::vector<std::string>{text});
    // 6 points a character: 10 characters a line of 60 points.
    const std::vector<std::string> cut = cutText(text, 60, 10, HandoutFont::Sans, measure, 2);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0], "uno dos");
    EXPECT_EQ(cut[1], "tres…");
    for (const std::string& line : cut) EXPECT_LE(measure(line, 10, HandoutFont::Sans), 60);
    EXPECT_EQ(cutText("ñññññññññññññññ", 60, 10, HandoutFont::Sans, measure, 1),
              std::vector<std::string>{"ñññññññññ…"});
}

// A class large enough to take a few seconds: on a terminal, how many pages are drawn, the
// line taken back before what was written is said; nothing of it on a pipe.
TEST(Handouts, ProgressOnATerminalForALargeClass)
{
    const std::string dir = freshFolder("handouts-progress");
    std::string roster = "id\n";
    for (int i = 1; i <= 700; ++i) roster += "s" + std::to_string(i) + "\n";
    writeFile(dir + "/roster.csv", roster);
    const std::string command = std::string(VIEW_STEPS_PATH) + " --exercise-set " + dir + "/roster.csv --out " +
                                dir + "/ex --handouts " + dir + "/h.pdf --handout-keys " + dir + "/k.pdf";
    const CommandResult onTerminal = runCommand({"/usr/bin/script", "-qec", command, "/dev/null"});
    ASSERT_EQ(onTerminal.exitStatus, 0) << onTerminal.err;
    EXPECT_TRUE(has(onTerminal.out, "page 2100 of 2100 drawn\r\x1b[K")) << onTerminal.out.substr(0, 300);
    EXPECT_TRUE(has(onTerminal.out, "1400 pages of handouts written to " + dir + "/h.pdf"));
    const CommandResult piped = runCommand({"/bin/sh", "-c", command + " --force"});
    ASSERT_EQ(piped.exitStatus, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
    EXPECT_FALSE(has(piped.out, "drawn"));
}

}  // namespace
