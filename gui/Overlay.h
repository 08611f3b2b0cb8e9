#pragma once
// The three text lines drawn over the 3-D view.
#include <cstdint>
#include <string>

// The five knock-out switches, in the order the overlay lists them.
struct KnockoutFlags {
    int8_t wnt = 0;
    int8_t notch = 0;
    int8_t ephrinB12 = 0;
    int8_t ephB2 = 0;
    int8_t ephB3 = 0;
};

// The current values of Agent's switches.
KnockoutFlags readKnockoutFlags();

// "Color Code: ..." for a display mode; mode 3 names `component`, mode 5
// (and any unknown mode) is empty.
std::string titleLine(int mode, int component);

// "Knockout: " followed by " WNT-", " Notch+", ... for each switch that is
// not 0 ('-' for knocked out, '+' for any other non-zero value).
std::string knockoutLine(const KnockoutFlags& flags);

// "Time: %.2lf days" of a time in hours.
std::string timeLine(float hours);
