#pragma once
// tissue.Monolayer and tissue.Cylinder: the 2-D scenarios driven from
// Python, as tissue-run monolayer and tissue-run cylinder run them.
#include <pybind11/pybind11.h>

#include "python/ScenarioObject.h"
#include "scenarios/cylinder/Cylinder.h"
#include "scenarios/monolayer/Monolayer.h"

namespace py = pybind11;

struct MonolayerObject : ScenarioObject<MonolayerSimulation> {};
struct CylinderObject : ScenarioObject<CylinderSimulation> {};

const char* scenarioName(const MonolayerObject&);
const char* scenarioName(const CylinderObject&);
std::vector<std::string> resultFileNames(const MonolayerObject&);
std::vector<std::string> resultFileNames(const CylinderObject&);
CellTableColumns cellColumns(MonolayerObject&);
CellTableColumns cellColumns(CylinderObject&);
inline void finishRun(MonolayerObject&) {}
inline void finishRun(CylinderObject&) {}

void defineMonolayer(py::module_& m);
void defineCylinder(py::module_& m);
