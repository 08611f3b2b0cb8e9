/*
 * Checks the Slurm options, builds a batch script as text and submits it through a child process.
 * readSlurmRequest has to run before formatBatchScript, because partition and time go into the
 * #SBATCH lines unquoted, while the words of the command are quoted for the shell. submitBatchJob
 * ties the rest together: it writes the script, stops there for a dry run, otherwise finds sbatch,
 * reads its output through a pipe and takes the job id from it. Two name tables decide which
 * options count as Slurm's.
 */
#include "tools/common/SlurmJob.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "io/ResultFile.h"
#include "tools/common/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

// These tables feed the option specs, the check for a missing --slurm and the removal from the
// job's command. A name added here also needs readSlurmRequest to read it.
const char* const slurmValueOptions[] = {"partition", "time", "ntasks"};
const char* const slurmFlags[] = {"slurm", "dry-run"};

bool isSlurmOption(const std::string& name)
{
    for (const char* option : slurmValueOptions)
        if (name == option)
            return true;
    for (const char* flag : slurmFlags)
        if (name == flag)
            return true;
    return false;
}

// Empty text is refused, which is how the callers reject "1::2", a trailing ':' and a missing day
// count.
bool isDigits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// One to three groups of digits joined by ':'.
bool isClockTime(const std::string& text)
{
    size_t groups = 0, begin = 0;
    // A fourth group ends the loop and fails the final test, so "1:2:3:4" is refused. "1:30" gives
    // "1", then "30" with no further ':', and leaves groups at 2. The size of the numbers is not
    // checked.
    for (size_t end; groups < 4; begin = end + 1) {
        end = text.find(':', begin);
        if (!isDigits(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin)))
            return false;
        groups++;
        if (end == std::string::npos)
            break;
    }
    return groups <= 3;
}

// Slurm's forms of a time limit: "M", "M:S", "H:M:S", "D-H", "D-H:M",
// "D-H:M:S", and "infinite" / "unlimited".
bool isSlurmTime(const std::string& text)
{
    std::string lower;
    for (char c : text)
        lower += (char)std::tolower((unsigned char)c);
    if (lower == "infinite" || lower == "unlimited")
        return true;
    // "2-12:30" splits into "2" days and "12:30"; a second '-' lands in the clock part and is
    // refused there.
    size_t dash = text.find('-');
    if (dash == std::string::npos)
        return isClockTime(text);
    return isDigits(text.substr(0, dash)) && isClockTime(text.substr(dash + 1));
}

// Letters, digits and "_.,-", not starting with '-'.
bool isPartitionName(const std::string& text)
{
    if (text.empty() || text[0] == '-')
        return false;
    for (char c : text)
        if (!std::isalnum((unsigned char)c) && c != '_' && c != '.' && c != ',' && c != '-')
            return false;
    return true;
}

// The program `name` on the PATH, or empty.
std::string findOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    // The test is <= so that an empty entry after a final ':' is still tried; an empty entry means
    // the current folder.
    for (size_t begin = 0; begin <= folders.size();) {
        size_t end = folders.find(':', begin);
        if (end == std::string::npos)
            end = folders.size();
        std::string folder = folders.substr(begin, end - begin);
        std::string candidate = (fs::path(folder.empty() ? "." : folder) / name).string();
        if (access(candidate.c_str(), X_OK) == 0 && fs::is_regular_file(candidate))
            return candidate;
        begin = end + 1;
    }
    return "";
}

}   // namespace

std::vector<OptionSpec> slurmOptionSpecs()
{
    std::vector<OptionSpec> specs;
    for (const char* flag : slurmFlags)
        specs.push_back({flag, false});
    for (const char* option : slurmValueOptions)
        specs.push_back({option, true});
    return specs;
}

bool readSlurmRequest(const CommandLine& line, long fewestTasks, long mostTasks, SlurmRequest& request,
                      std::string& error)
{
    request.submit = line.has("slurm");
    // Walks the options in line.order, so the error names the first such option there: --time=10
    // without --slurm is refused rather than ignored.
    for (const std::string& name : line.order)
        if (isSlurmOption(name) && name != "slurm" && !request.submit) {
            error = "option '--" + name + "' needs '--slurm'";
            return false;
        }
    request.dryRun = line.has("dry-run");
    if (line.has("partition")) {
        request.partition = line.value("partition");
        if (!isPartitionName(request.partition)) {
            error = "option '--partition' needs a partition name (letters, digits, '-', '_', '.', ','), not '" +
                    request.partition + "'";
            return false;
        }
    }
    if (line.has("time")) {
        request.time = line.value("time");
        if (!isSlurmTime(request.time)) {
            error = "option '--time' needs a time limit as Slurm takes it (minutes, H:M:S, D-H:M:S), not '" +
                    request.time + "'";
            return false;
        }
    }
    return integerOption(line, "ntasks", fewestTasks, mostTasks, request.ntasks, error);
}

std::vector<std::string> withoutSlurmOptions(int argc, char** argv, int first, const std::vector<OptionSpec>& specs)
{
    return argumentsWithout(argc, argv, first, specs, isSlurmOption);
}

std::string quoteForShell(const std::string& word)
{
    // it's becomes 'it'\''s': the quote closes, an escaped ' follows, and a new quote opens. An
    // empty word becomes '' and so remains an argument.
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string formatBatchScript(const BatchJob& job)
{
    // sbatch stops reading #SBATCH lines at the first command, so they all have to stand above the
    // cd.
    std::string text = "#!/bin/sh\n";
    text += "#SBATCH --job-name=" + job.name + "\n";
    text += "#SBATCH --ntasks=" + std::to_string(job.tasks) + "\n";
    if (job.cpusPerTask > 1)
        text += "#SBATCH --cpus-per-task=" + std::to_string(job.cpusPerTask) + "\n";
    if (job.oneNode)
        text += "#SBATCH --nodes=1\n";
    if (!job.request.partition.empty())
        text += "#SBATCH --partition=" + job.request.partition + "\n";
    if (!job.request.time.empty())
        text += "#SBATCH --time=" + job.request.time + "\n";
    // No text of the user's in a comment: a line feed in it would end the
    // comment.
    text += "# The command as it was given, less its Slurm options. Submitted from this\n";
    text += "# script's folder (sbatch " + job.name + ".sbatch), it writes its log there as\n";
    text += "# slurm-<job id>.out.\n";
    text += "cd " + quoteForShell(job.start) + " || exit 1\n";
    // With threads at 4 this writes : "${OMP_NUM_THREADS:=4}", which assigns only when the
    // variable is unset or empty; the ':' command does nothing else. The export passes the value
    // on to the launcher.
    if (job.threads > 0)
        text += ": \"${OMP_NUM_THREADS:=" + std::to_string(job.threads) + "}\"\nexport OMP_NUM_THREADS\n";
    text += "exec";
    for (const std::string& word : job.launcher)
        text += " " + quoteForShell(word);
    for (const std::string& word : job.command)
        text += " " + quoteForShell(word);
    return text + "\n";
}

std::string getBatchScriptPath(const BatchJob& job) { return (fs::path(job.folder) / (job.name + ".sbatch")).string(); }

bool parseJobId(const std::string& output, std::string& id)
{
    // "123;alpha" gives "123". Without a line feed or ';' the find returns npos and substr takes
    // everything. id is overwritten even when the result is false.
    std::string line = output.substr(0, output.find('\n'));
    id = line.substr(0, line.find(';'));
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos)
        return false;
    return true;
}

int submitBatchJob(const char* program, const BatchJob& job)
{
    const std::string script = getBatchScriptPath(job);
    std::string error;
    if (!replaceFile(script, formatBatchScript(job), error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 1;
    }
    std::printf("batch script: %s\n", script.c_str());
    // Returns before the PATH is searched, so a dry run works where sbatch is not installed.
    if (job.request.dryRun) {
        std::fflush(stdout);
        return 0;
    }
    std::string sbatch = findOnPath("sbatch");
    if (sbatch.empty()) {
        std::fprintf(stderr, "%s: cannot submit the job: no sbatch on the PATH (is Slurm installed here?)\n", program);
        return 1;
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "%s: cannot start sbatch: %s\n", program, std::strerror(errno));
        return 1;
    }
    // From the folder, by the script's own name: the job starts there, and
    // its log is written there.
    ChildSpec submission;
    submission.program = sbatch;
    submission.arguments = {"--parsable", job.name + ".sbatch"};
    submission.environment = currentEnvironment();
    submission.folder = job.folder;
    submission.outDescriptor = ends[1];
    pid_t id = startChild(submission, error);
    // The parent's copy of the write end must go before the loop: while it is open, read would
    // wait for ever instead of returning 0. If the child did not start, the loop ends at once and
    // id is tested after it.
    close(ends[1]);
    std::string output;
    char buffer[512];
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        output.append(buffer, (size_t)got);
    }
    close(ends[0]);
    if (id < 0) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 1;
    }
    // Waiting comes after the pipe is drained, since sbatch could block on a full pipe and never
    // exit.
    int exitCode = -1;
    waitForChild(exitCode);
    std::string jobId;
    if (exitCode != 0 || !parseJobId(output, jobId)) {
        std::fprintf(stderr, "%s: sbatch did not take the job (exit status %d); the script is %s\n", program, exitCode,
                     script.c_str());
        return 1;
    }
    std::printf("submitted batch job %s\n", jobId.c_str());
    std::fflush(stdout);
    return 0;
}

std::string getThisProgram()
{
    std::error_code code;
    // The kernel's link names the running program whatever argv[0] or the working folder is. A
    // failure gives an empty string.
    fs::path self = fs::read_symlink("/proc/self/exe", code);
    return code ? std::string() : self.string();
}
