#pragma once
// The arguments of the module's functions as Python passes them: each is
// taken as it comes and turned into its C++ value by a function that names
// the argument in its error (TypeError for the wrong kind of value,
// ValueError for one out of range), rather than by pybind11's own casts,
// whose errors name no argument. The argument types below only say, in
// the signatures help() shows, what each one takes.
#include <string>

#include <pybind11/pybind11.h>

namespace py = pybind11;

// A Python object passed as it is, shown in signatures as `Hint`.
#define TISSUE_ARGUMENT(Type, Hint)                                                                      \
    struct Type : py::object {                                                                           \
        using py::object::object;                                                                        \
    };                                                                                                   \
    namespace pybind11::detail {                                                                         \
    template <>                                                                                          \
    struct type_caster<Type> {                                                                           \
        PYBIND11_TYPE_CASTER(Type, const_name(Hint));                                                    \
        bool load(handle source, bool)                                                                   \
        {                                                                                                \
            static_cast<object&>(value) = reinterpret_borrow<object>(source);                            \
            return true;                                                                                 \
        }                                                                                                \
        static handle cast(const Type& source, return_value_policy, handle) { return source.inc_ref(); } \
    };                                                                                                   \
    }

TISSUE_ARGUMENT(OptionalWhole, "Optional[int]")
TISSUE_ARGUMENT(OptionalHours, "Optional[float]")
TISSUE_ARGUMENT(Hours, "float")
TISSUE_ARGUMENT(PathArgument, "Union[str, os.PathLike[str]]")
TISSUE_ARGUMENT(OptionalPath, "Optional[Union[str, os.PathLike[str]]]")
TISSUE_ARGUMENT(ParametersArgument, "Optional[Union[Mapping[str, ParameterValue], str, os.PathLike[str]]]")
TISSUE_ARGUMENT(OptionalProgress, "Optional[Callable[[float], object]]")

#undef TISSUE_ARGUMENT

// A whole number (an int or what has __index__, not a bool) from `low` to
// `high`.
long long wholeArgument(const py::handle& value, const char* name, long long low, long long high);

// A real number (an int, a float or what has __float__; not a bool or text).
double numberArgument(const py::handle& value, const char* name);

// A number of hours from `low` to `high` (InputError otherwise).
double hoursArgument(const py::handle& value, const char* name, double low, double high);

// A callable, or None.
void callableArgument(const py::handle& value, const char* name);

// The path of a folder or file given as str or os.PathLike.
std::string pathArgument(const py::handle& path, const char* name);
