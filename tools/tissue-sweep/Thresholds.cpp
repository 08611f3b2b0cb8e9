#include "tools/tissue-sweep/Thresholds.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <tuple>

#include "scenarios/crypt/CryptParameters.h"
#include "tools/common/CommandLine.h"

Thresholds getDefaultThresholds()
{
    // Read before anything could override them: this program never does.
    const CryptParameters defaults;
    return {defaults.TPwnt, defaults.TPnotch, defaults.TDwnt};
}

std::string formatThreshold(float value)
{
    if (value == 0.0f)
        value = 0.0f;   // -0 and 0 are one threshold and one folder name
    char text[32];
    // Nine significant digits always read back as the same float.
    for (int digits = 1; digits <= 9; digits++) {
        std::snprintf(text, sizeof text, "%.*g", digits, (double)value);
        if (std::strtof(text, nullptr) == value)
            break;
    }
    return text;
}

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
