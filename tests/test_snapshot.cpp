// Two copies of a population draw the same picture only when every field a
// view draws from is alike: each such field, changed alone, counts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "model/Snapshot.h"

namespace {

// Returns a fresh population on each call, so that a test can change one copy and compare it with
// an untouched one.
Snapshot twoCells()
{
    Snapshot s;
    s.cells = {CellView{{10.0f, 20.0f, 30.0f}, 5.0f, 100.0f, 2, 4}, CellView{{40.0f, 50.0f, 60.0f}, 6.0f, 0.0f, 0, 7}};
    s.stateCount = 2;
    // Four values: two cells times a stateCount of two.
    s.state = {0.1, 0.2, 0.3, 0.4};
    s.values = {0.0, 0.5, 1.0};
    s.time = 12.5f;
    s.wntmin = 100.0f;
    s.wntmax = 300.0f;
    s.pressureThreshold = 300.0f;
    return s;
}

}   // namespace

TEST(Snapshot, EachDrawnFieldChangedAloneMakesAnotherPicture)
{
    struct Case {
        const char* field;
        // The changes are small where a tolerance could hide them: a pressure of 1e-30 against 0
        // must count. The "state row" case alters stateCount alone and leaves the four values as
        // they were.
        std::function<void(Snapshot&)> change;
    } cases[] = {
        {"x", [](Snapshot& s) { s.cells[1].position[0] += 0.001f; }},
        {"z", [](Snapshot& s) { s.cells[0].position[2] = -s.cells[0].position[2]; }},
        {"radius", [](Snapshot& s) { s.cells[0].radius = 5.5f; }},
        {"pressure", [](Snapshot& s) { s.cells[1].pressure = 1e-30f; }},
        {"contacts", [](Snapshot& s) { s.cells[1].contacts = 1; }},
        {"type", [](Snapshot& s) { s.cells[0].type = 5; }},
        {"one more cell", [](Snapshot& s) { s.cells.push_back(s.cells[0]); }},
        {"one cell less", [](Snapshot& s) { s.cells.pop_back(); }},
        {"a state value", [](Snapshot& s) { s.state[3] = 0.5; }},
        {"the state row", [](Snapshot& s) { s.stateCount = 1; }},
        {"no state", [](Snapshot& s) { s.state.clear(); }},
        {"a box value", [](Snapshot& s) { s.values[2] = 0.75; }},
        {"no box values", [](Snapshot& s) { s.values.clear(); }},
        {"time", [](Snapshot& s) { s.time = 12.51f; }},
        {"wntmin", [](Snapshot& s) { s.wntmin = 101.0f; }},
        {"wntmax", [](Snapshot& s) { s.wntmax = 299.0f; }},
        {"pressureThreshold", [](Snapshot& s) { s.pressureThreshold = 200.0f; }},
    };
    const Snapshot original = twoCells();
    // Without this check, a comparison that always answered false would pass the whole loop below.
    EXPECT_TRUE(sameSnapshot(original, twoCells()));
    for (const Case& c : cases) {
        Snapshot changed = twoCells();
        c.change(changed);
        EXPECT_FALSE(sameSnapshot(original, changed)) << c.field;
        // Asked both ways round, since a comparison that walks just the first argument's cells
        // would miss an extra cell in the second.
        EXPECT_FALSE(sameSnapshot(changed, original)) << c.field;
    }
}

TEST(Snapshot, ANotANumberIsLikeItself)
{
    // A broken cell that stays broken is no change to draw.
    Snapshot a = twoCells(), b = twoCells();
    // NaN is unequal to itself under ==, so a plain comparison of fields would report a change
    // here. Both a float of a cell and a double of the state are tried.
    a.cells[0].position[1] = b.cells[0].position[1] = std::nanf("");
    a.state[0] = b.state[0] = std::nan("");
    EXPECT_TRUE(sameSnapshot(a, b));
    // Two snapshots without cells, state or values are alike too.
    EXPECT_TRUE(sameSnapshot(Snapshot(), Snapshot()));
}
