// tissue-sweep's command line and its value ranges "A" and "A:B:N".
// Checked against tools/tissue-sweep/SweepSettings.h and Combinations.h: an
// accepted command line gives absolute paths, 1 to 1000000 combinations, a
// job count in range, threshold values and --vary values that their
// parameters of the scenario accept (each --vary key a parameter, once,
// beside the crypt's thresholds), and no --vary beside --combinations; a refused one says why
// in one line; an accepted range has 1 to 100000 finite values that start
// at A and end at B exactly.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzSupport.h"
#include "tools/common/CommandLine.h"
#include "tools/common/ChildProcess.h"
#include "tools/tissue-sweep/Combinations.h"
#include "tools/tissue-sweep/SweepParameters.h"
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
    std::vector<double> values = {1.0, 2.0};
    std::string error;
    if (!parseValueRange(text, values, error)) {
        require(!error.empty(), "a refused range says why", text);
        return;
    }
    require(!values.empty() && values.size() <= 100000, "a range holds 1 to 100000 values", text);
    for (double value : values)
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
    require(values.front() == from && values.back() == to, "a range starts at A and ends at B", text);
}

// The value as its parameter holds it, given back as its own text: a file
// or --set of the crypt would accept that text and read the same value.
void checkValue(ParameterTrial& trial, const std::string& key, const ParameterSetting& value)
{
    std::string error;
    ParameterSetting again;
    require(trySweptValue(trial, key, value.text, again, error), "a value given is one its parameter accepts",
            key + "=" + value.text + ": " + error);
    require(again.text == value.text && again.value == value.value, "a value's text reads back as the value",
            key + "=" + value.text);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> words = splitWords(data, size, 24);
    for (const std::string& word : words) {
        checkRange(word);
        // The range of a --vary.
        if (word.find('=') != std::string::npos)
            checkRange(word.substr(word.find('=') + 1));
    }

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
    const bool crypt = settings.run.scenario == "crypt";
    require(!crypt || (!settings.run.reference.empty() && settings.run.reference[0] == '/'),
            "the crypt's reference path is absolute", settings.run.reference);
    require(!settings.run.out.empty() && settings.run.out[0] == '/', "the output path is absolute", settings.run.out);
    require(!settings.run.runner.empty() && settings.run.runner[0] == '/', "the runner path is absolute",
            settings.run.runner);
    require(settings.paramsFile.empty() == settings.run.params.empty() &&
                (settings.run.params.empty() || settings.run.params[0] == '/'),
            "a parameter file is passed on by its absolute path", settings.run.params);
    require(settings.jobs >= 1 && settings.jobs <= maximumChildren, "the job count is in range");
    SweptParameters defaults;
    require(getScenarioDefaults(settings.run.scenario, defaults), "the scenario is one a sweep runs",
            settings.run.scenario);
    ParameterTrial trial{defaults};
    size_t product = 1;
    for (int k = 0; k < 3; k++) {
        for (float value : settings.thresholds[k]) {
            ParameterSetting setting;
            setting.text = formatThreshold(value);
            setting.value = value;
            checkValue(trial, getThresholdKey(k), setting);
        }
        product *= settings.thresholds[k].empty() ? 1 : settings.thresholds[k].size();
    }
    for (size_t a = 0; a < settings.axes.size(); a++) {
        const SweepAxis& axis = settings.axes[a];
        require(findParameter(trial.list, axis.key) && (!crypt || findThreshold(axis.key) < 0),
                "a --vary key is a parameter of the scenario beside the thresholds", axis.key);
        for (size_t b = 0; b < a; b++)
            require(settings.axes[b].key != axis.key, "a --vary key is given once", axis.key);
        require(!axis.values.empty(), "a --vary key has a value", axis.key);
        for (const ParameterSetting& value : axis.values) {
            require(value.key == axis.key, "a value belongs to its key", axis.key);
            checkValue(trial, axis.key, value);
        }
        product *= axis.values.size();
    }
    require(product >= 1 && product <= 1000000, "1 to 1000000 combinations");
    require(settings.combinationsFile.empty() || (settings.axes.empty() && settings.thresholds[0].empty() &&
                                                  settings.thresholds[1].empty() && settings.thresholds[2].empty()),
            "a combinations file comes alone");
    if (!settings.run.hours.empty()) {
        double hours;
        require(parseNumber(settings.run.hours, hours) && (crypt ? hours > 0 : hours >= 0),
                "the hours passed on are a number of hours (the crypt's positive)", settings.run.hours);
    }
    return 0;
}
