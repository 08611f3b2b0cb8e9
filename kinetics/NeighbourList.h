#pragma once
// Neighbour lists with a skin for the contact pass: per slot of the list,
// the slots of the cells in its neighbour window that lie within the sum
// of the two radii plus 1.5 skins, so that the pass tests a dozen
// candidates instead of the whole window.
//
// The lists are sets: the pass takes the touching candidates in the order
// of their entries in the packed copy of the grid, which is the window
// order (box after box in the flat order, each box's entries in order), so
// the sums are formed in the order of a window scan whatever the grid did
// to the order of its entries since the lists were made.
//
// Why no touching pair is missed. Every slot keeps a reference: the
// position and radius its cell had when its list was last made. Its
// list is made again when the cell has moved by more than half a skin h
// from there, counting radius growth as motion (|p - p_ref| + max(0, R -
// R_ref) > h), when it shrinks (so that its present radius bounds the one
// of its reference), when it changes box, or when its slot is new. Making a list
// also adds the slot to the lists of its candidates and takes it out of
// its old ones, so the lists stay symmetric. Take a pair and the last time
// T either of its two slots made its list, say k's: if they were then
// farther apart than R_i,ref + R_k,ref + 3h, neither slot has since moved
// (with growth) by more than 2h from where it was at T (i by at most h from
// its reference, which was within h of its place at T; k by at most h), so
// they do not touch now. A pair that touches now is therefore in the lists
// (a small relative margin covers the float rounding of the contact test),
// and since neither changed box since T, each is in the other's window.
// Nothing here depends on which cell a slot holds: a slot emptied by a
// removal and filled by another cell (the list's erase renumbers) is seen
// by its jump, and removed slots leave their partners' lists.
#include <cstdint>
#include <vector>

#include "model/Agent.h"
#include "model/Boxes.h"

// How the contact pass finds the touching partners of a moving cell.
enum class ContactSearch : uint8_t {
    windowScan,   // every entry of the cell's neighbour window
    lists,        // the neighbour lists, kept up to date every pass
    chosen,       // the lists where they pay, the scan elsewhere (contactPassUsesLists)
};

// Candidates a slot's list holds: the room every list has starts at the
// first and doubles (all lists made again) when one would overflow, up to
// the last; a pass that would need more scans its windows.
constexpr int neighbourListFirstRoom = 8;
constexpr int neighbourListMostRoom = 128;

struct NeighbourLists {
    ContactSearch search = ContactSearch::chosen;
    float halfSkin = 0.6f;   // h: in the grid's length unit

    struct Reference {
        float position[3];
        float radius;
        float faceRoom;   // a move shorter than this stays in the box (0 outside the grid)
    };
    static constexpr uint32_t outside = UINT32_MAX;

    // By slot, for the `slots` slots the lists describe.
    std::vector<Reference> reference;
    std::vector<uint8_t> length;
    std::vector<int> partners;   // slot s's candidates at s * room
    int room = neighbourListFirstRoom;
    int slots = 0;
    bool valid = false;             // false: every slot is made again
    const void* owner = nullptr;    // the population list they describe
    int dims = -1;
    float madeWithHalfSkin = 0.0f;
    bool foreign = false;   // the grid holds a cell that is not the list's

    // Every slot's centre and radius, and its type, as of the last update:
    // the pass reads its candidates from these dense copies.
    struct Sphere {
        float x, y, z, radius;
    };
    std::vector<Sphere> sphere;
    std::vector<int8_t> type;

    // Working storage of an update.
    std::vector<int> remade;   // the slots made again, when not all are
    std::vector<std::vector<int>> remadeOf;   // by chunk of slots
    std::vector<uint8_t> isRemade;            // by slot
    // (kept slot, remade slot) pairs by chunk of remade slots and chunk of
    // kept slots: what the kept lists lose and gain.
    std::vector<std::vector<uint64_t>> takenOut, putIn;

    // What the last update did, and the passes the chosen search still
    // scans before it tries the lists again.
    int lastRemade = 0;
    int scansLeft = 0;
    double remadeShare = 0.0;   // running average of the share of lists made again
    int64_t updates = 0, remadeInAll = 0;   // counts, for benchmarks and tests
};

// The contact pass's lists of a grid, made on first use.
NeighbourLists& neighbourListsOf(const Boxes<Agent*>& boxes);

// Brings the lists up to the cells' present state (the grid filed as the
// cells' positions say) in `dims` (0 .. 3) dimensions. False when they
// cannot serve this pass (a slot holds a non-finite position or radius, or
// a list would overflow): the pass then scans, and the lists are made anew
// at the next update.
bool updateNeighbourLists(NeighbourLists& lists, const AgentList<Agent>& list, const Boxes<Agent*>& boxes, int dims);

// Whether the contact pass uses the lists this time (brought up to date),
// by its search; for `chosen`, also whether the pass runs on at most
// `listsMostThreads` threads (`threads`, the ones it really uses:
// threadsOfPass), at least half the slots hold moving cells (every slot's
// list is checked at every pass, a moving cell's saves the scan of its
// window) and few enough lists were made again lately.
constexpr int listsMostThreads = 8;
bool contactPassUsesLists(NeighbourLists& lists, const AgentList<Agent>& list, const Boxes<Agent*>& boxes, int dims,
                          int moving, int threads);
