#include "x_windows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>
#include <vector>

bool windowShown(const char* title) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  bool found = false;
  std::vector<Window> todo{DefaultRootWindow(d)};
  for (int depth = 0; depth < 3 && !found; ++depth) {
    std::vector<Window> next;
    for (Window w : todo) {
      Window root, parent, *kids = nullptr;
      unsigned n = 0;
      if (!XQueryTree(d, w, &root, &parent, &kids, &n)) continue;
      for (unsigned i = 0; i < n && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(d, kids[i], &name) && name) {
          XWindowAttributes a;
          found = std::string(name) == title && XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable;
          XFree(name);
        }
        next.push_back(kids[i]);
      }
      if (kids) XFree(kids);
    }
    todo.swap(next);
  }
  XCloseDisplay(d);
  return found;
}
