/*
 * Supplies the number-to-step and number-to-colour rules that the charts draw with, and the last
 * stage of each picture: the image is encoded in memory, then handed over whole to replace the
 * file.
 */
#include "tools/plot/ChartParts.h"

#include <QBuffer>
#include <QByteArray>
#include <algorithm>
#include <cmath>

#include "io/ResultFile.h"

QFont chartFont(int pixels, bool bold)
{
    QFont font("DejaVu Sans");
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

double tickStep(double range, int most)
{
    if (!(range > 0))
        return 1;
    // The power of ten is taken at or below the ideal step. A range of 30 in at most 8 steps gives
    // 3.75, so power 1; factors 1 and 2 need 30 and 15 steps, and 5 needs 6, so the step is 5.
    double power = std::pow(10.0, std::floor(std::log10(range / most)));
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (range / (factor * power) <= most)
            return factor * power;
    return 10.0 * power;
}

QColor scaleColor(double fraction)
{
    double f = std::clamp(fraction, 0.0, 1.0);
    // Piecewise between four stops: navy, teal, green, yellow.
    const double stops[4][3] = {{0.10, 0.10, 0.45}, {0.10, 0.50, 0.60}, {0.30, 0.75, 0.30}, {0.98, 0.90, 0.15}};
    double at = f * 3;
    // At fraction 1 `at` is 3; capping k at 2 keeps stops[k + 1] inside the table, and u = 1 then
    // gives the last stop exactly.
    int k = std::min(2, (int)at);
    double u = at - k;
    return QColor::fromRgbF(stops[k][0] + u * (stops[k + 1][0] - stops[k][0]),
                            stops[k][1] + u * (stops[k + 1][1] - stops[k][1]),
                            stops[k][2] + u * (stops[k + 1][2] - stops[k][2]));
}

QColor lineColor(int k, int count)
{
    // Hues around the circle, alternating in lightness so neighbours differ.
    int hue = (int)std::lround(360.0 * k / std::max(1, count)) % 360;
    return QColor::fromHsv(hue, 230, k % 2 == 0 ? 200 : 140);
}

QString tickLabel(double value) { return QString::number(value, 'g', 4); }

bool savePicture(const QImage& image, const std::string& path, std::string& error)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        error = "cannot encode the chart for \"" + path + "\" as PNG";
        return false;
    }
    return replaceFile(path, std::string(png.constData(), (size_t)png.size()), error);
}
