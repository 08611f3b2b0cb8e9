#include "tools/tissue-sweep/SweepSettings.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <sched.h>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "scenarios/crypt/CryptParameters.h"
#include "tools/common/CommandLine.h"
#include "tools/common/ChildProcess.h"
#include "tools/tissue-sweep/Combinations.h"

namespace fs = std::filesystem;

const char* sweepUsage =
    "usage: tissue-sweep --reference DIR [--tpwnt R] [--tpnotch R] [--tdwnt R | --combinations FILE]\n"
    "                    [--out DIR] [--jobs N] [--runner PATH] [--hours H] [--retry-failed]\n"
    "       mpirun -np N tissue-sweep ...\n"
    "Runs the crypt in comparison mode once per combination of the three fate thresholds and\n"
    "collects the fit values in DIR/results.csv, best fit first, failed runs last.\n"
    "  --reference DIR     folder holding the reference snapshot_t0.dat .. snapshot_t3.dat\n"
    "  --tpwnt R           TPwnt values: a number X, or A:B:N for N evenly spaced values from A\n"
    "  --tpnotch R         to B inclusive; the combinations are every mix of the three lists, and\n"
    "  --tdwnt R           a threshold left out keeps the model's value (0.8, 1, 0.2)\n"
    "  --combinations FILE a CSV file of combinations instead, with the header tpwnt,tpnotch,tdwnt\n"
    "                      (a column left out keeps the model's value)\n"
    "  --out DIR           folder for results.csv and one run_<tpwnt>_<tpnotch>_<tdwnt> folder per run\n"
    "                      (default ./sweep)\n"
    "  --jobs N            runs at once (default: the usable cores); under MPI with more than one\n"
    "                      rank, rank 0 hands out the runs and every other rank does one at a time\n"
    "  --runner PATH       the crypt program (default: the tissue-run beside this program)\n"
    "  --hours H           passed on to the runner to end each run after H simulated hours, 216 (the\n"
    "                      first day mark, which a fit needs) to 300\n"
    "  --retry-failed      run again the combinations that failed in an earlier sweep\n"
    "  --help              show this text\n"
    "  --version           show the program version\n"
    "A sweep started again on the same --out skips the combinations already in its results.csv.\n"
    "Exit status: 0 every combination has a row in results.csv (failed runs included), 1 the\n"
    "sweep could not go on or every run it started failed, 2 a bad command line or input, 128+N\n"
    "killed by signal N.\n";

static long countUsableCores()
{
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0)
        return CPU_COUNT(&cores);
    unsigned count = std::thread::hardware_concurrency();
    return count > 0 ? (long)count : 1;
}

static std::string getDefaultRunner()
{
    std::error_code code;
    fs::path self = fs::read_symlink("/proc/self/exe", code);
    return code ? std::string("tissue-run") : (self.parent_path() / "tissue-run").string();
}

bool parseSweepCommandLine(int argc, char** argv, SweepSettings& settings, std::string& error)
{
    const std::vector<OptionSpec> specs = {
        {"reference", true}, {"tpwnt", true}, {"tpnotch", true}, {"tdwnt", true},
        {"combinations", true}, {"out", true}, {"jobs", true}, {"runner", true},
        {"hours", true}, {"retry-failed", false}, {"help", false}, {"version", false},
    };
    CommandLine line;
    if (!parseCommandLine(argc, argv, 1, specs, line, error))
        return false;
    if (!line.positional.empty()) {
        error = "unexpected argument '" + line.positional.front() + "'";
        return false;
    }
    settings.help = line.has("help");
    settings.version = line.has("version");
    if (settings.help || settings.version)
        return true;

    if (!line.has("reference") || line.value("reference").empty()) {
        error = "option '--reference' is required";
        return false;
    }
    const char* names[3] = {"tpwnt", "tpnotch", "tdwnt"};
    Thresholds defaults = getDefaultThresholds();
    float defaultValues[3] = {defaults.tpwnt, defaults.tpnotch, defaults.tdwnt};
    for (int k = 0; k < 3; k++) {
        settings.ranges[k] = {defaultValues[k]};
        if (!line.has(names[k]))
            continue;
        if (line.has("combinations")) {
            error = "option '--combinations' cannot be mixed with '--" + std::string(names[k]) + "'";
            return false;
        }
        std::string rangeError;
        if (!parseThresholdRange(line.value(names[k]), settings.ranges[k], rangeError)) {
            error = "option '--" + std::string(names[k]) + "': " + rangeError;
            return false;
        }
    }
    if (line.has("combinations")) {
        if (line.value("combinations").empty()) {
            error = "option '--combinations' needs a file";
            return false;
        }
        settings.combinationsFile = fs::absolute(line.value("combinations")).string();
    }
    size_t product = settings.ranges[0].size() * settings.ranges[1].size() * settings.ranges[2].size();
    if (product > 1000000) {
        error = "the ranges give " + std::to_string(product) + " combinations, more than 1000000";
        return false;
    }

    settings.jobs = countUsableCores();
    if (!integerOption(line, "jobs", 1, maximumChildren, settings.jobs, error))
        return false;
    if (line.has("hours")) {
        // What the runs would refuse is refused here, before any of them
        // starts: a fit needs the first day mark, and a crypt ends at 300 h.
        const CryptParameters crypt;
        const double firstDayMark = std::ceil(crypt.dayMarksStart / crypt.hoursPerDay) * crypt.hoursPerDay;
        double hours;
        if (!parseNumber(line.value("hours"), hours)) {
            error = "option '--hours' needs a number, not '" + line.value("hours") + "'";
            return false;
        }
        if (!(hours >= firstDayMark && hours <= crypt.endTime)) {
            std::ostringstream range;
            range << "option '--hours' must lie between " << firstDayMark << " and " << crypt.endTime
                  << ": a fit compares the profiles of the day marks, the first at " << firstDayMark << " h";
            error = range.str();
            return false;
        }
        // The shortest text that reads back as the same number: "240", not "2.4e+02".
        char text[32];
        settings.run.hours.assign(text, std::to_chars(text, text + sizeof text, hours).ptr);
    }
    std::string out = line.has("out") ? line.value("out") : "sweep";
    if (out.empty()) {
        error = "option '--out' needs a folder";
        return false;
    }
    std::string runner = line.has("runner") ? line.value("runner") : getDefaultRunner();
    if (runner.empty()) {
        error = "option '--runner' needs a program";
        return false;
    }
    settings.run.reference = fs::absolute(line.value("reference")).lexically_normal().string();
    settings.run.out = fs::absolute(out).lexically_normal().string();
    settings.run.runner = fs::absolute(runner).lexically_normal().string();
    settings.retryFailed = line.has("retry-failed");
    return true;
}

bool loadSweepInputs(const SweepSettings& settings, std::vector<Thresholds>& combinations, std::string& error)
{
    std::error_code code;
    for (const std::string& name : getReferenceFileNames()) {
        fs::path file = fs::path(settings.run.reference) / name;
        if (!fs::is_regular_file(file, code) || access(file.c_str(), R_OK) != 0) {
            error = "missing reference file '" + file.string() + "'";
            return false;
        }
    }
    if (!fs::is_regular_file(settings.run.runner, code) || access(settings.run.runner.c_str(), X_OK) != 0) {
        error = "runner '" + settings.run.runner + "' is not an executable file";
        return false;
    }
    if (!settings.combinationsFile.empty()) {
        if (!readCombinationsFile(settings.combinationsFile, getDefaultThresholds(), combinations, error))
            return false;
    } else {
        combinations = combineThresholds(settings.ranges[0], settings.ranges[1], settings.ranges[2]);
    }
    combinations = removeDuplicateCombinations(combinations);
    if (fs::exists(settings.run.out, code) && !fs::is_directory(settings.run.out, code)) {
        error = "output folder '" + settings.run.out + "' is not a folder";
        return false;
    }
    return true;
}
