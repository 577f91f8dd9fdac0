/*
 * Runs the real game for a few frames in a scratch directory, feeds it a print key through the SDL
 * event queue, and inspects the PNG it leaves there. A red panel drawn over the screen acts as a
 * landmark, so that pixel samples can tell an upright picture from a flipped one. The directory is
 * listed once after the key-down and again after the key-up, which ties the save to the release.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <SDL.h>
#include <dirent.h>
#include <unistd.h>

#include "game/frame/app/app.h"
#include "kgui/draw.h"
#include "kgui/view.h"
#include "kgui/window.h"
#include "tempdir.h"
#include "vek/bitmap.h"

namespace {

// A directory that cannot be opened gives an empty list. Names come in readdir order, unsorted.
std::vector<std::string> pngFiles(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".png") == 0) out.push_back(dir + "/" + n);
        }
        closedir(d);
    }
    return out;
}

// SDL copies the event into its queue, so the local may go out of scope before update() reads it.
void pushKey(Uint8 type) {
    SDL_Event e;
    e.type = type;
    e.key.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = SDLK_PRINT;
    e.key.keysym.mod = KMOD_NONE;
    e.key.keysym.unicode = 0;
    e.key.keysym.scancode = 0;
    SDL_PushEvent(&e);
}

TEST(ScreenshotGlTest, PrintKeyReleaseSavesOneUprightOpaquePng) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display";
    apptest::TempDir dir;
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    const std::string resource = std::string(STRIVALON_BINARY_DIR) + "/game/resource";
    ASSERT_EQ(symlink(resource.c_str(), "resource"), 0);
    apptest::writeFile("config", "vsync=0\n");
    // The last argument 0 keeps an audio driver already chosen in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    strivalon::App* app = strivalon::createApp(0, nullptr);
    // A red band across the top, above the first screen.
    kgui::Panel* marker = new kgui::Panel(0, kgui::View::getRoot(), vek::vector2(0, 0), vek::vector2(640, 60), L"");
    marker->setBackgroundColor(kgui::rgba(1, 0, 0, 1));
    marker->setBorderColor(kgui::rgba(1, 0, 0, 1));
    marker->setDepth(50);
    for (int i = 0; i < 3; ++i) {
        app->update();
        app->draw();
    }
    pushKey(SDL_KEYDOWN);
    app->update();
    app->draw();
    EXPECT_TRUE(pngFiles(dir.path()).empty());  // the key-down alone saves nothing
    pushKey(SDL_KEYUP);
    app->update();
    app->draw();
    const std::vector<std::string> files = pngFiles(dir.path());
    // The game is released before the count is asserted, so a wrong count does not skip the
    // release.
    app->release();
    ASSERT_EQ(files.size(), 1u);

    vek::Bitmap b;
    ASSERT_TRUE(b.load(files[0]));
    EXPECT_EQ(b.getWidth(), 640u);
    EXPECT_EQ(b.getHeight(), 480u);
    // One flag for the picture gives a single failure instead of up to 640 * 480 = 307200.
    bool opaque = true;
    for (uint32_t y = 0; y < b.getHeight(); ++y)
        for (uint32_t x = 0; x < b.getWidth(); ++x) opaque = opaque && b(x, y).a == 255;
    EXPECT_TRUE(opaque);
    // The band covers rows 0 to 59, so row 30 is inside it. Flipped, it would cover rows 420 to
    // 479 and make row 450 red.
    const vek::Pixel top = b(320, 30), bottom = b(320, 450);
    EXPECT_GT(top.r, 200);
    EXPECT_LT(top.g, 60);
    EXPECT_LT(bottom.r, 100);  // upright: the band is at the top

    ASSERT_EQ(chdir(old), 0);
}

} // namespace
