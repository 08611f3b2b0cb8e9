/*
 * Tests whether an X display can be opened when Qt would need one, and keeps that connection in
 * the probe.
 */
#include "app/DisplayCheck.h"

#include <X11/Xlib.h>
#include <cstdlib>
#include <string>

const char* const noDisplayMessage =
    "cannot open a display; set DISPLAY or run scripts/run, which starts a virtual one";

DisplayProbe::~DisplayProbe() { closeDisplayProbe(*this); }

bool openDisplayProbe(DisplayProbe& probe)
{
    closeDisplayProbe(probe);
    // Another platform (offscreen, wayland, vnc) opens what it needs itself.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // Only the start is compared; unset or empty means X11 too.
    if (platform && *platform && std::string(platform).rfind("xcb", 0) != 0)
        return true;
    probe.connection = XOpenDisplay(nullptr);
    return probe.connection != nullptr;
}

void closeDisplayProbe(DisplayProbe& probe)
{
    if (probe.connection)
        XCloseDisplay(static_cast<Display*>(probe.connection));
    // Makes closing repeatable: the destructor closes again after an explicit call.
    probe.connection = nullptr;
}
