#include "python/PlaneObjects.h"

namespace {

constexpr long largestSeed = 2147483646;

// A new run of scenario W: its parameters, generator, folder and set-up,
// then "params.toml" beside its results, as the program writes it before
// the run.
template <class W, class Parameters>
std::unique_ptr<W> makePlaneRun(const py::object& params, const py::object& seed, const py::object& threads,
                                const py::object& folder)
{
    CLocaleScope locale;
    Parameters parameters = readParameterArgument<Parameters>(params);
    auto o = std::make_unique<W>();
    o->control.threads = threadsArgument(threads);
    openFolderArgument(o->folder, folder);
    o->simulation = std::make_unique<typename W::Simulation>(parameters);
    auto& simulation = *o->simulation;
    simulation.folder = o->folder.path;
    if (!seed.is_none()) {
        long value = seed.cast<long>();
        if (value < 0 || value > largestSeed)
            throw InputError("seed must be a whole number from 0 to " + std::to_string(largestSeed) + ", not " +
                             std::to_string(value));
        simulation.seed = (uint32_t)value;
    }
    std::string error;
    {
        py::gil_scoped_release released;
        CLocaleScope stepLocale;
        if (!setUpSimulation(simulation, error))
            throw OutputError(error);
    }
    writeParameterRecord(*o);
    return o;
}

const char* const planeDocumentation =
    " params: None, a dict of parameters (flat keys or nested dicts) or the path of a parameter file; seed: of "
    "the run's generator (None: the program's run); threads: worker threads (the results do not depend on "
    "them); folder: where the result files go (None: a temporary folder removed with the object).";

}  // namespace

const char* scenarioName(const MonolayerObject&) { return "monolayer"; }
const char* scenarioName(const CylinderObject&) { return "cylinder"; }
std::vector<std::string> resultFileNames(const MonolayerObject&)
{
    return {monolayerStateFileName, "countApt.dat"};
}
std::vector<std::string> resultFileNames(const CylinderObject&) { return {"height.dat"}; }

CellTableColumns cellColumns(MonolayerObject&)
{
    CellTableColumns columns;
    columns.state = true;
    return columns;
}

CellTableColumns cellColumns(CylinderObject&) { return CellTableColumns(); }

void defineMonolayer(py::module_& m)
{
    using namespace pybind11::literals;
    py::class_<MonolayerObject> c(m, "Monolayer",
                                  (std::string("A monolayer run: a flat colony growing from two cells, every cell "
                                               "carrying the 18-species caspase-8 network (the `state` column of "
                                               "cells()), as tissue-run monolayer runs it.") +
                                   planeDocumentation)
                                      .c_str());
    c.def(py::init(&makePlaneRun<MonolayerObject, MonolayerParameters>), "params"_a = py::none(),
          "seed"_a = py::none(), "threads"_a = py::none(), "folder"_a = py::none());
    defineScenarioMembers(c);
}

void defineCylinder(py::module_& m)
{
    using namespace pybind11::literals;
    py::class_<CylinderObject> c(m, "Cylinder",
                                 (std::string("A cylinder run: cells growing from a floor into channels between "
                                              "walls, the height profile going to height.dat, as tissue-run "
                                              "cylinder runs it.") +
                                  planeDocumentation)
                                     .c_str());
    c.def(py::init(&makePlaneRun<CylinderObject, CylinderParameters>), "params"_a = py::none(),
          "seed"_a = py::none(), "threads"_a = py::none(), "folder"_a = py::none());
    defineScenarioMembers(c);
}
