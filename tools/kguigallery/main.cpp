// kguigallery: every widget of the toolkit on one screen, for looking at and
// for screenshots.
//
//   kguigallery [--frames N] [--screenshot FILE] [--size WxH] [--hover]
//
// --hover puts the pointer on the button, whose tool tip then appears 300 ms
// later. With --frames the gallery stops after N frames (about 16 ms each);
// --screenshot writes the last frame (PNG, TGA or BMP by extension).
// Exit codes: 0 done, 2 bad arguments, 3 no window, 4 screenshot failed.

#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <SDL.h>

#include "kgui/kgui.h"
#include "tools/kguiwindow/tool_window.h"

namespace {

using kgui::rgba;
using vek::vector2;

struct Gallery {
    kgui::Button* button = nullptr;
};

Gallery build(kgui::View* view) {
    Gallery g;
    auto* back = new kgui::Panel(0, view, vector2(0, 0), vector2(640, 480), L"");
    back->setBackgroundColor(rgba(0.08f, 0.1f, 0.2f, 1));
    back->setBorderColor(rgba(0.3f, 0.3f, 0.5f, 1));

    auto* title = new kgui::Label(back, vector2(20, 10), vector2(400, 20),
                                  kgui::toWideString("kgui gallery \xE2\x80\x94 \xE8\xA8\xAD\xE5\xAE\x9A"));
    title->setForegroundColor(rgba(1, 0.9f, 0.5f, 1));

    g.button = new kgui::Button(1, back, vector2(20, 40), vector2(100, 24), L"Button");
    g.button->setBackgroundColor(rgba(0.2f, 0.3f, 0.6f, 1));
    auto* tip = new kgui::ToolTip(L"A tool tip", g.button);
    tip->setBackgroundColor(rgba(1, 1, 0.8f, 0.9f));
    tip->setForegroundColor(rgba(0, 0, 0, 1));
    tip->setBorderColor(rgba(0, 0, 0, 1));

    auto* toggle = new kgui::ToggleButton(2, back, vector2(130, 40), vector2(80, 24), L"Toggle");
    toggle->setState(1);

    auto* edit = new kgui::Edit(3, back, vector2(20, 80), vector2(200, 20), L"edit me");
    edit->setBackgroundColor(rgba(0, 0, 0, 1));
    edit->focus();
    edit->setCursor(4);

    auto* bar = new kgui::ScrollBar(back, 0, 200);
    bar->setPosition(vector2(20, 115));
    bar->setRange(1000);
    bar->setValue(400);

    auto* list = new kgui::List(back, vector2(20, 150), vector2(200, 150), 4);
    list->setBackgroundColor(rgba(0, 0, 0, 0.8f));
    for (int i = 0; i < 30; ++i) list->addItem(new kgui::ListItem(L"List item " + std::to_wstring(i)));
    list->selectAt(12);
    list->getVerticalScrollBar()->setValue(list->getScrollSize().y * 0.35f);

    auto* dialog = new kgui::Dialog(5, back, vector2(240, 90), vector2(210, 130), L"Dialog",
                                    kgui::DS_MOVABLE | kgui::DS_CLOSE | kgui::DS_MAXIMIZE |
                                        kgui::DS_MINIMIZE);
    new kgui::Label(dialog, vector2(8, 32), vector2(190, 40), L"Drag the title bar,\nresize from the edges.");
    new kgui::Button(0, dialog, vector2(8, 96), vector2(80, 22), L"Apply");
    dialog->bringToFront();

    auto* confirm = new kgui::ConfirmDialog(6, L"Confirm", L"Save the settings?", back,
                                            vector2(240, 240), vector2(250, 170));
    confirm->bringToFront();

    new kgui::MessageDialog(vector2(200, 110), L"Message", L"Everything is in order.", back,
                            vector2(20, 320));

    // Last, so that its open list is drawn over the rest.
    auto* combo = new kgui::Combo(back, vector2(460, 40), vector2(160, 16));
    for (int i = 0; i < 6; ++i) combo->addItem(new kgui::ListItem(L"Choice " + std::to_wstring(i)));
    combo->select(2);
    combo->getList()->setBackgroundColor(rgba(0.1f, 0.1f, 0.1f, 0.95f));
    combo->getList()->setVisible(true);
    return g;
}

int usage() {
    std::fprintf(stderr, "usage: kguigallery [--frames N] [--screenshot FILE] [--size WxH] [--hover]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    kguitool::WindowOptions opt;
    bool hover = false;
    for (int i = 1; i < argc; ++i) {
        const int r = kguitool::parseWindowOption(argc, argv, i, opt);
        if (r == 0 && std::string(argv[i]) == "--hover")
            hover = true;
        else if (r != 1)
            return usage();
    }
    kguitool::finishWindowOptions(opt);
    const int frames = opt.frames;
    const std::string& screenshot = opt.screenshot;

    kgui::App* app = nullptr;
    kgui::View* view = nullptr;
    try {
        app = new kgui::App(argc, argv);
        app->setFontFile(KGUIGALLERY_FONT);
        view = kguitool::openWindow("kguigallery", opt);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kguigallery: cannot start: %s\n", e.what());
        delete app;
        return 3;
    }

    const Gallery g = build(view);
    if (hover) {
        // The pointer rests on the button; the motion event starts its tool tip.
        const vector2 c = g.button->getGlobalPosition() + g.button->getSize() * 0.5f;
        const vector2 s = view->toScreen(c) + view->getScreenOffset();
        // One motion event of our own: a warped pointer's event comes from the X
        // server whenever it likes, and a late one would restart the tip's timer.
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.type = SDL_MOUSEMOTION;
        e.motion.x = static_cast<Uint16>(s.x);
        e.motion.y = static_cast<Uint16>(s.y);
        SDL_PushEvent(&e);
    }
    int frame = 0;
    while (!app->isExiting()) {
        app->update();
        app->draw();
        if (frames > 0 && ++frame >= frames) break;
        SDL_Delay(16);
    }
    int rc = 0;
    if (!screenshot.empty() && !kguitool::saveScreenshot(screenshot, opt.width, opt.height)) {
        std::fprintf(stderr, "kguigallery: cannot write %s\n", screenshot.c_str());
        rc = 4;
    }
    delete app;
    return rc;
}
