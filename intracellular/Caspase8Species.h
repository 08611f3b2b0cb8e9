/*
 * Gives each species index of a cell's row a printable label, as a compile-time table that several
 * source files can include without clashing definitions.
 */
#pragma once
// The names of the caspase-8 network's species, y0 .. y17 of a cell's state
// row (intracellular/Caspase8Model.h), as state.dat's columns, its chart's
// legend and the monolayer's summary numbers name them.
#include "intracellular/Caspase8Model.h"

// The position is the only link between a name and its value, so the order must follow the state
// row: entry 11, "caspase8", labels the value at X*Y*Z + 18*s + 11 for slot s. Because the bound
// is given explicitly, a surplus name fails to compile, but a missing one would compile and leave
// a null pointer at the end.
inline constexpr const char* caspase8SpeciesNames[caspase8Species] = {"inert",
                                                                      "receptor",
                                                                      "adaptor",
                                                                      "procaspase8",
                                                                      "target1",
                                                                      "target2",
                                                                      "target3",
                                                                      "complex",
                                                                      "complexProcaspase8",
                                                                      "complexIntermediate",
                                                                      "complexActive",
                                                                      "caspase8",
                                                                      "caspase8Degraded",
                                                                      "target1Cleaved",
                                                                      "target2FragmentA",
                                                                      "target2FragmentB",
                                                                      "target3FragmentA",
                                                                      "target3FragmentB"};
