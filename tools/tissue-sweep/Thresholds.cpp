#include "tools/tissue-sweep/Thresholds.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <tuple>

#include "scenarios/crypt/CryptParameters.h"
#include "tools/common/CommandLine.h"

Thresholds getDefaultThresholds()
{
    // Read before anything could override them: this program never does.
    const CryptParameters defaults;
    return {defaults.TPwnt, defaults.TPnotch, defaults.TDwnt};
}

static bool readsBack(const char* text, float value) { return std::strtof(text, nullptr) == value; }

// The fewest significant digits that read back as the same number, written
// without an exponent when that is not longer ("30", not "3e+01").
template <class Real>
static std::string formatShortest(Real value)
{
    if (value == 0)
        value = 0;   // -0 and 0 are one value and one folder name
    char text[48];
    int digits = 1;
    // 9 significant digits always read back as the same float.
    for (; digits < std::numeric_limits<Real>::max_digits10; digits++) {
        std::snprintf(text, sizeof text, "%.*g", digits, (double)value);
        if (readsBack(text, value))
            break;
    }
    std::snprintf(text, sizeof text, "%.*g", digits, (double)value);
    const char* e = std::strchr(text, 'e');
    if (!e)
        return text;
    int exponent = std::atoi(e + 1);
    char plain[400];
    std::snprintf(plain, sizeof plain, "%.*f", std::max(0, digits - 1 - exponent), (double)value);
    return std::strlen(plain) <= std::strlen(text) && readsBack(plain, value) ? plain : text;
}

std::string formatThreshold(float value) { return formatShortest(value); }

bool parseThreshold(const std::string& text, float& value)
{
    double parsed;
    if (!parseNumber(text, parsed) || std::fabs(parsed) > FLT_MAX)
        return false;
    value = (float)parsed;
    return true;
}

std::string getThresholdKey(const Thresholds& t)
{
    return formatThreshold(t.tpwnt) + "," + formatThreshold(t.tpnotch) + "," + formatThreshold(t.tdwnt);
}

std::string getRunFolderName(const Thresholds& t)
{
    return "run_" + formatThreshold(t.tpwnt) + "_" + formatThreshold(t.tpnotch) + "_" + formatThreshold(t.tdwnt);
}

bool isBefore(const Thresholds& a, const Thresholds& b)
{
    return std::tie(a.tpwnt, a.tpnotch, a.tdwnt) < std::tie(b.tpwnt, b.tpnotch, b.tdwnt);
}
