// The game window going away under the program: X reports its window
// destroyed (BadDrawable, BadWindow on it), which Xlib's own handler would end
// with exit(1) and without the game's shutdown. The loss is noted instead, and
// the application object then ends as Escape on the title does.
#pragma once

namespace strivalon {

// Takes X errors on the video surface's windows; the others go to the handler
// before. Once the video mode is set.
void watchWindowLoss();
bool windowLost();
// Asks the X server whether the window is still there (one round trip):
// drawing into a destroyed window makes the software renderer write past a
// buffer of no size, so each frame asks before it draws.
bool windowStillThere();

} // namespace strivalon
