#pragma once
// A scenario's parameters from Python: None (the defaults), a dict of keys
// as a parameter file names them, flat ("cycle_time.stem": 18) or nested
// ({"cycle_time": {"stem": 18}}), or the path of a TOML parameter file;
// checked as the programs check --set and --params, with their messages.
#include <string>

#include <pybind11/pybind11.h>

#include "io/ParameterFile.h"
#include "python/Errors.h"

namespace py = pybind11;

// Sets the fields of `list` from `params`. Throws InputError with the
// message of the parameter file or the assignment; `source` becomes the
// path, or "the parameters".
void applyParameterArgument(const py::object& params, ParameterList& list, std::string& source);

// Every parameter of `list` as key -> value: floats as the shortest decimal
// that gives the same number back, whole numbers as int, text as str.
py::dict listParameterValues(const ParameterList& list);

// The parameters of a scenario (its Parameters struct, with listParameters
// and checkParameters) from `params`, checked whole.
template <class Parameters>
Parameters readParameterArgument(const py::object& params)
{
    Parameters parameters;
    std::string source, key, problem;
    {
        ParameterList list = listParameters(parameters);
        applyParameterArgument(params, list, source);
    }
    if (!checkParameters(parameters, key, problem))
        throw InputError(source + ": key '" + key + "': " + problem);
    return parameters;
}
