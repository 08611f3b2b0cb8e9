#pragma once
// One moment of a population as a VTK XML PolyData file (".vtp"), the form
// ParaView and VTK's readers open: one point per cell at its position, one
// vertex per point so the cells show without a filter, and per point the
// radius, type, pressure, substrate contacts and WNT level, plus the
// intracellular state row when the list carries one. The simulated time is
// kept as the field value "TimeValue".
//
// Arrays are binary: little-endian values behind a UInt64 byte count, the
// two together base64-encoded inline, so the file stays valid XML and
// about a third larger than the raw numbers (a 10^5-cell frame is ~5 MB).
#include <string>

#include "model/Agent.h"
#include "model/Snapshot.h"

// The point-data arrays of a frame, in the order they are written:
// "radius" Float32, "type" Int32, "pressure" Float32, "contacts" Int32,
// "wnt" Float32 (the level of `model`'s gradient and WNT switch; not a
// number where the scenario sets no gradient, wntmin == wntmax) and, with
// list->stateCount > 0, "state" Float64 with stateCount components (not a
// number for a cell without a state row).
std::string composePolyData(const AgentList<Agent>* list, double time, const ViewedModel& model);
