// The compiled module "tissue._tissue" under the package "tissue"
// (tissue/__init__.py): the scenarios' simulations driven, inspected and
// steered from Python and Jupyter.
#include <pybind11/pybind11.h>

#include "python/CryptObject.h"
#include "python/Errors.h"
#include "python/PlaneObjects.h"

namespace {

// Works on a default-constructed struct through the same listing a run's `parameters` member uses,
// so both give the same keys. Each call builds a new dict, which only the returned view refers to.
template <class Parameters>
py::object defaultsOf()
{
    Parameters parameters;
    return readOnly(listParameterValues(listParameters(parameters)));
}

// The match is exact and case-sensitive: "crypt" is found, "Crypt" raises ValueError.
py::object defaultParameters(const std::string& scenario)
{
    if (scenario == "crypt")
        return defaultsOf<CryptParameters>();
    if (scenario == "monolayer")
        return defaultsOf<MonolayerParameters>();
    if (scenario == "cylinder")
        return defaultsOf<CylinderParameters>();
    throw py::value_error("scenario must be 'crypt', 'monolayer' or 'cylinder', not '" + scenario + "'");
}

}   // namespace

// The name must stay the built library's base name: Python's import looks for the symbol
// PyInit__tissue.
PYBIND11_MODULE(_tissue, m)
{
    using namespace pybind11::literals;
    m.doc() =
        "Cell-level tissue simulations: tissue.Crypt, tissue.Monolayer and tissue.Cylinder run the "
        "scenarios of tissue-run and write the same files; tissue.fit measures a crypt profile against "
        "reference snapshots. Bad input raises ValueError (TypeError for an argument of the wrong kind), "
        "a file that cannot be written OSError, a run that cannot go on RuntimeError, each with the "
        "programs' message.";
    m.attr("__version__") = TISSUE_VERSION;
    // Exceptions not caught here, RunFailure among them, leave the lambda again, and pybind11 then
    // tries the translators registered earlier, its own defaults last.
    py::register_exception_translator([](std::exception_ptr failure) {
        try {
            // Rethrowing a null exception_ptr is undefined behaviour.
            if (failure)
                std::rethrow_exception(failure);
        } catch (const InputError& e) {
            // Python copies the message, so it outlives `e`.
            PyErr_SetString(PyExc_ValueError, e.what());
        } catch (const OutputError& e) {
            PyErr_SetString(PyExc_OSError, e.what());
        }
    });
    defineCrypt(m);
    defineMonolayer(m);
    defineCylinder(m);
    m.def("default_parameters", &defaultParameters, "scenario"_a,
          "The default parameters of a scenario ('crypt', 'monolayer' or 'cylinder'), key -> value, as a "
          "simulation's `parameters` gives them (a read-only mapping).");
}
