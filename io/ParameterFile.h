#pragma once
// Parameter files: every model constant of a scenario, set by name from a
// TOML file, from "KEY=VALUE" assignments (tissue-run --set, a sweep's
// --vary) or from Python, each checked against its range, and written out
// again as a TOML file that sets them all (--print-params, "params.toml"
// beside a run's results).
//
// A scenario lists its parameters once (scenarios/*/...Parameters.cpp):
// each with its key in the file, the range it may take, its unit, its
// meaning, and the field of a parameters struct it is. Everything here
// works on such a list; the documentation (docs/parameters.md) is made from
// it too, so the parser, the printed defaults and the page cannot drift.
//
// Keys are as in the file: "TPwnt", "pressure_threshold", a per-type value
// "cycle_time.stem" (the [cycle_time] table), a pairwise one
// "adhesion.stem.substrate".
#include <string>
#include <variant>
#include <vector>

// Where a parameter lives in the struct its list was made from.
using ParameterField = std::variant<float*, double*, int*, std::string*>;

struct Parameter {
    std::string key;
    ParameterField field;
    double low = 0, high = 0;   // the values it may take; ignored for text
    bool lowExcluded = false;   // low itself is not allowed (a radius of 0, say)
    std::string unit;           // "h", "length", ... empty for a plain number
    std::string meaning;        // one line
};

using ParameterList = std::vector<Parameter>;

// Reads the TOML `text` (called `name` in messages) into the fields of
// `list`; a file may set any of them, the others keep their values. False
// with a one-line `error` "NAME:LINE:COLUMN: ..." (naming the key where
// there is one) for text that is not TOML, a key set twice (also when one
// of them is a quoted dotted key, "cycle_time.stem" = 18), a key of more
// parts than any parameter's (refused before the TOML library sees it), an
// unknown key (with the nearest known one), a value of the wrong type, not
// a finite number, or outside its range. A whole number may be written
// "29.0", in a file as in an assignment. The fields are then unspecified.
bool readParameterText(const std::string& text, const std::string& name, ParameterList& list, std::string& error);

// The same for the file at `path`, read up to a cap.
bool readParameterFile(const std::string& path, ParameterList& list, std::string& error);

// One assignment "KEY=VALUE" (a number, or text for a text parameter).
// False with a one-line `error` naming the key as above.
bool assignParameter(const std::string& assignment, ParameterList& list, std::string& error);

// Whether every number of `list` is finite and within its range, as a file
// or an assignment would have to give it; false with the first key that is
// not and why (for values that came another way: a checkpoint, Python).
bool checkParameterRanges(const ParameterList& list, std::string& key, std::string& problem);

// The parameter of `key`, or null.
const Parameter* findParameter(const ParameterList& list, const std::string& key);

// "unknown key 'KEY'", with the nearest known key or table when one is
// near enough to be what was meant: the message of a key not in `list`
// (describeTableKey's when it names a table).
std::string describeUnknownKey(const ParameterList& list, const std::string& key);
// "key 'cycle_time' is a table of values, not one; its keys: stem, …":
// a table's key given a single value, with the keys it holds (".*" after
// those that are tables again).
std::string describeTableKey(const ParameterList& list, const std::string& key);

// The value of a parameter as a file writes it: the shortest decimal that
// reads back to the same float or double ("0.8", "24.0", "1e-04"), or the
// text in quotes.
std::string formatParameterValue(const Parameter& parameter);

// A TOML file that sets every parameter of `list` to its value now, each
// with a comment giving its meaning, unit and range; `heading` opens it as
// comment lines. Read back, it gives the same values bit for bit.
std::string formatParameterFile(const ParameterList& list, const std::string& heading);

// The parameters as a Markdown table: key, default, unit, range, meaning.
std::string describeParameters(const ParameterList& list);

// The first key whose value differs between two lists of one scenario, or
// "" when all agree.
std::string firstDifferingParameter(const ParameterList& a, const ParameterList& b);
