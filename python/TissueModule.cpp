// The module "tissue": the scenarios' simulations driven, inspected and
// steered from Python and Jupyter.
#include <pybind11/pybind11.h>

#include "python/CryptObject.h"
#include "python/Errors.h"
#include "python/PlaneObjects.h"

// Defines the module's documentation, version, error translation and three scenario classes. The
// translator turns the two input and output exceptions into ValueError and OSError; any other
// exception escapes its catch clauses, and pybind11 passes it on to the translators registered
// earlier, its built-in one last.
PYBIND11_MODULE(tissue, m)
{
    m.doc() = "Cell-level tissue simulations: tissue.Crypt, tissue.Monolayer and tissue.Cylinder run the "
              "scenarios of tissue-run and write the same files; tissue.fit measures a crypt profile against "
              "reference snapshots. Bad input raises ValueError, a file that cannot be written OSError, a run "
              "that cannot go on RuntimeError, each with the programs' message.";
    m.attr("__version__") = TISSUE_VERSION;
    py::register_exception_translator([](std::exception_ptr failure) {
        try {
            if (failure)
                std::rethrow_exception(failure);
        } catch (const InputError& e) {
            PyErr_SetString(PyExc_ValueError, e.what());
        } catch (const OutputError& e) {
            PyErr_SetString(PyExc_OSError, e.what());
        }
    });
    defineCrypt(m);
    defineMonolayer(m);
    defineCylinder(m);
}
