#pragma once
// Whether the windowed programs can open their window: Qt ends the process
// with an abort when its platform has no display; this asks first.
//
// The connection that asks is held until Qt has opened its own: an X server
// that resets when its last client leaves (xvfb-run's does) refuses the
// connections that come during the reset, so a check that closed its
// connection just before Qt connects would now and then make Qt abort.

struct DisplayProbe {
    DisplayProbe() = default;
    DisplayProbe(const DisplayProbe&) = delete;
    DisplayProbe& operator=(const DisplayProbe&) = delete;
    ~DisplayProbe();
    void* connection = nullptr;   // Xlib's Display, open from the check until closeDisplayProbe
};

// True unless Qt would use its X11 platform (the default here) and no X
// display can be opened; the connection it opened stays in `probe`.
bool openDisplayProbe(DisplayProbe& probe);

// Once Qt's application object (and with it Qt's own connection) exists.
void closeDisplayProbe(DisplayProbe& probe);

// The one line printed when it cannot.
extern const char* const noDisplayMessage;
