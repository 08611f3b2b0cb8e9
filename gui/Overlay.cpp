/*
 * Composes the text lines laid over the view and paints them together with the legend. The switch
 * values come from the queue of key presses when there is one and from the switches themselves
 * otherwise, and pass through KnockoutFlags on their way to knockoutLine. paintOverlay receives
 * finished strings and only places them.
 */
#include "gui/Overlay.h"

#include <cstdio>

#include "gui/DisplayMode.h"
#include "io/KnockoutLog.h"

// Picks by named index, so the fields need not follow the array's order; the array must reach the
// highest of these indices.
KnockoutFlags knockoutFlags(const int8_t* values)
{
    KnockoutFlags flags;
    flags.wnt = values[WNTKnockout];
    flags.notch = values[NotchKnockout];
    flags.ephrinB12 = values[EphrinB12Knockout];
    flags.ephB2 = values[EphB2Knockout];
    flags.ephB3 = values[EphB3Knockout];
    return flags;
}

KnockoutFlags readShownKnockoutFlags(const Knockouts& switches, KnockoutQueue* queue)
{
    std::array<int8_t, knockoutSwitchCount> values;
    if (queue) {
        values = pendingKnockoutValues(*queue);
    } else {
        for (int k = 0; k < knockoutSwitchCount; k++)
            values[k] = switches[k];
    }
    return knockoutFlags(values.data());
}

QFont overlayFont()
{
    QFont font("Arial");
    font.setPixelSize(30);
    return font;
}

std::string titleLine(int mode, int component)
{
    switch (mode) {
    case CellTypesMode:
        return "Color Code: Cell Types";
    case WntMode:
        return "Color Code: WNT";
    case DeltaMode:
        return "Color Code: Delta";
    case NotchMode: {
        char text[48];
        // The longest text is 19 + 11 + 1 characters and the terminator, 32 in all, so every int
        // fits.
        std::snprintf(text, sizeof text, "Color Code: Notch (%i)", component);
        return text;
    }
    case PressureMode:
        return "Color Code: Pressure";
    default:
        return "";
    }
}

static void appendKnockout(std::string& line, const char* name, int8_t flag)
{
    if (flag == 0)
        return;
    // Each entry brings its own leading space, so the first one stands two spaces after the colon:
    // "Knockout:  WNT- EphB2+".
    line += ' ';
    line += name;
    line += flag == knockedOut ? '-' : '+';
}

std::string knockoutLine(const KnockoutFlags& flags)
{
    std::string line = "Knockout: ";
    appendKnockout(line, "WNT", flags.wnt);
    appendKnockout(line, "Notch", flags.notch);
    appendKnockout(line, "EphrinB1/B2", flags.ephrinB12);
    appendKnockout(line, "EphB2", flags.ephB2);
    appendKnockout(line, "EphB3", flags.ephB3);
    return line;
}

std::string timeLine(float hours)
{
    char text[64];
    // 36 hours give "Time: 1.50 days".
    std::snprintf(text, sizeof text, "Time: %.2lf days", (double)hours / 24.0);
    return text;
}

void paintOverlay(QPainter& painter, const OverlayContent& content, int width, int height)
{
    painter.setPen(Qt::black);
    painter.setFont(overlayFont());
    painter.drawText(titlePosition.x, titlePosition.y, QString::fromStdString(content.title));
    painter.drawText(knockoutPosition.x, knockoutPosition.y, QString::fromStdString(content.knockouts));
    painter.drawText(timePosition.x, timePosition.y, QString::fromStdString(content.time));
    paintLegend(painter, content.legend, width, height);
}
