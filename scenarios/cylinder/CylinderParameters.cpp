/*
 * Ties the cylinder's parameters to their keys, ranges, units and descriptions, checks a whole set
 * of them, and computes where the walls stand. The check goes through the same list for the range
 * of each single value, and only then tests how values relate to one another. Its test of the
 * walls' width uses a closed formula for the position that the wall loop reaches by adding up
 * steps.
 */
#include "scenarios/cylinder/CylinderParameters.h"

#include <cmath>

#include "scenarios/ParameterLists.h"

// Needs parameters it may modify, so a caller holding const ones passes a copy. The cell table's
// entries are appended between the two blocks, which is why the list is built in two parts.
ParameterList listParameters(CylinderParameters& p)
{
    ParameterList list = {
        realParameter("pressure_threshold", p.pressureThreshold, 0, unbounded, "force/length^2",
                      "a cell at this pressure or above does not grow"),
        realParameter("cell_radius", p.cellRadius, 0, unbounded, "length",
                      "radius of every cell of the set-up: walls, floor and first cells", true),
        realParameter("initial_radius", p.initialRadius, 0, unbounded, "length", "radius of both halves of a division",
                      true),
        realParameter("division_radius", p.divisionRadius, 0, unbounded, "length", "a cell this large divides", true),
    };
    addCellTableParameters(list, p.cycleTime, p.diffusion, p.adhesion, p.elastic);
    ParameterList rest = {
        realParameter("first_time_step", p.firstTimeStep, 0, unbounded, "h", "length of the first step", true),
        wholeParameter("wall_count", p.wallCount, 1, 64, "vertical walls of substrate cells"),
        realParameter("first_channel_width", p.firstChannelWidth, 0, unbounded, "length",
                      "width of the first channel; each next one is half as wide", true),
        wholeParameter("wall_rows", p.wallRows, 1, 1000000, "cells per wall, from y = 0 up"),
        realParameter("wall_row_spacing", p.wallRowSpacing, 0, unbounded, "length", "distance between a wall's cells",
                      true),
        realParameter("floor_spacing", p.floorSpacing, 0, unbounded, "length",
                      "distance between floor cells, and between the first cells above them", true),
        realParameter("end_time", p.endTime, 0, unbounded, "h", "the run ends here", true),
        realParameter("output_period", p.outputPeriod, 0, unbounded, "h",
                      "a block of height.dat is written every this many hours", true),
        realParameter("bin_width", p.binWidth, 0, unbounded, "length", "width of the height profile's bins along x",
                      true),
        realParameter("frame_interval", p.frameInterval, 0, unbounded, "h",
                      "the views' pictures and the VTK frames are this far apart", true),
        wholeParameter("grid.x", p.gridX, 1, 100000, "boxes of the grid along x"),
        wholeParameter("grid.y", p.gridY, 1, 100000, "boxes of the grid along y"),
        wholeParameter("grid.z", p.gridZ, 1, 100000, "boxes of the grid along z (the scenario stays in z = 0)"),
        realParameter("grid.box_length", p.boxLength, 0, unbounded, "length", "edge of a box", true),
    };
    list.insert(list.end(), rest.begin(), rest.end());
    return list;
}

// Stops at the first problem and names its key. The ranges come first because the later tests
// count on them, such as at least one wall.
bool checkParameters(const CylinderParameters& p, std::string& key, std::string& problem)
{
    CylinderParameters copy = p;
    if (!checkParameterRanges(listParameters(copy), key, problem))
        return false;
    auto fail = [&](const char* k, const std::string& why) {
        key = k;
        problem = why;
        return false;
    };
    // Both halves of a division get the initial radius; if that reached the division radius, they
    // would be large enough to divide again at once.
    if (!(p.divisionRadius > p.initialRadius))
        return fail("division_radius", "must be larger than initial_radius");
    // The cast makes the whole product a double: the ranges allow 100000 boxes along each axis,
    // and 10^15 does not fit in 32 bits. A grid of exactly 10^8 boxes is accepted.
    if ((double)p.gridX * p.gridY * p.gridZ > largestGrid)
        return fail("grid.x", "the grid has more than 10^8 boxes");
    // Touching cells have their centres at most two radii apart, so with boxes this long they are
    // never more than one box apart along an axis.
    if (p.boxLength < 2 * std::max(p.divisionRadius, p.cellRadius))
        return fail("grid.box_length", "must be at least twice the largest radius");
    // The walls stand from x = 0 to the last one at w (2 - 2^(2 - n)), n walls
    // whose channels halve from w on, and up to (wall_rows - 1) *
    // wall_row_spacing.
    double wallsEnd = p.firstChannelWidth * (2.0 - std::ldexp(1.0, 2 - p.wallCount));
    // With six walls and a first width of 200 this is 200 * (2 - 1/16) = 387.5, the last wall's x;
    // a single wall gives 0. Written as a negated comparison, the test also refuses NaN.
    if (!(wallsEnd < p.gridX * p.boxLength))
        return fail("grid.x", "the grid's width does not hold the walls");
    // Compares the y of a wall's topmost cell, which is 0 for a single row.
    if (!((p.wallRows - 1) * (double)p.wallRowSpacing < p.gridY * p.boxLength))
        return fail("grid.y", "the grid's height does not hold the walls");
    return true;
}

// Wall x positions: from 0, a step of the first channel's width (200) that
// halves after every wall, so the channels between walls are 200, 100, 50,
// 25 and 12.5 wide. Returns where the next wall would stand, 393.75, which
// bounds the floor.
float wallPositions(const CylinderParameters& p, std::vector<float>& x)
{
    float at = 0.0f, step = p.firstChannelWidth;
    x.clear();
    for (int w = 0; w < p.wallCount; w++) {
        // The position is stored before the step is added, so the first wall is at 0 and the loop
        // ends one step past the last. With the widths above, the walls are at 0, 200, 300, 350,
        // 375 and 387.5, and a final step of 6.25 gives the returned 393.75.
        x.push_back(at);
        at += step;
        step *= 0.5f;
    }
    return at;
}
