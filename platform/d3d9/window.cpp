/*
 * Cursor visibility follows a running count, kept even before SDL video starts: zero or above
 * shows the cursor, so after one hide and one show it is visible.
 */
#include "platform/d3d9/window.h"

#include <SDL/SDL.h>

namespace d3d9 {

Window::Window(const std::string& title, int w, int h)
    : title_(title), width_(w), height_(h), placement_{0, 0, w, h} {}

int Window::showCursor(bool show) {
  cursorCount_ += show ? 1 : -1;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(cursorCount_ >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return cursorCount_;
}

void Window::pumpMessages() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_PumpEvents();
}

}  // namespace d3d9
