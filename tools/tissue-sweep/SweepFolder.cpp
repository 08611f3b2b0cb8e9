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

// The run length a table's fit values belong to, as kept beside the table.
static std::string getRunLengthPath(const SweepSettings& settings)
{
    return (fs::path(settings.run.out) / "sweep-settings.txt").string();
}

static std::string describeRunLength(const SweepSettings& settings)
{
    return "hours " + (settings.run.hours.empty() ? std::string("default") : settings.run.hours) + "\n";
}

int openOutputFolder(const SweepSettings& settings, std::vector<RunResult>& table, int& lock, std::string& error)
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

    if (!readResultTable(getTablePath(settings), table, error))
        return 2;
    // Fit values of runs of different lengths do not compare: resuming with
    // another --hours would silently mix them.
    std::string recorded, problem;
    bool hasRecord = readBoundedFile(getRunLengthPath(settings), runOutputLimit, recorded, problem);
    if (!table.empty() && hasRecord && recorded != describeRunLength(settings)) {
        std::string before = recorded;
        while (!before.empty() && before.back() == '\n')
            before.pop_back();
        error = "the results in '" + settings.run.out + "' come from runs with " + before +
                "; use the same --hours or another --out";
        return 2;
    }
    if (int reason = replaceFileContent(getRunLengthPath(settings), describeRunLength(settings))) {
        error = "cannot write '" + getRunLengthPath(settings) + "': " + std::strerror(reason);
        return 1;
    }
    return 0;
}
