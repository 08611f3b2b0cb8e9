// The text tissue-sweep reads back from files: the combinations file, the
// result table it resumes from, and a runner's standard output holding the
// fit value. Checked against tools/tissue-sweep/Combinations.h,
// ResultTable.h and CryptRun.h: an accepted combinations file gives at
// least one combination of finite thresholds; an accepted table, written
// out again and read back, gives the same rows; a fit value read is finite.
#include <cmath>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzSupport.h"
#include "tools/tissue-sweep/Combinations.h"
#include "tools/tissue-sweep/CryptRun.h"
#include "tools/tissue-sweep/ResultTable.h"

namespace {

bool sameRow(const RunResult& a, const RunResult& b)
{
    return getThresholdKey(a.thresholds) == getThresholdKey(b.thresholds) && a.ok == b.ok &&
           (!a.ok || a.fit == b.fit) && a.exitCode == b.exitCode && a.folder == b.folder;
}

void checkCombinations(const std::string& text)
{
    writeWholeFile("combinations.csv", text);
    std::vector<Thresholds> combinations;
    std::string error;
    Thresholds defaults = {0.8f, 1.0f, 0.2f};
    if (!readCombinationsFile("combinations.csv", defaults, combinations, error)) {
        require(error.find("combinations") != std::string::npos, "the error names the file", error);
        return;
    }
    require(!combinations.empty(), "an accepted file holds a combination");
    require(text.find('\0') == std::string::npos, "a file with a NUL byte is refused");
    for (const Thresholds& t : combinations)
        require(std::isfinite(t.tpwnt) && std::isfinite(t.tpnotch) && std::isfinite(t.tdwnt),
                "every threshold is finite");
}

void checkResultTable(const std::string& text)
{
    writeWholeFile("results.csv", text);
    std::vector<RunResult> results;
    std::string error;
    if (!readResultTable("results.csv", results, error)) {
        require(error.find("results.csv") != std::string::npos, "the error names the table", error);
        return;
    }
    writeWholeFile("again.csv", formatResultTable(results));
    std::vector<RunResult> again;
    require(readResultTable("again.csv", again, error), "a table written out reads back", error);
    require(again.size() == results.size(), "a table written out keeps its rows");
    for (size_t k = 0; k < results.size(); k++)
        require(sameRow(results[k], again[k]), "a table written out keeps each row", results[k].folder);
}

}  // namespace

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
    std::string output = input.ConsumeRemainingBytesAsString();
    checkCombinations(combinations);
    checkResultTable(table);
    double fit = 0;
    if (parseFitValue(output, fit))
        require(std::isfinite(fit), "a fit value read is finite");
    return 0;
}
