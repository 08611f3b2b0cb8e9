#pragma once
// The failures the module reports, as C++ exceptions that pybind11 turns
// into Python's: they may be thrown while the GIL is released (they hold no
// Python object), and carry the programs' messages unchanged.
#include <stdexcept>
#include <string>

// Bad input: a parameter, a reference snapshot, a checkpoint, a name
// (ValueError).
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A file or folder that cannot be written or made (OSError).
struct OutputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A step that failed: the run cannot go on (RuntimeError).
struct RunFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
