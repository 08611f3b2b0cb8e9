#pragma once
// Which picture of the 3-D view is due, and where it goes: one PNG per
// frame interval of simulated time (frame_interval, half an hour by
// default), in the working directory.
#include <cstdint>
#include <string>

// Completed intervals of a time in hours: (int)(hours / interval), which
// for the default half hour is (int)(hours * 2.0) exactly. NaN counts as 0;
// counts beyond the int32 range saturate.
int32_t frameIndex(float hours, double interval = 0.5);

// "test%03i.png" of a frame index.
std::string frameFileName(int32_t index);

// The text after the last '.' of a file name, or "PNG" without one.
std::string imageFormatOf(const std::string& fileName);
