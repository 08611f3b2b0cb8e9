/*
 * Describes the monolayer's parameters as a list of keys, ranges and units, and judges whether a
 * set of values can start a run. checkParameters first applies the ranges of that list, then
 * compares values with each other, and last parses the initial state, which is text and has no
 * numeric range. It stops at the first failure, so the caller gets one key and one reason.
 */
#include "scenarios/monolayer/MonolayerParameters.h"

#include <algorithm>
#include <cstdlib>

#include "scenarios/ParameterLists.h"

// The rows refer to the members of p itself, as the pointer in the initial_state row shows, so p
// must outlive the list.
ParameterList listParameters(MonolayerParameters& p)
{
    ParameterList list = {
        realParameter("pressure_threshold", p.pressureThreshold, 0, unbounded, "force/length^2",
                      "a cell at this pressure or above does not grow"),
        realParameter("initial_radius", p.initialRadius, 0, unbounded, "length",
                      "radius of the first cells and of both halves of a division", true),
        realParameter("division_radius", p.divisionRadius, 0, unbounded, "length", "a cell this large divides", true),
    };
    addCellTableParameters(list, p.cycleTime, p.diffusion, p.adhesion, p.elastic);
    // initial_state is built directly as a Parameter because it holds text. Its two zero bounds
    // say nothing about the content; checkParameters reads the numbers itself.
    ParameterList rest = {
        realParameter("first_time_step", p.firstTimeStep, 0, unbounded, "h", "length of the first mechanics step",
                      true),
        realParameter("least_time_step", p.leastTimeStep, 0, unbounded, "h", "the adaptive step is at least this",
                      true),
        realParameter("largest_time_step", p.largestTimeStep, 0, unbounded, "h", "the adaptive step is at most this",
                      true),
        realParameter("first_ode_step", p.firstOdeStep, 0, unbounded, "h",
                      "the Runge-Kutta step the first hour starts with", true),
        Parameter{"initial_state", &p.initialState, 0, 0, false, "",
                  "the first state row of every cell: up to 18 numbers separated by blanks, the rest 0"},
        realParameter("medium_mean", p.mediumMean, -unbounded, unbounded, "",
                      "mean of the normal values the medium starts with"),
        realParameter("medium_deviation", p.mediumDeviation, 0, unbounded, "",
                      "standard deviation of the normal values the medium starts with"),
        realParameter("medium.transfer", p.medium.transfer, 0, unbounded, "1/h",
                      "exchange factor between neighbouring boxes"),
        realParameter("medium.empty_boxes_weight", p.medium.emptyBoxesWeight, 0, unbounded, "",
                      "weight of the exchange between two empty boxes"),
        realParameter("medium.edge_level", p.medium.edgeLevel, -unbounded, unbounded, "",
                      "level the domain's edge boxes are drawn towards"),
        realParameter("medium.edge_supply_start", p.medium.edgeSupplyStart, 0, unbounded, "h",
                      "hours after which the edges supply the medium"),
        realParameter("end_time", p.endTime, 0, unbounded, "h", "the run ends here", true),
        realParameter("frame_interval", p.frameInterval, 0, unbounded, "h",
                      "the views' pictures and the VTK frames are this far apart", true),
        wholeParameter("grid.x", p.gridX, 1, 100000, "boxes of the grid along x"),
        wholeParameter("grid.y", p.gridY, 1, 100000, "boxes of the grid along y"),
        wholeParameter("grid.z", p.gridZ, 1, 100000, "boxes of the grid along z (the medium has every layer)"),
        realParameter("grid.box_length", p.boxLength, 0, unbounded, "length", "edge of a box", true),
    };
    list.insert(list.end(), rest.begin(), rest.end());
    return list;
}

bool checkParameters(const MonolayerParameters& p, std::string& key, std::string& problem)
{
    // The rows need a non-const object to refer to, hence a copy that lives as long as the check.
    MonolayerParameters copy = p;
    if (!checkParameterRanges(listParameters(copy), key, problem))
        return false;
    auto fail = [&](const char* k, const std::string& why) {
        key = k;
        problem = why;
        return false;
    };
    if (!(p.divisionRadius > p.initialRadius))
        return fail("division_radius", "must be larger than initial_radius");
    // Equal bounds are allowed and fix the adaptive step. With a least step of 0.2 and a largest
    // of 0.1, boundTimeStep would turn a proposal of 0.05 into 0.2, because it applies the lower
    // bound last.
    if (!(p.leastTimeStep <= p.largestTimeStep))
        return fail("least_time_step", "must not exceed largest_time_step");
    // Multiplied as double, since three sides within their ranges can exceed int.
    if ((double)p.gridX * p.gridY * p.gridZ > largestGrid)
        return fail("grid.x", "the grid has more than 10^8 boxes");
    // division_radius alone is enough here: the check above has made initial_radius, the size of
    // the first cells and of both halves, smaller.
    if (p.boxLength < 2 * p.divisionRadius)
        return fail("grid.box_length", "must be at least twice division_radius");
    // The two first cells stand at the centre and 5 to the right of it.
    if (!(p.gridX * p.boxLength * 0.5f + 5.0f < p.gridX * p.boxLength))
        return fail("grid.x", "the grid is too narrow for the first two cells");
    // The state text: numbers only.
    const char* text = p.initialState.c_str();
    int numbers = 0;
    // strtod skips leading white space and sets end just behind the number it read, where the next
    // turn starts. When it can read none it sets end back to text, which ends the loop with text
    // at the unread rest. For "1 0.5 x" two numbers are counted and " x" is left.
    for (char* end = nullptr;; text = end) {
        std::strtod(text, &end);
        if (end == text)
            break;
        numbers++;
    }
    // Blanks after the last number are still unread here, because strtod consumes them only in
    // front of a number.
    while (*text == ' ' || *text == '\t')
        text++;
    // Anything but the end of the text is now something other than a number. The limit of 18 also
    // stands in the description of initial_state in listParameters, so the two must change
    // together. Fewer numbers pass.
    if (*text != '\0' || numbers > 18)
        return fail("initial_state", "must be at most 18 numbers separated by blanks");
    return true;
}
