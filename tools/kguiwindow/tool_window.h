// Command-line window options and front-buffer screenshots shared by the
// toolkit's demo programs.
#pragma once
#include <string>

namespace kgui {
class View;
}

namespace kguitool {

struct WindowOptions {
    int frames = 0;  // 0: run until closed
    int width = 640;
    int height = 480;
    std::string screenshot;
};

// Reads "--frames N", "--screenshot FILE" or "--size WxH" at argv[i], moving i
// past its value. 1: taken; 0: not one of these; -1: missing or bad value.
int parseWindowOption(int argc, char** argv, int& i, WindowOptions& o);

// After parsing: a screenshot needs at least one frame.
void finishWindowOptions(WindowOptions& o);

// The 640x480 view in a window of the chosen size; single-buffered when a
// screenshot is wanted, so that the front buffer holds the last frame.
kgui::View* openWindow(const char* title, const WindowOptions& o);

// The front buffer (w x h) to an image file, PNG, TGA or BMP by extension.
bool saveScreenshot(const std::string& file, int w, int h);

}  // namespace kguitool
