/*
 * Builds the root window with its counters and coin overlay as children, and turns a released
 * Print key into a screenshot. The children belong to the window; the pointers kept here only
 * serve the getters.
 */
#include "game/frame/app/view.h"

#include <SDL.h>

#include "game/frame/app/counters.h"
#include "game/frame/app/screenshot.h"
#include "game/frame/app/standin_arcade.h"
#include "game/frame/draw/gamedraw.h"
#include "kgui/event.h"

namespace strivalon {

View::View(const std::string& caption, const vek::vector2& logicalSize, const vek::vector2& screenSize,
           bool fullscreen)
    : kgui::View(caption, logicalSize, screenSize, fullscreen) {
    static const int codes[] = {kgui::EV_KEY_UP,           kgui::EV_BUTTON_DOWN,    kgui::EV_BUTTON_UP,
                                kgui::EV_EDIT_ENTERED,     kgui::EV_LIST_DOUBLE_CLICK, kgui::EV_COMBO_SELECT,
                                40};
    // handleEvent acts on the key release alone and returns false for the other codes.
    for (int code : codes) listen(code);
    fpsCounter_ = new FPSCounter(this);
    objCounter_ = new ObjCounter(this);
    coinOverlay_ = SceneCoin::Create(this);
}

View::~View() {
    // The children go with the window; forget them first.
    fpsCounter_ = nullptr;
    objCounter_ = nullptr;
    coinOverlay_ = nullptr;
}

// The effects read the shown picture in the next frame.
void View::beforeSwap() { FrameCopies::keepShown(); }

bool View::handleEvent(kgui::Event* event) {
    if (event->code != kgui::EV_KEY_UP) return false;
    const kgui::KeyboardEvent* key = dynamic_cast<const kgui::KeyboardEvent*>(event);
    if (!key || key->sym != SDLK_PRINT) return false;
    const vek::vector2 size = getScreenSize();
    // The screen size is passed, not the logical one, because the front buffer is read in real
    // pixels. The event counts as handled even when nothing was saved.
    saveScreenshot(static_cast<int>(size.x), static_cast<int>(size.y));
    return true;
}

} // namespace strivalon
