/*
 * Turns the values of a sweep into canonical text and builds keys, folder names and descriptions
 * of combinations from it. A number read from text is first narrowed to the type of the
 * parameter's field and then goes through makeSetting; settings of real numbers and thresholds
 * alike are written by formatShortest, so equal values get equal text wherever they come from.
 * Ordering is the exception: isBefore compares the numbers, not their text. Nothing is kept
 * between calls.
 */
#include "tools/tissue-sweep/Combination.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <tuple>

#include "tools/common/CommandLine.h"

// Parses in the value's own precision. Read as a double, "0.7" differs from the float nearest 0.7,
// and a float would then need more digits than it has to show.
static bool readsBack(const char* text, float value) { return std::strtof(text, nullptr) == value; }
static bool readsBack(const char* text, double value) { return std::strtod(text, nullptr) == value; }

// The fewest significant digits that read back as the same number, written
// without an exponent when that is not longer ("30", not "3e+01").
template <class Real>
static std::string formatShortest(Real value)
{
    if (value == 0)
        value = 0;   // -0 and 0 are one value and one folder name
    char text[48];
    int digits = 1;
    // 9 significant digits always read back as the same float, 17 as the same double.
    for (; digits < std::numeric_limits<Real>::max_digits10; digits++) {
        std::snprintf(text, sizeof text, "%.*g", digits, (double)value);
        if (readsBack(text, value))
            break;
    }
    // Printed again because the loop can also end without a match: the buffer then still holds one
    // digit fewer than max_digits10, the count that is sure to read back.
    std::snprintf(text, sizeof text, "%.*g", digits, (double)value);
    const char* e = std::strchr(text, 'e');
    if (!e)
        return text;
    int exponent = std::atoi(e + 1);
    char plain[400];
    // digits - 1 - exponent is the number of decimals that keeps the same significant digits. For
    // 30 the text is "3e+01", so 1 - 1 - 1 = -1 is raised to 0 and "30" wins with two characters
    // against five; 100000 stays "1e+05", as its plain form is one character longer.
    std::snprintf(plain, sizeof plain, "%.*f", std::max(0, digits - 1 - exponent), (double)value);
    return std::strlen(plain) <= std::strlen(text) && readsBack(plain, value) ? plain : text;
}

std::string formatThreshold(float value) { return formatShortest(value); }

bool parseThreshold(const std::string& text, float& value)
{
    double parsed;
    // The range is tested on the double, before the cast: converting a value beyond FLT_MAX to
    // float is undefined.
    if (!parseNumber(text, parsed) || std::fabs(parsed) > FLT_MAX)
        return false;
    value = (float)parsed;
    return true;
}

// The setting of a value already of the parameter's type.
static ParameterSetting makeSetting(const Parameter& parameter, double value)
{
    ParameterSetting setting;
    setting.key = parameter.key;
    setting.value = value == 0.0 ? 0.0 : value;   // -0 and 0 are one value and one folder name
    // Integers bypass formatShortest, which would write 100000 as "1e+05"; the detour through long
    // long prints every digit.
    if (std::holds_alternative<float*>(parameter.field))
        setting.text = formatThreshold((float)setting.value);
    else if (std::holds_alternative<int*>(parameter.field))
        setting.text = std::to_string((long long)setting.value);
    else
        setting.text = formatShortest(setting.value);
    return setting;
}

ParameterSetting getParameterSetting(const Parameter& parameter)
{
    if (float* const* f = std::get_if<float*>(&parameter.field))
        return makeSetting(parameter, **f);
    if (int* const* i = std::get_if<int*>(&parameter.field))
        return makeSetting(parameter, **i);
    if (double* const* d = std::get_if<double*>(&parameter.field))
        return makeSetting(parameter, **d);
    return makeSetting(parameter, 0.0);
}

bool parseParameterSetting(const Parameter& parameter, const std::string& text, ParameterSetting& setting)
{
    double value;
    if (!parseNumber(text, value) || std::holds_alternative<std::string*>(parameter.field))
        return false;
    if (std::holds_alternative<float*>(parameter.field)) {
        if (std::fabs(value) > FLT_MAX)
            return false;
        // Narrowed before makeSetting, so that 0.7 and 0.70000001, which round to the same float,
        // give the same value and the same text.
        value = (float)value;
    }
    // A fraction such as 2.5 is refused rather than rounded, and the bounds keep the number within
    // what the int field can hold.
    if (std::holds_alternative<int*>(parameter.field) &&
        (value != std::floor(value) || value < INT_MIN || value > INT_MAX))
        return false;
    setting = makeSetting(parameter, value);
    return true;
}

std::vector<std::string> getExtraKeys(const Combination& c)
{
    std::vector<std::string> keys;
    for (const ParameterSetting& s : c.extras)
        keys.push_back(s.key);
    return keys;
}

std::string getCombinationKey(const Combination& c)
{
    std::string key;
    if (c.thresholds)
        key = formatThreshold(c.tpwnt) + "," + formatThreshold(c.tpnotch) + "," + formatThreshold(c.tdwnt);
    // Without thresholds the first extra gets no comma: extras 4 and 0.5 give "4,0.5", and after
    // thresholds "0.7,1,0.2,4,0.5".
    for (const ParameterSetting& s : c.extras)
        key += (key.empty() && !c.thresholds ? "" : ",") + s.text;
    return key;
}

std::string getRunFolderName(const Combination& c)
{
    std::string name = "run";
    if (c.thresholds)
        name += "_" + formatThreshold(c.tpwnt) + "_" + formatThreshold(c.tpnotch) + "_" + formatThreshold(c.tdwnt);
    for (const ParameterSetting& s : c.extras)
        name += "_" + s.text;
    return name;
}

std::string describeCombination(const Combination& c)
{
    std::string text;
    if (c.thresholds)
        text = "tpwnt " + formatThreshold(c.tpwnt) + ", tpnotch " + formatThreshold(c.tpnotch) + ", tdwnt " +
               formatThreshold(c.tdwnt);
    for (const ParameterSetting& s : c.extras)
        text += (text.empty() ? "" : ", ") + s.key + " " + s.text;
    return text.empty() ? "the base parameters" : text;
}

bool isBefore(const Combination& a, const Combination& b)
{
    // Thresholds decide only when they differ; equal ones fall through to the extras, which are
    // compared as numbers, so 9 comes before 10.
    if (a.thresholds && std::tie(a.tpwnt, a.tpnotch, a.tdwnt) != std::tie(b.tpwnt, b.tpnotch, b.tdwnt))
        return std::tie(a.tpwnt, a.tpnotch, a.tdwnt) < std::tie(b.tpwnt, b.tpnotch, b.tdwnt);
    for (size_t k = 0; k < a.extras.size() && k < b.extras.size(); k++)
        if (a.extras[k].value != b.extras[k].value)
            return a.extras[k].value < b.extras[k].value;
    return a.extras.size() < b.extras.size();
}
