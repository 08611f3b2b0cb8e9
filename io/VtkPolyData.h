#pragma once
// Cells of a population as a VTK XML PolyData file (".vtp"), the form
// ParaView and VTK's readers open: one point per cell at its position, one
// vertex per point so the cells show without a filter, and per point the
// radius, type, pressure, substrate contacts and WNT level, plus the
// intracellular state row when the list carries one.
//
// A file holds one part of the population: the cells that move, or the
// fixed substrate (type 7), which a time series writes only when it
// changes (VtkSeries.h).
//
// Arrays are binary and inline, so the file stays valid XML: little-endian
// values, compressed in blocks with zlib as VTK's vtkZLibDataCompressor
// does (UInt64 header words), base64-encoded.
#include <cstddef>
#include <optional>
#include <string>

#include "model/Agent.h"
#include "model/Snapshot.h"

// Bytes of values per compressed block (VTK's own default) and zlib's
// compression level: the fastest, since the floats of a frame shrink by
// about as much at it as at the default level, in a third of the time.
constexpr size_t vtkCompressionBlock = 32768;
constexpr int vtkCompressionLevel = 1;

enum class VtkPart {
    MovingCells,   // every cell but substrate cells, in slot order
    Substrate,     // the substrate cells, in slot order
};

// The values of a part's arrays, little-endian, tuple after tuple, in the
// order they are written: equal arrays make equal files.
struct PolyDataArrays {
    int points = 0;
    int stateComponents = 0;   // 0: no "state" array
    std::string positions;     // Float32 x 3
    std::string radius;        // Float32
    std::string type;          // Int32
    std::string pressure;      // Float32
    std::string contacts;      // Int32
    std::string wnt;           // Float32
    std::string state;         // Float64 x stateComponents

    bool operator==(const PolyDataArrays& other) const;
    bool operator!=(const PolyDataArrays& other) const { return !(*this == other); }
};

// The point-data arrays of the part, in the order they are written:
// "radius" Float32, "type" Int32, "pressure" Float32, "contacts" Int32,
// "wnt" Float32 (the level of `model`'s gradient and WNT switch; not a
// number where the scenario sets no gradient, wntmin == wntmax) and, with
// list->stateCount > 0, "state" Float64 with stateCount components (not a
// number for a cell without a state row).
PolyDataArrays collectPolyData(const AgentList<Agent>* list, VtkPart part, const ViewedModel& model);

// The file of the arrays. With a time, the simulated time (hours) is kept
// as the field value "TimeValue"; a part that holds for many moments (the
// substrate) has none.
std::string composePolyData(const PolyDataArrays& arrays, std::optional<double> time);

// The part of the population at time `time` (hours), as one file.
std::string composePolyData(const AgentList<Agent>* list, VtkPart part, double time, const ViewedModel& model);
