#pragma once
// The contact pass with its pair terms in vector lanes, one moving cell per
// lane (Google Highway, the widest vector unit of the processor chosen when
// the pass first runs: SSE4, AVX2 or AVX-512). Each lane sums its own
// cell's contacts in that cell's window order with the scalar pass's
// operations, so the floats are the scalar pass's bit for bit:
//
// - single-precision operations are carried out in double precision and
//   rounded to float, which for +, -, *, / and square roots gives the
//   correctly rounded float (a double has more than twice a float's
//   digits), and vectors round their divisions and roots correctly;
// - no fused multiply-add;
// - the powers' rounding guard (kinetics/Contact.h) is kept, and the rare
//   lanes it cannot settle take the scalar pair terms.
#include <cstdint>
#include <vector>

#include "kinetics/NeighbourList.h"
#include "model/Agent.h"
#include "model/Boxes.h"

// A thread's working storage for the pass: the touching partners of the
// cells of one group of lanes, contact j of lane l at j * lanes + l.
struct ContactLaneWork {
    std::vector<double> squared, radius, dx, dy, dz, modulus, adhesion, substrate;
    std::vector<int> partner;   // entry in the packed copy
    size_t capacity = 0;        // contacts per lane the arrays hold
};

// The contact sums of the cells at positions [first, end) of the list's
// moving slots (substrate cells there get contacts and pressure 0), on a
// packed copy of their windows (kinetics/PackedGrid.h), in `dims` (0 .. 3)
// dimensions; modulusBySubstrate is E* by the number of substrate cells in
// the pair. With `lists` (up to date, kinetics/NeighbourList.h) the
// partners are the touching ones among each cell's candidates, taken in
// window order (each cell's list is left in that order, the touching
// candidates first); without, the pass scans each cell's window.
void addContactSumsInLanes(AgentList<Agent>* list, const Boxes<Agent*>& boxes, float* const* adhesion,
                           const float* modulusBySubstrate, int dims, int first, int end, ContactLaneWork& work,
                           const NeighbourLists* lists = nullptr);

// The vector targets compiled in that this processor runs, as Highway's
// target bits, best first; and the name of the one the pass uses now.
std::vector<int64_t> contactLaneTargets();
const char* contactLaneTargetName();
