// Windows on the X display, seen from outside the program.
#pragma once

#include <sys/types.h>

// True when a mapped window titled `title` is on the display of $DISPLAY;
// with a pid, only a window of that process counts (other tests share the display).
bool windowShown(const char* title, pid_t pid = 0);
