/*
 * Turns the command line of a sweep into checked settings, then into the list of combinations to
 * run and the layout of their table. parseSweepCommandLine comes first: it fixes the scenario,
 * makes paths absolute and checks each swept value against its own parameter, using the scenario's
 * defaults. loadSweepInputs then works from those settings: it looks for the files, reads the real
 * base from --params, builds the combinations and checks them over that base. Both stop at the
 * first problem and return false with a message in error, and neither creates the output folder or
 * starts a run.
 */
#include "tools/tissue-sweep/SweepSettings.h"

#include <algorithm>
#include <charconv>
#include <climits>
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
#include "tools/tissue-sweep/SweepParameters.h"

namespace fs = std::filesystem;

// The numbers in this text are typed in, not taken from the code: the thresholds' defaults, the
// limits of --hours and the default of --ntasks among them. A change to the models' parameters or
// to the options' limits has to be repeated here.
const char* sweepUsage =
    "usage: tissue-sweep --reference DIR [--tpwnt R] [--tpnotch R] [--tdwnt R] [--vary KEY=R ...]\n"
    "                    [--combinations FILE] [--params FILE] [--out DIR] [--jobs N] [--runner PATH]\n"
    "                    [--hours H] [--rank-by NAME] [--retry-failed]\n"
    "                    [--slurm [--ntasks N] [--partition P] [--time T] [--dry-run]]\n"
    "       tissue-sweep crypt --reference DIR ...   (the same)\n"
    "       tissue-sweep monolayer|cylinder [--vary KEY=R ...] [--combinations FILE] [--params FILE]\n"
    "                    [--out DIR] [--jobs N] [--runner PATH] [--hours H] [--rank-by NAME] [--retry-failed]\n"
    "                    [--slurm ...]\n"
    "       mpirun -np N tissue-sweep ...\n"
    "Runs a scenario once per combination of parameter values and collects each run's summary numbers\n"
    "in DIR/results.csv, failed runs last. The crypt (the default) runs in comparison mode over its\n"
    "three fate thresholds and any other crypt parameters, its table best fit first; the monolayer\n"
    "tables its cells and the mean of each caspase-8 species, the cylinder its cells and the height\n"
    "of each channel (docs/outputs.md), in the order of the values unless --rank-by is given.\n"
    "  --reference DIR     the crypt's: folder holding the reference snapshot_t0.dat .. snapshot_t3.dat\n"
    "  --tpwnt R           TPwnt values: a number X, or A:B:N for N evenly spaced values from A\n"
    "  --tpnotch R         to B inclusive; a threshold left out keeps its value of --params, else\n"
    "  --tdwnt R           the model's (0.8, 1, 0.2); the crypt's only\n"
    "  --vary KEY=R        the values of any parameter of the scenario, KEY as a parameter file\n"
    "                      names it (cycle_time.stem=18:30:5; tissue-run SCENARIO --print-params lists\n"
    "                      them); may be given more than once. The combinations are every mix of the\n"
    "                      lists: tpwnt varies slowest, then tpnotch, tdwnt and each --vary in turn\n"
    "  --combinations FILE a CSV file of combinations instead, whose header names parameters of the\n"
    "                      scenario (tpwnt, tpnotch, tdwnt or any KEY); a key left out keeps its base value\n"
    "  --params FILE       the parameters every run starts from, a TOML file as for tissue-run\n"
    "                      SCENARIO --params; each run gets it, then --set KEY=VALUE for its values\n"
    "  --out DIR           folder for results.csv and one run_<tpwnt>_<tpnotch>_<tdwnt> folder per\n"
    "                      run (another scenario's: run), named on with _<value> for each --vary key\n"
    "                      (default ./sweep)\n"
    "  --jobs N            runs at once (default: the usable cores); under MPI with more than one\n"
    "                      rank, rank 0 hands out the runs and every other rank does one at a time\n"
    "  --runner PATH       the scenario's program (default: the tissue-run beside this program)\n"
    "  --hours H           passed on to the runner to end each run after H simulated hours: the\n"
    "                      crypt's 216 (the first day mark, which a fit needs) to 300, the others' 0\n"
    "                      to 1500\n"
    "  --rank-by NAME      order the successful runs by one summary number, ascending (the lowest\n"
    "                      first; a run without it after those with it): fit (the crypt's default),\n"
    "                      cells, mean.<species> (monolayer), height.channel<k> (cylinder)\n"
    "  --retry-failed      run again the combinations that failed in an earlier sweep\n"
    "  --slurm             do not run the sweep here: write DIR/tissue-sweep.sbatch, a Slurm batch\n"
    "                      script that runs this same command (less these options) under mpirun\n"
    "                      as one job, submit it with sbatch and print the job id\n"
    "  --ntasks N          with --slurm: the job's tasks, 2 or more: one hands out the runs, each\n"
    "                      other does one at a time (default: one per combination, at most 64, + 1)\n"
    "  --partition P       with --slurm: the partition (default: the cluster's)\n"
    "  --time T            with --slurm: the job's time limit, as sbatch takes it (e.g. 2:00:00)\n"
    "  --dry-run           with --slurm: write the script, do not submit it\n"
    "  --help              show this text\n"
    "  --version           show the program version\n"
    "Every value and every combination is checked against the scenario's parameters before a run\n"
    "starts. A sweep started again on the same --out skips the combinations already in its\n"
    "results.csv; one that varies other keys than the table's is refused.\n"
    "Exit status: 0 every combination has a row in results.csv (failed runs included), 1 the\n"
    "sweep could not go on or every run it started failed, 2 a bad command line or input, 128+N\n"
    "killed by signal N.\n";

// Enough for any sweep one would run.
static const size_t maximumCombinations = 1000000;

// The affinity mask comes first because it counts the cores this process may use, which can be
// fewer than the machine has: a process bound to 4 cores of 64 gets 4. If the mask cannot be read,
// the hardware count serves, and since the library may answer 0 for unknown, the result is at
// least 1.
static long countUsableCores()
{
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0)
        return CPU_COUNT(&cores);
    unsigned count = std::thread::hardware_concurrency();
    return count > 0 ? (long)count : 1;
}

// The link in /proc leads to the program file itself, so the runner is found beside it even when
// the sweep was started through PATH or a symbolic link. If the link cannot be read, the bare name
// remains, which parseSweepCommandLine then takes as a file in the current folder.
static std::string getDefaultRunner()
{
    std::error_code code;
    fs::path self = fs::read_symlink("/proc/self/exe", code);
    return code ? std::string("tissue-run") : (self.parent_path() / "tissue-run").string();
}

// The values `range` gives `key`, each checked as a value of that parameter.
static bool readSweptValues(ParameterTrial& trial, const std::string& option, const std::string& key,
                            const std::string& range, std::vector<ParameterSetting>& values, std::string& error)
{
    // The range is expanded to plain numbers first; each number is then written as text by
    // formatFit and read back through trySweptValue, so it meets the same checks as a value in a
    // parameter file. What is kept is the value as the parameter holds it.
    std::vector<double> numbers;
    std::string problem;
    if (!parseValueRange(range, numbers, problem)) {
        error = "option '" + option + "': " + problem;
        return false;
    }
    // The caller uses one vector for all its options, so the values of the option before must go
    // first.
    values.clear();
    for (double number : numbers) {
        ParameterSetting setting;
        if (!trySweptValue(trial, key, formatFit(number), setting, problem)) {
            error = "option '" + option + "': " + problem;
            return false;
        }
        values.push_back(setting);
    }
    return true;
}

// The thresholds' options and each --vary, into settings.thresholds and
// settings.axes.
static bool readSweptParameters(const CommandLine& line, const SweptParameters& defaults, SweepSettings& settings,
                                std::string& error)
{
    // The trial starts from the scenario's defaults, as the --params file has not been read yet.
    // Only a value's own range and type can be settled here; how values fit together is left to
    // loadSweepInputs.
    ParameterTrial trial{defaults};
    const bool crypt = isCrypt(defaults);
    const char* options[3] = {"tpwnt", "tpnotch", "tdwnt"};
    std::string given[3];   // the option that gave each threshold its values
    std::vector<ParameterSetting> values;
    for (int k = 0; k < 3; k++) {
        // A threshold without an option keeps an empty list, which stands for its single base
        // value and counts as 1 in the product below.
        if (!line.has(options[k]))
            continue;
        given[k] = "--" + std::string(options[k]);
        if (!readSweptValues(trial, given[k], getThresholdKey(k), line.value(options[k]), values, error))
            return false;
        for (const ParameterSetting& value : values)
            settings.thresholds[k].push_back((float)value.value);
    }
    // The first equals sign splits key from range: cycle_time.stem=18:30:5 gives the key
    // cycle_time.stem and the range 18:30:5, that is 18, 21, 24, 27 and 30. An empty key is
    // refused here, an empty range is left to parseValueRange.
    for (const std::string& assignment : line.all("vary")) {
        size_t equals = assignment.find('=');
        if (equals == std::string::npos || equals == 0) {
            error = "option '--vary' needs KEY=A:B:N or KEY=X, not '" + assignment + "'";
            return false;
        }
        std::string key = assignment.substr(0, equals), range = assignment.substr(equals + 1);
        // For the crypt, --vary may name a threshold by its key or its column, and its values then
        // go to settings.thresholds instead of an axis. Other scenarios get -1, so the name is
        // looked up among their own parameters.
        int threshold = crypt ? findThreshold(key) : -1;
        std::string problem;
        if (threshold < 0 && !checkSweptKey(trial.list, key, problem)) {
            error = "option '--vary': " + problem;
            return false;
        }
        // Both spellings become the one key, so tpwnt and TPwnt are treated alike from here on.
        if (threshold >= 0)
            key = getThresholdKey(threshold);
        // A key may get its values only once, whether the first time was by its own option or by
        // --vary. For example, --tpwnt 0.8 with --vary TPwnt=0.9 is refused, naming --tpwnt as the
        // earlier source.
        std::string earlier = threshold >= 0 ? given[threshold] : "";
        for (const SweepAxis& axis : settings.axes)
            if (axis.key == key)
                earlier = "--vary";
        if (!earlier.empty()) {
            error = "option '--vary': " + key + " already has values from '" + earlier + "'";
            return false;
        }
        if (!readSweptValues(trial, "--vary", key, range, values, error))
            return false;
        if (threshold >= 0) {
            // Noted so that a second --vary of the same threshold is caught above; thresholds
            // never appear in settings.axes.
            given[threshold] = "--vary";
            for (const ParameterSetting& value : values)
                settings.thresholds[threshold].push_back((float)value.value);
        } else {
            settings.axes.push_back({key, values});
        }
    }
    // Multiplied out before any combination is built, so that an oversized sweep costs no memory.
    // Three lists of 100 values give exactly 1000000, which is still allowed; a further axis of 2
    // values gives 2000000 and is refused. The loop over the axes leaves at the first excess,
    // before more factors could make the product wrap round to a small number.
    size_t product = 1;
    for (const std::vector<float>& values : settings.thresholds)
        product *= std::max<size_t>(values.size(), 1);
    for (const SweepAxis& axis : settings.axes)
        if ((product *= axis.values.size()) > maximumCombinations)
            break;
    if (product > maximumCombinations) {
        error = "the values give more than " + std::to_string(maximumCombinations) + " combinations";
        return false;
    }
    return true;
}

bool parseSweepCommandLine(int argc, char** argv, SweepSettings& settings, std::string& error)
{
    // The flag tells whether an option takes a value.
    std::vector<OptionSpec> specs = {
        {"reference", true}, {"tpwnt", true},    {"tpnotch", true}, {"tdwnt", true},  {"combinations", true},
        {"out", true},       {"jobs", true},     {"runner", true},  {"hours", true},  {"retry-failed", false},
        {"help", false},     {"version", false}, {"vary", true},    {"params", true}, {"rank-by", true},
    };
    for (const OptionSpec& spec : slurmOptionSpecs())
        specs.push_back(spec);
    // The scenario comes first; without it, the crypt.
    SweptParameters defaults;
    // The index where the options begin: 1, or 2 after a scenario name. An argument that does not
    // start with a dash is taken as that name. Without one, defaults keeps the variant's first
    // alternative, CryptParameters.
    int first = 1;
    if (argc > 1 && argv[1][0] != '-') {
        if (!getScenarioDefaults(argv[1], defaults)) {
            error = "unknown scenario '" + std::string(argv[1]) + "' (crypt, monolayer or cylinder)";
            return false;
        }
        settings.run.scenario = argv[1];
        first = 2;
    }
    const bool crypt = isCrypt(defaults);
    CommandLine line;
    if (!parseCommandLine(argc, argv, first, specs, line, error))
        return false;
    // Under Slurm one task hands out the runs, the others run them.
    if (!readSlurmRequest(line, 2, 1000000, settings.slurm, error))
        return false;
    // Copied from index 1 and not from first, so the scenario's name stays part of the command
    // that the batch script repeats.
    settings.arguments = withoutSlurmOptions(argc, argv, 1, specs);
    if (!line.positional.empty()) {
        error = "unexpected argument '" + line.positional.front() + "'";
        return false;
    }
    // Answered before the required options are checked, so that --help works alone. The settings
    // below are then left unfilled, and the caller has to look at these two flags before using
    // anything else.
    settings.help = line.has("help");
    settings.version = line.has("version");
    if (settings.help || settings.version)
        return true;

    if (!crypt)
        for (const char* option : {"reference", "tpwnt", "tpnotch", "tdwnt"})
            if (line.has(option)) {
                error = "option '--" + std::string(option) + "' is the crypt's; the " + settings.run.scenario +
                        " takes --vary KEY=R";
                return false;
            }
    if (crypt && (!line.has("reference") || line.value("reference").empty())) {
        error = "option '--reference' is required";
        return false;
    }
    if (line.has("rank-by") && line.value("rank-by").empty()) {
        error = "option '--rank-by' needs the name of a summary number";
        return false;
    }
    // Empty means the scenario's own order. Whether the name exists is checked in loadSweepInputs,
    // because the list of summary numbers is known only once the combinations are.
    settings.rankBy = line.has("rank-by") ? line.value("rank-by") : "";
    // The file replaces the lists of values altogether. With the options that fill them refused
    // here, settings.thresholds and settings.axes stay empty.
    if (line.has("combinations")) {
        for (const char* option : {"tpwnt", "tpnotch", "tdwnt", "vary"})
            if (line.has(option)) {
                error = "option '--combinations' cannot be mixed with '--" + std::string(option) + "'";
                return false;
            }
        if (line.value("combinations").empty()) {
            error = "option '--combinations' needs a file";
            return false;
        }
        settings.combinationsFile = fs::absolute(line.value("combinations")).string();
    }
    if (!readSweptParameters(line, defaults, settings, error))
        return false;
    if (line.has("params")) {
        if (line.value("params").empty()) {
            error = "option '--params' needs a file";
            return false;
        }
        // Kept twice: as typed, for reading the file and for messages, and as a normalised
        // absolute path for the runs. openOutputFolder compares the second with the one recorded
        // beside the table, so ./p.toml and p.toml given from the same folder count as the same
        // file.
        settings.paramsFile = line.value("params");
        settings.run.params = fs::absolute(settings.paramsFile).lexically_normal().string();
    }

    // The default is set first and stands when --jobs is left out.
    settings.jobs = countUsableCores();
    if (!integerOption(line, "jobs", 1, maximumChildren, settings.jobs, error))
        return false;
    if (line.has("hours") && !crypt) {
        // What the runs would refuse is refused here, before any of them
        // starts: the scenario's end is the longest run.
        double hours, longest = std::visit([](const auto&p) { return (double)p.endTime; }, defaults);
        // Written as the negation of the accepted range so that a NaN, for which both comparisons
        // are false, is refused too. The upper end comes from the defaults, not from the --params
        // file.
        if (!parseNumber(line.value("hours"), hours) || !(hours >= 0 && hours <= longest)) {
            std::ostringstream range;
            range << "option '--hours' needs a number from 0 to " << longest << ", not '" << line.value("hours") << "'";
            error = range.str();
            return false;
        }
        char text[32];
        // The number is written out anew instead of passing on the typed text: 24 and 24.0 both
        // become 24, so a resumed sweep finds the same run length on record. to_chars adds no
        // terminating zero, hence the end pointer; the shortest form of a double takes at most 24
        // characters, which fit in the buffer.
        settings.run.hours.assign(text, std::to_chars(text, text + sizeof text, hours).ptr);
    } else if (line.has("hours")) {
        // What the runs would refuse is refused here, before any of them
        // starts: a fit needs the first day mark, and a crypt ends at 300 h.
        const CryptParameters model;
        // The start of the day marks rounded up to a whole day. With days of 24 h, a start of 200
        // h would give 200 / 24 = 8.33, rounded up to 9, and so 216 h.
        const double firstDayMark = std::ceil(model.dayMarksStart / model.hoursPerDay) * model.hoursPerDay;
        double hours;
        if (!parseNumber(line.value("hours"), hours)) {
            error = "option '--hours' needs a number, not '" + line.value("hours") + "'";
            return false;
        }
        // Both ends are accepted, and the negated form refuses a NaN as well.
        if (!(hours >= firstDayMark && hours <= model.endTime)) {
            std::ostringstream range;
            range << "option '--hours' must lie between " << firstDayMark << " and " << model.endTime
                  << ": a fit compares the profiles of the day marks, the first at " << firstDayMark << " h";
            error = range.str();
            return false;
        }
        // The shortest text that reads back as the same number: "240", not "2.4e+02".
        char text[32];
        settings.run.hours.assign(text, std::to_chars(text, text + sizeof text, hours).ptr);
    }
    // The default applies only when the option is absent; an --out given as empty text is an
    // error, not the default.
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
    if (crypt)
        settings.run.reference = fs::absolute(line.value("reference")).lexically_normal().string();
    settings.run.out = fs::absolute(out).lexically_normal().string();
    // A runner given as a bare name means a file in the current folder, since fs::absolute does
    // not search PATH. Absolute paths also keep their meaning if a run works in another folder.
    settings.run.runner = fs::absolute(runner).lexically_normal().string();
    settings.retryFailed = line.has("retry-failed");
    return true;
}

// The names of `layout`'s numbers, for a message.
static std::string joinNames(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// The order matters: the base must be complete before combinations are laid over it, and the
// combinations must be known before the table's columns and the folder names can be. The output
// folder itself is made later, by openOutputFolder.
bool loadSweepInputs(const SweepSettings& settings, SweptParameters& base, std::vector<Combination>& combinations,
                     TableLayout& layout, std::string& error)
{
    std::error_code code;
    const bool crypt = settings.run.scenario == "crypt";
    // The list is empty for the other scenarios, which have no reference.
    for (const std::string& name : crypt ? getReferenceFileNames() : std::vector<std::string>()) {
        fs::path file = fs::path(settings.run.reference) / name;
        // The error code overload keeps a file system error from throwing; such a file is reported
        // as missing, as is one that exists but cannot be read.
        if (!fs::is_regular_file(file, code) || access(file.c_str(), R_OK) != 0) {
            error = "missing reference file '" + file.string() + "'";
            return false;
        }
    }
    if (!fs::is_regular_file(settings.run.runner, code) || access(settings.run.runner.c_str(), X_OK) != 0) {
        error = "runner '" + settings.run.runner + "' is not an executable file";
        return false;
    }
    // The defaults have to be in place first, because the parameter file changes only the keys it
    // names.
    getScenarioDefaults(settings.run.scenario, base);
    if (!readBaseParameters(settings.paramsFile, base, error))
        return false;
    if (!settings.combinationsFile.empty()) {
        if (!readCombinationsFile(settings.combinationsFile, base, combinations, error))
            return false;
        // Two equal combinations would share one key in the result table, and recordRun would
        // replace the row of the first with that of the second.
        combinations = removeDuplicateCombinations(combinations);
    } else {
        combinations = removeDuplicateCombinations(
            combineValues(getBaseCombination(base), settings.thresholds, settings.axes));
        // Each value has passed its own range, but not yet together with the others, nor over the
        // values of the --params file, which the command line check did not see.
        if (!checkCombinations(base, combinations, error))
            return false;
    }
    // Never empty: a file without a row and a list without a value are refused.
    layout.thresholds = crypt;
    // The first combination speaks for all: the extra columns of the table are its keys, so every
    // combination must carry the same ones.
    layout.keys = getExtraKeys(combinations.front());
    // This fills layout.numbers, which the search for the ranked name below depends on.
    if (!checkSummaryNames(base, combinations, layout.numbers, error))
        return false;
    // The crypt's table rises by its fit; the others' follow their values.
    layout.rankBy = crypt ? 0 : -1;
    if (!settings.rankBy.empty()) {
        auto found = std::find(layout.numbers.begin(), layout.numbers.end(), settings.rankBy);
        if (found == layout.numbers.end()) {
            error = "option '--rank-by': the " + settings.run.scenario + " has no summary number '" + settings.rankBy +
                    "'; it has " + joinNames(layout.numbers);
            return false;
        }
        // The rank is a position in layout.numbers and in the values of a row alike: a name found
        // second gives 1, and summarizeSweep then compares values[1].
        layout.rankBy = (int)(found - layout.numbers.begin());
    }
    // Three thresholds alone always give a short name; each extra value
    // makes it longer, up to what the file system takes.
    for (size_t k = 0; !layout.keys.empty() && k < combinations.size(); k++)
        if (getRunFolderName(combinations[k]).size() > NAME_MAX) {
            // A name of exactly NAME_MAX characters, 255 on Linux, still passes. The message
            // describes the combination by its values instead of printing the overlong name.
            error = "the run folder of " + describeCombination(combinations[k]) + " would have a name longer than " +
                    std::to_string(NAME_MAX) + " characters";
            return false;
        }
    // A path that does not exist yet is accepted, since openOutputFolder creates it; only
    // something other than a folder at that place is refused.
    if (fs::exists(settings.run.out, code) && !fs::is_directory(settings.run.out, code)) {
        error = "output folder '" + settings.run.out + "' is not a folder";
        return false;
    }
    return true;
}
