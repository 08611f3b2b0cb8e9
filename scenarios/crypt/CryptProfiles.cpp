#include "scenarios/crypt/CryptProfiles.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "io/BoundedRead.h"
#include "io/ResultFile.h"
#include "scenarios/Simulation.h"

static const char* profileFileName = "profiles.dat";
static const char* cellListFileName = "cells.dat";
static const char* averagedProfileFileName = "profiles_avg.dat";

static size_t at(int row, int type) { return (size_t)row * cellTypeCount + type; }

// count / total in single precision; an empty row has fractions 0.
static float fraction(int count, int total) { return total > 0 ? (float)count / (float)total : 0.0f; }

void clearProfiles(CryptProfiles& profiles, int rows)
{
    size_t entries = (size_t)rows * cellTypeCount;
    profiles.rows = rows;
    profiles.dayCounts.assign(entries, 0);
    profiles.dayTotals.assign(rows, 0);
    profiles.averagedCounts.assign(entries, 0);
    profiles.averagedTotals.assign(rows, 0);
    profiles.referenceMean.assign(entries, 0.0f);
    profiles.referenceDeviation.assign(entries, 0.0f);
}

void countDayProfile(const AgentList<Agent>* list, const CryptParameters& parameters, float tn, CryptProfiles& profiles)
{
    std::fill(profiles.dayCounts.begin(), profiles.dayCounts.end(), 0);
    std::fill(profiles.dayTotals.begin(), profiles.dayTotals.end(), 0);
    const float boxLength = parameters.boxLength;
    bool averaged = tn > parameters.dayMarksStart;
    for (int i = 0; i < list->count; i++) {
        const Agent* cell = list->agents[i];
        if (cell->type == SubstrateCell)
            continue;
        // A cell outside the rows has left the grid; it is never counted.
        float slab = cell->position[1] / boxLength;
        if (!(slab >= 0 && slab < (float)profiles.rows) || cell->type < 0 || cell->type >= cellTypeCount)
            continue;
        int row = (int)slab;
        profiles.dayCounts[at(row, cell->type)]++;
        profiles.dayTotals[row]++;
        if (averaged) {
            profiles.averagedCounts[at(row, cell->type)]++;
            profiles.averagedTotals[row]++;
        }
    }
}

static void appendFractions(std::string& out, const std::vector<int>& counts, int row, int total)
{
    for (int type = 0; type < cellTypeCount; type++)
        appendFormatted(out, "%e ", fraction(counts[at(row, type)], total));
    out += '\n';
}

std::string formatSnapshot(const CryptProfiles& profiles)
{
    std::string out;
    for (int row = 0; row < profiles.rows; row++) {
        appendFormatted(out, "%i ", row);
        appendFractions(out, profiles.dayCounts, row, profiles.dayTotals[row]);
    }
    return out;
}

std::string formatProfileBlock(const CryptProfiles& profiles, float tn)
{
    std::string out;
    for (int row = 0; row < profiles.rows; row++) {
        if (profiles.dayTotals[row] == 0)
            continue;
        appendFormatted(out, "%e %i ", std::floor(tn), row);
        appendFractions(out, profiles.dayCounts, row, profiles.dayTotals[row]);
    }
    out += "\n\n";   // blocks are separated by two empty lines
    return out;
}

std::string formatCellList(const AgentList<Agent>* list)
{
    std::string out;
    out.reserve((size_t)list->count * 40 + cellTypeCount);
    for (int type = 0; type < cellTypeCount; type++) {
        for (int i = 0; i < list->count; i++) {
            const Agent* cell = list->agents[i];
            if (cell->type == type)
                appendFormatted(out, "%f %f %f %i \n", cell->position[0], cell->position[1], cell->position[2], type);
        }
        out += '\n';
    }
    return out;
}

std::string formatAveragedProfile(const CryptProfiles& profiles)
{
    std::string out;
    for (int row = 0; row < profiles.rows; row++) {
        if (profiles.averagedTotals[row] <= 0)
            continue;
        appendFormatted(out, "%i ", row);
        appendFractions(out, profiles.averagedCounts, row, profiles.averagedTotals[row]);
    }
    return out;
}

int snapshotIndex(const CryptParameters& parameters, float tn)
{
    return (int)((tn - parameters.dayMarksStart) / parameters.hoursPerDay);
}

std::string snapshotFileName(int index)
{
    char name[64];
    std::snprintf(name, sizeof name, "snapshot_t%i.dat", index);
    return name;
}

bool startProfileFile(const std::string& folder, std::string& error)
{
    return replaceFile(resultPath(folder, profileFileName), "", error);
}

bool writeDayMarkFiles(const AgentList<Agent>* list, const CryptParameters& parameters, float tn, bool writeSnapshots,
                       CryptProfiles& profiles, const std::string& folder, std::string& error)
{
    countDayProfile(list, parameters, tn, profiles);
    std::string snapshot = resultPath(folder, snapshotFileName(snapshotIndex(parameters, tn)));
    if (writeSnapshots && !replaceFile(snapshot, formatSnapshot(profiles), error))
        return false;
    return appendToFile(resultPath(folder, profileFileName), formatProfileBlock(profiles, tn), error) &&
           replaceFile(resultPath(folder, cellListFileName), formatCellList(list), error) &&
           replaceFile(resultPath(folder, averagedProfileFileName), formatAveragedProfile(profiles), error);
}

// Reads one snapshot line into its row and eight fractions. False with
// `problem` when the line holds fewer than nine numbers, anything but
// blanks after them, or a fraction that is not finite (it would drop out of
// the fit without a word).
static bool parseSnapshotLine(const char* line, float& row, float* fractions, std::string& problem)
{
    const char* cursor = line;
    for (int field = 0; field <= cellTypeCount; field++) {
        char* end = nullptr;
        float value = std::strtof(cursor, &end);
        if (end == cursor) {
            problem = "expected a row index and eight fractions";
            return false;
        }
        if (field == 0) {
            row = value;
        } else if (!std::isfinite(value)) {
            problem = "the fraction of type " + std::to_string(field - 1) + " is not a finite number";
            return false;
        } else {
            fractions[field - 1] = value;
        }
        cursor = end;
    }
    cursor += std::strspn(cursor, " \t\r");
    if (*cursor != '\0') {
        problem = "unexpected text after the eight fractions";
        return false;
    }
    return true;
}

static bool readReferenceSnapshot(const std::string& name, CryptProfiles& profiles, std::vector<float>& sum,
                                  std::vector<float>& sumOfSquares, std::string& error)
{
    // Read whole, up to a cap, before any line is looked at: a snapshot
    // that is /dev/zero or a huge file is refused, not read until memory
    // runs out.
    std::string text, problem;
    if (!readBoundedFile(name, referenceSnapshotLimit, text, problem)) {
        error = "cannot read reference snapshot \"" + name + "\": " + problem;
        return false;
    }
    // The line on which each row was given; a row may be left out (a
    // snapshot of this program never does), but not given twice.
    std::vector<int> given((size_t)profiles.rows, 0);
    int lineNumber = 0;
    for (size_t start = 0; start < text.size(); lineNumber++) {
        size_t end = text.find('\n', start);
        size_t length = (end == std::string::npos ? text.size() : end) - start;
        // A NUL byte inside would hide the rest of the line from strtof.
        std::string line = text.substr(start, length);
        start += length + 1;
        std::string where = "reference snapshot \"" + name + "\", line " + std::to_string(lineNumber + 1) + ": ";
        float row = 0, fractions[cellTypeCount] = {};
        if (length > 1023) {
            error = where + "longer than 1023 characters";
            return false;
        }
        if (line.find('\0') != std::string::npos) {
            error = where + "holds a NUL byte";
            return false;
        }
        // Every record ends with a line feed: a file without one at the end
        // was cut inside its last line.
        if (end == std::string::npos) {
            error = where + "the file ends inside this line (it has no line feed)";
            return false;
        }
        if (!parseSnapshotLine(line.c_str(), row, fractions, problem)) {
            error = where + problem;
            return false;
        }
        if (!(row > -1.0f && row < (float)profiles.rows)) {
            // The row is the truncated number; compared before the
            // conversion, which would be undefined out of range.
            error = where + "row index outside 0.." + std::to_string(profiles.rows - 1);
            return false;
        }
        int j = (int)row;
        if (given[j] != 0) {
            error = where + "row " + std::to_string(j) + " is given twice (first on line " + std::to_string(given[j]) +
                    ")";
            return false;
        }
        given[j] = lineNumber + 1;
        for (int type = 0; type < cellTypeCount; type++) {
            sum[at(j, type)] += fractions[type];
            sumOfSquares[at(j, type)] += fractions[type] * fractions[type];
        }
    }
    if (lineNumber == 0) {
        error = "reference snapshot \"" + name + "\" holds no rows";
        return false;
    }
    return true;
}

bool loadReferenceProfile(CryptProfiles& profiles, const std::string& folder, std::string& error)
{
    // The mean and deviation arrays hold the sums and the sums of squares
    // until all four files are read.
    std::vector<float>& sum = profiles.referenceMean;
    std::vector<float>& sumOfSquares = profiles.referenceDeviation;
    std::fill(sum.begin(), sum.end(), 0.0f);
    std::fill(sumOfSquares.begin(), sumOfSquares.end(), 0.0f);
    for (int i = 0; i < referenceSnapshotCount; i++) {
        if (!readReferenceSnapshot(resultPath(folder, snapshotFileName(i)), profiles, sum, sumOfSquares, error)) {
            std::fill(sum.begin(), sum.end(), 0.0f);
            std::fill(sumOfSquares.begin(), sumOfSquares.end(), 0.0f);
            return false;
        }
    }
    for (size_t e = 0; e < sum.size(); e++) {
        float mean = sum[e] / referenceSnapshotCount;
        // Rounding can make the variance slightly negative; the deviation is
        // then not a number, and the fit skips it.
        double variance = (double)sumOfSquares[e] / referenceSnapshotCount - (double)mean * mean;
        profiles.referenceMean[e] = mean;
        profiles.referenceDeviation[e] = (float)std::sqrt(variance);
    }
    return true;
}

double computeFitValue(const CryptProfiles& profiles)
{
    return computeFitValue(listProfileFractions(profiles.averagedCounts, profiles.averagedTotals), profiles);
}

double computeFitValue(const std::vector<float>& fractions, const CryptProfiles& profiles)
{
    double S = 0;
    for (int row = 0; row < profiles.rows; row++)
        for (int type = 0; type < cellTypeCount; type++) {
            float sigma = profiles.referenceDeviation[at(row, type)];
            if (!(sigma > 0))
                continue;
            float difference = fractions[at(row, type)] - profiles.referenceMean[at(row, type)];
            S += (double)difference * difference / ((double)sigma * sigma);
        }
    return S;
}

std::vector<float> listProfileFractions(const std::vector<int>& counts, const std::vector<int>& totals)
{
    std::vector<float> fractions(counts.size());
    for (size_t row = 0; row < totals.size(); row++)
        for (int type = 0; type < cellTypeCount; type++)
            fractions[at((int)row, type)] = fraction(counts[at((int)row, type)], totals[row]);
    return fractions;
}
