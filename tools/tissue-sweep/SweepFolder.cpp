#include "tools/tissue-sweep/SweepFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

#include "io/BoundedRead.h"
#include "io/ResultFile.h"

namespace fs = std::filesystem;

std::string getTablePath(const SweepSettings& settings)
{
    return (fs::path(settings.run.out) / "results.csv").string();
}

// The run length and parameter file a table's fit values belong to, as
// kept beside the table.
static std::string getRunLengthPath(const SweepSettings& settings)
{
    return (fs::path(settings.run.out) / "sweep-settings.txt").string();
}

static std::string describeRunLength(const SweepSettings& settings)
{
    // The crypt's sweeps have always been of the crypt.
    std::string text = settings.run.scenario == "crypt" ? "" : "scenario " + settings.run.scenario + "\n";
    text += "hours " + (settings.run.hours.empty() ? std::string("default") : settings.run.hours) + "\n";
    if (!settings.run.params.empty())
        text += "params " + settings.run.params + "\n";
    return text;
}

static std::string joinKeys(const std::vector<std::string>& keys)
{
    std::string text;
    for (const std::string& key : keys)
        text += (text.empty() ? "" : ", ") + key;
    return text.empty() ? "none" : text;
}

int openOutputFolder(const SweepSettings& settings, const SweptParameters& base, const TableLayout& layout,
                     std::vector<RunResult>& table, int& lock, std::string& error)
{
    std::error_code code;
    fs::create_directories(settings.run.out, code);
    if (code) {
        error = "cannot create output folder '" + settings.run.out + "': " + code.message();
        return 1;
    }
    std::string lockPath = (fs::path(settings.run.out) / "sweep.lock").string();
    // Close-on-exec: the runs must not hold the folder after the sweep ends.
    // A link planted at the name is not followed.
    lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (lock < 0) {
        error = "cannot create '" + lockPath + "': " + std::strerror(errno);
        return 1;
    }
    if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
        error = "another sweep is working in '" + settings.run.out + "'";
        return 2;
    }

    bool hadTable = fs::exists(getTablePath(settings), code);
    TableLayout found = layout;
    if (!readResultTable(getTablePath(settings), base, found, table, error))
        return 2;
    // Rows of other keys have no place in this sweep's columns, nor their
    // folders among its names.
    if (hadTable && found.keys != layout.keys) {
        error = "the result table '" + getTablePath(settings) + "' is of a sweep that varies " + joinKeys(found.keys) +
                (layout.thresholds ? " beside the thresholds" : "") + ", and this one varies " + joinKeys(layout.keys) +
                "; use another --out";
        return 2;
    }
    // Fit values of runs of different lengths do not compare: resuming with
    // another --hours would silently mix them.
    std::string recorded, problem;
    bool hasRecord = readBoundedFile(getRunLengthPath(settings), runOutputLimit, recorded, problem);
    if (!table.empty() && hasRecord && recorded != describeRunLength(settings)) {
        std::string before = recorded;
        while (!before.empty() && before.back() == '\n')
            before.pop_back();
        for (size_t at; (at = before.find('\n')) != std::string::npos;)
            before.replace(at, 1, ", ");
        error = "the results in '" + settings.run.out + "' come from runs with " + before +
                "; use the same --hours and --params or another --out";
        return 2;
    }
    if (int reason = replaceFileContent(getRunLengthPath(settings), describeRunLength(settings))) {
        error = "cannot write '" + getRunLengthPath(settings) + "': " + std::strerror(reason);
        return 1;
    }
    // In this sweep's order (--rank-by), even when it has nothing left to run.
    if (!table.empty() && !writeResultTable(getTablePath(settings), layout, table, error))
        return 1;
    return 0;
}
