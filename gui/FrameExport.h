#pragma once
// Which picture of the 3-D view is due, and where it goes: one PNG per
// half hour of simulated time, in the working directory.
#include <cstdint>
#include <string>

// Completed half hours of a time in hours: (int)(hours * 2.0). NaN counts
// as 0; times beyond the int32 range saturate.
int32_t frameIndex(float hours);

// "test%03i.png" of a frame index.
std::string frameFileName(int32_t index);

// The text after the last '.' of a file name, or "PNG" without one.
std::string imageFormatOf(const std::string& fileName);
