/*
 * Turns simulated time into a frame number, that number into a file name, and a file name's ending
 * into an image format.
 */
#include "gui/FrameExport.h"

#include <cmath>
#include <cstdio>

int32_t frameIndex(float hours, double interval)
{
    double intervals = (double)hours / interval;
    if (std::isnan(intervals))
        return 0;
    // Casting an out-of-range double to int32_t is undefined, so both ends saturate first.
    if (intervals >= 2147483647.0)
        return INT32_MAX;
    if (intervals <= -2147483648.0)
        return INT32_MIN;
    return (int32_t)intervals;
}

std::string frameFileName(int32_t index)
{
    char name[32];
    std::snprintf(name, sizeof name, "test%03i.png", (int)index);
    return name;
}

std::string imageFormatOf(const std::string& fileName)
{
    size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? "PNG" : fileName.substr(dot + 1);
}
