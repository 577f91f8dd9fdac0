// Play screenshots for the local rankings: five RGBA copies of the game's
// picture and the 320x240 thumbnails made from them.
#pragma once
#include <cstdint>
#include <vector>

class ArcadeCapture {
public:
    static constexpr int kBuffers = 5;
    static constexpr int kThumbWidth = 320;
    static constexpr int kThumbHeight = 240;

    // The store, made with that size on first use (the size of later calls is ignored).
    static ArcadeCapture* GetInstance(int width, int height);
    static void DeleteInstance();
    // Switches the store made already on or off (the end of a course turns it
    // off so that its closing window is not captured; a play turns it on).
    static void SetEnabled(bool on);
    ~ArcadeCapture();
    ArcadeCapture(const ArcadeCapture&) = delete;
    ArcadeCapture& operator=(const ArcadeCapture&) = delete;

    // Reads the game's picture (from the view's origin) into buffer n. Drivers
    // without a readable front buffer give the back buffer, which still holds
    // the frame just shown. Nothing on an invalid store or buffer number.
    void ReadFrontBuffer(int n);

    int width, height;
    std::vector<uint8_t> buffer[kBuffers]; // bottom-up RGBA rows
    bool filled[kBuffers] = {};
    unsigned frameBuffer = 0, depthBuffer = 0;
    bool valid = false;
    bool enabled = true;   // off: ReadFrontBuffer does nothing

private:
    ArcadeCapture(int w, int h);
};

// Reads w x h RGBA pixels (bottom-up rows) at (x, y) of the front buffer, or
// of the back buffer where the front one reads empty (drivers without a
// readable front buffer still hold the frame just shown in the back one).
void ReadFramePixels(int x, int y, int w, int h, uint8_t* out);

// A new 320x240 texture of buffer n's picture (the caller deletes it); 0 when
// the store is invalid or the number out of range.
unsigned MakeThumbnail(ArcadeCapture* capture, int n);
// A new texture of width x height RGBA bytes.
unsigned MakeRgbaTexture(int width, int height, const uint8_t* rgba);
