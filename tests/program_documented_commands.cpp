// Every command that the README and the pages of docs/ show in their code
// blocks runs as shown (the scenarios cut short to a few hours), so that a
// renamed option or a new rule cannot leave a page telling readers to type
// something the programs refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

struct CodeBlock {
    std::string page;   // within the source folder
    int line = 0;       // of its first line
    std::vector<std::string> lines;
};

std::string shellQuoted(const std::string& path) { return "'" + path + "'"; }

bool isBlank(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

// The code blocks of a Markdown page: fenced ones, and runs of lines indented
// by four spaces after a blank line (blank lines inside them included).
std::vector<CodeBlock> readCodeBlocks(const std::string& page)
{
    std::vector<std::string> lines = splitLines(readFile(std::string(TISSUE_SOURCE_DIR) + "/" + page));
    std::vector<CodeBlock> blocks;
    bool fenced = false, indented = false;
    for (size_t k = 0; k < lines.size(); k++) {
        const std::string& line = lines[k];
        if (line.rfind("```", 0) == 0) {
            fenced = !fenced;
            indented = false;
            if (fenced)
                blocks.push_back({page, (int)k + 2, {}});
            continue;
        }
        if (fenced) {
            blocks.back().lines.push_back(line);
            continue;
        }
        if (line.rfind("    ", 0) == 0 && (indented || (k > 0 && isBlank(lines[k - 1])))) {
            if (!indented)
                blocks.push_back({page, (int)k + 1, {}});
            indented = true;
            blocks.back().lines.push_back(line.substr(4));
        } else if (!isBlank(line)) {
            indented = false;
        }
    }
    return blocks;
}

std::string firstWord(const std::string& line)
{
    size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos)
        return "";
    return line.substr(start, line.find(' ', start) - start);
}

// The command without its trailing "# comment".
std::string withoutComment(const std::string& line)
{
    size_t hash = line.find(" #");
    std::string command = line.substr(0, hash);
    while (!command.empty() && command.back() == ' ')
        command.pop_back();
    return command;
}

// A scenario run cut short: --hours before any redirection.
std::string cutShort(const std::string& command)
{
    if (command.find("--print-params") != std::string::npos || command.find("--help") != std::string::npos ||
        command.rfind("tissue-run plot", 0) == 0)
        return command;
    size_t redirect = command.find(" > ");
    return command.substr(0, redirect) + " --hours 2" + (redirect == std::string::npos ? "" : command.substr(redirect));
}

// Commands shown that a test cannot run, with the reason.
bool isLeftOut(const std::string& command, std::string& reason)
{
    if (command.rfind("scripts/test", 0) == 0)
        reason = "it runs this suite";
    else if (command.rfind("scripts/run", 0) == 0)
        reason = "it opens the window for a person to watch (the windowed tests run tissue-gui)";
    else if (command.find(" --slurm") != std::string::npos && command.find(" --dry-run") == std::string::npos)
        reason = "it submits a job to the cluster's Slurm (program_slurm submits to a Slurm of its own)";
    return !reason.empty();
}

const char* const pages[] = {"README.md", "docs/outputs.md", "docs/model.md", "docs/parameters.md"};

}   // namespace

TEST(DocumentedCommands, RunAsShown)
{
    const std::string bin = TISSUE_BIN_DIR;
    const std::string python = bin + "/../python";
    size_t commandsRun = 0, sessionsRun = 0;
    for (const char* page : pages) {
        // The commands of one page run one after the other in one folder: a
        // later one may read what an earlier one wrote (mine.toml).
        ScratchDir dir;
        for (const CodeBlock& block : readCodeBlocks(page)) {
            if (block.lines.empty())
                continue;
            std::string where = block.page + ":" + std::to_string(block.line);
            std::string head = firstWord(block.lines.front());
            if (head.rfind("PYTHONPATH=", 0) == 0) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
                // The interpreter is not instrumented: the module's own tests
                // run it with the sanitizers' runtimes preloaded.
                continue;
#endif
                // An interpreter, then the session typed into it. Its fit
                // reads the snapshots of a full run from "reference-folder".
                std::string session;
                for (size_t k = 1; k < block.lines.size(); k++)
                    session += block.lines[k] + "\n";
                writeFile(dir.file("session.py"), session);
                ProgramResult reference = runProgram(bin + "/tissue-run crypt --quiet --out reference-folder",
                                                     dir.path);
                ASSERT_EQ(reference.exitCode, 0) << reference.err;
                ProgramResult r = runProgram("PYTHONPATH=" + shellQuoted(python) + " /usr/bin/python3 session.py",
                                             dir.path);
                EXPECT_EQ(r.exitCode, 0) << where << ": the Python session\n" << session << r.err;
                sessionsRun++;
                continue;
            }
            bool commands = head == "tissue-run" || head == "tissue-sweep" || head == "tissue-gui" ||
                            head.rfind("scripts/", 0) == 0;
            if (!commands)
                continue;   // a sample of a file or of output
            for (const std::string& line : block.lines) {
                if (isBlank(line))
                    continue;
                std::string command = withoutComment(line), reason;
                if (isLeftOut(command, reason))
                    continue;
                ProgramResult r = runProgram("PATH=" + shellQuoted(bin) + ":\"$PATH\" " + cutShort(command), dir.path);
                EXPECT_EQ(r.exitCode, 0) << where << ": " << command << "\n" << r.err;
                commandsRun++;
            }
        }
    }
    // The pages show at least the parameter file's two commands and the
    // Python session; fewer means the blocks were not found.
    EXPECT_GE(commandsRun, 2u);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    (void)sessionsRun;   // left out there
#else
    EXPECT_GE(sessionsRun, 1u);
#endif
}
