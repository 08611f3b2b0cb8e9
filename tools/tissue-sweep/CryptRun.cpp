#include "tools/tissue-sweep/CryptRun.h"

#include <cstdlib>
#include <filesystem>

#include "io/BoundedRead.h"
#include "io/FolderLock.h"
#include "io/RunRecord.h"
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

std::vector<std::string> getRunnerArguments(const RunSettings& settings, const Combination& c,
                                            const std::string& folder)
{
    const bool crypt = settings.scenario == "crypt";
    std::vector<std::string> arguments = {settings.scenario, "--quiet", "--out", folder};
    if (crypt)
        arguments.insert(arguments.begin() + 1, "--compare");
    if (!settings.params.empty()) {
        arguments.push_back("--params");
        arguments.push_back(settings.params);
    }
    // The crypt applies --set after the file, and the thresholds' options
    // after both.
    for (const ParameterSetting& s : c.extras) {
        arguments.push_back("--set");
        arguments.push_back(s.key + "=" + s.text);
    }
    if (crypt)
        arguments.insert(arguments.end(), {"--tpwnt", formatThreshold(c.tpwnt), "--tpnotch", formatThreshold(c.tpnotch),
                                           "--tdwnt", formatThreshold(c.tdwnt)});
    if (!settings.hours.empty()) {
        arguments.push_back("--hours");
        arguments.push_back(settings.hours);
    }
    return arguments;
}

pid_t startSweepRun(const RunSettings& settings, const Combination& combination, std::string& error)
{
    fs::path folder = fs::path(settings.out) / getRunFolderName(combination);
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
    for (const std::string& name :
         settings.scenario == "crypt" ? getReferenceFileNames() : std::vector<std::string>()) {
        fs::copy_file(fs::path(settings.reference) / name, folder / name, fs::copy_options::overwrite_existing, code);
        if (code) {
            error = "cannot copy " + name + " into '" + folder.string() + "': " + code.message();
            return -1;
        }
    }
    unlockFolder(lock);
    ChildSpec run;
    run.program = settings.runner;
    run.arguments = getRunnerArguments(settings, combination, folder.string());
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

// The summary numbers of the finished run whose record is in `folder`.
static bool readRecordedSummary(const std::string& folder, const std::vector<std::string>& numbers,
                                std::vector<double>& values)
{
    nlohmann::ordered_json record;
    bool exists = false;
    std::string problem;
    return readRunRecord((fs::path(folder) / runRecordFileName).string(), record, exists, problem) && exists &&
           record.contains("state") && record["state"] == "finished" && readSummary(record, numbers, values, problem);
}

RunResult finishSweepRun(const RunSettings& settings, const std::vector<std::string>& numbers,
                         const Combination& combination, int exitCode)
{
    RunResult result;
    result.combination = combination;
    result.exitCode = exitCode;
    result.folder = getRunFolderName(combination);
    const std::string folder = (fs::path(settings.out) / result.folder).string();
    if (exitCode != 0)
        return result;
    if (settings.scenario != "crypt") {
        result.ok = readRecordedSummary(folder, numbers, result.values);
        return result;
    }
    std::string output, problem;
    double fit = 0;
    result.ok = readBoundedFile(folder + "/stdout.txt", runOutputLimit, output, problem) && parseFitValue(output, fit);
    if (result.ok)
        result.values = {fit};
    return result;
}

RunResult getUnstartedRun(const Combination& combination)
{
    RunResult result;
    result.combination = combination;
    result.exitCode = -1;
    result.folder = getRunFolderName(combination);
    return result;
}
