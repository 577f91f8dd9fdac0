#pragma once
#include <string>

// Opens a 640x480 SDL window with a GL context once per program; false (and
// the reason) when there is no display.
bool openGLWindow(std::string& failure);

// Drains pending GL errors; the first one.
unsigned takeGLError();
