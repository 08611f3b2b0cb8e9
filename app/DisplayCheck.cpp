/*
 * Tests for an X display by opening one and closing it at once, unless QT_QPA_PLATFORM names
 * something else.
 */
#include "app/DisplayCheck.h"

#include <X11/Xlib.h>
#include <cstdlib>
#include <string>

const char* const noDisplayMessage =
    "cannot open a display; set DISPLAY or run scripts/run, which starts a virtual one";

bool canOpenDisplay()
{
    // Another platform (offscreen, wayland, vnc) opens what it needs itself.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // An empty value counts as unset; xcb need only be the prefix.
    if (platform && *platform && std::string(platform).rfind("xcb", 0) != 0)
        return true;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XCloseDisplay(display);
    return true;
}
