// The text tissue-sweep reads back from files: the combinations file, the
// result table it resumes from, the parameter file of --params and a
// runner's standard output holding the fit value. Checked against
// tools/tissue-sweep/Combinations.h, ResultTable.h, SweepParameters.h and
// CryptRun.h: an accepted parameter file gives a set that fits together;
// an accepted combinations file gives at least one combination, each of
// finite thresholds and the header's keys (crypt parameters beside the
// thresholds, each once), that fits that set; an accepted table, written
// out again and read back, gives the same columns and rows; a fit value
// read is finite.
#include <cmath>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzSupport.h"
#include "tools/tissue-sweep/Combinations.h"
#include "tools/tissue-sweep/CryptRun.h"
#include "tools/tissue-sweep/ResultTable.h"
#include "tools/tissue-sweep/SweepParameters.h"

namespace {

bool sameValues(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t k = 0; k < a.size(); k++)
        if (!(a[k] == b[k] || (std::isnan(a[k]) && std::isnan(b[k]))))
            return false;
    return true;
}

bool sameRow(const RunResult& a, const RunResult& b)
{
    return getCombinationKey(a.combination) == getCombinationKey(b.combination) &&
           getExtraKeys(a.combination) == getExtraKeys(b.combination) && a.ok == b.ok &&
           sameValues(a.values, b.values) && a.exitCode == b.exitCode && a.folder == b.folder;
}

// The base of the combinations: the model's, or the file's when it is one.
SweptParameters readParameters(const std::string& text)
{
    SweptParameters base = CryptParameters();
    if (text.empty())
        return base;
    writeWholeFile("params.toml", text);
    std::string error, key, problem;
    if (!readBaseParameters("params.toml", base, error)) {
        require(error.find("params.toml") != std::string::npos, "the error names the file", error);
        require(error.find('\n') == std::string::npos, "the error is one line", error);
        return CryptParameters();
    }
    require(checkParameters(std::get<CryptParameters>(base), key, problem), "an accepted parameter file fits together",
            key + ": " + problem);
    return base;
}

void checkCombinations(const std::string& text, const SweptParameters& base)
{
    writeWholeFile("combinations.csv", text);
    std::vector<Combination> combinations;
    std::string error;
    if (!readCombinationsFile("combinations.csv", base, combinations, error)) {
        require(error.find("combinations") != std::string::npos, "the error names the file", error);
        return;
    }
    require(!combinations.empty(), "an accepted file holds a combination");
    require(text.find('\0') == std::string::npos, "a file with a NUL byte is refused");
    ParameterTrial trial(base);
    const std::vector<std::string> keys = getExtraKeys(combinations.front());
    for (size_t k = 0; k < keys.size(); k++) {
        require(findParameter(trial.list, keys[k]) && findThreshold(keys[k]) < 0,
                "an extra key is a crypt parameter beside the thresholds", keys[k]);
        for (size_t j = 0; j < k; j++)
            require(keys[j] != keys[k], "an extra key is given once", keys[k]);
    }
    for (const Combination& c : combinations) {
        require(std::isfinite(c.tpwnt) && std::isfinite(c.tpnotch) && std::isfinite(c.tdwnt),
                "every threshold is finite");
        require(getExtraKeys(c) == keys, "every combination has the header's keys");
        std::string key, problem;
        require(checkCombination(trial, base, c, key, problem), "every combination fits the parameters",
                describeCombination(c) + ": " + key + ": " + problem);
        // Checked for how its values relate only: their ranges hold too.
        require(checkParameters(std::get<CryptParameters>(trial.values), key, problem),
                "every combination passes the whole check", describeCombination(c) + ": " + key + ": " + problem);
    }
}

void checkResultTable(const std::string& text)
{
    writeWholeFile("results.csv", text);
    const SweptParameters base = CryptParameters();
    TableLayout layout, again;
    layout.numbers = {"fit"};
    again.numbers = layout.numbers;
    std::vector<RunResult> results;
    std::string error;
    if (!readResultTable("results.csv", base, layout, results, error)) {
        require(error.find("results.csv") != std::string::npos, "the error names the table", error);
        return;
    }
    for (const RunResult& r : results)
        require(getExtraKeys(r.combination) == layout.keys, "every row has the header's keys", r.folder);
    writeWholeFile("again.csv", formatResultTable(layout, results));
    std::vector<RunResult> rows;
    require(readResultTable("again.csv", base, again, rows, error), "a table written out reads back", error);
    require(again.keys == layout.keys, "a table written out keeps its columns");
    require(rows.size() == results.size(), "a table written out keeps its rows");
    for (size_t k = 0; k < results.size(); k++)
        require(sameRow(results[k], rows[k]), "a table written out keeps each row", results[k].folder);
}

}   // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    enterScratchFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    std::string combinations = input.ConsumeRandomLengthString(1 << 14);
    std::string table = input.ConsumeRandomLengthString(1 << 14);
    std::string output = input.ConsumeRandomLengthString(1 << 14);
    std::string parameters = input.ConsumeRemainingBytesAsString();
    checkCombinations(combinations, readParameters(parameters));
    checkResultTable(table);
    double fit = 0;
    if (parseFitValue(output, fit))
        require(std::isfinite(fit), "a fit value read is finite");
    return 0;
}
