#pragma once
// The cells of a population as a numpy structured array, one record per
// cell in slot order, copied under the population's lock (between two
// steps, also while another thread runs the simulation):
//
//   position   3 x float32      velocity   3 x float32
//   radius     float32          type       int32 (0 stem ... 7 substrate)
//   pressure   float32          contacts   int32 (touching substrate cells)
//   wnt        float32, the WNT level (the crypt only)
//   state      N x float64, the cell's intracellular state row (the
//              monolayer's 18 caspase-8 species)
#include <pybind11/numpy.h>

#include "model/Agent.h"

namespace py = pybind11;

struct CellTableColumns {
    bool wnt = false;
    WntGradient gradient;   // of the WNT level
    bool state = false;     // the list's state rows, when it has them
};

// Takes the list's mutex with the GIL released; the GIL is held on entry
// and on return.
py::array copyCellTable(AgentList<Agent>& list, const CellTableColumns& columns);
