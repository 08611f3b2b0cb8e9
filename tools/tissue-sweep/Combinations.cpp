/*
 * Builds the list of combinations of a sweep, either as the product of value lists or from the
 * rows of a CSV file, and tests combinations against the swept scenario. parseValueRange expands
 * one range into plain numbers, and combineValues crosses lists that already hold settings.
 * readCombinationsFile checks each row as it reads it, while checkCombinations applies the same
 * test to a finished list. The checks work on a ParameterTrial made from the base parameters and
 * reused from one combination to the next. Failures come back as false with the reason in `error`.
 */
#include "tools/tissue-sweep/Combinations.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>

#include "io/BoundedRead.h"
#include "tools/common/CommandLine.h"
#include "tools/tissue-sweep/SweepParameters.h"

// Enough for any sweep one would run; it keeps the product from overflowing.
static const long maximumValuesPerRange = 100000;

bool parseValueRange(const std::string& text, std::vector<double>& values, std::string& error)
{
    values.clear();
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t colon; (colon = text.find(':', start)) != std::string::npos; start = colon + 1)
        parts.push_back(text.substr(start, colon - start));
    // The text after the last colon is added even when there is no colon, so "5" gives one part
    // and "0:1:5" three.
    parts.push_back(text.substr(start));

    if (parts.size() == 1) {
        double value;
        if (!parseNumber(text, value)) {
            error = "'" + text + "' is neither a number nor a range A:B:N";
            return false;
        }
        values.push_back(value);
        return true;
    }
    double from, to;
    long count;
    if (parts.size() != 3 || !parseNumber(parts[0], from) || !parseNumber(parts[1], to) ||
        !parseInteger(parts[2], count)) {
        error = "'" + text + "' is not a range A:B:N (two numbers and a count)";
        return false;
    }
    if (count < 1 || count > maximumValuesPerRange) {
        error = "range '" + text + "' needs a count from 1 to " + std::to_string(maximumValuesPerRange);
        return false;
    }
    // One value cannot include both ends, so "5:5:1" is accepted and "0:5:1" is not.
    if (count == 1 && from != to) {
        error = "range '" + text + "' has one value but two different ends";
        return false;
    }
    // Whole ends a whole number of steps apart: every value is whole (a
    // range of an integer parameter).
    bool wholeSteps = count > 1 && from == std::floor(from) && to == std::floor(to) && std::fabs(to - from) < 9e15 &&
                      std::fmod(to - from, (double)(count - 1)) == 0.0;
    // For "0:1:5" the weight t runs through 0, 0.25, 0.5, 0.75 and 1. A count of 1 takes t = 0
    // directly, since count - 1 would divide by zero.
    for (long i = 0; i < count; i++) {
        // Weighted ends rather than A + i*step, so both ends come out exact.
        double t = count == 1 ? 0.0 : (double)i / (double)(count - 1);
        double value = from * (1.0 - t) + to * t;
        // An inner point that should be 0, or whole, but carries the
        // rounding of the ends; the ends themselves are exact and stay as
        // given.
        bool inner = i > 0 && i < count - 1;
        // In "-0.1:0.2:4" the point i = 1 should be 0; a remainder of up to 1e-12 * 0.2 = 2e-13 is
        // set to exactly 0, so that no key or folder is named after rounding noise.
        if (inner && std::fabs(value) <= 1e-12 * std::fmax(std::fabs(from), std::fabs(to)))
            value = 0.0;
        // "10:40:4" spans 30 in 3 steps with no remainder, so its inner points become exactly 20
        // and 30. "0:10:4" leaves a remainder of 1 and keeps its 3.33...
        if (inner && wholeSteps)
            value = std::round(value);
        if (!std::isfinite(value)) {
            error = "range '" + text + "' reaches beyond the largest number";
            return false;
        }
        values.push_back(value);
    }
    return true;
}

// Counts through the index vector `at`, one position per list, and builds one combination per
// state. The extras come from the axes alone; any in `base` are not carried over.
std::vector<Combination> combineValues(const Combination& base, const std::vector<float> (&thresholds)[3],
                                       const std::vector<SweepAxis>& axes)
{
    // One list per position of the odometer below: the three thresholds
    // (the base's value when not varied), then each axis.
    std::vector<size_t> sizes;
    const float baseValues[3] = {base.tpwnt, base.tpnotch, base.tdwnt};
    // A threshold that is not varied counts as a list of one, so it neither multiplies the product
    // nor empties it.
    for (int k = 0; k < 3; k++)
        sizes.push_back(thresholds[k].empty() ? 1 : thresholds[k].size());
    for (const SweepAxis& axis : axes)
        sizes.push_back(axis.values.size());
    std::vector<Combination> combinations;
    // An axis without values leaves nothing to combine. This has to be settled before the loop,
    // which reads one entry of every list before it first advances.
    for (size_t size : sizes)
        if (size == 0)
            return combinations;
    std::vector<size_t> at(sizes.size(), 0);
    while (true) {
        Combination c;
        c.thresholds = base.thresholds;
        float* slots[3] = {&c.tpwnt, &c.tpnotch, &c.tdwnt};
        for (int k = 0; k < 3; k++)
            *slots[k] = thresholds[k].empty() ? baseValues[k] : thresholds[k][at[k]];
        // The axes follow the three thresholds in `sizes` and `at`, hence the offset of 3.
        for (size_t a = 0; a < axes.size(); a++)
            c.extras.push_back(axes[a].values[at[3 + a]]);
        combinations.push_back(c);
        // The last position turns fastest.
        size_t position = sizes.size();
        // With sizes 2, 1, 1, 3 the state 0,0,0,2 carries: the last index reaches 3 and returns to
        // 0, the two lists of one wrap as well, and the first index becomes 1. After 1,0,0,2 every
        // position wraps, `position` reaches 0 and the six combinations are complete.
        while (position > 0 && ++at[position - 1] == sizes[position - 1])
            at[--position] = 0;
        if (position == 0)
            return combinations;
    }
}

std::vector<std::string> splitCsvLine(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    // Returns at least one field, even for an empty line, and keeps empty ones: "0.7, ,1," gives
    // four fields, the second and fourth empty. A stray comma therefore changes the field count
    // instead of vanishing.
    while (true) {
        size_t comma = line.find(',', start);
        std::string field = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        size_t first = field.find_first_not_of(" \t"), last = field.find_last_not_of(" \t");
        fields.push_back(first == std::string::npos ? "" : field.substr(first, last - first + 1));
        if (comma == std::string::npos)
            return fields;
        start = comma + 1;
    }
}

bool readCombinationsFile(const std::string& path, const SweptParameters& base, std::vector<Combination>& combinations,
                          std::string& error)
{
    combinations.clear();
    std::error_code code;
    std::string text, problem;
    if (!std::filesystem::is_regular_file(path, code)) {
        error = "cannot read combinations file '" + path + "'";
        return false;
    }
    if (!readBoundedFile(path, combinationsFileLimit, text, problem)) {
        error = "cannot read combinations file '" + path + "': " + problem;
        return false;
    }
    // One trial serves the header and all rows.
    ParameterTrial trial(base);
    const Combination defaults = getBaseCombination(base);
    std::istringstream in(text);
    // Column k of the file is threshold thresholds[k] (0 tpwnt, 1 tpnotch,
    // 2 tdwnt), or -1 and the parameter keys[k].
    std::vector<int> thresholds;
    std::vector<std::string> keys;
    std::string line;
    // Counts every line, skipped ones included, so that the number in a message matches what an
    // editor shows.
    for (int number = 1; std::getline(in, line); number++) {
        // getline removes only the newline; files with CRLF line ends still carry the '\r' here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A NUL byte would end a field for the number parser and hide what
        // follows it.
        if (line.find('\0') != std::string::npos) {
            error = path + ":" + std::to_string(number) + ": holds a NUL byte";
            return false;
        }
        if (line.find_first_not_of(" \t") == std::string::npos || line[line.find_first_not_of(" \t")] == '#')
            continue;
        std::string where = path + ":" + std::to_string(number) + ": ";
        std::vector<std::string> fields = splitCsvLine(line);
        // No keys yet means that this is the header, the first line that is neither blank nor a
        // comment. It yields at least one key, so later lines are taken as rows.
        if (keys.empty()) {
            for (const std::string& field : fields) {
                // Threshold names are looked up only for the crypt; for another scenario each
                // column has to pass checkSweptKey.
                int threshold = isCrypt(base) ? findThreshold(field) : -1;
                std::string key = threshold >= 0 ? getThresholdKey(threshold) : field;
                if (threshold < 0 && !checkSweptKey(trial.list, key, problem)) {
                    error = where + problem;
                    return false;
                }
                // Compares the key after translation, so one threshold written under two accepted
                // names still counts as named twice.
                if (std::find(keys.begin(), keys.end(), key) != keys.end()) {
                    error = where + "the header names '" + key + "' twice";
                    return false;
                }
                thresholds.push_back(threshold);
                keys.push_back(key);
            }
            continue;
        }
        if (fields.size() != keys.size()) {
            error = where + "expected " + std::to_string(keys.size()) + " fields, found " +
                    std::to_string(fields.size());
            return false;
        }
        // Each row starts from the defaults, not from the row above, so a threshold without a
        // column has the base's value.
        Combination row = defaults;
        float* slots[3] = {&row.tpwnt, &row.tpnotch, &row.tdwnt};
        for (size_t k = 0; k < fields.size(); k++) {
            double number;
            ParameterSetting setting;
            // Tested ahead of trySweptValue so that text which is no number gets the plainer
            // message; the value stored is the one in `setting`.
            if (!parseNumber(fields[k], number)) {
                error = where + "'" + fields[k] + "' is not a number";
                return false;
            }
            if (!trySweptValue(trial, keys[k], fields[k], setting, problem)) {
                error = where + problem;
                return false;
            }
            if (thresholds[k] >= 0)
                *slots[thresholds[k]] = (float)setting.value;
            else
                row.extras.push_back(setting);
        }
        std::string key;
        // Runs once all columns are filled in, because values accepted one by one may still not
        // fit together.
        if (!checkCombination(trial, base, row, key, problem)) {
            error = where + "key '" + key + "': " + problem;
            return false;
        }
        combinations.push_back(row);
    }
    // Reached with an empty list when the file has only blank lines, comments or a header.
    if (combinations.empty()) {
        error = "combinations file '" + path + "' holds no combination";
        return false;
    }
    return true;
}

// Equality is that of getCombinationKey, so values which round to the same float count as
// duplicates. The set only remembers keys; the order of the result is that of the input.
std::vector<Combination> removeDuplicateCombinations(const std::vector<Combination>& combinations)
{
    std::vector<Combination> kept;
    std::set<std::string> seen;
    for (const Combination& c : combinations)
        if (seen.insert(getCombinationKey(c)).second)
            kept.push_back(c);
    return kept;
}

// Stops at the first combination that does not fit; an empty list passes.
bool checkCombinations(const SweptParameters& base, const std::vector<Combination>& combinations, std::string& error)
{
    ParameterTrial trial(base);
    std::string key, problem;
    for (const Combination& c : combinations)
        if (!checkCombination(trial, base, c, key, problem)) {
            error = "the combination " + describeCombination(c) + ": key '" + key + "': " + problem;
            return false;
        }
    return true;
}

bool checkSummaryNames(const SweptParameters& base, const std::vector<Combination>& combinations,
                       std::vector<std::string>& names, std::string& error)
{
    ParameterTrial trial(base);
    std::string key, problem;
    names.clear();
    for (size_t k = 0; k < combinations.size(); k++) {
        // Each combination goes through the trial first, because the summary names are then listed
        // from trial.values.
        checkCombination(trial, base, combinations[k], key, problem);
        std::vector<std::string> these = listSweptSummary(trial.values);
        // The first combination sets the reference. Later lists must match it name by name and in
        // order, not merely in length; after a mismatch `names` still holds the first list.
        if (k == 0)
            names = these;
        else if (these != names) {
            error = "the combination " + describeCombination(combinations[k]) + " has other summary numbers than " +
                    describeCombination(combinations[0]) + " (" + std::to_string(these.size()) + ", not " +
                    std::to_string(names.size()) + "): a sweep tables the same numbers for every run";
            return false;
        }
    }
    return true;
}
