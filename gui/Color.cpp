#include "gui/Color.h"

#include <cmath>
#include <cstdlib>

// Raw value of formula n. The angle factors are the literals the palette
// was tuned with: pi/2 in full precision for 9 and 10, pi written as
// 3.14159265 (and its multiples) for 13 to 20.
static double rawFormula(int n, double x)
{
    switch (n) {
    case 0:
        return 0.0;
    case 1:
        return 0.5;
    case 2:
        return 1.0;
    case 3:
        return x;
    case 4:
        return x * x;
    case 5:
        return std::pow(x, 3);
    case 6:
        return std::pow(x, 4);
    case 7:
        return std::sqrt(x);
    case 8:
        return std::sqrt(std::sqrt(x));
    case 9:
        return std::sin(1.5707963267948966 * x);
    case 10:
        return std::cos(1.5707963267948966 * x);
    case 11:
        return std::fabs(x - 0.5);
    case 12:
        return (2 * x - 1) * (2 * x - 1);
    case 13:
        return std::sin(3.14159265 * x);
    case 14:
        return std::fabs(std::cos(3.14159265 * x));
    case 15:
        return std::sin(6.2831853 * x);
    case 16:
        return std::cos(6.2831853 * x);
    case 17:
        return std::fabs(std::sin(6.2831853 * x));
    case 18:
        return std::fabs(std::cos(6.2831853 * x));
    case 19:
        return std::fabs(std::sin(12.5663706 * x));
    case 20:
        return std::fabs(std::cos(12.5663706 * x));
    case 21:
        return 3 * x;
    case 22:
        return 3 * x - 1;
    case 23:
        return 3 * x - 2;
    case 24:
        return std::fabs(3 * x - 1);
    case 25:
        return std::fabs(3 * x - 2);
    case 26:
        return (3 * x - 1) * 0.5;
    case 27:
        return (3 * x - 2) * 0.5;
    case 28:
        return std::fabs((3 * x - 1) * 0.5);
    case 29:
        return std::fabs((3 * x - 2) * 0.5);
    case 30:
        return x / 0.32 - 0.78125;
    case 31:
        return 2 * x - 0.84;
    case 33:
        return std::fabs(2 * x - 0.5);
    case 34:
        return 2 * x;
    case 35:
        return 2 * x - 0.5;
    case 36:
        return 2 * x - 1;
    default:
        return 0.0;   // 32 and everything above 36 are not defined
    }
}

// Comparisons are false for NaN, so a NaN passes unchanged.
static double clampUnit(double v)
{
    if (v < 0)
        return 0.0;
    if (v > 1)
        return 1.0;
    return v;
}

double rgbformulae(int8_t formula, double x)
{
    double f = rawFormula(std::abs((int)formula), x);
    return formula >= 0 ? clampUnit(f) : clampUnit(-f);
}

RgbColor viewPalette(double x)
{
    return {(float)rgbformulae(22, x), (float)rgbformulae(13, x), (float)rgbformulae(-31, x)};
}

RgbColor cellTypeColor(int type)
{
    static const RgbColor byType[] = {
        {0.0f, 0.8f, 0.0f},   // stem cell
        {0.8f, 0.0f, 0.0f},   // niche Delta cell
        {0.0f, 0.5f, 0.8f},   // Delta cell A
        {1.0f, 1.0f, 1.0f},   // Delta cell B
        {0.8f, 0.8f, 0.0f},   // differentiated cell
        {1.0f, 0.7f, 0.0f},   // progenitor
        {0.8f, 0.0f, 0.8f},   // Delta progenitor
        {0.0f, 0.0f, 0.8f},   // substrate cell
    };
    if (type < 0 || type >= (int)(sizeof byType / sizeof byType[0]))
        return {0.0f, 0.0f, 0.0f};
    return byType[type];
}
