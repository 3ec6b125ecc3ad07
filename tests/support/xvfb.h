// A private X server for the tests: Xvfb on a free display, with DISPLAY set.
#pragma once

#include <string>

// Starts Xvfb (24-bit, 1024x768, GLX through Mesa), sets DISPLAY for this
// process and its children, and returns the display name, e.g. ":12".
std::string start_xvfb();

// Stops the server started by start_xvfb, if any.
void stop_xvfb();
