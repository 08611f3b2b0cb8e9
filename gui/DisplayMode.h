#pragma once
// What the 3-D view colours its cells by (the `mode` of WindowGL).
#include <cstdint>

enum DisplayMode : uint8_t {
    CellTypesMode = 0,   // fixed colour per cell type
    WntMode = 1,         // palette of the WNT level
    DeltaMode = 2,       // palette of state value 2*i
    NotchMode = 3,       // palette of the selected state component
    PressureMode = 4,    // palette of the relative pressure
    GridMode = 5,        // the grid's boxes, no cells
};
