// A run's outputs against its inputs and its interruptions, as a teacher meets them: files
// on disk, links and hard links made here, a run stopped by a signal sent to the running
// process, a crash's leftovers found by the next run.
#include "run_command.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// Everything under folder, by path: a file's bytes, a link's text ("-> text"), a folder
// ("/"), so that a run that changed anything is seen.
std::map<std::string, std::string> everything(const std::string& folder)
{
    std::map<std::string, std::string> found;
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) return found;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = folder + "/" + name;
        struct stat info;
        lstat(path.c_str(), &info);
        if (S_ISLNK(info.st_mode)) {
            char text[4096];
            const ssize_t n = readlink(path.c_str(), text, sizeof text);
            found[path] = "-> " + std::string(text, static_cast<size_t>(n > 0 ? n : 0));
        } else if (S_ISDIR(info.st_mode)) {
            found[path] = "/";
            for (const auto& [p, what] : everything(path)) found[p] = what;
        } else {
            found[path] = fileText(path);
        }
    }
    closedir(listing);
    return found;
}

// A class as the teacher has it: a roster of three, their exercises in ex/ and their
// answers in answers/ (the keys, so every answer is right).
struct Class {
    std::string dir, roster, ex, answers;
};

Class makeClass(const std::string& name, const std::string& students = "id\nana\nbruno\ncarla\n")
{
    Class c;
    c.dir = freshFolder(name);
    c.roster = c.dir + "/roster.csv";
    c.ex = c.dir + "/ex";
    c.answers = c.dir + "/answers";
    writeFile(c.roster, students);
    const CommandResult r = viewSteps({"--exercise-set", c.roster, "--out", c.ex, "--keys", c.answers});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    return c;
}

std::vector<std::string> grade(const Class& c, std::vector<std::string> more)
{
    std::vector<std::string> args = {"--grade", c.ex, "--answers", c.answers, "--roster", c.roster};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(Outputs, NoOutputMayLandOnAnInputWhateverItsSpelling)
{
    const Class c = makeClass("outputs-clash");
    const std::string d = c.dir;
    // Other names for the inputs: a link to the answers folder, a hard link to an answers
    // file, a folder of feedback whose ana.txt is a link to ana's answers.
    ASSERT_EQ(symlink("answers", (d + "/answers-link").c_str()), 0);
    ASSERT_EQ(link((c.answers + "/ana.txt").c_str(), (d + "/hard.txt").c_str()), 0);
    ASSERT_EQ(mkdir((d + "/fb").c_str(), 0755), 0);
    ASSERT_EQ(symlink("../answers/ana.txt", (d + "/fb/ana.txt").c_str()), 0);
    ASSERT_EQ(link(c.roster.c_str(), (d + "/roster.pdf").c_str()), 0);
    writeFile(d + "/old.csv", "last week's sheet\n");
    ASSERT_EQ(symlink("old.csv", (d + "/old-link.csv").c_str()), 0);
    writeFile(d + "/house.svg", viewSteps({"--exercise", "7"}).out);
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {grade(c, {"--feedback", c.answers}),
         "--feedback " + c.answers + " would write into " + c.answers +
             ", the folder that --answers reads; nothing was written\n"},
        {grade(c, {"--feedback", d + "/./answers/"}),
         "--feedback " + d + "/./answers would write into " + c.answers +
             ", the folder that --answers reads; nothing was written\n"},
        {grade(c, {"--feedback", d + "/answers-link"}),
         "--feedback " + d + "/answers-link would write into " + c.answers +
             ", the folder that --answers reads; nothing was written\n"},
        {grade(c, {"--feedback", c.ex}),
         "--feedback " + c.ex + " would write into " + c.ex +
             ", the folder that --grade reads; nothing was written\n"},
        {grade(c, {"--feedback", d + "/fb"}),
         "--feedback " + d + "/fb/ana.txt would replace " + c.answers +
             "/ana.txt, which --answers reads; nothing was written\n"},
        {grade(c, {"--sheet", c.roster}),
         "--sheet " + c.roster + " would replace " + c.roster + ", which --roster reads; nothing was written\n"},
        {grade(c, {"--summary", c.roster}),
         "--summary " + c.roster + " would replace " + c.roster + ", which --roster reads; nothing was written\n"},
        {grade(c, {"--summary", c.answers + "/bruno.txt"}),
         "--summary " + c.answers + "/bruno.txt would replace " + c.answers +
             "/bruno.txt, which --answers reads; nothing was written\n"},
        {grade(c, {"--summary", d + "/hard.txt"}),
         "--summary " + d + "/hard.txt would replace " + c.answers +
             "/ana.txt, which --answers reads; nothing was written\n"},
        {grade(c, {"--sheet", c.ex + "/carla.view"}),
         "--sheet " + c.ex + "/carla.view would replace " + c.ex +
             "/carla.view, which --grade reads; nothing was written\n"},
        // An output that clashes, beside outputs that do not: nothing is written at all.
        {grade(c, {"--feedback", d + "/new-fb", "--summary", d + "/s.txt", "--sheet", c.roster}),
         "--sheet " + c.roster + " would replace " + c.roster + ", which --roster reads; nothing was written\n"},
        // Two outputs that are one file, new or there already.
        {grade(c, {"--summary", d + "/s.txt", "--sheet", d + "/./s.txt"}),
         "--summary " + d + "/s.txt and --sheet " + d + "/./s.txt would be one file; nothing was written\n"},
        {grade(c, {"--sheet", d + "/old.csv", "--summary", d + "/old-link.csv"}),
         "--summary " + d + "/old-link.csv and --sheet " + d + "/old.csv would be one file; nothing was written\n"},
        {{"--exercise-set", d + "/roster.pdf", "--out", d + "/more", "--handouts", c.roster + ".pdf",
          "--handout-keys", d + "/roster.pdf"},
         "--handout-keys " + d + "/roster.pdf would replace " + d +
             "/roster.pdf, which --exercise-set reads; nothing was written\n"},
        {{d + "/house.svg", "--stages", d + "/house.svg"},
         "--stages " + d + "/house.svg would replace the view file " + d + "/house.svg; nothing was written\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args[0] + " ... " + k.args.back());
        const auto before = everything(d);
        const CommandResult r = viewSteps(k.args);
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, k.err);
        EXPECT_EQ(everything(d), before);
    }
    // The exercise set's own folder, with the roster hard-linked where an exercise goes.
    ASSERT_EQ(mkdir((d + "/again").c_str(), 0755), 0);
    ASSERT_EQ(link(c.roster.c_str(), (d + "/again/bruno.view").c_str()), 0);
    const auto before = everything(d);
    const CommandResult r = viewSteps({"--exercise-set", c.roster, "--out", d + "/again", "--force"});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "--out " + d + "/again/bruno.view would replace " + c.roster +
                         ", which --exercise-set reads; nothing was written\n");
    EXPECT_EQ(everything(d), before);
    // And the regrade after all this still finds every student's answers.
    const CommandResult regrade = viewSteps(grade(c, {}));
    EXPECT_EQ(regrade.exitStatus, 0) << regrade.err;
    EXPECT_NE(regrade.err.find("3 answers files read"), std::string::npos) << regrade.err;
}

// The feedback, the sheet and the summary are written only when all of them can be: a sheet
// that cannot be written leaves the old feedback, the old summary and no new folder.
TEST(Outputs, GradeWritesFeedbackSheetAndSummaryAllOrNone)
{
    const Class c = makeClass("outputs-all-or-none");
    const std::string d = c.dir;
    ASSERT_EQ(mkdir((d + "/old-fb").c_str(), 0755), 0);
    writeFile(d + "/old-fb/ana.txt", "last week's feedback\n");
    writeFile(d + "/summary.txt", "last week's summary\n");
    writeFile(d + "/locked.csv", "last week's sheet\n", 0444);
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {grade(c, {"--feedback", d + "/old-fb", "--summary", d + "/summary.txt", "--sheet", d + "/locked.csv"}),
         "--sheet: cannot write " + d + "/locked.csv: it is read-only\n"},
        {grade(c, {"--feedback", d + "/new/fb", "--summary", d + "/summary.txt", "--sheet", "/dev/full"}),
         "--sheet: cannot write /dev/full: No space left on device\n"},
        {grade(c, {"--feedback", d + "/old-fb", "--sheet", d + "/s.csv", "--summary", "/dev/full"}),
         "--summary: cannot write /dev/full: No space left on device\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.err);
        const auto before = everything(d);
        const CommandResult r = viewSteps(k.args);
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, k.err);
        EXPECT_EQ(everything(d), before);
    }
    // Once all can be written, all are.
    const CommandResult r =
        viewSteps(grade(c, {"--feedback", d + "/old-fb", "--summary", d + "/summary.txt", "--sheet", d + "/s.csv"}));
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(filesIn(d + "/old-fb"), (std::set<std::string>{"ana.txt", "bruno.txt", "carla.txt"}));
    EXPECT_NE(fileText(d + "/old-fb/ana.txt"), "last week's feedback\n");
    EXPECT_NE(fileText(d + "/summary.txt").find("3 answers files read"), std::string::npos);
    EXPECT_EQ(fileText(d + "/s.csv").substr(0, 6), "\xEF\xBB\xBFid,");  // CSV UTF-8
}

// Said once it is true: with standard output full, the files --force replaced are their old
// selves again and the folders made are gone.
TEST(Outputs, WhatCannotBeSaidIsTakenBackEvenWhenReplaced)
{
    const std::string d = freshFolder("outputs-said");
    writeFile(d + "/roster.csv", "id\nana\nbo\n");
    ASSERT_EQ(mkdir((d + "/ex").c_str(), 0755), 0);
    writeFile(d + "/ex/ana.view", "old ana\n", 0640);
    const auto before = everything(d);
    const CommandResult r = runCommand({"/bin/sh", "-c",
                                        std::string(VIEW_STEPS_PATH) + " --exercise-set " + d +
                                            "/roster.csv --out " + d + "/ex --keys " + d +
                                            "/keys --force > /dev/full"});
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_EQ(r.err, "view-steps: cannot write standard output: No space left on device\n");
    EXPECT_EQ(everything(d), before);
    struct stat info;
    ASSERT_EQ(stat((d + "/ex/ana.view").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// view-steps started with its output and errors into files of folder, not waited for; with
// ignored, that signal ignored as nohup starts a command.
pid_t start(const std::vector<std::string>& args, const std::string& folder, int ignored = 0)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (ignored != 0) signal(ignored, SIG_IGN);
        const int out = open((folder + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open((folder + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        static std::string program = VIEW_STEPS_PATH;
        argv.push_back(program.data());
        std::vector<std::string> copies = args;
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        setenv("LANGUAGE", "en", 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Whether folder holds a temporary of the writer.
bool holdsTemporary(const std::string& folder)
{
    for (const std::string& name : filesIn(folder)) {
        if (name.rfind(".view-steps-", 0) == 0) return true;
    }
    return false;
}

// How a process ended: the signal that ended it, or -1.
int endingSignal(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

std::string roster(int students)
{
    std::string text = "id\n";
    for (int s = 0; s < students; ++s) text += "s" + std::to_string(10000 + s) + "\n";
    return text;
}

// A signal while the files are being written: the run ends by it, as it would have, and
// leaves everything as it was: no exercise, no temporary, no folder of its own.
TEST(Interrupted, ASignalLeavesNothingHalfDone)
{
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        const std::string d = freshFolder("interrupted-set");
        const std::string logs = freshFolder("interrupted-logs");
        writeFile(d + "/roster.csv", roster(20000));
        const auto before = everything(d);
        const pid_t pid = start({"--exercise-set", d + "/roster.csv", "--out", d + "/ex", "--keys", d + "/keys"}, logs);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!holdsTemporary(d + "/ex") && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(holdsTemporary(d + "/ex")) << "the run wrote no temporary";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(kill(pid, sig), 0);
        EXPECT_EQ(endingSignal(pid), sig);
        EXPECT_EQ(everything(d), before);
        EXPECT_EQ(fileText(logs + "/stdout"), "") << "said written before the files were";
    }
}

// Started as nohup starts it, the run keeps ignoring SIGHUP and writes the whole set.
TEST(Interrupted, ASignalTheRunWasStartedIgnoringStaysIgnored)
{
    const std::string d = freshFolder("interrupted-nohup");
    const std::string logs = freshFolder("interrupted-nohup-logs");
    writeFile(d + "/roster.csv", roster(5000));
    const pid_t pid = start({"--exercise-set", d + "/roster.csv", "--out", d + "/ex"}, logs, SIGHUP);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!holdsTemporary(d + "/ex") && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(holdsTemporary(d + "/ex"));
    ASSERT_EQ(kill(pid, SIGHUP), 0);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(filesIn(d + "/ex").size(), 5000u);
    EXPECT_EQ(fileText(logs + "/stdout").rfind("5000 exercises written", 0), 0u);
}

// A signal once the files have begun to take their names: the ones in place are taken back,
// a replaced one its old contents again.
TEST(Interrupted, ASignalWhileFilesTakeTheirNamesTakesThemBack)
{
    const std::string d = freshFolder("interrupted-commit");
    const std::string logs = freshFolder("interrupted-commit-logs");
    writeFile(d + "/roster.csv", roster(20000));
    ASSERT_EQ(mkdir((d + "/ex").c_str(), 0755), 0);
    writeFile(d + "/ex/s29999.view", "last week's exercise\n");
    const auto before = everything(d);
    const pid_t pid = start({"--exercise-set", d + "/roster.csv", "--out", d + "/ex", "--keys", d + "/keys",
                             "--force"},
                            logs);
    const std::string first = d + "/ex/s10000.view";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    struct stat info;
    while (stat(first.c_str(), &info) != 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(stat(first.c_str(), &info), 0) << "no file took its name";
    ASSERT_EQ(kill(pid, SIGINT), 0);
    EXPECT_EQ(endingSignal(pid), SIGINT);
    EXPECT_EQ(everything(d), before);
    EXPECT_EQ(fileText(logs + "/stdout"), "");
}

// A regrade stopped while it writes the feedback: last week's feedback is as it was.
TEST(Interrupted, ASignalInAGradeKeepsTheOldFeedback)
{
    const Class c = makeClass("interrupted-grade", roster(8000));
    const std::string logs = freshFolder("interrupted-grade-logs");
    const std::string fb = c.dir + "/fb";
    ASSERT_EQ(viewSteps(grade(c, {"--feedback", fb})).exitStatus, 0);
    writeFile(fb + "/s10000.txt", "last week's feedback\n");
    const auto before = everything(c.dir);
    const pid_t pid = start(grade(c, {"--feedback", fb, "--sheet", c.dir + "/sheet.csv"}), logs);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!holdsTemporary(fb) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(holdsTemporary(fb));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(endingSignal(pid), SIGTERM);
    EXPECT_EQ(everything(c.dir), before);
}

// A crash's temporaries (made here as one leaves them) are neither graded nor listed, and
// the next run removes them; those of a live run, which holds its folder, are left alone.
TEST(Interrupted, ACrashesLeftoversAreRemovedByTheNextRun)
{
    const Class c = makeClass("leftovers");
    writeFile(c.answers + "/.view-steps-Ab12Cd", "Paso 1 T =\n");
    writeFile(c.ex + "/.view-steps-x9Y8z7", "vrp 1 2 3\n");
    writeFile(c.ex + "/.view-steps-notes.txt", "a file of the teacher's\n");
    const CommandResult r = viewSteps(grade(c, {}));
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err.find(".view-steps-Ab12Cd"), std::string::npos) << r.err;
    EXPECT_EQ(filesIn(c.answers), (std::set<std::string>{"ana.txt", "bruno.txt", "carla.txt"}));
    EXPECT_EQ(filesIn(c.ex), (std::set<std::string>{".view-steps-notes.txt", "ana.view", "bruno.view", "carla.view"}));

    // The exercise set's folder, too.
    writeFile(c.ex + "/.view-steps-QQQQQQ", "");
    EXPECT_EQ(viewSteps({"--exercise-set", c.roster, "--out", c.ex}).exitStatus, 0);
    EXPECT_EQ(filesIn(c.ex).count(".view-steps-QQQQQQ"), 0u);

    // A live run's folder, held shared as every writing run holds it.
    writeFile(c.answers + "/.view-steps-Live00", "");
    const int held = open(c.answers.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(held, LOCK_SH), 0);
    EXPECT_EQ(viewSteps(grade(c, {})).exitStatus, 0);
    EXPECT_EQ(filesIn(c.answers).count(".view-steps-Live00"), 1u);
    close(held);
}

// Two runs at once into one folder: the one that loses says nothing was written and leaves
// none of its files; what is there is one run's whole set.
TEST(Interrupted, TwoRunsAtOnceLeaveOneWholeSet)
{
    const std::string d = freshFolder("two-runs");
    writeFile(d + "/roster.csv", roster(3000));
    const std::string a = freshFolder("two-runs-a"), b = freshFolder("two-runs-b");
    const pid_t first = start({"--exercise-set", d + "/roster.csv", "--out", d + "/ex", "--course", "A"}, a);
    const pid_t second = start({"--exercise-set", d + "/roster.csv", "--out", d + "/ex", "--course", "B"}, b);
    int statuses[2] = {};
    waitpid(first, &statuses[0], 0);
    waitpid(second, &statuses[1], 0);
    int won = 0;
    for (int run = 0; run < 2; ++run) {
        const std::string out = fileText((run == 0 ? a : b) + "/stdout");
        ASSERT_TRUE(WIFEXITED(statuses[run]));
        if (WEXITSTATUS(statuses[run]) == 0) {
            ++won;
            EXPECT_EQ(out.rfind("3000 exercises written", 0), 0u) << out;
        } else {
            EXPECT_EQ(WEXITSTATUS(statuses[run]), 2);
            EXPECT_EQ(out, "") << "the losing run said it wrote";
        }
    }
    // Each run's whole set, as a run alone writes it.
    std::map<std::string, std::string> whole[2];
    for (const int run : {0, 1}) {
        const std::string alone = freshFolder("two-runs-alone");
        ASSERT_EQ(viewSteps({"--exercise-set", d + "/roster.csv", "--out", alone + "/ex", "--course",
                             run == 0 ? "A" : "B"}).exitStatus, 0);
        for (const auto& [path, text] : everything(alone + "/ex")) {
            whole[run][path.substr(alone.size())] = text;
        }
    }
    std::map<std::string, std::string> found;
    for (const auto& [path, text] : everything(d + "/ex")) found[path.substr(d.size())] = text;
    EXPECT_EQ(won, found.empty() ? 0 : 1);
    EXPECT_TRUE(found.empty() || found == whole[0] || found == whole[1]) << found.size() << " files";
}

// A long run on a terminal shows how far its writing is, on one line it clears when done;
// through a pipe (every other test) it says nothing of it.
TEST(Progress, ALongRunOnATerminalShowsHowFarItIs)
{
    const std::string d = freshFolder("progress");
    writeFile(d + "/roster.csv", roster(20000));
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int out = open((d + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        setenv("LANGUAGE", "en", 1);
        execl(VIEW_STEPS_PATH, VIEW_STEPS_PATH, "--exercise-set", (d + "/roster.csv").c_str(), "--out",
              (d + "/ex").c_str(), "--keys", (d + "/keys").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string shown;
    char buffer[4096];
    for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<size_t>(n));
    close(terminal);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << shown;
    EXPECT_EQ(fileText(d + "/stdout").rfind("20000 exercises written to ", 0), 0u);
    EXPECT_EQ(filesIn(d + "/ex").size(), 20000u);
    // The run takes seconds: the line is shown, rises and is cleared at the end.
    ASSERT_EQ(shown.rfind("\rwriting 40000 files: ", 0), 0u) << shown;
    const std::string cleared = "\r" + std::string(60, ' ') + "\r";
    ASSERT_GE(shown.size(), cleared.size());
    EXPECT_EQ(shown.substr(shown.size() - cleared.size()), cleared);
    std::vector<int> percents;
    for (size_t at = 0; (at = shown.find("files: ", at)) != std::string::npos; at += 7) {
        percents.push_back(std::stoi(shown.substr(at + 7)));
    }
    ASSERT_GE(percents.size(), 2u) << shown;
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << shown;
    EXPECT_LT(percents.front(), percents.back()) << shown;
    EXPECT_LE(percents.back(), 100) << shown;
}

}  // namespace
