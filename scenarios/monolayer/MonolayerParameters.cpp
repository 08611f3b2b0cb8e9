/*
 * Gives the monolayer's parameters their file keys, ranges, units and meanings, and checks a set
 * of values. listParameters builds a list whose entries point into the caller's struct, so reading
 * or writing through the list reaches the struct's own fields. checkParameters runs that same list
 * over a copy for the single ranges, then tests the rules that tie several values together, and
 * last the text of the first state row. It stops at the first failure, reporting one key and one
 * reason.
 */
#include "scenarios/monolayer/MonolayerParameters.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "scenarios/ParameterLists.h"

namespace {

// "caspase8.<term>": the rate of each term of every cell's network, and
// the coefficients of the receptor term B.
void addCaspase8RateParameters(ParameterList& list, Caspase8Rates& r)
{
    // Each row holds a reference to a field of r, not its value, so the entry made from it reaches
    // the caller's rates. The table itself may end with this function.
    const struct {
        const char* term;
        double& rate;
        const char* unit;
        const char* meaning;
    } rates[] = {
        {"B", r.B, "", "rate of receptor binding, the term B that turns y2 into y7"},
        {"Ba", r.Ba, "", "coefficient a of B = y1^3 a L / ((b L^2 + a y1^2 + c L + d) (e + L)) B y2"},
        {"Bb", r.Bb, "", "coefficient b of B"},
        {"Bc", r.Bc, "", "coefficient c of B"},
        {"Bd", r.Bd, "", "coefficient d of B"},
        {"Be", r.Be, "", "coefficient e of B"},
        {"E", r.E, "1/h", "rate of E = E y7, back from y7 to y2"},
        {"M", r.M, "", "rate of M = M y3 y7"},
        {"P4", r.P4, "", "rate of P4 = P4 y4 (y10 + y11)"},
        {"P5", r.P5, "", "rate of P5 = P5 y5 (y10 + y11)"},
        {"P6", r.P6, "", "rate of P6 = P6 y6 y11"},
        {"D", r.D, "1/h", "rate of D = D y11, the decay of y11 into y12"},
        {"F8", r.F8, "1/h", "rate of F8 = F8 y8"},
        {"G", r.G, "", "rate of G = G y8 (y8 + y9)"},
        {"H", r.H, "", "rate of H = H y8 y10"},
        {"F10", r.F10, "1/h", "rate of F10 = F10 y10"},
        {"K", r.K, "", "rate of K = K y9 (y8 + y9)"},
        {"V", r.V, "", "rate of V = V y9 y10"},
    };
    // The key is the prefix plus the term, so "Ba" becomes "caspase8.Ba". Every rate shares the
    // range from 0 upwards, hence no bounds in the table.
    for (const auto& rate : rates)
        list.push_back(
            realParameter(std::string("caspase8.") + rate.term, rate.rate, 0, unbounded, rate.unit, rate.meaning));
}

}   // namespace

// The entries refer to fields of p, so p must outlive the list and stay where it is in memory.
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
    // A second list, because the cell tables are added by a call that cannot stand inside a braced
    // list. Their keys thus fall between the growth keys and these.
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
        realParameter("ode.tolerance", p.ode.tolerance, 0, unbounded, "",
                      "an hour's Runge-Kutta step is accepted when its summed absolute error estimate is at most "
                      "this",
                      true),
        realParameter("ode.safety", p.ode.safety, 0, unbounded, "", "factor of the next Runge-Kutta step size proposed",
                      true),
        realParameter("ode.exponent", p.ode.exponent, 0, unbounded, "",
                      "exponent of tolerance / error in the next Runge-Kutta step size proposed", true),
        realParameter("ode.least_step", p.ode.leastStep, 0, unbounded, "h",
                      "the Runge-Kutta step size is at least this; a step that fails there is taken anyway", true),
        realParameter("end_time", p.endTime, 0, unbounded, "h", "the run ends here", true),
        realParameter("frame_interval", p.frameInterval, 0, unbounded, "h",
                      "the views' pictures and the VTK frames are this far apart", true),
        wholeParameter("grid.x", p.gridX, 1, 100000, "boxes of the grid along x"),
        wholeParameter("grid.y", p.gridY, 1, 100000, "boxes of the grid along y"),
        wholeParameter("grid.z", p.gridZ, 1, 100000, "boxes of the grid along z (the medium has every layer)"),
        realParameter("grid.box_length", p.boxLength, 0, unbounded, "length", "edge of a box", true),
    };
    // Copying the entries is harmless: the copies refer to the same fields of p.
    list.insert(list.end(), rest.begin(), rest.end());
    addCaspase8RateParameters(list, p.rates);
    return list;
}

namespace {

// Digits with at most one point among them and an optional exponent:
// "116", "0.5", ".5", "1e-3".
bool isPlainDecimal(const std::string& word)
{
    // k is the reading position and digits counts the digits before and after the point, but not
    // those of the exponent. For "1e-3", digits ends at 1 and k at 4, the word's length.
    size_t k = 0, digits = 0;
    while (k < word.size() && std::isdigit((unsigned char)word[k])) {
        k++;
        digits++;
    }
    // Either side of the point may be empty, so "5." and ".5" both pass.
    if (k < word.size() && word[k] == '.')
        for (k++; k < word.size() && std::isdigit((unsigned char)word[k]); k++)
            digits++;
    // Refuses a lone "." and also "-1", "+1", "inf" and "nan", whose first character is neither a
    // digit nor a point.
    if (digits == 0)
        return false;
    if (k < word.size() && (word[k] == 'e' || word[k] == 'E')) {
        k++;
        if (k < word.size() && (word[k] == '+' || word[k] == '-'))
            k++;
        size_t start = k;
        while (k < word.size() && std::isdigit((unsigned char)word[k]))
            k++;
        // An exponent needs a digit of its own: "1e" and "1e+" are refused here, where strtof
        // would quietly read 1 and leave the rest.
        if (k == start)
            return false;
    }
    // Anything left over refuses the word. "0x10" stops at the x with k = 1 of 4, and "1.2.3" at
    // its second point.
    return k == word.size();
}

// The words of the state text as init() reads them: at most 18 amounts.
bool checkStateText(const std::string& text, std::string& why)
{
    // Extraction splits at any whitespace, tabs and newlines included. An empty or blank text
    // yields no words and passes.
    std::istringstream in(text);
    std::string word;
    int numbers = 0;
    while (in >> word) {
        // Counted before its form is looked at, so a 19th word gets the message about the count
        // even if it is malformed too.
        if (++numbers > 18) {
            why = "must be at most 18 numbers separated by blanks";
            return false;
        }
        if (!isPlainDecimal(word)) {
            why = "'" + word + "' is not an amount: a decimal number >= 0";
            return false;
        }
        // The form alone does not bound the size: "1e39" is a plain decimal, but strtof turns it
        // into infinity as a float.
        if (!std::isfinite(std::strtof(word.c_str(), nullptr))) {
            why = "'" + word + "' is too large for a single-precision number";
            return false;
        }
    }
    return true;
}

}   // namespace

bool checkParameters(const MonolayerParameters& p, std::string& key, std::string& problem)
{
    // listParameters needs a struct it may point into for writing, and p is const. The copy lives
    // until the end of the function, longer than the list.
    MonolayerParameters copy = p;
    // Ranges come first, so the rules below compare values that are each already within their own
    // bounds.
    if (!checkParameterRanges(listParameters(copy), key, problem))
        return false;
    // Fills in both outputs and returns false, so that a failed rule is a single return statement.
    auto fail = [&](const char* k, const std::string& why) {
        key = k;
        problem = why;
        return false;
    };
    // Equality is refused too: both halves of a division start at initial_radius and would already
    // be large enough to divide again.
    if (!(p.divisionRadius > p.initialRadius))
        return fail("division_radius", "must be larger than initial_radius");
    // Equal limits are allowed and leave the adaptive step one possible length.
    if (!(p.leastTimeStep <= p.largestTimeStep))
        return fail("least_time_step", "must not exceed largest_time_step");
    // Multiplied as double because three sides of up to 100000 give 10^15, far beyond an int but
    // still exact in a double. The defaults give 29 x 29 x 29 = 24389. The key blamed is grid.x,
    // whichever side is too long.
    if ((double)p.gridX * p.gridY * p.gridZ > largestGrid)
        return fail("grid.x", "the grid has more than 10^8 boxes");
    // A box is then at least as wide as a cell about to divide. The defaults meet this exactly: 14
    // = 2 x 7, so raising division_radius alone is refused.
    if (p.boxLength < 2 * p.divisionRadius)
        return fail("grid.box_length", "must be at least twice division_radius");
    // The two first cells stand at the centre and 5 to the right of it.
    if (!(p.gridX * p.boxLength * 0.5f + 5.0f < p.gridX * p.boxLength))
        return fail("grid.x", "the grid is too narrow for the first two cells");
    // The state text: amounts, each a plain decimal (no sign, hex, inf or
    // nan) that is finite as the float it is read into.
    std::string why;
    if (!checkStateText(p.initialState, why))
        return fail("initial_state", why);
    return true;
}
