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
// Asks the X server whether the window is still there and, if it is, has GL
// take the window's size for the frame while no other client can destroy it:
// the software renderer takes a gone window's size as that of its buffers and
// writes past them. Called before each frame's draw, with the GL context
// current.
bool windowStillThere();
// For tests: runs with the server held, once the check has found the window
// there and before GL has asked for its size.
void setWindowCheckHook(void (*hook)());

} // namespace strivalon
