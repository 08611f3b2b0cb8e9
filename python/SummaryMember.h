#pragma once
// The `summary` property every scenario's class has: the numbers a sweep
// tables and run.json records at the end of a run, name -> value, read
// between two steps.
#include <pybind11/pybind11.h>

#include "python/ScenarioObject.h"
#include "scenarios/crypt/CryptSummary.h"
#include "scenarios/cylinder/CylinderSummary.h"
#include "scenarios/monolayer/MonolayerSummary.h"

namespace py = pybind11;

template <class W, class... Options>
void defineSummaryMember(py::class_<W, Options...>& c, const char* documentation)
{
    c.def_property_readonly(
        "summary",
        [](W& w) {
            std::vector<SummaryNumber> numbers = readBetweenSteps(w, [](auto& s) { return summarizeRun(s); });
            py::dict summary;
            for (const SummaryNumber& number : numbers)
                summary[py::str(number.name)] = number.value;
            return summary;
        },
        documentation);
}
