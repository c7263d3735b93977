// A Moodle assignment both ways, as a teacher runs it: the participants' roster, Moodle's
// "Download all submissions" as Moodle makes it (its zip in both layouts, or the folder it
// unpacks to; plain text, Notepad's ANSI, online text, a .docx, an .odt, a PDF), graded with
// nobody who handed in ever "not handed in"; then the grading worksheet filled and the
// feedback zip, read back as Moodle reads them.
#include "run_command.h"
#include "test_files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

const std::string PYTHON = "/usr/bin/python3";

// The grade sheet, or any CSV, read back by Python's csv module.
std::vector<std::vector<std::string>> readCsv(const std::string& text)
{
    const std::string script =
        "import csv, io, json, sys\n"
        "print(json.dumps(list(csv.reader(io.StringIO(sys.stdin.read(), newline=''), strict=True))))\n";
    CommandResult r = runCommand({PYTHON, "-c", script}, text);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    return Json::parse(r.out.empty() ? "[]" : r.out).get<std::vector<std::vector<std::string>>>();
}

// A column of a sheet read back, by its header.
size_t columnOf(const std::vector<std::vector<std::string>>& sheet, const std::string& header)
{
    for (size_t c = 0; c < sheet.at(0).size(); ++c) {
        if (sheet[0][c] == header) return c;
    }
    ADD_FAILURE() << "no column " << header;
    return 0;
}

// A roster as Moodle's participants export gives it, with the id column the exercises use.
const std::string ROSTER =
    "id,Nombre,Apellido(s),Direcci\xC3\xB3n de correo\n"
    "ana,Ana Mar\xC3\xAD" "a,P\xC3\xA9rez,ana@uni.es\n"
    "sean,Se\xC3\xA1n,O'Connor,sean@uni.es\n"
    "pau,Pau,Mart\xC3\xAD,pau@uni.es\n"
    "noa,Noa,Ruiz,noa@uni.es\n"
    "mar,Mar,Vidal,mar@uni.es\n"
    "luz,Luz,G\xC3\xB3mez,luz@uni.es\n"
    "ina,I\xC3\xB1" "aki,Zub\xC3\xAD" "a,ina@uni.es\n"
    "eva,Eva,Sanz,eva@uni.es\n"
    "leo,Leo,Gil,leo@uni.es\n"
    "teo,Teo,Lara,teo@uni.es\n"
    "r1,Ana,Ruiz,r1@uni.es\n"
    "r2,Ana,Ruiz,r2@uni.es\n"
    "zoe,Zoe,Paz,zoe@uni.es\n";

// The key of a student, from the keys folder.
std::string keyOf(const std::string& dir, const std::string& id)
{
    return fileText(dir + "/keys/" + id + ".txt");
}

// The key with the total's first number written wrong: five of six steps right.
std::string oneStepWrong(std::string key)
{
    const size_t banner = key.find("*\n\n", key.find("Transformacion Total"));
    EXPECT_NE(banner, std::string::npos) << key;
    if (banner == std::string::npos) return key;
    const size_t first = banner + 3, end = key.find(' ', first);
    key.replace(first, end - first, "99.5");
    return key;
}

// What each student hands in, and what the grade sheet is to say of it: steps right and
// the start of the problem column.
struct HandIn {
    std::string id;
    Json files;  // the plan's entries for moodle_download.py
    std::string right;
    std::string problem;
};

std::vector<HandIn> classHandIns(const std::string& dir)
{
    auto file = [](const char* name, const char* participant, const std::string& as, const std::string& file,
                   const std::string& text) {
        return Json{{"name", name}, {"participant", participant}, {"as", as}, {"file", file}, {"text", text}};
    };
    const std::string notGraded = "handed in, not graded: ";
    return {
        {"ana", {file("Ana Mar\xC3\xAD" "a P\xC3\xA9rez", "101", "text", "respuestas.txt", keyOf(dir, "ana"))}, "6", ""},
        // The apostrophe Moodle drops, a Word document with a step wrong.
        {"sean", {file("Se\xC3\xA1n O'Connor", "102", "docx", "trabajo.docx", oneStepWrong(keyOf(dir, "sean")))}, "5", ""},
        {"pau", {file("Pau Mart\xC3\xAD", "103", "pdf", "hoja.pdf", keyOf(dir, "pau"))}, "6", ""},
        {"noa", {file("Noa Ruiz", "104", "pdf", "foto.pdf", "Adjunto la foto de mi hoja, 1 de 2\n")}, "0",
         notGraded + "SRC/Noa Ruiz_104_assignsubmission_file_SEPfoto.pdf (handed in as PDF, not graded: save the answers as text)"},
        {"mar", {file("Mar Vidal", "105", "html", "", keyOf(dir, "mar"))}, "6", ""},
        {"luz", {file("Luz G\xC3\xB3mez", "106", "odt", "r.odt", keyOf(dir, "luz"))}, "6", ""},
        {"ina", {file("I\xC3\xB1" "aki Zub\xC3\xAD" "a", "107", "cp1252", "r.txt", "# I\xC3\xB1" "aki Zub\xC3\xAD" "a\n" + keyOf(dir, "ina"))}, "6", ""},
        {"eva", {file("Eva Sanz", "108", "text", "a.txt", keyOf(dir, "eva")), file("Eva Sanz", "108", "text", "b.txt", keyOf(dir, "eva"))}, "0",
         notGraded + "SRC/Eva Sanz_108_assignsubmission_file_SEPa.txt (two answers files: a.txt and b.txt; name the one to grade as the exercise id)"},
        // Two files, one named as the exercise id: that one is graded.
        {"leo", {file("Leo Gil", "109", "text", "borrador.txt", "Paso 1 T\n"), file("Leo Gil", "109", "text", "leo.txt", keyOf(dir, "leo"))}, "6", ""},
        {"teo", {file("Teo Lara", "110", "text", "foto.jpg", "JFIF")}, "0",
         notGraded + "SRC/Teo Lara_110_assignsubmission_file_SEPfoto.jpg (not an answers file: save the answers as text)"},
        // One name, two students: refused by name for both.
        {"r1", {file("Ana Ruiz", "111", "text", "r.txt", keyOf(dir, "r1"))}, "0",
         notGraded + "SRC/Ana Ruiz_111_assignsubmission_file_SEPr.txt (\"Ana Ruiz\" is the name of r1, r2 on the roster: "
                     "--moodle-worksheet tells them apart)"},
        {"r2", Json::array(), "0", "same as r1"},
        {"zoe", Json::array(), "0", ""},
    };
}

// The class's exercises and keys from the roster, in a fresh folder.
std::string classFolder(const std::string& name)
{
    const std::string dir = freshFolder(name);
    writeFile(dir + "/roster.csv", ROSTER);
    CommandResult r = viewSteps({"--exercise-set", dir + "/roster.csv", "--out", dir + "/ex", "--keys", dir + "/keys"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    return dir;
}

// Moodle's download of plan at out (a .zip or a folder) in layout ("folders" or "flat").
void download(const std::string& out, const std::string& layout, const Json& plan)
{
    CommandResult r = runCommand({PYTHON, std::string(TESTS_DIR) + "/moodle_download.py", out, layout}, plan.dump());
    ASSERT_EQ(r.exitStatus, 0) << r.err;
}

TEST(MoodleDownload, EveryHandInIsGradedAsMoodleGivesItAndNoneIsMissing)
{
    const std::string dir = classFolder("moodle-download");
    const std::vector<HandIn> handIns = classHandIns(dir);
    Json plan = Json::array();
    for (const HandIn& h : handIns) {
        for (const Json& f : h.files) plan.push_back(f);
    }
    // Someone the roster does not have.
    plan.push_back(Json{{"name", "Ixchel Ek"}, {"participant", "150"}, {"as", "text"}, {"file", "r.txt"}, {"text", "Paso 1 T\n"}});
    struct Source {
        std::string path, layout, separator;
    };
    const std::vector<Source> sources = {{dir + "/folders.zip", "folders", "/"},
                                         {dir + "/flat.zip", "flat", ""},
                                         {dir + "/unpacked", "folders", "/"}};
    for (const Source& source : sources) {
        SCOPED_TRACE(source.path);
        download(source.path, source.layout, plan);
        CommandResult r = viewSteps({"--grade", dir + "/ex", "--answers", source.path, "--roster", dir + "/roster.csv"});
        EXPECT_EQ(r.exitStatus, 1) << r.err;  // hand-ins not graded
        const std::vector<std::vector<std::string>> sheet = readCsv(r.out);
        ASSERT_EQ(sheet.size(), handIns.size() + 1);
        const size_t right = columnOf(sheet, "steps right"), problem = columnOf(sheet, "problem");
        std::string r1Problem;
        for (size_t s = 0; s < handIns.size(); ++s) {
            const HandIn& h = handIns[s];
            const std::vector<std::string>& row = sheet[s + 1];
            EXPECT_EQ(row[0], h.id);
            EXPECT_EQ(row[right], h.right) << h.id << ": " << row[problem];
            std::string expected = h.problem == "same as r1" ? r1Problem : h.problem;
            for (const auto& [from, to] : {std::pair<std::string, std::string>{"SRC", source.path}, {"SEP", source.separator}}) {
                const size_t at = expected.find(from);
                if (at != std::string::npos) expected.replace(at, from.size(), to);
            }
            if (h.id == "r1") r1Problem = h.problem;
            EXPECT_EQ(row[problem], expected) << h.id;
            // A student who handed in is never "not answered".
            if (!h.files.empty() || h.id == "r2") {
                EXPECT_EQ(std::count(row.begin(), row.end(), "not answered"), 0) << h.id;
            }
        }
        EXPECT_EQ(r.err.rfind("13 students: 7 answers files read, 1 missing (every step not answered), 0 unreadable, "
                              "5 handed in but not graded.\n", 0),
                  0u)
            << r.err;
        EXPECT_NE(r.err.find("\nNo answers file: zoe\n"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("\nHanded in, not graded (grade these by hand):\n  noa: " + source.path), std::string::npos) << r.err;
        const std::string ina = source.path + "/I\xC3\xB1" "aki Zub\xC3\xAD" "a_107_assignsubmission_file_" + source.separator +
                                "r.txt: read as Windows-1252 text (Notepad's \"ANSI\")\n";
        EXPECT_NE(r.err.find("\nGraded, with a note:\n  " + ina), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("  " + source.path + "/Leo Gil_109_assignsubmission_file_" + source.separator + "borrador.txt: " +
                             "Leo Gil_109_assignsubmission_file_" + source.separator + "leo.txt is graded for the same student\n"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("  " + source.path + "/Ixchel Ek_150_assignsubmission_file_" + source.separator +
                             "r.txt: handed in by \"Ixchel Ek\", participant 150, who is no student of the roster; not graded\n"),
                  std::string::npos)
            << r.err;
    }
    // In Spanish, the teacher's summary speaks impersonally; the sheet says the same.
    CommandResult es = viewStepsWith({"LANGUAGE=es", "LANG=es_ES.UTF-8"},
                                     {"--grade", dir + "/ex", "--answers", dir + "/flat.zip", "--roster", dir + "/roster.csv"});
    EXPECT_EQ(es.exitStatus, 1);
    EXPECT_EQ(es.err.rfind("13 alumnos: 7 archivos de respuestas le\xC3\xAD" "dos; sin entregar: 1 (todos los pasos sin "
                           "responder); no se pudieron leer: 0; entregados sin corregir: 5.\n", 0),
              0u)
        << es.err;
    EXPECT_NE(es.err.find("\nEntregados, sin corregir (se corrigen a mano):\n  noa: " + dir +
                          "/flat.zip/Noa Ruiz_104_assignsubmission_file_foto.pdf (entregado en PDF, sin corregir: hay que "
                          "guardar las respuestas como texto)\n"),
              std::string::npos)
        << es.err;
    EXPECT_NE(es.out.find("\nteo,Teo,Lara,teo@uni.es,\"entregado, sin corregir\","), std::string::npos) << es.out;

    // Nothing of the zips was unpacked beside them.
    EXPECT_EQ(filesIn(dir), (std::set<std::string>{"ex", "flat.zip", "folders.zip", "keys", "roster.csv", "unpacked"}));
}

// A grading worksheet as Moodle's "Download grading worksheet" writes it (PHP's fputcsv:
// fields with a space, a comma or a quote in quotes), its header in one language.
struct WorksheetRow {
    std::string identifier, fullName, email, status, maximum;
};

std::string csvField(const std::string& field)
{
    if (field.find_first_of(" ,\"\n\r\t") == std::string::npos) return field;
    std::string quoted = "\"";
    for (char c : field) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// The worksheet's bytes; grades and feedbacks, when given, fill those fields of each row.
std::string worksheetText(const std::vector<std::string>& header, const std::vector<WorksheetRow>& rows,
                          const std::vector<std::string>& grades = {}, const std::vector<std::string>& feedbacks = {})
{
    std::string text;
    for (size_t c = 0; c < header.size(); ++c) text += (c ? "," : "") + csvField(header[c]);
    text += "\n";
    for (size_t r = 0; r < rows.size(); ++r) {
        const WorksheetRow& w = rows[r];
        const std::vector<std::string> fields = {w.identifier, w.fullName, w.email, w.status,
                                                 grades.empty() ? "" : grades[r], w.maximum, "Yes",
                                                 "Friday, 1 January 2027, 10:00 AM", "-",
                                                 feedbacks.empty() ? "" : feedbacks[r]};
        // The filled fields quoted only as CSV needs, the others as PHP quotes them.
        for (size_t c = 0; c < fields.size(); ++c) {
            const bool filled = c == 4 || c == 9;
            const bool plain = filled && fields[c].find_first_of(",\"\n") == std::string::npos;
            text += (c ? "," : "") + (plain ? fields[c] : csvField(fields[c]));
        }
        text += "\n";
    }
    return text;
}

// The text a Feedback comments cell shows, as Moodle renders its HTML: paragraphs apart by a
// blank line, <br> a line end, entities as their characters.
std::string shownFeedback(const std::string& html)
{
    const std::string script =
        "import html, sys\n"
        "t = sys.stdin.read()\n"
        "assert t.startswith('<p>') and t.endswith('</p>'), t\n"
        "t = t[3:-4].replace('</p><p>', '\\n\\n').replace('<br>', '\\n')\n"
        "assert '<' not in t and '>' not in t, t\n"
        "sys.stdout.write(html.unescape(t) + '\\n')\n";
    CommandResult r = runCommand({PYTHON, "-c", script}, html);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    return r.out;
}

TEST(MoodleWorksheet, GradesAndFeedbackGoBackAsMoodleTakesThemAndNothingElseChanges)
{
    const std::string dir = classFolder("moodle-worksheet");
    Json plan = Json::array();
    for (const HandIn& h : classHandIns(dir)) {
        for (const Json& f : h.files) plan.push_back(f);
    }
    download(dir + "/submissions.zip", "folders", plan);
    const std::vector<std::string> english = {"Identifier", "Full name", "Email address", "Status", "Grade",
                                              "Maximum Grade", "Grade can be changed", "Last modified (submission)",
                                              "Last modified (grade)", "Feedback comments"};
    const std::vector<std::string> spanish = {"Identificador", "Nombre completo", "Direcci\xC3\xB3n de correo", "Estado",
                                              "Calificaci\xC3\xB3n", "Calificaci\xC3\xB3n m\xC3\xA1xima",
                                              "Se puede cambiar la calificaci\xC3\xB3n",
                                              "\xC3\x9Altima modificaci\xC3\xB3n (entrega)",
                                              "\xC3\x9Altima modificaci\xC3\xB3n (calificaci\xC3\xB3n)",
                                              "Comentarios de retroalimentaci\xC3\xB3n"};
    // The two Ana Ruiz told apart by their email; ana's row names her as Moodle does.
    struct Case {
        std::vector<std::string> header;
        std::string participant, maximum;
        std::vector<std::string> grades;  // ana 6/6, sean 5/6, r1 6/6, r2 none, zoe none, noa not graded
    };
    const std::vector<Case> cases = {
        {english, "Participant ", "10.00", {"10.00", "8.33", "10.00", "", "", ""}},
        {spanish, "Participante ", "10,00", {"10,00", "8,33", "10,00", "", "", ""}},
        // 5/6 of 7.5 is 6.25 exactly; of 100, 83.333…
        {english, "Participant ", "7.50", {"7.50", "6.25", "7.50", "", "", ""}},
        // No decimal mark to follow: a point, which Moodle reads in every language.
        {spanish, "Participante ", "100", {"100.00", "83.33", "100.00", "", "", ""}},
        // 5/6 of 0.15 is 0.125 exactly: half up, 0.13.
        {english, "Participant ", "0.15", {"0.15", "0.13", "0.15", "", "", ""}},
    };
    const std::vector<std::string> ids = {"ana", "sean", "r1", "r2", "zoe", "noa"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.participant + c.maximum);
        const std::vector<WorksheetRow> rows = {
            {c.participant + "101", "Ana Mar\xC3\xAD" "a P\xC3\xA9rez", "ana@uni.es", "Submitted for grading", c.maximum},
            {c.participant + "102", "Se\xC3\xA1n O'Connor", "sean@uni.es", "Submitted for grading", c.maximum},
            {c.participant + "111", "Ana Ruiz", "r1@uni.es", "Submitted for grading", c.maximum},
            {c.participant + "112", "Ana Ruiz", "r2@uni.es", "No submission", c.maximum},
            {c.participant + "113", "Zoe Paz", "zoe@uni.es", "No submission", c.maximum},
            {c.participant + "104", "Noa Ruiz", "noa@uni.es", "Submitted for grading", c.maximum},
        };
        const std::string worksheet = worksheetText(c.header, rows);
        writeFile(dir + "/worksheet.csv", worksheet);
        CommandResult r = viewSteps({"--grade", dir + "/ex", "--answers", dir + "/submissions.zip", "--roster", dir + "/roster.csv",
                                     "--moodle-worksheet", dir + "/worksheet.csv", "--out", dir + "/graded.csv",
                                     "--feedback-zip", dir + "/feedback.zip", "--feedback", dir + "/back"});
        EXPECT_EQ(r.exitStatus, 1) << r.err;
        // r1 graded: the worksheet's email says which Ana Ruiz handed in.
        const std::vector<std::vector<std::string>> sheet = readCsv(r.out);
        ASSERT_EQ(sheet.size(), 14u);
        EXPECT_EQ(sheet[11][0], "r1");
        EXPECT_EQ(sheet[11][columnOf(sheet, "steps right")], "6");
        EXPECT_EQ(sheet[12][columnOf(sheet, "problem")], "");

        // Every byte as it came but the grades and the feedback.
        const std::string graded = fileText(dir + "/graded.csv");
        const std::vector<std::vector<std::string>> back = readCsv(graded);
        ASSERT_EQ(back.size(), rows.size() + 1);
        std::vector<std::string> feedbacks;
        for (size_t row = 1; row < back.size(); ++row) {
            feedbacks.push_back(back[row].at(9));
            EXPECT_EQ(shownFeedback(back[row][9]), fileText(dir + "/back/" + ids[row - 1] + ".txt")) << ids[row - 1];
        }
        EXPECT_EQ(graded, worksheetText(c.header, rows, c.grades, feedbacks));

        // The feedback zip: each student's feedback whom the worksheet or the download names
        // (all but r2 and zoe by the download, they by the worksheet), in Moodle's names.
        const std::string script =
            "import json, sys, zipfile\n"
            "z = zipfile.ZipFile(sys.argv[1])\n"
            "print(json.dumps({i.filename: z.read(i).decode('utf-8') for i in z.infolist()}))\n";
        CommandResult zip = runCommand({PYTHON, "-c", script, dir + "/feedback.zip"});
        ASSERT_EQ(zip.exitStatus, 0) << zip.err;
        const std::map<std::string, std::string> files = Json::parse(zip.out).get<std::map<std::string, std::string>>();
        std::map<std::string, std::string> expected;
        for (const HandIn& h : classHandIns(dir)) {
            if (h.files.empty()) continue;
            std::string name = h.files[0]["name"].get<std::string>();
            if (name.find('\'') != std::string::npos) name.erase(name.find('\''), 1);
            expected[name + "_" + h.files[0]["participant"].get<std::string>() + "_assignsubmission_file_feedback.txt"] =
                fileText(dir + "/back/" + h.id + ".txt");
        }
        for (size_t row = 0; row < rows.size(); ++row) {
            const std::string number = rows[row].identifier.substr(c.participant.size());
            // The name as the download writes it: the apostrophe dropped.
            std::string name = rows[row].fullName;
            if (name.find('\'') != std::string::npos) name.erase(name.find('\''), 1);
            expected[name + "_" + number + "_assignsubmission_file_feedback.txt"] =
                fileText(dir + "/back/" + ids[row] + ".txt");
        }
        EXPECT_EQ(files, expected);
    }

    // Neither Moodle output may land on an input: the worksheet, or the download itself.
    const std::string worksheet = fileText(dir + "/worksheet.csv"), zip = fileText(dir + "/submissions.zip");
    CommandResult clash = viewSteps({"--grade", dir + "/ex", "--answers", dir + "/submissions.zip", "--moodle-worksheet",
                                     dir + "/worksheet.csv", "--out", dir + "/worksheet.csv"});
    EXPECT_EQ(clash.exitStatus, 2);
    EXPECT_EQ(clash.err, "--out " + dir + "/worksheet.csv would replace " + dir +
                             "/worksheet.csv, which --moodle-worksheet reads; nothing was written\n");
    clash = viewSteps({"--grade", dir + "/ex", "--answers", dir + "/submissions.zip", "--roster", dir + "/roster.csv",
                       "--feedback-zip", dir + "/submissions.zip"});
    EXPECT_EQ(clash.exitStatus, 2);
    EXPECT_EQ(clash.err, "--feedback-zip " + dir + "/submissions.zip would replace " + dir +
                             "/submissions.zip, which --answers reads; nothing was written\n");
    EXPECT_EQ(fileText(dir + "/worksheet.csv"), worksheet);
    EXPECT_EQ(fileText(dir + "/submissions.zip"), zip);
    // Without the roster nobody of the download is a student: no feedback zip to make.
    clash = viewSteps({"--grade", dir + "/ex", "--answers", dir + "/submissions.zip", "--feedback-zip", dir + "/f.zip"});
    EXPECT_EQ(clash.exitStatus, 2);
    EXPECT_EQ(clash.err, "--feedback-zip: no student is a participant of the download or the worksheet, so no "
                         "feedback goes to Moodle; nothing was written\n");
    EXPECT_FALSE(filesIn(dir).count("f.zip"));

    // Read back as the next run's worksheet: the same bytes come out again.
    CommandResult again = viewSteps({"--grade", dir + "/ex", "--answers", dir + "/submissions.zip", "--roster",
                                     dir + "/roster.csv", "--moodle-worksheet", dir + "/graded.csv", "--out", dir + "/again.csv"});
    EXPECT_EQ(again.exitStatus, 1) << again.err;
    EXPECT_EQ(fileText(dir + "/again.csv"), fileText(dir + "/graded.csv"));
}

TEST(MoodleWorksheet, TheIdNumberSaysWhoAParticipantIsBeforeTheEmailAndTheName)
{
    // Two Ana Ruiz; the worksheet shows the site's ID number ("Número de ID"), which is the
    // roster's id, and an email each of the other one: the ID number decides.
    const std::string dir = classFolder("moodle-id-number");
    // And a hand-in of someone the roster does not have: the run's only fault, exit 1.
    download(dir + "/submissions.zip", "flat",
             Json::array({Json{{"name", "Ana Ruiz"}, {"participant", "7"}, {"as", "text"}, {"file", "r.txt"}, {"text", keyOf(dir, "r2")}},
                          Json{{"name", "Ixchel Ek"}, {"participant", "9"}, {"as", "text"}, {"file", "r.txt"}, {"text", "#\n"}}}));
    writeFile(dir + "/worksheet.csv",
              "Identificador,\"Nombre completo\",\"N\xC3\xBAmero de ID\",\"Direcci\xC3\xB3n de correo\",Calificaci\xC3\xB3n,"
              "\"Calificaci\xC3\xB3n m\xC3\xA1xima\",\"Comentarios de retroalimentaci\xC3\xB3n\"\n"
              "\"Participante 7\",\"Ana Ruiz\",r2,r1@uni.es,,10,\n"
              "\"Participante 8\",\"Ana Ruiz\",r1,r2@uni.es,,10,\n");
    CommandResult r = viewSteps({"--grade", dir + "/ex", "--answers", dir + "/submissions.zip", "--roster", dir + "/roster.csv",
                                 "--moodle-worksheet", dir + "/worksheet.csv", "--out", dir + "/graded.csv"});
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_NE(r.err.find("/submissions.zip/Ixchel Ek_9_assignsubmission_file_r.txt: handed in by \"Ixchel Ek\", participant 9, "
                         "who is no student of the roster; not graded\n"),
              std::string::npos)
        << r.err;
    const std::vector<std::vector<std::string>> sheet = readCsv(r.out);
    ASSERT_EQ(sheet.size(), 14u) << r.err;
    const size_t right = columnOf(sheet, "steps right");
    EXPECT_EQ(sheet[11][0] + " " + sheet[11][right], "r1 0");
    EXPECT_EQ(sheet[12][0] + " " + sheet[12][right], "r2 6");
    const std::vector<std::vector<std::string>> back = readCsv(fileText(dir + "/graded.csv"));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[1][4], "10.00");
    EXPECT_EQ(back[2][4], "");
    EXPECT_EQ(back[2][6].find("<p>Feedback for r1</p>"), 0u) << back[2][6];
}

TEST(MoodleWorksheet, AWorksheetWithoutItsColumnsIsRefusedAndNothingIsWritten)
{
    const std::string dir = classFolder("moodle-worksheet-refused");
    download(dir + "/submissions.zip", "flat", Json::array());
    writeFile(dir + "/worksheet.csv", "id,name\nana,Ana\n");
    CommandResult r = viewSteps({"--grade", dir + "/ex", "--answers", dir + "/submissions.zip", "--moodle-worksheet",
                                 dir + "/worksheet.csv", "--out", dir + "/graded.csv", "--feedback-zip", dir + "/f.zip"});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.out, "");
    const std::string header = "its header is \"id\", \"name\"\n";
    EXPECT_EQ(r.err, "--moodle-worksheet: " + dir + "/worksheet.csv: no column Identifier, as Moodle's grading worksheet has; " + header +
                         "--moodle-worksheet: " + dir + "/worksheet.csv: no column Grade, as Moodle's grading worksheet has; " + header +
                         "--moodle-worksheet: " + dir + "/worksheet.csv: no column Maximum grade, as Moodle's grading worksheet has; " + header +
                         "--moodle-worksheet: " + dir + "/worksheet.csv: no column Feedback comments, as Moodle's grading worksheet has; " + header);
    EXPECT_FALSE(filesIn(dir).count("graded.csv") || filesIn(dir).count("f.zip"));
    // --out beside --grade fills a worksheet: without one it is refused.
    r = viewSteps({"--grade", dir + "/ex", "--answers", dir + "/submissions.zip", "--out", dir + "/graded.csv"});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.err, "--out: with --grade, only with --moodle-worksheet, the worksheet it fills\n");
}

TEST(HandIns, NearMissNamesAreTheStudentsAndLinksOrDevicesAreNeverRead)
{
    const std::string dir = freshFolder("hand-ins-near");
    writeFile(dir + "/roster.csv", "id\nana\nbo\ncy\nde\ned\nfi\ncarla\ngus\n");
    ASSERT_EQ(viewSteps({"--exercise-set", dir + "/roster.csv", "--out", dir + "/ex", "--keys", dir + "/keys"}).exitStatus, 0);
    const std::string answers = dir + "/answers";
    ASSERT_EQ(mkdir(answers.c_str(), 0777), 0);
    const std::map<std::string, std::string> named = {
        {"ana", "ana.txt.txt"}, {"bo", "bo .txt"}, {"cy", "cy(1).txt"}, {"de", "DE.TXT"}, {"ed", "ed.txt.docx"}};
    for (const auto& [id, name] : named) {
        if (id == "ed") {
            const std::string script =
                "import docx, sys\nd = docx.Document()\n"
                "for line in open(sys.argv[1]).read().splitlines(): d.add_paragraph(line)\n"
                "d.save(sys.argv[2])\n";
            ASSERT_EQ(runCommand({PYTHON, "-c", script, dir + "/keys/ed.txt", answers + "/" + name}).exitStatus, 0);
        } else {
            writeFile(answers + "/" + name, fileText(dir + "/keys/" + id + ".txt"));
        }
    }
    // carla's answers a link to a file outside the folder; fi's a FIFO; gus's exercise a link.
    writeFile(dir + "/secret.txt", "secret-token: hunter2\n");
    ASSERT_EQ(symlink((dir + "/secret.txt").c_str(), (answers + "/carla.txt").c_str()), 0);
    ASSERT_EQ(mkfifo((answers + "/fi.txt").c_str(), 0644), 0);
    ASSERT_EQ(rename((dir + "/ex/gus.view").c_str(), (dir + "/gus.view").c_str()), 0);
    ASSERT_EQ(symlink((dir + "/gus.view").c_str(), (dir + "/ex/gus.view").c_str()), 0);
    writeFile(answers + "/gus.txt", fileText(dir + "/keys/gus.txt"));
    ASSERT_EQ(mkfifo((dir + "/ex/zz.view").c_str(), 0644), 0);

    CommandResult r = viewSteps({"--grade", dir + "/ex", "--answers", answers, "--roster", dir + "/roster.csv",
                                 "--feedback", dir + "/back"});
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    const std::vector<std::vector<std::string>> sheet = readCsv(r.out);
    ASSERT_EQ(sheet.size(), 9u);
    const size_t right = columnOf(sheet, "steps right"), problem = columnOf(sheet, "problem");
    for (size_t s = 1; s <= 5; ++s) EXPECT_EQ(sheet[s][right], "6") << sheet[s][0];
    EXPECT_EQ(sheet[6][problem], "handed in, not graded: " + answers + "/fi.txt (not a file)");
    EXPECT_EQ(sheet[7][problem], "handed in, not graded: " + answers + "/carla.txt (a link)");
    EXPECT_EQ(sheet[8][1], "no exercise");  // gus: his exercise is a link, not read
    for (const auto& [id, name] : named) {
        EXPECT_NE(r.err.find("  " + answers + "/" + name + ": graded as the answers of " + id + " (" + id + ".txt)\n"), std::string::npos)
            << r.err;
    }
    EXPECT_NE(r.err.find("  " + dir + "/ex/gus.view: not graded: a link\n  " + dir + "/ex/zz.view: not graded: not a file\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(fileText(dir + "/back/carla.txt"),
              "Feedback for carla\n\nYou handed in your work, but it was not graded: " + answers +
                  "/carla.txt (a link). It will be graded by hand.\n");
    // Nothing of the linked file anywhere.
    for (const std::string& text : {r.out, r.err, fileText(dir + "/back/carla.txt")}) {
        EXPECT_EQ(text.find("hunter2"), std::string::npos);
    }

    // A link inside a zip is not read either.
    const Json plan = Json::array({Json{{"name", "Carla"}, {"participant", "7"}, {"as", "link"}, {"file", "r.txt"},
                                        {"text", dir + "/secret.txt"}}});
    download(dir + "/sub.zip", "flat", plan);
    r = viewSteps({"--grade", dir + "/ex", "--answers", dir + "/sub.zip"});
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    const std::vector<std::vector<std::string>> zipped = readCsv(r.out);
    ASSERT_GE(zipped.size(), 2u);
    bool carla = false;
    for (const std::vector<std::string>& row : zipped) {
        if (row[0] != "carla") continue;
        carla = true;
        EXPECT_EQ(row.back(), "handed in, not graded: " + dir + "/sub.zip/Carla_7_assignsubmission_file_r.txt (a link)");
    }
    EXPECT_TRUE(carla) << r.out;
}

TEST(HandIns, ADamagedOrHugeHandInIsNamedAndNothingBeyondAStudentsFoldersIsRead)
{
    const std::string dir = freshFolder("hand-ins-damaged");
    writeFile(dir + "/roster.csv", "id\nana\nbo\ncy\ndora\ngus\n");
    ASSERT_EQ(viewSteps({"--exercise-set", dir + "/roster.csv", "--out", dir + "/ex", "--keys", dir + "/keys"}).exitStatus, 0);
    ASSERT_EQ(unlink((dir + "/ex/gus.view").c_str()), 0);  // gus is on the roster without an exercise
    // ana: a .docx whose document is not XML; bo: a stored file whose bytes were damaged
    // (its CRC fails); cy: 40 MiB of spaces, deflated; dora: a PDF cut short.
    const std::string script =
        "import sys, zipfile\n"
        "out, key = sys.argv[1], open(sys.argv[2], 'rb').read()\n"
        "with zipfile.ZipFile(out + '/ana.docx', 'w') as d:\n"
        "    d.writestr('[Content_Types].xml', '<Types/>')\n"
        "    d.writestr('word/document.xml', '<w:document><w:body><w:p>')\n"
        "with zipfile.ZipFile(out + '/sub.zip', 'w') as z:\n"
        "    z.writestr(zipfile.ZipInfo('bo_2_assignsubmission_file_r.txt'), key)\n"
        "    z.writestr('cy_3_assignsubmission_file_r.txt', b' ' * (40 << 20), zipfile.ZIP_DEFLATED)\n"
        "    z.writestr('gus_5_assignsubmission_file_foto.jpg', b'JFIF')\n"
        "    z.writestr('dora_4_assignsubmission_file_hoja.pdf', b'%PDF-1.4 cut short')\n"
        "    z.writestr('ana_1_assignsubmission_file_ana.docx', open(out + '/ana.docx', 'rb').read())\n"
        "data = bytearray(open(out + '/sub.zip', 'rb').read())\n"
        "at = data.find(key[:40])\n"
        "data[at + 20] ^= 1\n"
        "open(out + '/sub.zip', 'wb').write(data)\n";
    CommandResult made = runCommand({PYTHON, "-c", script, dir, dir + "/keys/bo.txt"});
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    CommandResult r = viewSteps({"--grade", dir + "/ex", "--answers", dir + "/sub.zip", "--roster", dir + "/roster.csv"});
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    const std::vector<std::vector<std::string>> sheet = readCsv(r.out);
    ASSERT_EQ(sheet.size(), 6u) << r.out;
    const size_t problem = columnOf(sheet, "problem");
    const std::string zip = dir + "/sub.zip/";
    EXPECT_EQ(sheet[1][problem].rfind(zip + "ana_1_assignsubmission_file_ana.docx: cannot read the document: its text is not XML: ", 0), 0u)
        << sheet[1][problem];
    EXPECT_EQ(sheet[4][problem], zip + "dora_4_assignsubmission_file_hoja.pdf: cannot read the document: not a PDF that can be read");
    EXPECT_EQ(sheet[1][1], "unreadable");
    EXPECT_EQ(sheet[2][problem].rfind("handed in, not graded: " + zip + "bo_2_assignsubmission_file_r.txt (cannot be read: ", 0), 0u)
        << sheet[2][problem];
    EXPECT_EQ(sheet[3][problem], "handed in, not graded: " + zip + "cy_3_assignsubmission_file_r.txt (too long for an answers file)");
    EXPECT_EQ(sheet[5][1], "no exercise") << "gus has no exercise, whatever he handed in";
    EXPECT_EQ(sheet[5][problem], "");
    EXPECT_EQ(r.err.rfind("5 students: 0 answers files read, 0 missing (every step not answered), 2 unreadable, "
                          "2 handed in but not graded.\n", 0),
              0u)
        << r.err;

    // In a folder, a student's files are read five folders deep: four below the student's.
    const std::string unpacked = dir + "/unpacked";
    download(unpacked, "folders",
             Json::array({Json{{"name", "dora"}, {"participant", "4"}, {"as", "text"}, {"file", "a/b/c/r.txt"}, {"text", keyOf(dir, "dora")}},
                          Json{{"name", "cy"}, {"participant", "3"}, {"as", "text"}, {"file", "a/b/c/d/r.txt"}, {"text", keyOf(dir, "cy")}}}));
    r = viewSteps({"--grade", dir + "/ex", "--answers", unpacked, "--roster", dir + "/roster.csv"});
    const std::vector<std::vector<std::string>> deep = readCsv(r.out);
    ASSERT_EQ(deep.size(), 6u) << r.err;
    EXPECT_EQ(deep[4][columnOf(deep, "steps right")], "6");
    EXPECT_EQ(deep[3][problem], "handed in, not graded: " + unpacked + "/cy_3_assignsubmission_file_/a/b/c/d (not a file)");
}

}  // namespace
