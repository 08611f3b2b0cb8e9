// What the commands show of a run's progress: a bar redrawn in place on a
// terminal, a few plain lines in a log, today's per-step line on request,
// nothing with --quiet; and bad --progress values refused.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <pty.h>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tools/common/ProgressDisplay.h"

namespace {

std::string tissueRun(const std::string& arguments) { return binary("tissue-run") + " " + arguments; }

// Moves on by one character after each match, so overlapping matches count as well: "aa" is found
// twice in "aaa".
size_t countOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

struct TerminalRun {
    std::string output;   // what the terminal received (standard output and error)
    // Stays -1 when no process could be started, which fails the caller's check for 0.
    int exitCode = -1;
    double seconds = 0;
};

// Runs tissue-run with `arguments` on a pseudo-terminal of `columns`, as a
// user at a terminal would.
TerminalRun runOnTerminal(const std::vector<std::string>& arguments, const std::string& folder,
                          unsigned short columns = 160)
{
    TerminalRun run;
    int master = -1;
    winsize size = {};
    size.ws_col = columns;
    size.ws_row = 40;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(127);
        std::vector<std::string> words = {binary("tissue-run")};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(&word[0]);
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0)
        return run;
    char buffer[4096];
    for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, (size_t)got);
    int status = 0;
    waitpid(pid, &status, 0);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(master);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// The lines a terminal shows after `output`: a carriage return goes back to
// the line's start, "\x1b[K" erases to its end.
std::vector<std::string> shownLines(const std::string& output)
{
    std::vector<std::string> lines(1);
    size_t column = 0;
    for (size_t at = 0; at < output.size(); at++) {
        char c = output[at];
        std::string& line = lines.back();
        if (c == '\r')
            column = 0;
        else if (c == '\n') {
            lines.emplace_back();
            column = 0;
        } else if (output.compare(at, 3, "\x1b[K") == 0) {
            line.resize(std::min(line.size(), column));
            at += 2;
        } else {
            if (column >= line.size())
                line.resize(column + 1, ' ');
            line[column++] = c;
        }
    }
    return lines;
}

}   // namespace

TEST(Progress, RunEndsOnATerminalWithTheBarAndThenItsLabelledResults)
{
    // 80 columns cut the full bar; 52 leave room for little more than the
    // percent, the hours and the cells.
    for (unsigned short columns : {80, 52}) {
        ScratchDir dir;
        TerminalRun run = runOnTerminal({"crypt", "--hours", "3", "--out", "out"}, dir.path, columns);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // Every bar drawn fits the line (a wrapped one would no longer be
        // redrawn in place) and keeps its cells.
        const std::string start = "\rcrypt [";
        for (size_t at = run.output.find(start); at != std::string::npos; at = run.output.find(start, at + 1)) {
            std::string drawn = run.output.substr(at + 1, run.output.find("\x1b[K", at) - at - 1);
            EXPECT_LT(drawn.size(), (size_t)columns) << drawn;
            EXPECT_EQ(drawn.substr(drawn.size() - 6), " cells") << drawn;
        }
        std::vector<std::string> lines = shownLines(run.output);
        ASSERT_GE(lines.size(), 4u) << run.output;
        EXPECT_EQ(lines.back(), "");
        lines.pop_back();
        // The seed's line is labelled; the 100 % bar, whole with its cells,
        // comes before the fit value's line and nothing is glued to either.
        EXPECT_TRUE(std::regex_match(lines.front(), std::regex("seed cell: x=[-0-9.e+]+, y=[-0-9.e+]+, z=[-0-9.e+]+")))
            << lines.front();
        const std::string& bar = lines[lines.size() - 2];
        EXPECT_TRUE(std::regex_match(bar, std::regex("crypt \\[#+\\] 100\\.0%  3\\.0/3 h  (.*  )?[0-9]+ cells")))
            << columns << " columns: " << bar;
        EXPECT_LT(bar.size(), (size_t)columns);
        EXPECT_EQ(lines.back(), "fit value (nothing compared without --compare): 0.000000e+00");
    }
}

// The monolayer's hourly state lines go to standard output while its bar is
// drawn on the same terminal: the bar is cleared before each, so every state
// line starts a line of its own, and the bar ends the run below them.
TEST(Progress, ResultLinesOnATerminalAreNotGluedToTheBar)
{
    ScratchDir dir;
    TerminalRun run = runOnTerminal({"monolayer", "--hours", "3", "--out", "out"}, dir.path);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> lines = shownLines(run.output);
    size_t states = 0;
    for (const std::string& line : lines) {
        if (line.find("e+0") != std::string::npos || line.find("e-0") != std::string::npos) {
            EXPECT_TRUE(std::regex_match(line, std::regex("([0-9]\\.[0-9]{6}e[-+][0-9]{2} )+"))) << line;
            states++;
        }
    }
    EXPECT_EQ(states, 3u) << run.output;
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].rfind("monolayer [####################] 100.0%", 0), 0u) << run.output;
}

TEST(Progress, BarOnATerminalIsRedrawnAtMostFiveTimesASecond)
{
    ScratchDir dir;
    TerminalRun run = runOnTerminal({"cylinder", "--hours", "150", "--threads", "1", "--out", "out"}, dir.path);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The bar: percent, the rate, elapsed and remaining time, the cells.
    const std::regex bar(
        "\\rcylinder \\[[#-]{20}\\] +[0-9.]+%  [0-9.]+/150 h  [0-9.e+]+ h/s  elapsed [0-9:]+  ETA "
        "[0-9:?]+  [0-9]+ cells\\x1b\\[K");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(run.output, match, bar)) << run.output.substr(0, 600);
    size_t draws = countOf(run.output, "\rcylinder [");
    EXPECT_GE(draws, 2u);
    // Thousands of steps, but one draw per fifth of a second (and the last).
    EXPECT_LE((double)draws, 5 * run.seconds + 2) << draws << " draws in " << run.seconds << " s";
    // It ends drawn full and closed by a line feed (the terminal shows "\r\n").
    EXPECT_NE(run.output.find("[####################] 100.0%  150.0/150 h"), std::string::npos)
        << run.output.substr(run.output.size() > 400 ? run.output.size() - 400 : 0);
    EXPECT_EQ(run.output.substr(run.output.size() - 2), "\r\n");
    EXPECT_EQ(countOf(run.output, "time = "), 0u) << "no per-step line";
}

TEST(Progress, RedirectedRunWritesAFewPlainLines)
{
    struct Case {
        const char* command;
        const char* scenario;
        // The end of the run has a line of its own even off the regular marks, as 2.5 h shows. The
        // 150 h run is marked every tenth of its length, the short ones every hour.
        std::vector<double> marks;   // simulated times of the lines
    } cases[] = {
        {"crypt --hours 3", "crypt", {1, 2, 3}},
        {"crypt --hours 2.5", "crypt", {1, 2, 2.5}},
        {"cylinder --hours 150", "cylinder", {15, 30, 45, 60, 75, 90, 105, 120, 135, 150}},
        {"monolayer --hours 2", "monolayer", {1, 2}},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        ProgramResult r = runProgram(tissueRun(std::string(c.command) + " --out out"), dir.path);
        ASSERT_EQ(r.exitCode, 0) << c.command << "\n" << r.err;
        EXPECT_EQ(r.err.find('\r'), std::string::npos) << c.command;
        std::vector<std::string> lines;
        // Keeps the progress lines only, since a run may write other things to standard error.
        for (const std::string& line : splitLines(r.err))
            if (line.rfind(std::string(c.scenario) + ": t = ", 0) == 0)
                lines.push_back(line);
        // Must stop here on a mismatch, because the loop below uses the same index for both lists.
        ASSERT_EQ(lines.size(), c.marks.size()) << c.command << "\n" << r.err;
        const std::regex shape(std::string(c.scenario) +
                               ": t = [0-9.]+ of [0-9.]+ h \\([0-9]+%\\), [0-9.e+]+ h/s, elapsed [0-9:]+, remaining "
                               "[0-9:?]+, [0-9]+ cells");
        for (size_t k = 0; k < lines.size(); k++) {
            EXPECT_TRUE(std::regex_match(lines[k], shape)) << lines[k];
            // Skips the four characters of "t = "; stod then stops at the blank after the number.
            double t = std::stod(lines[k].substr(lines[k].find("t = ") + 4));
            EXPECT_GE(t, c.marks[k]) << lines[k];
            // A line comes with the first step that reaches its mark, so the time may lie slightly
            // past it but never before.
            EXPECT_LT(t, c.marks[k] + 0.11) << lines[k];
        }
    }
}

// The rate, and the remaining time from it, are taken over the last ten
// seconds (over the whole run while it is younger): a run that speeds up
// from 1 h/s to 5 h/s after 20 s shows 5 h/s at 30 s, not its mean of 2.3.
TEST(Progress, RateAndRemainingTimeAreThoseOfTheLastTenSeconds)
{
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    ProgressDisplay display = makeProgressDisplay(ProgressMode::lines, "crypt");
    display.out = out;
    const std::chrono::steady_clock::time_point start{};
    int milliseconds = 0;
    display.clock = [&] { return start + std::chrono::milliseconds(milliseconds); };
    ProgressReport report;
    report.endTime = 100;
    report.cells = 7;
    for (; milliseconds <= 30000; milliseconds += 100) {
        // Whole hours reached exactly, so the lines fall on the samples.
        report.t = milliseconds <= 20000 ? milliseconds / 1000.0 : 20 + 5 * (milliseconds - 20000) / 1000.0;
        showProgress(display, report);
    }
    std::fclose(out);
    std::string lines(text, size);
    std::free(text);
    EXPECT_NE(lines.find("crypt: t = 5.0 of 100 h (5%), 1 h/s, elapsed 0:05, remaining 1:35, 7 cells\n"),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find("crypt: t = 70.0 of 100 h (70%), 5 h/s, elapsed 0:30, remaining 0:06, 7 cells\n"),
              std::string::npos)
        << lines;
}

TEST(Progress, StepsGiveTheLineOfEveryStepAndQuietNothing)
{
    struct Case {
        const char* command;
        std::string line;   // of every step
        std::string quietErr;
    } cases[] = {
        {"crypt --hours 1",
         "\\r time = [0-9]+\\.[0-9]{2} hours, clock \\(([0-9]+\\.[0-9]{2}, ){4}[0-9]+\\.[0-9]{2}\\),  dt =  "
         "[0-9]\\.[0-9]{6}e[-+][0-9]{2} \\x08",
         ""},
        {"monolayer --hours 1",
         "\\r time = [0-9]+\\.[0-9]{2} hours, clock \\(([0-9]+\\.[0-9]{2}, ){5}[0-9]+\\.[0-9]{2}\\),  dt =  "
         "[0-9]\\.[0-9]{6}e[-+][0-9]{2}, h = [0-9]\\.[0-9]{6}e[-+][0-9]{2} \\x08",
         ""},
        {"cylinder --hours 1",
         "\\r time = [0-9]+\\.[0-9]{2} hours, clock \\(([0-9]+\\.[0-9]{2}, ){5}[0-9]+\\.[0-9]{2}\\),  dt =  "
         "[0-9]\\.[0-9]{6}e[-+][0-9]{2} \\x08",
         ""},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        ProgramResult steps = runProgram(tissueRun(std::string(c.command) + " --out a --progress=steps"), dir.path);
        ASSERT_EQ(steps.exitCode, 0) << steps.err;
        size_t lines = 0;
        std::string err = steps.err;
        const std::regex line(c.line);
        for (std::sregex_iterator it(err.begin(), err.end(), line), end; it != end; ++it)
            lines++;
        EXPECT_GT(lines, 9u) << c.command;
        EXPECT_EQ(lines, countOf(err, "\r")) << c.command << ": every line has the step's form";

        ProgramResult quiet = runProgram(tissueRun(std::string(c.command) + " --out b --quiet"), dir.path);
        ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
        EXPECT_EQ(quiet.err, c.quietErr) << c.command;
        EXPECT_EQ(readFile(dir.file("a/run.json")).empty(), readFile(dir.file("b/run.json")).empty());
        ProgramResult none = runProgram(tissueRun(std::string(c.command) + " --out c --progress none"), dir.path);
        EXPECT_EQ(none.err.find('\r'), std::string::npos) << c.command;
        EXPECT_EQ(none.err.find(": t = "), std::string::npos) << c.command;
    }
}

TEST(Progress, BadValuesAreRefusedAndWriteNothing)
{
    struct Case {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"crypt --progress=fancy", "option '--progress' needs bar, lines, steps or none, not 'fancy'"},
        {"crypt --progress", "option '--progress' needs a value"},
        {"crypt --quiet --progress lines", "option '--quiet' cannot be combined with '--progress=lines'"},
        {"monolayer --progress=Bar", "option '--progress' needs bar, lines, steps or none, not 'Bar'"},
        {"monolayer --quiet=yes", "option '--quiet' takes no value"},
        {"cylinder --progress ''", "option '--progress' needs bar, lines, steps or none, not ''"},
        {"cylinder --quiet --progress=steps", "option '--quiet' cannot be combined with '--progress=steps'"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        std::string words = c.arguments;
        words.insert(words.find(' '), " --out out");
        ProgramResult r = runProgram(tissueRun(words), dir.path);
        EXPECT_EQ(r.exitCode, 2) << c.arguments;
        std::string first = r.err.substr(0, r.err.find('\n'));
        EXPECT_EQ(first, std::string("tissue-run: ") + c.message) << c.arguments;
        std::string scenario = words.substr(0, words.find(' '));
        EXPECT_EQ(r.err.substr(r.err.find('\n')), "\nsee 'tissue-run " + scenario + " --help'\n") << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(folderEntries(dir.path).empty()) << c.arguments;
    }
}
