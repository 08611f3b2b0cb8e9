/*
 * Turns the params argument of a Python call into assignments on a ParameterList, and reads such a
 * list back as a dict. A mapping is walked recursively and each leaf goes as "KEY=VALUE" text to
 * assignParameter, while a path goes to readParameterFile. Rejected keys and values end in
 * InputError, an argument of another kind in a Python TypeError. These functions handle Python
 * objects, so they must run with the GIL held.
 */
#include "python/ParameterArguments.h"

#include <set>
#include <variant>

#include "python/CLocale.h"

namespace {

// A Python value as the text of an assignment "KEY=VALUE": whole numbers in
// decimal, floats by repr (the shortest decimal of the double, so a float
// parameter gets what the same decimal on the command line gives it).
std::string assignedText(const std::string& key, const py::handle& value)
{
    // Python's bool is a subclass of int, so this test has to precede the whole-number one, which
    // would accept it.
    if (py::isinstance<py::bool_>(value))
        throw InputError("key '" + key + "': must be a number, not True or False");
    if (py::isinstance<py::str>(value))
        return value.cast<std::string>();
    // __index__ admits integer types outside int, such as numpy.int64. It is tested before
    // __float__, which those have too, so 18 stays "18" and does not become "18.0".
    if (py::isinstance<py::int_>(value) || py::hasattr(value, "__index__"))
        return py::str(py::int_(py::reinterpret_borrow<py::object>(value))).cast<std::string>();
    if (py::isinstance<py::float_>(value) || py::hasattr(value, "__float__"))
        return py::repr(py::float_(py::reinterpret_borrow<py::object>(value))).cast<std::string>();
    throw InputError("key '" + key + "': must be a number or text, not " +
                     py::str(value.get_type().attr("__name__")).cast<std::string>());
}

// A dict, or any mapping (a simulation's read-only `parameters`).
bool isMapping(const py::handle& value)
{
    return py::isinstance(value, py::module_::import("collections.abc").attr("Mapping"));
}

// `prefix` is the dotted path so far, and `given` is shared by the whole recursion, so a repeated
// key is caught however it is nested. {"cycle_time": {"stem": 12}} recurses with prefix
// "cycle_time" and assigns "cycle_time.stem=12".
void assignFromDict(const py::dict& params, const std::string& prefix, ParameterList& list,
                    std::set<std::string>& given)
{
    for (auto item : params) {
        if (!py::isinstance<py::str>(item.first))
            throw InputError("parameter keys are text, not " + py::repr(item.first).cast<std::string>());
        std::string key = item.first.cast<std::string>();
        if (!prefix.empty())
            key = prefix + "." + key;
        if (isMapping(item.second)) {
            assignFromDict(py::dict(py::reinterpret_borrow<py::object>(item.second)), key, list, given);
            continue;
        }
        // {"cycle_time.stem": 18, "cycle_time": {"stem": 12}} names one
        // key twice, as a parameter file may not.
        if (!given.insert(key).second)
            throw InputError("key '" + key + "' is set twice");
        std::string error;
        if (!assignParameter(key + "=" + assignedText(key, item.second), list, error))
            throw InputError(error);
    }
}

}   // namespace

void applyParameterArgument(const py::object& params, ParameterList& list, std::string& source)
{
    // Set before the first return, so that readParameterArgument can name a source even when it
    // checks only defaults.
    source = "the parameters";
    if (params.is_none())
        return;
    if (isMapping(params)) {
        std::set<std::string> given;
        assignFromDict(py::dict(params), "", list, given);
        return;
    }
    if (py::isinstance<py::str>(params) || py::hasattr(params, "__fspath__")) {
        source = py::module_::import("os").attr("fspath")(params).cast<std::string>();
        std::string error;
        if (!readParameterFile(source, list, error))
            throw InputError(error);
        return;
    }
    throw py::type_error("params must be None, a dict of parameters or the path of a parameter file, not " +
                         py::str(params.get_type().attr("__name__")).cast<std::string>());
}

py::dict listParameterValues(const ParameterList& list)
{
    CLocaleScope locale;
    py::dict values;
    // Each field is a pointer and get_if points to that pointer, hence the double dereference.
    // Floats go through their text, since 0.1f widened directly to double would show as
    // 0.10000000149011612.
    for (const Parameter& p : list) {
        if (std::string* const* text = std::get_if<std::string*>(&p.field))
            values[py::str(p.key)] = py::str(**text);
        else if (int* const* whole = std::get_if<int*>(&p.field))
            values[py::str(p.key)] = py::int_(**whole);
        else
            values[py::str(p.key)] = py::float_(py::str(formatParameterValue(p)));   // Python's own, locale-free parse
    }
    return values;
}
