/*
 * Turns Python objects into C++ values, raising errors that name the argument and show what was
 * passed. Each function tests the kind of value first, then converts it, then tests its range
 * where it has one. They call into Python, so the GIL must be held.
 */
#include "python/Arguments.h"

#include "python/Errors.h"

namespace {

std::string typeName(const py::handle& value) { return py::str(value.get_type().attr("__name__")).cast<std::string>(); }

std::string shown(const py::handle& value) { return py::repr(value).cast<std::string>(); }

}   // namespace

long long wholeArgument(const py::handle& value, const char* name, long long low, long long high)
{
    std::string range = " from " + std::to_string(low) + " to " + std::to_string(high);
    // Python's bool is a subclass of int, so True would pass as 1 if it were not refused first.
    if (py::isinstance<py::bool_>(value) || !(py::isinstance<py::int_>(value) || py::hasattr(value, "__index__")))
        throw py::type_error(std::string(name) + " must be a whole number" + range + ", not " + typeName(value) + " " +
                             shown(value));
    // PyNumber_Index returns a new reference, which is taken over here, or null with a Python
    // error set when __index__ raises.
    py::int_ whole = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
    if (!whole)
        throw py::error_already_set();
    int overflow = 0;
    long long number = PyLong_AsLongLongAndOverflow(whole.ptr(), &overflow);
    // On overflow the converted number is -1, which may lie within the range, so the flag has to
    // be tested as well.
    if (overflow != 0 || number < low || number > high)
        throw py::value_error(std::string(name) + " must be a whole number" + range + ", not " + shown(whole));
    return number;
}

double numberArgument(const py::handle& value, const char* name)
{
    if (py::isinstance<py::bool_>(value) || py::isinstance<py::str>(value) || py::isinstance<py::bytes>(value) ||
        !(py::isinstance<py::int_>(value) || py::isinstance<py::float_>(value) || py::hasattr(value, "__float__")))
        throw py::type_error(std::string(name) + " must be a number, not " + typeName(value) + " " + shown(value));
    double number = PyFloat_AsDouble(value.ptr());
    // -1.0 is both a valid number and the error return; only a pending Python error tells them
    // apart.
    if (number == -1.0 && PyErr_Occurred()) {
        // An int too large for a double.
        PyErr_Clear();
        throw py::value_error(std::string(name) + " is too large: " + shown(value));
    }
    return number;
}

double hoursArgument(const py::handle& value, const char* name, double low, double high)
{
    double hours = numberArgument(value, name);
    // Written as a negated test so that NaN, for which both comparisons are false, is refused too.
    if (!(hours >= low && hours <= high))
        throw InputError(std::string(name) + " must be a number of hours from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not " + py::repr(value).cast<std::string>());
    return hours;
}

void callableArgument(const py::handle& value, const char* name)
{
    if (!value.is_none() && !PyCallable_Check(value.ptr()))
        throw py::type_error(std::string(name) + " must be callable or None, not " + typeName(value) + " " +
                             shown(value));
}

std::string pathArgument(const py::handle& path, const char* name)
{
    if (!(py::isinstance<py::str>(path) || py::hasattr(path, "__fspath__")))
        throw py::type_error(std::string(name) + " must be a path (str or os.PathLike), not " + typeName(path) + " " +
                             shown(path));
    py::object text = py::module_::import("os").attr("fspath")(path);
    // os.fspath may also return bytes, from an object whose __fspath__ gives them; only str goes
    // on.
    if (!py::isinstance<py::str>(text))
        throw py::type_error(std::string(name) + " must be a path as text, not " + typeName(text));
    return text.cast<std::string>();
}
