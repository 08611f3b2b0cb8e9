#pragma once
// The command line of the windowed crypt run (tissue-gui without a
// scenario name).
#include <cstdint>
#include <string>

#include "scenarios/crypt/CryptParameters.h"

struct GuiOptions {
    double pace = 0;           // --pace H: simulated hours per wall second; 0: as fast as it goes
    bool everyFrame = false;   // --every-frame (and --movie)
    std::string movie;         // --movie FILE: encoded from the frames at the end
    bool offscreen = false;    // --offscreen: no window, no display; every frame is saved
    uint8_t colorMode = 4;     // --color: the display mode (gui/DisplayMode.h) the view starts in, pressure
    double hours = 300;        // --hours H: the run's end
    std::string out;           // --out DIR; empty: the working directory
    bool closeAtEnd = false;   // --close-at-end: the window closes once the run has ended
    CryptParameters model;     // --params and --set, and --hours as its end time
};

extern const char* const guiUsage;

// Reads argv[1..]. Returns -1 to go on with `options` filled (`longestHours`
// is the scenario's end: --hours may reach it, or a later end_time that
// --params or --set give); otherwise the exit status, after --help,
// --version or --print-params is printed (0) or a bad line is reported with
// the usage (2). The options -v, -s, -e N and decimal numbers are accepted
// and change nothing.
int readGuiCommandLine(int argc, char** argv, double longestHours, GuiOptions& options);
