#pragma once
// "params.toml": the complete parameter set a run used, written beside its
// results so that a parameter file of it (--params DIR/params.toml, or the
// path handed to the Python module) repeats the run.
#include <string>

#include "io/ParameterFile.h"

constexpr const char* runParametersFileName = "params.toml";

// The heading of a parameter file written for `scenario` ("crypt", ...).
std::string parameterFileHeading(const std::string& scenario);

// Writes the set of `list` as "params.toml" into `folder` ("" the working
// directory), replaced whole. False with `error` naming the file.
bool writeRunParameters(const ParameterList& list, const std::string& scenario, const std::string& folder,
                        std::string& error);
