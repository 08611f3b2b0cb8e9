// Compiled once per vector target (Highway's foreach_target), dispatched at
// run time. SSSE3 and the AVX-512 variants beyond the base set add nothing
// here, so they are not compiled.
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_SSSE3 | HWY_AVX3_DL)
#endif

#include "kinetics/ContactLanes.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "kinetics/ContactLanes.cpp"
#include <hwy/foreach_target.h>   // IWYU pragma: keep
#include <hwy/highway.h>

#include <cmath>

#include "kinetics/ContactPair.h"
#include "kinetics/NearEntries.h"
#include "kinetics/PackedGrid.h"

// From here to HWY_AFTER_NAMESPACE the code is built with the current target's instruction set, in
// a namespace whose name differs per target, so the copies do not collide at link time.
HWY_BEFORE_NAMESPACE();
namespace tissue_contact {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DoubleTag = hn::ScalableTag<double>;
using FloatTag = hn::ScalableTag<float>;
using LaneVector = hn::Vec<DoubleTag>;
using LaneMask = hn::Mask<DoubleTag>;
// Upper bound of the lane count on the target being compiled, used to size stack arrays. Loops and
// strides use hn::Lanes(d), which can be smaller.
constexpr size_t maxLanes = HWY_MAX_BYTES / sizeof(double);

// The float nearest to v (v holding the double result of an operation on
// floats): round to float and back.
HWY_INLINE LaneVector roundToFloat(LaneVector v)
{
    const DoubleTag d;
    const hn::Rebind<float, DoubleTag> f;
    return hn::PromoteTo(d, hn::DemoteTo(f, v));
}

HWY_INLINE LaneMask finitePositive(LaneVector v)
{
    const DoubleTag d;
    // NaN fails both comparisons and infinity fails the second, whose bound is the largest finite
    // double.
    return hn::And(hn::Gt(v, hn::Zero(d)), hn::Le(v, hn::Set(d, 1.7976931348623157e308)));
}

// cubeRoot of kinetics/CubeRoot.h, lane by lane, for x in its range
// [2^-1020, 2^1020]: the same bits. The exponent third is the integer
// bits / 3, formed exactly from the two 32-bit halves in double
// precision (each quotient is far from the next integer against the
// rounding error of a division of numbers below 2^34).
HWY_INLINE LaneVector cubeRootInRange(LaneVector x)
{
    const DoubleTag d;
    const hn::RebindToUnsigned<DoubleTag> du;
    const hn::RebindToSigned<DoubleTag> di;
    const auto bits = hn::BitCast(du, x);
    const LaneVector high = hn::ConvertTo(d, hn::BitCast(di, hn::ShiftRight<32>(bits)));
    const LaneVector low = hn::ConvertTo(d, hn::BitCast(di, hn::And(bits, hn::Set(du, 0xFFFFFFFFull))));
    const LaneVector three = hn::Set(d, 3.0);
    const LaneVector highThird = hn::Floor(hn::Div(high, three));
    const LaneVector carried = hn::Add(hn::Mul(hn::Sub(high, hn::Mul(highThird, three)), hn::Set(d, 4294967296.0)),
                                       low);
    const LaneVector lowThird = hn::Floor(hn::Div(carried, three));
    const auto third = hn::Add(hn::ShiftLeft<32>(hn::BitCast(du, hn::ConvertTo(di, highThird))),
                               hn::BitCast(du, hn::ConvertTo(di, lowThird)));
    LaneVector y = hn::BitCast(d, hn::Add(third, hn::Set(du, 0x2A9F7893782DA1CEull)));
    const LaneVector two = hn::Set(d, 2.0);
    for (int step = 0; step < 2; step++) {
        const LaneVector y3 = hn::Mul(hn::Mul(y, y), y);
        y = hn::Mul(y, hn::Div(hn::Add(y3, hn::Mul(two, x)), hn::Add(hn::Mul(two, y3), x)));
    }
    return y;
}

// Sets room for `contacts` rows of `lanes` entries. An entry's place depends on the lane count but
// not on the capacity, so growing in the middle of a gather keeps the contacts already filed where
// they are. Pointers into the arrays taken before the call become invalid.
void growWork(ContactLaneWork& w, size_t lanes, size_t contacts)
{
    const size_t n = contacts * lanes;
    for (std::vector<double>* v : {&w.squared, &w.radius, &w.dx, &w.dy, &w.dz, &w.modulus, &w.adhesion, &w.substrate})
        v->resize(n);
    w.partner.resize(n);
    w.capacity = contacts;
}

// The runs of packed entries of the window of p, in window order (those of
// forEachRunInWindow, kinetics/PackedGrid.h), a run that starts where the one before it ends
// joined to it (no entry lies between them; in a flat tissue the window's
// columns mostly follow each other so); returns their number, at most nine.
HWY_INLINE int windowRuns(const Boxes<Agent*>& boxes, const float* p, int* runBegin, int* runEnd)
{
    const int* packedBegin = boxes.packed.begin.data();
    const int* packedEnd = boxes.packed.end.data();
    int x0, x1, y0, y1, z0, z1;
    boxes.windowOf(p, x0, x1, y0, y1, z0, z1);
    int n = 0;
    // An empty z range must be caught here because z0 and z1 are used as box indices below; empty
    // x or y ranges just skip the loops.
    if (z0 > z1)
        return 0;
    for (int xb = x0; xb <= x1; xb++)
        for (int yb = y0; yb <= y1; yb++) {
            // Boxes of one column follow each other in z, so the begin of its first box and the
            // end of its last one bound the column's entries.
            const int begin = packedBegin[boxes.boxIndex(xb, yb, z0)];
            const int end = packedEnd[boxes.boxIndex(xb, yb, z1)];
            // Empty columns are dropped before the joining test, so they do not split a run: [10,
            // 14), [14, 14), [14, 20) becomes [10, 20).
            if (!(begin < end))
                continue;
            if (n > 0 && runEnd[n - 1] == begin) {
                runEnd[n - 1] = end;
                continue;
            }
            runBegin[n] = begin;
            runEnd[n] = end;
            n++;
        }
    return n;
}

// Finds the touching partners of one cell in its window, in window order,
// and files them in lane `lane` of the work: the entries that a vector test
// cannot rule out (the test of kinetics/NearEntries.h, on a full vector of
// floats), then the exact test of the scalar pass.
template <int D>
int gatherContacts(const Agent* cell, const Boxes<Agent*>& boxes, float* const* adhesion,
                   const float* modulusBySubstrate, size_t lane, size_t lanes, ContactLaneWork& w)
{
    const FloatTag f;
    const int width = (int)hn::Lanes(f);
    const PackedBoxes& g = boxes.packed;
    const float* HWY_RESTRICT X = g.x.data();
    const float* HWY_RESTRICT Y = g.y.data();
    const float* HWY_RESTRICT Z = g.z.data();
    const float* HWY_RESTRICT R = g.radius.data();
    const int* HWY_RESTRICT index = g.index.data();
    const int8_t* HWY_RESTRICT type = g.type.data();
    const float x[3] = {cell->position[0], cell->position[1], cell->position[2]};
    const float Ri = cell->radius;
    const int self = cell->index;
    const int ti = cell->type;
    const float* adhesionRow = adhesion[ti];
    const auto x0 = hn::Set(f, x[0]), x1 = hn::Set(f, x[1]), x2 = hn::Set(f, x[2]);
    const auto ri = hn::Set(f, Ri), shrink = hn::Set(f, nearTestShrink), largest = hn::Set(f, 3.4028235e38f);
    int runBegin[9], runEnd[9];
    const int runs = windowRuns(boxes, x, runBegin, runEnd);
    int n = 0;
    for (int r = 0; r < runs; r++) {
        const int end = runEnd[r];
        for (int c = runBegin[r]; c < end; c += width) {
            // Loads take a full vector even at the end of a run, so up to width - 1 floats after
            // the last packed entry must be readable. Unused dimensions contribute zero.
            const auto dx = D > 0 ? hn::Sub(hn::LoadU(f, X + c), x0) : hn::Zero(f);
            const auto dy = D > 1 ? hn::Sub(hn::LoadU(f, Y + c), x1) : hn::Zero(f);
            const auto dz = D > 2 ? hn::Sub(hn::LoadU(f, Z + c), x2) : hn::Zero(f);
            const auto s = hn::Add(hn::Add(hn::Mul(dx, dx), hn::Mul(dy, dy)), hn::Mul(dz, dz));
            const auto reach = hn::Add(ri, hn::LoadU(f, R + c));
            // Ruling out needs a true comparison, so an entry whose sum is NaN or has overflowed
            // to infinity is kept for the exact test. shrink lowers the squared distance to leave
            // a margin for rounding.
            const auto far = hn::And(hn::Gt(hn::Mul(s, shrink), hn::Mul(reach, reach)), hn::Lt(s, largest));
            // FirstN drops lanes past the end of the run, whose entries belong to other boxes or
            // to no box.
            const auto near = hn::AndNot(far, hn::FirstN(f, (size_t)(end - c)));
            uint8_t maskBytes[8] = {};
            hn::StoreMaskBits(f, near, maskBytes);
            uint64_t mask = 0;
            for (int b = 0; b < (width + 7) / 8; b++)
                mask |= (uint64_t)maskBytes[b] << (8 * b);
            // Taking the lowest set bit first keeps window order, on which the float sums depend.
            // With c = 40 and mask 1010 in binary, e is 41, then 43.
            for (; mask != 0; mask &= mask - 1) {
                const int e = c + __builtin_ctzll(mask);
                const float y[3] = {X[e], Y[e], Z[e]};
                const float Rj = R[e];
                const float squared = squaredDistance(x, y, D);
                // The cell is in its own window too, and is told apart by its index rather than by
                // distance, so another cell at the same position still counts.
                if (!touching(Ri, Rj, squared) || index[e] == self)
                    continue;
                // Grows before the write, once the lane's rows are used up: 16 contacts become 48,
                // then 112.
                if ((size_t)n == w.capacity)
                    growWork(w, lanes, w.capacity * 2 + 16);
                const int tj = type[e];
                // One row per contact, one column per lane, so sumContacts can load contact j of
                // all lanes at once. With 4 lanes, contact 2 of lane 1 lies at 9.
                const size_t at = (size_t)n * lanes + lane;
                w.squared[at] = squared;
                w.radius[at] = Rj;
                // The difference is rounded to float before it is widened, as in addContact.
                w.dx[at] = y[0] - x[0];
                w.dy[at] = y[1] - x[1];
                w.dz[at] = y[2] - x[2];
                w.modulus[at] = modulusBySubstrate[(ti == SubstrateCell) + (tj == SubstrateCell)];
                w.adhesion[at] = adhesionRow[tj];
                w.substrate[at] = tj == SubstrateCell ? 1.0 : 0.0;
                // Kept so that sumContacts can fetch the partner again when a lane needs the
                // scalar terms.
                w.partner[at] = e;
                n++;
            }
        }
    }
    return n;
}

// The same partners from the cell's neighbour list: its touching
// candidates, in the order of their packed entries, which is the window
// order. The candidates are read from the lists' dense copy of every slot's
// centre and radius (the same floats as the packed copy), a line each where
// the packed arrays would take one line per field. -1 (nothing filed) when
// a candidate is not in the packed copy.
template <int D>
int gatherListedContacts(const Agent* cell, const NeighbourLists& lists, const Boxes<Agent*>& boxes,
                         float* const* adhesion, const float* modulusBySubstrate, size_t lane, size_t lanes,
                         ContactLaneWork& w)
{
    const int* HWY_RESTRICT entryOfSlot = boxes.packed.entryOfSlot.data();
    const NeighbourLists::Sphere* HWY_RESTRICT sphere = lists.sphere.data();
    const float x[3] = {cell->position[0], cell->position[1], cell->position[2]};
    const float Ri = cell->radius;
    const int self = cell->index;
    // Only this cell's pass writes its list (see below).
    int* candidates = const_cast<int*>(lists.partners.data()) + (size_t)self * lists.room;
    const int m = lists.length[(size_t)self];
    int kept[neighbourListMostRoom];
    int keptSlot[neighbourListMostRoom];
    float squaredOf[neighbourListMostRoom];
    int apart[neighbourListMostRoom];
    int n = 0, far = 0;
    for (int k = 0; k < m; k++) {
        const int j = candidates[k];
        const int e = entryOfSlot[j];
        if (e < 0)
            return -1;
        const float y[3] = {sphere[j].x, sphere[j].y, sphere[j].z};
        const float squared = squaredDistance(x, y, D);
        if (!touching(Ri, sphere[j].radius, squared)) {
            apart[far++] = j;
            continue;
        }
        // by insertion: the list is kept in the last pass's order, which
        // the grid mostly keeps (the motion step leaves a box's entries in
        // slot order)
        int at = n++;
        for (; at > 0 && kept[at - 1] > e; at--) {
            kept[at] = kept[at - 1];
            keptSlot[at] = keptSlot[at - 1];
            squaredOf[at] = squaredOf[at - 1];
        }
        kept[at] = e;
        keptSlot[at] = j;
        squaredOf[at] = squared;
    }
    // The list in this order for the next pass: touching partners first.
    for (int c = 0; c < n; c++)
        candidates[c] = keptSlot[c];
    for (int c = 0; c < far; c++)
        candidates[n + c] = apart[c];
    if ((size_t)n > w.capacity)
        growWork(w, lanes, (size_t)n * 2 + 16);
    const int ti = cell->type;
    const float* adhesionRow = adhesion[ti];
    for (int c = 0; c < n; c++) {
        const NeighbourLists::Sphere& other = sphere[keptSlot[c]];
        const int tj = lists.type[(size_t)keptSlot[c]];
        const size_t at = (size_t)c * lanes + lane;
        w.squared[at] = squaredOf[c];
        w.radius[at] = other.radius;
        w.dx[at] = other.x - x[0];
        w.dy[at] = other.y - x[1];
        w.dz[at] = other.z - x[2];
        w.modulus[at] = modulusBySubstrate[(ti == SubstrateCell) + (tj == SubstrateCell)];
        w.adhesion[at] = adhesionRow[tj];
        w.substrate[at] = tj == SubstrateCell ? 1.0 : 0.0;
        w.partner[at] = kept[c];
    }
    return n;
}

// The sums of up to `lanes` cells at once, contact j of every lane in step
// j: the scalar pass's addContact in every lane (see the header for why
// the floats agree), lanes whose guard fails by the scalar addContact.
template <int D>
void sumContacts(Agent* const* cells, size_t n, const int* counts, int most, const Boxes<Agent*>& boxes,
                 float* const* adhesion, const float* modulusBySubstrate, const ContactLaneWork& w)
{
    const DoubleTag d;
    const size_t lanes = hn::Lanes(d);
    HWY_ALIGN double ri[maxLanes], inverseRi[maxLanes], count[maxLanes];
    HWY_ALIGN double acc[3][maxLanes], pressure[maxLanes], contacts[maxLanes];
    for (size_t l = 0; l < lanes; l++) {
        const Agent* cell = l < n ? cells[l] : nullptr;
        ri[l] = cell ? cell->radius : 0.0;
        inverseRi[l] = cell ? 1.0 / (double)cell->radius : 0.0;
        count[l] = cell ? counts[l] : 0.0;
        for (int k = 0; k < 3; k++)
            acc[k][l] = cell ? cell->acceleration[k] : 0.0;
        pressure[l] = 0.0;
        contacts[l] = 0.0;
    }
    const LaneVector vRi = hn::Load(d, ri), vInverseRi = hn::Load(d, inverseRi), vCount = hn::Load(d, count);
    LaneVector vAcc[3] = {hn::Load(d, acc[0]), hn::Load(d, acc[1]), hn::Load(d, acc[2])};
    LaneVector vPressure = hn::Load(d, pressure), vContacts = hn::Load(d, contacts);
    const LaneVector zero = hn::Zero(d), one = hn::Set(d, 1.0);
    const LaneVector below = hn::Set(d, roundingGuardBelow), above = hn::Set(d, roundingGuardAbove);
    const LaneVector belowPi = hn::Set(d, roundingGuardBelow / M_PI), abovePi = hn::Set(d, roundingGuardAbove / M_PI);
    for (int j = 0; j < most; j++) {
        const size_t at = (size_t)j * lanes;
        const LaneMask active = hn::Lt(hn::Set(d, (double)j), vCount);
        const LaneVector squared = hn::LoadU(d, w.squared.data() + at);
        const LaneVector Rj = hn::LoadU(d, w.radius.data() + at);
        const LaneVector dist = roundToFloat(hn::Sqrt(squared));
        const LaneVector overlap = roundToFloat(hn::Sub(roundToFloat(hn::Add(vRi, Rj)), dist));
        // A non-number overlap is pushed (and reported) by the scalar terms.
        const LaneMask hit = hn::AndNot(hn::Le(overlap, zero), active);
        const LaneVector Estar = hn::LoadU(d, w.modulus.data() + at);
        const LaneVector Rstar = roundToFloat(hn::Div(one, hn::Add(vInverseRi, hn::Div(one, Rj))));
        const LaneVector A = roundToFloat(
            hn::Mul(hn::Mul(hn::Set(d, -2.0 * M_PI), Rstar), hn::LoadU(d, w.adhesion.data() + at)));
        // quickHertzRepulsion
        const LaneVector K = hn::Mul(hn::Mul(hn::Set(d, 4.0 / 3.0), Estar), hn::Sqrt(Rstar));
        const LaneVector estimate = hn::Mul(K, hn::Mul(overlap, hn::Sqrt(overlap)));
        const LaneVector Frep = roundToFloat(hn::Mul(estimate, below));
        LaneMask settled = hn::And(hn::And(finitePositive(K), finitePositive(overlap)),
                                   hn::Eq(Frep, roundToFloat(hn::Mul(estimate, above))));
        // quickAddHertzPressure
        const LaneVector ratio = roundToFloat(hn::Div(Estar, Rstar));
        const LaneVector v = roundToFloat(hn::Mul(hn::Set(d, 6.0), Frep));
        const LaneVector cubed = hn::Mul(v, hn::Mul(ratio, ratio));
        const LaneVector product = cubeRootInRange(cubed);
        const LaneVector newPressure = roundToFloat(hn::Add(vPressure, hn::Mul(product, belowPi)));
        settled = hn::And(settled, hn::And(finitePositive(ratio), finitePositive(v)));
        settled = hn::And(settled,
                          hn::And(hn::Ge(vPressure, zero), hn::Le(vPressure, hn::Set(d, 3.4028234663852886e38))));
        settled = hn::And(settled, hn::And(hn::Ge(cubed, hn::Set(d, 0x1p-1020)), hn::Le(cubed, hn::Set(d, 0x1p1020))));
        settled = hn::And(settled, hn::Eq(newPressure, roundToFloat(hn::Add(vPressure, hn::Mul(product, abovePi)))));
        const LaneMask scalar = hn::AndNot(settled, hit);
        // F = 0 without overlap; the push along the line of centres unless
        // the centres coincide.
        const LaneVector minusF = hn::Neg(hn::IfThenElseZero(hit, roundToFloat(hn::Add(Frep, A))));
        const LaneMask push = hn::AndNot(scalar, hn::And(active, hn::Ne(dist, zero)));
        const double* direction[3] = {w.dx.data() + at, w.dy.data() + at, w.dz.data() + at};
        for (int k = 0; k < D; k++) {
            const LaneVector delta = hn::LoadU(d, direction[k]);
            const LaneVector moved = roundToFloat(
                hn::Add(roundToFloat(hn::Div(roundToFloat(hn::Mul(delta, minusF)), dist)), vAcc[k]));
            vAcc[k] = hn::IfThenElse(push, moved, vAcc[k]);
        }
        vPressure = hn::IfThenElse(hn::AndNot(scalar, hit), newPressure, vPressure);
        vContacts = hn::Add(vContacts,
                            hn::IfThenElseZero(hn::AndNot(scalar, active), hn::LoadU(d, w.substrate.data() + at)));
        if (HWY_LIKELY(hn::AllFalse(d, scalar)))
            continue;
        // The lanes the guard leaves open: the scalar terms of this contact.
        HWY_ALIGN double open[maxLanes];
        hn::Store(hn::VecFromMask(d, scalar), d, open);
        for (int k = 0; k < 3; k++)
            hn::Store(vAcc[k], d, acc[k]);
        hn::Store(vPressure, d, pressure);
        hn::Store(vContacts, d, contacts);
        const PackedBoxes& g = boxes.packed;
        for (size_t l = 0; l < n; l++) {
            if (open[l] == 0.0)
                continue;
            const Agent* cell = cells[l];
            const int e = w.partner[at + l];
            const float y[3] = {g.x[e], g.y[e], g.z[e]};
            float a[3] = {(float)acc[0][l], (float)acc[1][l], (float)acc[2][l]};
            float p = (float)pressure[l];
            int c = (int)contacts[l];
            PartnerTerms last[2];
            addContact<D>(cell, inverseRi[l], cell->position, y, g.index[e], g.radius[e], g.type[e],
                          (float)w.squared[at + l], adhesion, modulusBySubstrate, last, a, p, c);
            for (int k = 0; k < 3; k++)
                acc[k][l] = a[k];
            pressure[l] = p;
            contacts[l] = c;
        }
        for (int k = 0; k < 3; k++)
            vAcc[k] = hn::Load(d, acc[k]);
        vPressure = hn::Load(d, pressure);
        vContacts = hn::Load(d, contacts);
    }
    for (int k = 0; k < 3; k++)
        hn::Store(vAcc[k], d, acc[k]);
    hn::Store(vPressure, d, pressure);
    hn::Store(vContacts, d, contacts);
    for (size_t l = 0; l < n; l++) {
        Agent* cell = cells[l];
        for (int k = 0; k < D; k++)
            cell->acceleration[k] = (float)acc[k][l];
        cell->pressure = (float)pressure[l];
        cell->contacts = (int)contacts[l];
    }
}

template <int D>
void addContactSumsOf(AgentList<Agent>* list, const Boxes<Agent*>& boxes, float* const* adhesion,
                      const float* modulusBySubstrate, int first, int end, ContactLaneWork& w,
                      const NeighbourLists* lists)
{
    const DoubleTag d;
    const size_t lanes = hn::Lanes(d);
    if (w.capacity == 0 || w.squared.size() != w.capacity * lanes)
        growWork(w, lanes, w.capacity > 0 ? w.capacity : 16);
    Agent* cells[maxLanes];
    int counts[maxLanes];
    size_t n = 0;
    int most = 0;
    for (int k = first; k <= end; k++) {
        if (k < end) {
            Agent* cell = list->agents[list->movingSlot(k)];
            if (cell->type == SubstrateCell) {
                cell->contacts = 0;
                cell->pressure = 0.0f;
                continue;
            }
            cells[n] = cell;
            counts[n] = lists ? gatherListedContacts<D>(cell, *lists, boxes, adhesion, modulusBySubstrate, n, lanes, w)
                              : -1;
            if (counts[n] < 0)
                counts[n] = gatherContacts<D>(cell, boxes, adhesion, modulusBySubstrate, n, lanes, w);
            most = counts[n] > most ? counts[n] : most;
            n++;
        }
        if (n == lanes || (k == end && n > 0)) {
            sumContacts<D>(cells, n, counts, most, boxes, adhesion, modulusBySubstrate, w);
            n = 0;
            most = 0;
        }
    }
}

void addContactSumsInLanes(AgentList<Agent>* list, const Boxes<Agent*>& boxes, float* const* adhesion,
                           const float* modulusBySubstrate, int dims, int first, int end, ContactLaneWork& work,
                           const NeighbourLists* lists)
{
    switch (dims) {
    case 0:
        return addContactSumsOf<0>(list, boxes, adhesion, modulusBySubstrate, first, end, work, lists);
    case 1:
        return addContactSumsOf<1>(list, boxes, adhesion, modulusBySubstrate, first, end, work, lists);
    case 2:
        return addContactSumsOf<2>(list, boxes, adhesion, modulusBySubstrate, first, end, work, lists);
    default:
        return addContactSumsOf<3>(list, boxes, adhesion, modulusBySubstrate, first, end, work, lists);
    }
}

}   // namespace HWY_NAMESPACE
}   // namespace tissue_contact
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace tissue_contact {
HWY_EXPORT(addContactSumsInLanes);
}   // namespace tissue_contact

void addContactSumsInLanes(AgentList<Agent>* list, const Boxes<Agent*>& boxes, float* const* adhesion,
                           const float* modulusBySubstrate, int dims, int first, int end, ContactLaneWork& work,
                           const NeighbourLists* lists)
{
    HWY_DYNAMIC_DISPATCH(tissue_contact::addContactSumsInLanes)
    (list, boxes, adhesion, modulusBySubstrate, dims, first, end, work, lists);
}

std::vector<int64_t> contactLaneTargets()
{
    std::vector<int64_t> targets;
    // Highway gives better targets lower bits, so peeling off the lowest bit first yields best
    // first. From 12, the loop takes 4, then 8.
    for (int64_t t = hwy::SupportedTargets() & HWY_TARGETS; t != 0; t &= t - 1)
        targets.push_back(t & ~(t - 1));
    return targets;
}

const char* contactLaneTargetName()
{
    return hwy::TargetName(hwy::SupportedTargets() & HWY_TARGETS & ~((hwy::SupportedTargets() & HWY_TARGETS) - 1));
}
#endif   // HWY_ONCE
