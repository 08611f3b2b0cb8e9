/*
 * Describes each field of a CryptParameters as a named entry with its range, unit and help text,
 * and decides whether a set of values can be run. The checks come in two stages: the entries'
 * ranges judge each value alone, then the relations judge values against each other. The relation
 * stage can be called on its own, and it uses the day mark count to limit how many files a run may
 * write. Nothing is kept between calls; a refusal comes back as false with one key and one reason.
 */
#include "scenarios/crypt/CryptParameters.h"

#include <cmath>

#include "scenarios/ParameterLists.h"

// The entries refer to the fields of p, so p must outlive the returned list. A range here covers
// one value alone; a rule that ties two fields together belongs in checkParameterRelations.
ParameterList listParameters(CryptParameters& p)
{
    // The thresholds take any finite value: one beyond the levels the
    // signals reach switches its rule off (a TPwnt above 1 lets no cell
    // turn back into a stem cell), which a fit may well try.
    ParameterList list = {
        realParameter("TPwnt", p.TPwnt, -unbounded, unbounded, "",
                      "WNT level above which a stem cell stays one (or, without Notch, becomes a niche Delta cell) "
                      "and progenitors and Delta progenitors turn back into stem cells"),
        realParameter("TPnotch", p.TPnotch, -unbounded, unbounded, "cells",
                      "Notch signal (touching Delta cells) at or above which a cell takes the Notch-on fate"),
        realParameter("TDwnt", p.TDwnt, -unbounded, unbounded, "",
                      "WNT level at or below which progenitors differentiate and Delta progenitors turn terminal"),
        realParameter("fate_rules_start", p.fateRulesStart, 0, unbounded, "h",
                      "the fates change in steps that start after this time"),
        realParameter("wntmax", p.wntmax, -unbounded, unbounded, "length", "y at which the WNT level is 1"),
        realParameter("wntmin", p.wntmin, -unbounded, unbounded, "length", "y at which the WNT level is 0"),
        realParameter("pressure_threshold", p.pressureThreshold, 0, unbounded, "force/length^2",
                      "a cell at this pressure or above does not grow"),
        realParameter("newborn_radius", p.newbornRadius, 0, unbounded, "length", "radius of both halves of a division",
                      true),
        realParameter("division_radius", p.divisionRadius, 0, unbounded, "length", "a cell this large divides", true),
    };
    // The per-type tables go in between the two groups of single values, so entries keep the order
    // fates and growth, tables, then geometry, run and grid.
    addCellTableParameters(list, p.cycleTime, p.diffusion, p.adhesion, p.elastic);
    ParameterList rest = {
        realParameter("longest_step", p.longestStep, 0, unbounded, "h", "the adaptive time step never exceeds this",
                      true),
        realParameter("crypt_bottom", p.cryptBottom, 0, unbounded, "length", "y of the crypt's closed end"),
        realParameter("crypt_mouth", p.cryptMouth, 0, unbounded, "length", "y of the crypt's mouth and the plate"),
        realParameter("mouth_radius", p.mouthRadius, 0, unbounded, "length", "radius of the tube at the mouth", true),
        realParameter("wall_swell", p.wallSwell, 0, 1, "",
                      "the wall's radius swells and shrinks by this fraction over the height"),
        realParameter("substrate_radius", p.substrateRadius, 0, unbounded, "length", "radius of the substrate cells",
                      true),
        realParameter("substrate_spacing", p.substrateSpacing, 0, unbounded, "length",
                      "distance between neighbouring substrate cells on a ring and on the plate", true),
        realParameter("seed_radius", p.seedRadius, 0, unbounded, "length",
                      "radius of the stem cell that seeds the crypt", true),
        realParameter("end_time", p.endTime, 0, unbounded, "h", "the run ends here", true),
        realParameter("day_marks_start", p.dayMarksStart, 0, unbounded, "h",
                      "the result files are written at the day marks from here on"),
        realParameter("hours_per_day", p.hoursPerDay, 0, unbounded, "h", "the day marks' spacing", true),
        realParameter("frame_interval", p.frameInterval, 0, unbounded, "h",
                      "the views' pictures and the VTK frames are this far apart", true),
        wholeParameter("grid.x", p.gridX, 1, 100000, "boxes of the grid along x"),
        wholeParameter("grid.y", p.gridY, 1, 100000,
                       "boxes of the grid along y (the crypt's axis; one profile row "
                       "each)"),
        wholeParameter("grid.z", p.gridZ, 1, 100000, "boxes of the grid along z"),
        realParameter("grid.box_length", p.boxLength, 0, unbounded, "length", "edge of a box", true),
    };
    list.insert(list.end(), rest.begin(), rest.end());
    return list;
}

// Finds the first mark at or after the start, then counts the whole spacings that still fit before
// `hours`, plus one for that first mark.
double countDayMarks(const CryptParameters& p, double hours)
{
    // With the defaults, 200 / 24 = 8.33 rounds up to 9, so the first mark is at 216 h, not at 200
    // h.
    const double first = std::ceil(p.dayMarksStart / p.hoursPerDay) * p.hoursPerDay;   // as the plan of files
    // Written as a negation so that a NaN also gives 0 marks.
    if (!(first <= hours))
        return 0;
    // For 300 h: (300 - 216) / 24 = 3.5, floored to 3, plus 1 gives the four marks 216, 240, 264
    // and 288.
    return std::floor((hours - first) / p.hoursPerDay) + 1;
}

bool checkParameters(const CryptParameters& p, std::string& key, std::string& problem)
{
    // listParameters needs a struct it may write to, so the const parameters are copied first.
    CryptParameters copy = p;
    // The relations run only once every range has passed, since they divide by hours_per_day and
    // multiply sizes without checking them again.
    return checkParameterRanges(listParameters(copy), key, problem) && checkParameterRelations(p, key, problem);
}

bool checkParameterRelations(const CryptParameters& p, std::string& key, std::string& problem)
{
    // Sets both outputs and returns false, so each check below ends at the first failure; when all
    // pass, key and problem stay untouched.
    auto fail = [&](const char* k, const std::string& why) {
        key = k;
        problem = why;
        return false;
    };
    // Only equality is refused: either end may be the higher one, and by default wntmax (30) lies
    // below wntmin (180).
    if (p.wntmax == p.wntmin)
        return fail("wntmin", "must differ from wntmax: the gradient needs two ends");
    if (!(p.divisionRadius > p.newbornRadius))
        return fail("division_radius", "must be larger than newborn_radius");
    if (!(p.cryptMouth > p.cryptBottom))
        return fail("crypt_mouth", "must lie above crypt_bottom");
    const double marks = countDayMarks(p, p.endTime);
    // With the other defaults, a spacing of 0.01 h would give about 10000 marks and is refused
    // here. The count stays a double, so a huge one cannot overflow an integer.
    if (!(marks <= mostDayMarks))
        return fail("hours_per_day", "leaves " + shortNumber(marks) +
                                         " day marks between day_marks_start and end_time, more than the " +
                                         shortNumber(mostDayMarks) + " a run may write");
    // Near the end a step of longest_step must still move the clock (a
    // float): otherwise the run would never reach its end.
    const float beyondTheEnd = p.endTime + p.longestStep;
    // Floats near 10000000 are 1 apart, so adding 0.1 there gives the same number back and is
    // refused; at 300 the sum is distinct.
    if (!(beyondTheEnd > p.endTime))
        return fail("end_time", "is so large that a step of longest_step, " + shortNumber(p.longestStep) +
                                    " h, no longer moves the clock there");
    // The cast comes first so that the product is formed in double: three counts of 100000 make
    // 10^15, far beyond an int.
    if ((double)p.gridX * p.gridY * p.gridZ > largestGrid)
        return fail("grid.x", "the grid has more than 10^8 boxes");
    // The neighbour window reaches one box around a cell's own: two cells
    // that touch must lie in neighbouring boxes.
    float largest = std::max({p.divisionRadius, p.substrateRadius, p.seedRadius});
    // Equality passes, and the defaults sit exactly on it: the largest radius is 7 and the box
    // edge 14.
    if (p.boxLength < 2 * largest)
        return fail("grid.box_length", "must be at least twice the largest radius, " + shortNumber(2 * largest));
    const float width = p.gridX * p.boxLength, height = p.gridY * p.boxLength, depth = p.gridZ * p.boxLength;
    // Strictly below, because a y equal to the height already belongs to the row past the last
    // one. The default height is 29 * 14 = 406, against a mouth at 180.
    if (!(p.cryptMouth < height))
        return fail("grid.y", "the grid's height, " + shortNumber(height) + ", does not hold the crypt's mouth");
    // The wall's radius reaches mouth_radius * (1 + wall_swell) at most.
    const float reach = p.mouthRadius * (1 + p.wallSwell);
    // The reach is a radius, hence half the width: by default 60 * 1.25 = 75 against 203.
    if (!(reach < width / 2))
        return fail("grid.x", "the grid's width, " + shortNumber(width) + ", does not hold the crypt's wall");
    if (!(reach < depth / 2))
        return fail("grid.z", "the grid's depth, " + shortNumber(depth) + ", does not hold the crypt's wall");
    return true;
}
