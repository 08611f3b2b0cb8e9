#include "gui/Overlay.h"

#include <cstdio>

#include "gui/DisplayMode.h"
#include "model/Agent.h"
#include "io/KnockoutLog.h"

KnockoutFlags readKnockoutFlags()
{
    KnockoutFlags flags;
    flags.wnt = Agent::WNTKnockout;
    flags.notch = Agent::NotchKnockout;
    flags.ephrinB12 = Agent::EphrinB12Knockout;
    flags.ephB2 = Agent::EphB2Knockout;
    flags.ephB3 = Agent::EphB3Knockout;
    return flags;
}

KnockoutFlags readShownKnockoutFlags(KnockoutQueue* queue)
{
    if (!queue)
        return readKnockoutFlags();
    std::array<int8_t, knockoutSwitchCount> values = pendingKnockoutValues(*queue);
    KnockoutFlags flags;
    flags.wnt = values[knockoutNumber(&Agent::WNTKnockout)];
    flags.notch = values[knockoutNumber(&Agent::NotchKnockout)];
    flags.ephrinB12 = values[knockoutNumber(&Agent::EphrinB12Knockout)];
    flags.ephB2 = values[knockoutNumber(&Agent::EphB2Knockout)];
    flags.ephB3 = values[knockoutNumber(&Agent::EphB3Knockout)];
    return flags;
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
    case CellTypesMode: return "Color Code: Cell Types";
    case WntMode: return "Color Code: WNT";
    case DeltaMode: return "Color Code: Delta";
    case NotchMode: {
        char text[48];
        std::snprintf(text, sizeof text, "Color Code: Notch (%i)", component);
        return text;
    }
    case PressureMode: return "Color Code: Pressure";
    default: return "";
    }
}

static void appendKnockout(std::string& line, const char* name, int8_t flag)
{
    if (flag == 0)
        return;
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
    std::snprintf(text, sizeof text, "Time: %.2lf days", (double)hours / 24.0);
    return text;
}
