#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kguitest {

// Asks SDL for a single-buffered GL window, so that the picture can be read
// back from the front buffer after the frame's swap.
void requestSingleBuffer();

// The front buffer read back with glReadPixels, addressed top-down.
struct Screen {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;

    static Screen grab(int width, int height);
    const std::uint8_t* at(int x, int y) const {
        return &rgb[(static_cast<std::size_t>(height - 1 - y) * width + x) * 3];
    }
    bool isBlack(int x, int y) const {
        const std::uint8_t* p = at(x, y);
        return p[0] < 8 && p[1] < 8 && p[2] < 8;
    }
    // Pixels in [x0,x1) x [y0,y1) for which pred(r,g,b) holds.
    template <class Pred>
    int count(int x0, int y0, int x1, int y1, Pred pred) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const std::uint8_t* p = at(x, y);
                if (pred(p[0], p[1], p[2])) ++n;
            }
        return n;
    }
    bool savePpm(const std::string& path) const;
};

// Runs open(), retrying a few times when it throws: connections to the X
// server of the test machine fail now and then.
void openWindow(const std::function<void()>& open);

// A program of the build's bin directory, run to its end.
struct ToolRun {
    int status = -1; // exit code, -1 when it did not exit normally
    std::string out; // its standard output
};
// Exit code 3 (the X server refused the window) is retried a few times.
ToolRun runTool(const std::string& name, const std::string& args);

// A fresh temporary directory.
std::string makeTempDir();

// True when a display is available for the GL tests.
bool haveDisplay();

} // namespace kguitest
