#pragma once
// The cylinder's summary numbers, the ones a sweep tables and run.json
// records at the end of a run: the number of ordinary cells, then for each
// channel the largest height of the last block of "height.dat" over the
// bins of that channel.
#include <string>
#include <vector>

#include "io/RunRecord.h"
#include "scenarios/cylinder/Cylinder.h"

// "cells", then "height.channel1" .. one per channel between two walls
// (wall_count - 1), channel 1 the widest, from x = 0.
std::vector<std::string> listSummaryNames(const CylinderParameters& parameters);

// The cells as they are now and the heights of the last block written. A
// bin belongs to the channel its middle lies in (between the walls' x);
// a channel none of whose bins the block lists has no height (NaN), and
// so has every channel before the first block.
std::vector<SummaryNumber> summarizeRun(const CylinderSimulation& cylinder);
