#pragma once
// Whether the windowed programs can open their window: Qt ends the process
// with an abort when its platform has no display; this asks first.

// True unless Qt would use its X11 platform (the default here) and no X
// display can be opened.
bool canOpenDisplay();

// The one line printed when it cannot.
extern const char* const noDisplayMessage;
