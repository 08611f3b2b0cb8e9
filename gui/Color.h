#pragma once
// Colour formulae and the colours of the 3-D view.
#include <cstdint>

// One colour component in [0, 1] from x by formula |formula| (0 to 36); a
// negative formula negates the raw value before clamping. NaN passes.
double rgbformulae(int8_t formula, double x);

struct RgbColor {
    float red, green, blue;
};

// The view's false-colour palette: formulas 22, 13 and -31 on one value,
// dark blue at 0, yellow-green at 0.5, red at 1.
RgbColor viewPalette(double x);

// Fixed colour of a cell type (CellType); black for any other value.
RgbColor cellTypeColor(int type);
