/*
 * Reads averaged profiles, lines of a row index and one fraction per cell type, into maps keyed by
 * row, combines several into a mean and a deviation for each row, and prints a profile in the same
 * layout. The replicates need not have the same rows: one that lacks a row counts there as all
 * zeros.
 */
#include "io/ProfileEnsemble.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "io/ResultFile.h"

static bool parseRow(const std::string& line, int& row, ProfileFractions& fractions)
{
    const char* cursor = line.c_str();
    char* end = nullptr;
    errno = 0;
    long index = std::strtol(cursor, &end, 10);
    // The blank after the index is required so that "3.5" is not read as row 3 and fraction .5.
    // The upper limit keeps the cast to int exact.
    if (end == cursor || errno != 0 || index < 0 || index > 1000000 || (*end != ' ' && *end != '\t'))
        return false;
    row = (int)index;
    cursor = end;
    for (double& value : fractions) {
        value = std::strtod(cursor, &end);
        // strtod also accepts "nan" and "inf", which would spoil every mean they enter.
        if (end == cursor || !std::isfinite(value))
            return false;
        cursor = end;
    }
    while (*cursor == ' ' || *cursor == '\t' || *cursor == '\r')
        cursor++;
    // Anything left over, such as one fraction too many, fails the row.
    return *cursor == '\0';
}

bool parseAveragedProfile(const std::string& text, const std::string& name, AveragedProfile& profile,
                          std::string& error)
{
    // Filled apart from `profile`, which therefore keeps its old content when a line fails.
    AveragedProfile parsed;
    std::istringstream in(text);
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        lineNumber++;
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        int row;
        ProfileFractions fractions;
        std::string where = name + ", line " + std::to_string(lineNumber) + ": ";
        if (!parseRow(line, row, fractions)) {
            error = where + "expected a row index and eight fractions";
            return false;
        }
        // emplace does not replace an existing row, so a repeat is noticed instead of overwriting
        // the first.
        if (!parsed.emplace(row, fractions).second) {
            error = where + "row " + std::to_string(row) + " appears twice";
            return false;
        }
    }
    profile = parsed;
    return true;
}

ProfileStatistics combineProfiles(const std::vector<AveragedProfile>& replicates)
{
    ProfileStatistics statistics;
    // No replicates give empty statistics, which also avoids dividing by zero below.
    if (replicates.empty())
        return statistics;
    const ProfileFractions empty{};
    // Collects the union of all rows, each starting at zero for the sums.
    for (const AveragedProfile& replicate : replicates)
        for (const auto& entry : replicate)
            statistics.mean.emplace(entry.first, empty);
    const double n = (double)replicates.size();
    // Two passes, in replicate order: the mean, then the squares about it,
    // which cannot come out negative.
    for (auto& entry : statistics.mean) {
        ProfileFractions& mean = entry.second;
        for (const AveragedProfile& replicate : replicates) {
            auto found = replicate.find(entry.first);
            // A fraction of 0.4 in one of two replicates, with the row missing in the other, gives
            // a mean of 0.2 and squares of 0.04 + 0.04, so a deviation of 0.2.
            const ProfileFractions& values = found == replicate.end() ? empty : found->second;
            for (int type = 0; type < cellTypeCount; type++)
                mean[type] += values[type];
        }
        for (double& value : mean)
            value /= n;
        ProfileFractions squares{};
        for (const AveragedProfile& replicate : replicates) {
            auto found = replicate.find(entry.first);
            const ProfileFractions& values = found == replicate.end() ? empty : found->second;
            for (int type = 0; type < cellTypeCount; type++)
                squares[type] += (values[type] - mean[type]) * (values[type] - mean[type]);
        }
        ProfileFractions& deviation = statistics.deviation[entry.first];
        // Divided by n, not n - 1, so a single replicate gives a deviation of 0.
        for (int type = 0; type < cellTypeCount; type++)
            deviation[type] = std::sqrt(squares[type] / n);
    }
    return statistics;
}

std::string formatEnsembleProfile(const AveragedProfile& profile)
{
    std::string out;
    for (const auto& entry : profile) {
        appendFormatted(out, "%i ", entry.first);
        // "%e" keeps six decimals, so values read back from this text are rounded.
        for (double value : entry.second)
            appendFormatted(out, "%e ", value);
        out += '\n';
    }
    return out;
}
