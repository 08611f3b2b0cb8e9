#include "python/PlaneObjects.h"

#include "python/SummaryMember.h"

namespace {

// Whether the monolayer's hourly state line goes to standard output as well
// as to state.dat (the program prints it; the module only when asked).
void showStates(MonolayerSimulation& monolayer, bool shown) { monolayer.printStates = shown; }
void showStates(CylinderSimulation&, bool) {}

// A new run of scenario W: its parameters, generator, folder and set-up,
// then "params.toml" beside its results, as the program writes it before
// the run.
template <class W, class Parameters>
std::unique_ptr<W> makePlaneRun(const ParametersArgument& params, const OptionalWhole& seed,
                                const OptionalWhole& threads, const OptionalPath& folder, bool verbose)
{
    CLocaleScope locale;
    Parameters parameters = readParameterArgument<Parameters>(params);
    auto o = std::make_unique<W>();
    o->control.threads = threadsArgument(threads);
    openFolderArgument(o->folder, folder);
    o->simulation = std::make_unique<typename W::Simulation>(parameters);
    auto& simulation = *o->simulation;
    simulation.folder = o->folder.path;
    simulation.verbose = verbose;
    showStates(simulation, verbose);
    if (!seed.is_none())
        simulation.seed = (uint32_t)seedArgument(seed);
    nlohmann::ordered_json record = startRunRecord("", scenarioName(*o), {});
    record["endTime"] = shortestDouble(simulation.endTime);
    noteRunFiles(*o, record, resultFileNames(*o));
    std::string error;
    {
        py::gil_scoped_release released;
        CLocaleScope stepLocale;
        if (!setUpSimulation(simulation, error))
            throw OutputError(error);
    }
    writeParameterRecord(*o);
    beginRunRecord(*o);
    return o;
}

const char* const planeDocumentation =
    " params: None, a dict of parameters (flat keys or nested dicts) or the path of a parameter file; seed: of "
    "the run's generator (None: the program's run); threads: worker threads (the results do not depend on "
    "them); folder: where the result files go (None: a temporary folder removed with the object); verbose: the "
    "program's set-up lines on standard error and, for the monolayer, each hour's state line on standard output.";

}   // namespace

const char* scenarioName(const MonolayerObject&) { return "monolayer"; }
const char* scenarioName(const CylinderObject&) { return "cylinder"; }
std::vector<std::string> resultFileNames(const MonolayerObject&) { return {monolayerStateFileName, "countApt.dat"}; }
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
    c.def(py::init(&makePlaneRun<MonolayerObject, MonolayerParameters>), "params"_a = py::none(), "seed"_a = py::none(),
          "threads"_a = py::none(), "folder"_a = py::none(), py::kw_only(), "verbose"_a = false);
    defineScenarioMembers(c);
    defineSummaryMember(c, "The run's summary numbers, name -> value, as run.json records them at its end: "
                           "'cells' (their number) and, per caspase-8 species, 'mean.<species>' (its mean over "
                           "the cells; nan without cells).");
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
    c.def(py::init(&makePlaneRun<CylinderObject, CylinderParameters>), "params"_a = py::none(), "seed"_a = py::none(),
          "threads"_a = py::none(), "folder"_a = py::none(), py::kw_only(), "verbose"_a = false);
    defineScenarioMembers(c);
    defineSummaryMember(c, "The run's summary numbers, name -> value, as run.json records them at its end: "
                           "'cells' (the ordinary cells' number) and, per channel between two walls, "
                           "'height.channel<k>' (the largest height of the last block of height.dat over the "
                           "channel's bins; nan before the first block or where it lists none).");
}
