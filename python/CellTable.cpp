/*
 * Packs the cells of a population into one block of fixed-size records and hands it to numpy as a
 * structured array without a second copy. The layout is worked out once per call; copyRecord
 * writes by it and recordType describes the same offsets to numpy, so a change to one needs the
 * same change in the other. The copying runs under the list's mutex without the GIL, and the
 * Python objects are made afterwards with the GIL held again.
 */
#include "python/CellTable.h"

#include <cstring>
#include <memory>
#include <mutex>

namespace {

struct RecordLayout {
    size_t wnt = 0, state = 0, size = 0;
    size_t padding = 0, paddingSize = 0;   // bytes before the state row, cleared
    int stateCount = 0;
};

// The fixed fields first, 40 bytes; then the WNT level or the state row
// (8-byte aligned).
constexpr size_t positionAt = 0, velocityAt = 12, radiusAt = 24, typeAt = 28, pressureAt = 32, contactsAt = 36;
constexpr size_t fixedSize = 40;

// With the WNT level and 18 state values, wnt lies at 40 and the size grows to 44; 4 bytes of
// padding bring the state row to 48, and the record ends at 48 + 144 = 192 bytes. Without the WNT
// level, 40 is already a multiple of 8 and no padding is added.
RecordLayout layoutFor(const CellTableColumns& columns, int stateCount)
{
    RecordLayout layout;
    layout.size = fixedSize;
    if (columns.wnt) {
        layout.wnt = layout.size;
        layout.size += 4;
    }
    if (columns.state && stateCount > 0) {
        layout.padding = layout.size;
        layout.size = (layout.size + 7) / 8 * 8;
        layout.paddingSize = layout.size - layout.padding;
        layout.state = layout.size;
        layout.stateCount = stateCount;
        layout.size += 8 * (size_t)stateCount;
    }
    return layout;
}

void put(char* record, size_t at, const void* value, size_t bytes) { std::memcpy(record + at, value, bytes); }

void copyRecord(const AgentList<Agent>& list, int slot, const CellTableColumns& columns, const RecordLayout& layout,
                char* record)
{
    const Agent* cell = list.agents[slot];
    // Copied into 32-bit variables first, so that the four bytes written match the "<i4" fields.
    int32_t type = cell->type, contacts = cell->contacts;
    put(record, positionAt, cell->position, 12);
    put(record, velocityAt, cell->velocity, 12);
    put(record, radiusAt, &cell->radius, 4);
    put(record, typeAt, &type, 4);
    put(record, pressureAt, &cell->pressure, 4);
    put(record, contactsAt, &contacts, 4);
    if (columns.wnt) {
        float level = wntLevel(columns.gradient, cell);
        put(record, layout.wnt, &level, 4);
    }
    std::memset(record + layout.padding, 0, layout.paddingSize);
    if (layout.stateCount > 0) {
        // A slot past the rows the list holds has no state yet.
        if (slot < list.stateRows)
            put(record, layout.state, list.state + (size_t)slot * list.stateCount, 8 * (size_t)layout.stateCount);
        else
            std::memset(record + layout.state, 0, 8 * (size_t)layout.stateCount);
    }
}

py::dtype recordType(const RecordLayout& layout)
{
    py::list names, formats, offsets;
    auto field = [&](const char* name, const std::string& format, size_t at) {
        names.append(name);
        formats.append(format);
        offsets.append(at);
    };
    field("position", "(3,)<f4", positionAt);
    field("velocity", "(3,)<f4", velocityAt);
    field("radius", "<f4", radiusAt);
    field("type", "<i4", typeAt);
    field("pressure", "<f4", pressureAt);
    field("contacts", "<i4", contactsAt);
    // Offset 0 can stand for "no such field" because the fixed fields take the first 40 bytes.
    if (layout.wnt)
        field("wnt", "<f4", layout.wnt);
    if (layout.stateCount > 0)
        field("state", "(" + std::to_string(layout.stateCount) + ",)<f8", layout.state);
    return py::dtype(names, formats, offsets, (py::ssize_t)layout.size);
}

}   // namespace

py::array copyCellTable(AgentList<Agent>& list, const CellTableColumns& columns)
{
    std::unique_ptr<char[]> bytes;
    RecordLayout layout;
    int count = 0;
    {
        // The GIL is given up before waiting for the mutex, and the lock, declared later, is
        // released before the GIL is taken back. Holding both while waiting could deadlock with a
        // thread that has the mutex and needs the GIL.
        py::gil_scoped_release released;
        std::lock_guard hold(list.mutex);
        count = list.count;
        layout = layoutFor(columns, list.state ? list.stateCount : 0);
        // Not cleared first: every byte of a record is written, its padding
        // included.
        bytes.reset(new char[(size_t)count * layout.size + 1]);
        for (int slot = 0; slot < count; slot++)
            copyRecord(list, slot, columns, layout, bytes.get() + (size_t)slot * layout.size);
    }
    // The array keeps the copy alive and frees it with itself.
    char* data = bytes.get();
    py::capsule owner(bytes.release(), [](void* p) { delete[] static_cast<char*>(p); });
    // Given an owner as its base, the array refers to `data` directly instead of copying it.
    return py::array(recordType(layout), {(py::ssize_t)count}, {(py::ssize_t)layout.size}, data, owner);
}
