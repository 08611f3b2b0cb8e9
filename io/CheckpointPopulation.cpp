/*
 * Carries the cells and their grid between a live simulation and two checkpoint sections, with
 * SavedPopulation as the halfway form. Saving goes through capturePopulation, then putCells and
 * putGrid. Loading needs getCells before getGrid, since grid entries are checked against the cells
 * already read. checkSavedCells and populationFitsGrid then compare the result with the run's own
 * limits, and restorePopulation, which checks nothing itself, builds the live objects last. Boxes
 * refer to cells by slot number, so the cell order has to stay the same through every step.
 */
#include "io/CheckpointPopulation.h"

#include <cmath>
#include <cstdio>

// Every field of a cell is in the format; a new one must be added there
// (and the version raised) before this compiles again.
static_assert(sizeof(Agent) == 56, "Agent changed: extend the checkpoint's cell record");

namespace {

// Radius, type, position, velocity, acceleration, pressure and contacts make 49 bytes. With 1000
// bytes left, a section can therefore declare at most 20 cells.
constexpr size_t cellRecordSize = 4 + 1 + 12 + 12 + 12 + 4 + 4;
// The most slots the cell list may grow by at a time.
constexpr int32_t largestListIncrement = 1 << 16;

}   // namespace

// Cells are copied by value, so the saved population stays as it was while the run goes on. Both
// vectors are cleared first, which lets the same object be filled again.
void capturePopulation(const AgentList<Agent>* list, const Boxes<Agent*>* boxes, SavedPopulation& c)
{
    c.dimensions = list->dimensions;
    c.increment = list->increment;
    c.cells.clear();
    c.cells.reserve((size_t)list->count);
    for (int k = 0; k < list->count; k++)
        c.cells.push_back(*list->agents[k]);
    c.gridX = boxes->X;
    c.gridY = boxes->Y;
    c.gridZ = boxes->Z;
    c.boxLength = boxes->boxLength;
    c.boxes.clear();
    for (size_t b = 0; b < boxes->boxCount(); b++) {
        // Empty boxes are left out; the scan by rising b gives the ascending order that getGrid
        // insists on.
        if (boxes->counts[b] == 0)
            continue;
        CheckpointBox box;
        box.box = (uint32_t)b;
        // A cell is recorded by its index, which must equal its place in list->agents, because the
        // cells were copied in that order.
        for (int s = 0; s < boxes->counts[b]; s++)
            box.cellSlots.push_back((uint32_t)boxes->elements[b][s]->index);
        c.boxes.push_back(std::move(box));
    }
}

// The index is not written, since a cell's place in the sequence implies it. Field order and
// widths must match getCells and cellRecordSize.
void putCells(CheckpointWriter& p, const SavedPopulation& c)
{
    p.i32(c.dimensions);
    p.i32(c.increment);
    p.u32((uint32_t)c.cells.size());
    for (const Agent& a : c.cells) {
        p.f32(a.radius);
        p.u8((uint8_t)a.type);
        for (const float* v : {a.position, a.velocity, a.acceleration})
            for (int k = 0; k < 3; k++)
                p.f32(v[k]);
        p.f32(a.pressure);
        p.i32(a.contacts);
    }
}

void putGrid(CheckpointWriter& p, const SavedPopulation& c)
{
    p.i32(c.gridX);
    p.i32(c.gridY);
    p.i32(c.gridZ);
    p.f32(c.boxLength);
    p.u32((uint32_t)c.boxes.size());
    for (const CheckpointBox& box : c.boxes) {
        p.u32(box.box);
        p.u32((uint32_t)box.cellSlots.size());
        for (uint32_t s : box.cellSlots)
            p.u32(s);
    }
}

bool getCells(CheckpointReader& in, SavedPopulation& c, std::string& problem)
{
    c.dimensions = in.i32();
    c.increment = in.i32();
    uint32_t cellCount;
    // count runs first and fails too if either number before it ran past the end. Once it passes,
    // the section holds all the declared cell records, so the loop below cannot run out of bytes.
    if (!in.count(cellRecordSize, cellCount) || c.increment < 1 || c.dimensions < 1 || c.dimensions > 3) {
        problem = "its cell list is out of range";
        return false;
    }
    c.cells.assign(cellCount, Agent());
    for (uint32_t k = 0; k < cellCount; k++) {
        Agent& a = c.cells[k];
        // Restores the index that putCells left out.
        a.index = (int)k;
        a.radius = in.f32();
        a.type = in.i8();
        for (float* v : {a.position, a.velocity, a.acceleration})
            for (int j = 0; j < 3; j++)
                v[j] = in.f32();
        a.pressure = in.f32();
        a.contacts = in.i32();
        if (a.type < 0 || a.type >= cellTypeCount) {
            problem = "cell " + std::to_string(k) + " has the unknown type " + std::to_string(a.type);
            return false;
        }
    }
    return true;
}

bool getGrid(CheckpointReader& in, SavedPopulation& c, double mostBoxes, std::string& problem)
{
    c.gridX = in.i32();
    c.gridY = in.i32();
    c.gridZ = in.i32();
    c.boxLength = in.f32();
    uint32_t boxCount;
    // The box product is taken in double because three large int edges would overflow: 100000
    // cubed is 1e15. The negated comparison rejects a NaN edge and isfinite an infinite one. An
    // entry needs at least 8 bytes, for its box index and its entry count.
    if (in.failed || c.gridX < 1 || c.gridY < 1 || c.gridZ < 1 || (double)c.gridX * c.gridY * c.gridZ > mostBoxes ||
        !(c.boxLength > 0) || !std::isfinite(c.boxLength) || !in.count(8, boxCount)) {
        problem = "its grid is out of range";
        return false;
    }
    // Every cell is filed exactly once, in the box its centre lies in.
    const Boxes<Agent*> probe(1, 1, 1, c.boxLength);
    const uint64_t gridBoxes = (uint64_t)c.gridX * c.gridY * c.gridZ;
    const size_t cellCount = c.cells.size();
    // One flag per cell slot, to catch a cell filed a second time.
    std::vector<bool> filed(cellCount, false);
    size_t filedCount = 0;
    c.boxes.assign(boxCount, CheckpointBox());
    for (uint32_t k = 0; k < boxCount; k++) {
        CheckpointBox& box = c.boxes[k];
        box.box = in.u32();
        uint32_t n;
        // Strictly rising indices rule out a box listed twice, and n is held to the bytes left
        // before cellSlots is resized. An empty box is refused because capturePopulation writes
        // none.
        if (!in.count(4, n) || box.box >= gridBoxes || n == 0 || (k > 0 && box.box <= c.boxes[k - 1].box)) {
            problem = "its grid entries are out of order or range";
            return false;
        }
        box.cellSlots.resize(n);
        for (uint32_t& slot : box.cellSlots) {
            slot = in.u32();
            // The range test comes first, as it guards the lookup in `filed`.
            if (slot >= cellCount || filed[slot]) {
                problem = "its grid files a cell twice or one that does not exist";
                return false;
            }
            const float* p = c.cells[slot].position;
            // The box is worked out anew from the position and the saved edge length, then held
            // against the saved grid's bounds, not the probe's single box.
            int xi = probe.coordinate(p[0]), yi = probe.coordinate(p[1]), zi = probe.coordinate(p[2]);
            bool inside = xi >= 0 && xi < c.gridX && yi >= 0 && yi < c.gridY && zi >= 0 && zi < c.gridZ;
            // In the flat index z runs fastest: on a 4 x 5 x 6 grid, box (1, 2, 3) is (1 * 5 + 2)
            // * 6 + 3 = 45. The bounds must be tested as well, since (1, 5, 3) would give 63, the
            // index of box (2, 0, 3).
            if (!inside || ((uint64_t)xi * c.gridY + yi) * c.gridZ + zi != box.box) {
                problem = "cell " + std::to_string(slot) + " is filed in a box it does not lie in";
                return false;
            }
            filed[slot] = true;
            filedCount++;
        }
    }
    // Duplicates were refused above, so equal counts mean that each cell is filed exactly once.
    if (filedCount != cellCount) {
        problem = "some cells are not in the grid";
        return false;
    }
    return true;
}

bool checkSavedCells(const SavedPopulation& c, int dimensions, float largestRadius, std::string& problem)
{
    auto finite = [](float v) { return std::isfinite(v); };
    // The upper bound keeps a damaged increment from making the list grow by an enormous step;
    // 65536 is still accepted.
    if (c.increment < 1 || c.increment > largestListIncrement)
        return refuseField(problem, "list increment", c.increment);
    // Another count would run other mechanics from the same cells.
    if (c.dimensions != dimensions)
        return refuseField(problem, "dimension count", c.dimensions);
    for (const Agent& a : c.cells) {
        const std::string cell = "cell " + std::to_string(a.index) + "'s ";
        // The finite test catches NaN, which would slip through the comparison with largestRadius.
        if (!finite(a.radius) || !(a.radius > 0) || a.radius > largestRadius)
            return refuseField(problem, cell + "radius", a.radius);
        // All three components are checked even in a run of fewer dimensions. The message shows
        // the velocity if that is the bad number, otherwise the acceleration.
        for (int j = 0; j < 3; j++)
            if (!finite(a.velocity[j]) || !finite(a.acceleration[j]))
                return refuseField(problem, cell + "motion", finite(a.velocity[j]) ? a.acceleration[j] : a.velocity[j]);
        if (!finite(a.pressure))
            return refuseField(problem, cell + "pressure", a.pressure);
        if (a.contacts < 0)
            return refuseField(problem, cell + "contact count", a.contacts);
    }
    return true;
}

bool populationFitsGrid(const SavedPopulation& c, const Boxes<Agent*>& boxes, std::string& error)
{
    // Exact float equality works here because the edge length is saved bit for bit.
    if (c.gridX == boxes.X && c.gridY == boxes.Y && c.gridZ == boxes.Z && c.boxLength == boxes.boxLength)
        return true;
    char text[160];
    std::snprintf(text, sizeof text, "it was made on a grid of %i x %i x %i boxes of edge %g, not %i x %i x %i of %g",
                  c.gridX, c.gridY, c.gridZ, (double)c.boxLength, boxes.X, boxes.Y, boxes.Z, (double)boxes.boxLength);
    error = text;
    return false;
}

void restorePopulation(const SavedPopulation& c, AgentList<Agent>* list, Boxes<Agent*>* boxes)
{
    list->dimensions = c.dimensions;
    list->increment = c.increment;
    // The list has to start empty so that the k-th append lands in slot k, the number the boxes
    // use.
    for (const Agent& saved : c.cells)
        list->append(new Agent(saved));
    // Filed box by box in the saved order: a box's entries keep their order.
    for (const CheckpointBox& box : c.boxes)
        for (uint32_t slot : box.cellSlots) {
            // List and box receive the same pointer, so both refer to one cell object and not to
            // two copies.
            Agent* cell = list->agents[slot];
            boxes->add(cell->position[0], cell->position[1], cell->position[2], cell);
        }
}
