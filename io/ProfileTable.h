#pragma once
// The crypt's profile files read back for plotting: "profiles_avg.dat"
// (lines "row f0 .. f7": one profile) and "profiles.dat" (lines "time row
// f0 .. f7", one block per day mark, blocks separated by empty lines).
// f0 .. f7 are the fractions of the cell types in the row.
#include <string>
#include <vector>

#include "model/Agent.h"

struct ProfileRow {
    int row;
    float fraction[cellTypeCount];
};

struct ProfileBlock {
    bool hasTime = false;   // profiles.dat blocks carry the day mark
    double time = 0;        // hours
    std::vector<ProfileRow> rows;
};

// Reads either kind of file (told apart by the number of columns, which
// must be the same on every line). Blocks are the runs of non-empty lines.
// Returns false with a one-line `error` naming the file (and the line) when
// it cannot be read, holds no rows, or a line is not of the kind: a row
// that is not a whole number from 0, a fraction outside [0, 1], a block
// whose lines disagree on the time.
bool readProfileBlocks(const std::string& path, std::vector<ProfileBlock>& blocks, std::string& error);
