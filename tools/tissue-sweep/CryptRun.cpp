#include "tools/tissue-sweep/CryptRun.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "io/FolderLock.h"
#include "tools/common/CommandLine.h"
#include "tools/common/ChildProcess.h"

namespace fs = std::filesystem;

std::vector<std::string> getReferenceFileNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < 4; i++)
        names.push_back("snapshot_t" + std::to_string(i) + ".dat");
    return names;
}

std::vector<std::string> getRunnerArguments(const RunSettings& settings, const Thresholds& t, const std::string& folder)
{
    std::vector<std::string> arguments = {"crypt", "--compare", "--quiet", "--out", folder,
                                          "--tpwnt", formatThreshold(t.tpwnt), "--tpnotch", formatThreshold(t.tpnotch),
                                          "--tdwnt", formatThreshold(t.tdwnt)};
    if (!settings.hours.empty()) {
        arguments.push_back("--hours");
        arguments.push_back(settings.hours);
    }
    return arguments;
}

pid_t startCryptRun(const RunSettings& settings, const Thresholds& thresholds, std::string& error)
{
    fs::path folder = fs::path(settings.out) / getRunFolderName(thresholds);
    std::error_code code;
    fs::create_directories(folder, code);
    if (code) {
        error = "cannot create run folder '" + folder.string() + "': " + code.message();
        return -1;
    }
    // A run still working in the folder (one of an earlier sweep, say) keeps
    // it: its references are not overwritten under it, and this run counts
    // as failed. The lock is given up just before the run starts, which
    // takes it again for itself.
    FolderLock lock;
    if (!lockFolder(folder.string(), lock, error))
        return -1;
    for (const std::string& name : getReferenceFileNames()) {
        fs::copy_file(fs::path(settings.reference) / name, folder / name, fs::copy_options::overwrite_existing, code);
        if (code) {
            error = "cannot copy " + name + " into '" + folder.string() + "': " + code.message();
            return -1;
        }
    }
    unlockFolder(lock);
    ChildSpec run;
    run.program = settings.runner;
    run.arguments = getRunnerArguments(settings, thresholds, folder.string());
    run.environment = environmentWithoutMpi();
    // The runs go side by side, one per job: each takes one worker thread
    // unless the user chose a number (results do not depend on it).
    if (!std::getenv("OMP_NUM_THREADS"))
        run.environment.push_back("OMP_NUM_THREADS=1");
    run.folder = folder.string();
    run.outPath = (folder / "stdout.txt").string();
    run.errPath = (folder / "stderr.txt").string();
    run.newProcessGroup = true;
    return startChild(run, error);
}

bool parseFitValue(const std::string& output, double& fit)
{
    std::istringstream lines(output);
    std::string line, last;
    while (std::getline(lines, line)) {
        size_t first = line.find_first_not_of(" \t\r"), end = line.find_last_not_of(" \t\r");
        if (first != std::string::npos)
            last = line.substr(first, end - first + 1);
    }
    return parseNumber(last, fit);
}

RunResult finishCryptRun(const RunSettings& settings, const Thresholds& thresholds, int exitCode)
{
    RunResult result;
    result.thresholds = thresholds;
    result.exitCode = exitCode;
    result.folder = getRunFolderName(thresholds);
    std::ifstream in(fs::path(settings.out) / result.folder / "stdout.txt", std::ios::binary);
    std::ostringstream output;
    output << in.rdbuf();
    result.ok = exitCode == 0 && parseFitValue(output.str(), result.fit);
    return result;
}

RunResult getUnstartedRun(const Thresholds& thresholds)
{
    RunResult result;
    result.thresholds = thresholds;
    result.exitCode = -1;
    result.folder = getRunFolderName(thresholds);
    return result;
}
