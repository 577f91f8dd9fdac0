// ldtdump: prints a ".ldt" file as our layout text (ldtc reads it back to the
// same bytes), or draws one frame of a scene into a PNG.
//
//   ldtdump FILE.ldt
//   ldtdump FILE.ldt --png OUT.png [--frame N] [--scene S] [--texdir DIR]
//
// The picture is the 640x480 screen: the 800x600 layout space scaled by 0.8
// with the layout placed at (400, 300), after N steps of 1/60 s.
#include <GL/glew.h>
#include <SDL/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "arcade/frontend/layout/jl_layout.h"
#include "tools/ldtc/ldt_source.h"
#include "vek/bitmap.h"

namespace {

int render(const std::vector<uint8_t>& bytes, const std::string& texdir, int scene, int frame, const std::string& png)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || !SDL_SetVideoMode(640, 480, 32, SDL_OPENGL)) {
        std::fprintf(stderr, "ldtdump: no display: %s\n", SDL_GetError());
        return 1;
    }
    // Looks up the GL entry points, which needs the context that SDL_SetVideoMode has just made
    // current.
    glewInit();
    int status = 0;
    {
        // Lives in its own block so that on the normal path it is destroyed while the GL context
        // still exists, before SDL_Quit.
        JlLayoutImpl impl;
        impl.SetTextureDir(texdir.c_str());
        if (!impl.BindBuffer(bytes.data(), bytes.size())) return 1;
        // Loading is driven by Update, so it is polled; the cap of 64 turns a layout that never
        // gets ready into an error instead of an endless loop.
        for (int i = 0; i < 64 && !impl.IsReady() && !impl.Failed(); ++i) impl.Update();
        if (!impl.IsReady()) {
            std::fprintf(stderr, "ldtdump: layout never became ready\n");
            return 1;
        }
        JlLayoutObj* obj = impl.CreateObject();
        obj->SetPos(400, 300);
        obj->SetSceneAndStart(scene);
        // One unit is one frame. Frame 0 draws the state right after the start, with no step
        // taken.
        for (int i = 0; i < frame; ++i) impl.Advance(1.0f);
        glViewport(0, 0, 640, 480);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Bottom 480 and top 0 make y grow downwards. With the 0.8 scale below, the object at
        // (400, 300) lands at (320, 240), the middle of the picture.
        glOrtho(0, 640, 480, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glScalef(0.8f, 0.8f, 1.0f);
        glDisable(GL_DEPTH_TEST);
        impl.Draw(0);
        glFinish();
        std::vector<uint8_t> px(640 * 480 * 4);
        glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        vek::Bitmap bmp(640, 480);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                // glReadPixels delivers the bottom row first, so picture row 0 comes from buffer
                // row 479. Alpha is replaced by 255 to keep blending leftovers out of the PNG.
                const uint8_t* p = &px[((479 - y) * 640 + x) * 4];
                bmp(x, y) = vek::Pixel(p[0], p[1], p[2], 255);
            }
        if (!bmp.savePNG(png)) {
            std::fprintf(stderr, "ldtdump: cannot write %s\n", png.c_str());
            status = 1;
        }
        std::printf("frame %d: %s, object state %d\n", frame, png.c_str(), obj->State());
        impl.ReleaseObject(obj);
    }
    SDL_Quit();
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: ldtdump FILE.ldt [--png OUT.png [--frame N] [--scene S] [--texdir DIR]]\n");
        return 2;
    }
    const std::string file = argv[1];
    std::string png, texdir;
    int frame = 0, scene = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // Each option takes a value, so a name in last place is refused before it is even looked
        // up.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "ldtdump: %s needs a value\n", a.c_str());
            return 2;
        }
        const char* v = argv[++i];
        if (a == "--png") png = v;
        else if (a == "--frame") frame = std::atoi(v);
        else if (a == "--scene") scene = std::atoi(v);
        else if (a == "--texdir") texdir = v;
        else {
            std::fprintf(stderr, "ldtdump: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "ldtdump: cannot open %s\n", file.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!png.empty()) {
        if (texdir.empty()) {
            // Textures default to the layout's own directory: "a/b.ldt" gives "a", and a bare
            // "b.ldt" gives ".".
            const size_t s = file.find_last_of('/');
            texdir = s == std::string::npos ? "." : file.substr(0, s);
        }
        return render(bytes, texdir, scene, frame, png);
    }
    ldt::Layout layout;
    std::string error;
    if (!ldt::decompile(bytes, layout, error)) {
        std::fprintf(stderr, "ldtdump: %s: %s\n", file.c_str(), error.c_str());
        return 1;
    }
    std::fputs(ldt::printText(layout).c_str(), stdout);
    return 0;
}
