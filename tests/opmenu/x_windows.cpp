/*
 * Looks through the X window tree from the root for a viewable window with an exact title and,
 * when a non-zero pid is given, a matching process. The search goes level by level on its own
 * display connection.
 */
#include "x_windows.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <string>
#include <vector>

namespace {

// The process of a window (_NET_WM_PID), 0 when it does not say.
pid_t windowPid(Display* d, Window w) {
  // With True the atom is looked up but not created; None means the name was never interned on
  // this server, so no window can carry the property.
  const Atom prop = XInternAtom(d, "_NET_WM_PID", True);
  if (prop == None) return 0;
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  pid_t pid = 0;
  // Xlib hands format 32 data back as an array of longs, even where long has 64 bits, hence the
  // unsigned long cast.
  if (XGetWindowProperty(d, w, prop, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      data && count == 1 && format == 32)
    pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
  if (data) XFree(data);
  return pid;
}

// Other tests' windows come and go while we look: their errors are not ours.
int ignoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

bool windowShown(const char* title, pid_t pid) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  XErrorHandler previous = XSetErrorHandler(ignoreError);
  bool found = false;
  std::vector<Window> todo{DefaultRootWindow(d)};
  // Three levels are searched because window managers often reparent a titled window into a frame
  // below the root.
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
          found = std::string(name) == title && XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable &&
                  (pid == 0 || windowPid(d, kids[i]) == pid);
          XFree(name);
        }
        next.push_back(kids[i]);
      }
      if (kids) XFree(kids);
    }
    todo.swap(next);
  }
  // Waits for outstanding errors while ignoreError is still installed.
  XSync(d, False);
  XCloseDisplay(d);
  XSetErrorHandler(previous);
  return found;
}
