#pragma once
// The averaged profiles ("profiles_avg.dat") of replicate runs, combined
// into their mean and standard deviation per row and cell type.
//
// A row that a replicate does not list held no cell there at any day mark;
// it counts as eight fractions 0, the value the crypt gives an empty row,
// so every row's statistics are over all replicates. The deviation is the
// population one (divided by the number of replicates), as the comparison
// mode's reference deviation of its four snapshots.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "model/Agent.h"

using ProfileFractions = std::array<double, cellTypeCount>;
using AveragedProfile = std::map<int, ProfileFractions>;   // by row

// Parses a "profiles_avg.dat" text (lines "row f0 .. f7"); `name` names the
// file in messages. False with a one-line `error` "NAME, line N: ..." when
// a line is not a row index from 0 and eight numbers, or repeats a row.
bool parseAveragedProfile(const std::string& text, const std::string& name, AveragedProfile& profile,
                          std::string& error);

struct ProfileStatistics {
    AveragedProfile mean;
    AveragedProfile deviation;
};

// Over the rows that any replicate lists; nothing for no replicates.
ProfileStatistics combineProfiles(const std::vector<AveragedProfile>& replicates);

// The rows in the format of "profiles_avg.dat": "%i " then eight "%e ".
std::string formatEnsembleProfile(const AveragedProfile& profile);
