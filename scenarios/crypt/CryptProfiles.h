#pragma once
// Profiles of the cell types along the crypt axis: the cells are counted by
// type in slabs of one box height (row j covers j*boxLength <= y <
// (j+1)*boxLength), substrate cells never. At each day mark the crypt writes
// the day's profile, a snapshot of it, the cell list and the profile
// averaged over all marks so far; a comparison run reads four snapshots
// back as its reference and measures its averaged profile against them.
#include <string>
#include <vector>

#include "model/Agent.h"
#include "model/Boxes.h"
#include "scenarios/crypt/CryptParameters.h"

constexpr int referenceSnapshotCount = 4;

// Row-major arrays of `rows` x cellTypeCount entries, [row][type].
struct CryptProfiles {
    int rows = 0;
    std::vector<int> dayCounts, dayTotals;             // this day mark
    std::vector<int> averagedCounts, averagedTotals;   // summed over the day marks after 200 h
    std::vector<float> referenceMean, referenceDeviation;
};

// All arrays cleared, for a grid of `rows` rows.
void clearProfiles(CryptProfiles& profiles, int rows);

// Counts the non-substrate cells of the list into the day arrays (cleared
// first) in rows of the parameters' box length, and into the averaged ones
// too when tn is past the first day marks' start.
void countDayProfile(const AgentList<Agent>* list, const CryptParameters& parameters, float tn,
                     CryptProfiles& profiles);

// The text of each result file, with the records of the day just counted.
std::string formatSnapshot(const CryptProfiles& profiles);                 // "snapshot_t%i.dat"
std::string formatProfileBlock(const CryptProfiles& profiles, float tn);   // one block of "profiles.dat"
std::string formatCellList(const AgentList<Agent>* list);                  // "cells.dat"
std::string formatAveragedProfile(const CryptProfiles& profiles);          // "profiles_avg.dat"

// Index of the snapshot written at day mark tn: trunc((tn - dayMarksStart) /
// hoursPerDay), 0 to 3 in the default run.
int snapshotIndex(const CryptParameters& parameters, float tn);
std::string snapshotFileName(int index);

// "profiles.dat" of `folder` ("" is the working directory) emptied at the
// start of a run.
bool startProfileFile(const std::string& folder, std::string& error);

// Counts the day at tn and writes its files into `folder`:
// the snapshot (writing mode only), one more block of "profiles.dat",
// "cells.dat" and "profiles_avg.dat". Stops at the first file that cannot
// be written and returns false with `error` naming it.
bool writeDayMarkFiles(const AgentList<Agent>* list, const CryptParameters& parameters, float tn, bool writeSnapshots,
                       CryptProfiles& profiles, const std::string& folder, std::string& error);

// Reads the four reference snapshots "snapshot_t0.dat" ... "snapshot_t3.dat"
// from `folder` into the reference mean and deviation. Each
// line holds a row index and eight fractions and ends with a line feed; a
// row may be missing (it counts as a row without cells). Returns false,
// with `error` naming the file (and line), when a file cannot be read or is
// larger than referenceSnapshotLimit (io/BoundedRead.h), a line is longer
// than 1023 characters, holds a NUL byte, fewer than nine numbers, text
// after them, a fraction that is not finite or a row outside 0 .. rows-1,
// a row is given twice, or the file ends inside a line; the reference
// arrays are then cleared.
bool loadReferenceProfile(CryptProfiles& profiles, const std::string& folder, std::string& error);

// Sum over rows and types with a positive reference deviation sigma of
// (averaged fraction - reference mean)^2 / sigma^2; 0 without a reference.
double computeFitValue(const CryptProfiles& profiles);

// The same sum for `fractions` (rows x cellTypeCount, [row][type], as
// listProfileFractions gives them) against the reference of `profiles`.
double computeFitValue(const std::vector<float>& fractions, const CryptProfiles& profiles);

// The fraction of each type in each row, count / total in single precision
// as the result files print it ([row][type]; a row without cells is all 0).
std::vector<float> listProfileFractions(const std::vector<int>& counts, const std::vector<int>& totals);
