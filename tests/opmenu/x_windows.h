// Windows on the X display, seen from outside the program.
#pragma once

// True when a mapped window titled `title` is on the display of $DISPLAY.
bool windowShown(const char* title);
