// tissue-sweep's command line and its threshold ranges "A" and "A:B:N".
// Checked against tools/tissue-sweep/SweepSettings.h and Combinations.h: an
// accepted command line gives absolute paths, 1 to 1000000 combinations of
// finite thresholds and a job count in range; a refused one says why in one
// line; an accepted range has 1 to 100000 finite values that start at A and
// end at B, exactly as A and B read in single precision.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzSupport.h"
#include "tools/common/CommandLine.h"
#include "tools/common/ChildProcess.h"
#include "tools/tissue-sweep/Combinations.h"
#include "tools/tissue-sweep/SweepSettings.h"

namespace {

bool anyHoldsNewline(const std::vector<std::string>& words)
{
    for (const std::string& word : words)
        if (word.find('\n') != std::string::npos)
            return true;
    return false;
}

void checkRange(const std::string& text)
{
    std::vector<float> values = {1.0f, 2.0f};
    std::string error;
    if (!parseThresholdRange(text, values, error)) {
        require(!error.empty(), "a refused range says why", text);
        return;
    }
    require(!values.empty() && values.size() <= 100000, "a range holds 1 to 100000 values", text);
    for (float value : values)
        require(std::isfinite(value), "every value of a range is finite", text);
    size_t colon = text.find(':');
    if (colon == std::string::npos) {
        require(values.size() == 1, "a single number is one value", text);
        return;
    }
    double from, to;
    size_t second = text.find(':', colon + 1);
    require(parseNumber(text.substr(0, colon), from) && parseNumber(text.substr(colon + 1, second - colon - 1), to),
            "an accepted range has two numbers", text);
    require(values.front() == (float)from && values.back() == (float)to, "a range starts at A and ends at B", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> words = splitWords(data, size, 24);
    for (const std::string& word : words)
        checkRange(word);

    std::vector<std::string> arguments = {"tissue-sweep"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    std::vector<char*> argv = makeArgv(arguments);
    SweepSettings settings;
    std::string error;
    if (!parseSweepCommandLine((int)arguments.size(), argv.data(), settings, error)) {
        require(!error.empty(), "a refused command line says why");
        require(anyHoldsNewline(words) || error.find('\n') == std::string::npos, "the error is one line", error);
        return 0;
    }
    if (settings.help || settings.version)
        return 0;
    require(!settings.run.reference.empty() && settings.run.reference[0] == '/', "the reference path is absolute",
            settings.run.reference);
    require(!settings.run.out.empty() && settings.run.out[0] == '/', "the output path is absolute",
            settings.run.out);
    require(!settings.run.runner.empty() && settings.run.runner[0] == '/', "the runner path is absolute",
            settings.run.runner);
    require(settings.jobs >= 1 && settings.jobs <= maximumChildren, "the job count is in range");
    size_t product = 1;
    for (const std::vector<float>& range : settings.ranges) {
        require(!range.empty(), "every threshold has a value");
        for (float value : range)
            require(std::isfinite(value), "every threshold is finite");
        product *= range.size();
    }
    require(product <= 1000000, "at most 1000000 combinations");
    if (!settings.run.hours.empty()) {
        double hours;
        require(parseNumber(settings.run.hours, hours) && hours > 0, "the hours passed on are a positive number",
                settings.run.hours);
    }
    return 0;
}
