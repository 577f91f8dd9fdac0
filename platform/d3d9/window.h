// The program's window as the device layer sees it: one SDL window, whose
// video mode the device sets. Holds the window-manager state the graphics
// object saves and restores (style, menu, placement, cursor count and clip).
#pragma once
#include <string>

#include "platform/d3d9/d3d9.h"

namespace d3d9 {

enum : uint32_t { StyleOverlapped = 0x00CF0000, StylePopup = 0x80000000, StyleVisible = 0x10000000, StyleSysMenu = 0x00080000 };

class Window {
public:
  Window(const std::string& title, int clientWidth, int clientHeight);

  const std::string& title() const { return title_; }
  Rect clientRect() const { return {0, 0, width_, height_}; }
  Rect windowRect() const { return placement_; }
  void setPlacement(const Rect& r) { placement_ = r; }
  uint32_t style() const { return style_; }
  void setStyle(uint32_t s) { style_ = s; }
  bool hasMenu() const { return menu_; }
  void setMenu(bool m) { menu_ = m; }
  bool isForeground() const { return foreground_; }
  void setForeground() { foreground_ = true; }
  // The system cursor's display count, as ShowCursor keeps it; the new count.
  int showCursor(bool show);
  bool cursorClipped() const { return clipped_; }
  void clipCursor(bool on) { clipped_ = on; }
  // Handles what the window system has queued.
  void pumpMessages();

private:
  std::string title_;
  int width_, height_;
  Rect placement_;
  uint32_t style_ = StyleOverlapped | StyleVisible;
  bool menu_ = false;
  bool foreground_ = true;
  int cursorCount_ = 0;
  bool clipped_ = false;
};

}  // namespace d3d9
