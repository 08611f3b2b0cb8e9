#pragma once
// What each result file of the scenarios holds, as run.json lists it
// beside the file: its format, when it is written, its block structure and
// its columns (name, unit, meaning). docs/outputs.md says the same at
// length.
#include <nlohmann/json.hpp>
#include <string>

// The name run.json gives the VTK frames, one entry for all of them
// (vtk/cells_000000.vtp, vtk/cells_000001.vtp, ...).
constexpr const char* vtkFramesEntry = "vtk/cells_NNNNNN.vtp";

// The description of the result file `name` (a name within the run's
// folder, e.g. "snapshot_t2.dat" or "vtk/cells.pvd"): an object with
// "format", "when", "blocks" (when the file has any) and "columns" (when it
// is a table). A name the scenarios never write gets only a "format" of
// "unknown".
nlohmann::ordered_json describeResultFile(const std::string& name);
