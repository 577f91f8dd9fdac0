/*
 * Implements the window tree: linking, coordinate conversion, clipping, inherited visibility,
 * stacking and teardown. A position is relative to the parent, so questions about the screen walk
 * up the parent_ links, while update, ancestry tests and event order walk down children_.
 * setParent() changes both ends of a link together; addChild() and removeChild() touch only the
 * list. Windows announce their creation and destruction by events, and a set of live windows lets
 * a font be exchanged everywhere at once.
 */
#include "kgui/window.h"

#include <algorithm>
#include <unordered_set>

#include <GL/glew.h>

#include "kgui/app.h"
#include "kgui/draw.h"
#include "kgui/eventmanager.h"
#include "kgui/font.h"

namespace kgui {

namespace {
vek::vector4 white() { return rgba(1, 1, 1, 1); }

// Every window that exists, for the font table (main thread only). Never
// destroyed: windows may still go away during the process's exit.
std::unordered_set<Window*>& liveWindows() {
    static auto* windows = new std::unordered_set<Window*>;
    return *windows;
}
} // namespace

// All four edges count as inside, so two windows that share an edge both contain a point on it.
bool rectContains(const vek::Rect& r, const vek::vector2& p) {
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

// Spans 0..10 and 5..20 leave 5..10. Rectangles that merely touch leave a strip of zero width or
// height, and separate ones give all zeros.
void rectIntersect(vek::Rect& r, const vek::Rect& o) {
    if (r.left <= o.right && r.right >= o.left && r.bottom >= o.top && r.top <= o.bottom) {
        r.left = std::max(r.left, o.left);
        r.right = std::min(r.right, o.right);
        r.top = std::max(r.top, o.top);
        r.bottom = std::min(r.bottom, o.bottom);
    } else {
        r.left = r.right = r.top = r.bottom = 0;
    }
}

Window::Window(int id, Window* parent, const vek::vector2& position, const vek::vector2& size,
               const std::wstring& text)
    : id_(id), foreground_(white()), background_(white()), border_(white()) {
    liveWindows().insert(this);
    App* app = App::getInstance();
    // Without an App the window has no font and keeps the white colours set above.
    font_ = app ? app->getDefaultFont() : nullptr;
    // The parent's addChild() runs here, before position, size and text are assigned, so an
    // override of it cannot rely on them.
    setParent(parent);
    position_ = position;
    size_ = size;
    text_ = text;
    if (app) {
        foreground_ = app->getDefaultForegroundColor();
        background_ = app->getDefaultBackgroundColor();
        border_ = app->getDefaultBorderColor();
    }
    // Only the Window part exists at this point; constructors of derived classes run afterwards.
    sendEvent(new Event(EV_CREATED, this, nullptr));
}

// Children go first, while this window is still linked. The destruct event carries the id
// separately, so a receiver need not read it from the dying window. Then the links from the
// parent, the focus and the live set are dropped.
Window::~Window() {
    destroyChildren();
    sendEvent(new DestructEvent(this, id_));
    setParent(nullptr);
    if (App* app = App::getInstance()) app->clearFocus(this);
    liveWindows().erase(this);
}

void Window::replaceFont(Font* from, Font* to) {
    // setFont() runs inside the walk over the live set, so an override must not create or destroy
    // windows, which would change the set under the loop.
    for (Window* w : liveWindows())
        if (w->font_ == from) w->setFont(to);
}

void Window::destroyChildren() {
    while (!children_.empty()) {
        Window* child = children_.front();
        child->release(); // its destructor leaves the list
        // A child that release() did not destroy is still at the front; taking it out by hand
        // keeps the loop from running forever. After release() the pointer is only compared, not
        // followed.
        if (!children_.empty() && children_.front() == child) children_.pop_front();
    }
}

void Window::update() {
    // Walk a copy: children added or removed meanwhile do not disturb it.
    scratch_ = children_;
    // The loop needs a list of its own, because a nested update() of this window would overwrite
    // and clear scratch_.
    const std::list<Window*> walk = scratch_;
    for (Window* child : walk) child->update();
    scratch_.clear();
}

void Window::draw() {}

// The event goes out while the parent link still exists. Detaching only unlinks the window;
// nothing is released here.
void Window::close() {
    sendEvent(new Event(EV_CLOSE, this, this));
    setParent(nullptr);
}

// A window counts as its own ancestor. The search goes depth first through the subtree, and null
// gives false.
bool Window::isAncestorOf(const Window* w) const {
    if (w == this) return true;
    for (const Window* c : children_)
        if (c->isAncestorOf(w)) return true;
    return false;
}

vek::Rect Window::getGlobalRect() const { return vek::Rect(getSize(), getGlobalPosition()); }

// A part cut off by an ancestor does not count as inside, whereas a floating window is tested
// against its own rectangle alone.
bool Window::isInside(const vek::vector2& p) const {
    vek::Rect r = getGlobalRect();
    if (!isFloating() && parent_) parent_->clipRect(r, this);
    return rectContains(r, p);
}

// Each level adds its position and client offset. With zero offsets, the origin of a child at (10,
// 5) in a parent at (100, 50) becomes (110, 55).
vek::vector2 Window::localToGlobal(const vek::vector2& p) const {
    const vek::vector2 off = getClientOffset();
    const vek::vector2 pos = getPosition();
    vek::vector2 g(p.x + off.x + pos.x, p.y + off.y + pos.y);
    return parent_ ? parent_->localToGlobal(g) : g;
}

// Inverse of localToGlobal(). Every level only shifts the point, so subtracting from the inside
// outwards gives the same result as the other order.
vek::vector2 Window::globalToLocal(const vek::vector2& p) const {
    const vek::vector2 off = getClientOffset();
    const vek::vector2 pos = getPosition();
    vek::vector2 l(p.x - off.x - pos.x, p.y - off.y - pos.y);
    return parent_ ? parent_->globalToLocal(l) : l;
}

// Narrows rect by this window and then by its ancestors. The walk ends at a floating window: its
// own rectangle still cuts its children, but those above it do not.
void Window::clipRect(vek::Rect& rect, const Window* child) const {
    if (child && child->isFloating()) return;
    rectIntersect(rect, getGlobalRect());
    if (parent_) parent_->clipRect(rect, this);
}

int Window::getID() const { return id_; }
float Window::getDepth() const { return depth_; }
const vek::vector4& Window::getForegroundColor() const { return foreground_; }
const vek::vector4& Window::getBackgroundColor() const { return background_; }
const vek::vector4& Window::getBorderColor() const { return border_; }
const std::wstring& Window::getText() const { return text_; }
vek::vector2 Window::getPosition() const { return position_; }
vek::vector2 Window::getSize() const { return size_; }
vek::vector2 Window::getClientOffset() const { return vek::vector2(0, 0); }
vek::vector2 Window::getClientSize() const { return getSize(); }

// Hiding a window hides its whole subtree without changing the children's own flags, so they
// reappear as they were.
bool Window::isVisible() const {
    if (!visible_) return false;
    return parent_ ? parent_->isVisible() : true;
}

bool Window::isFloating() const { return floating_; }
vek::vector2 Window::getGlobalPosition() const { return localToGlobal(vek::vector2(0, 0)); }
void Window::setDepth(float depth) { depth_ = depth; }
void Window::setForegroundColor(const vek::vector4& c) { foreground_ = c; }
void Window::setBackgroundColor(const vek::vector4& c) { background_ = c; }
void Window::setBorderColor(const vek::vector4& c) { border_ = c; }
void Window::setText(const std::wstring& text) { text_ = text; }
void Window::setPosition(const vek::vector2& p) { position_ = p; }
void Window::setSize(const vek::vector2& s) { size_ = s; }
void Window::setFloating(bool f) { floating_ = f; }
void Window::setVisible(bool v) { visible_ = v; }

// The end of the list is the front. A window that is not a child here changes nothing.
void Window::raiseChild(Window* child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    children_.erase(it);
    children_.push_back(child);
}

void Window::move(const vek::vector2& d) {
    const vek::vector2 p = getPosition();
    setPosition(vek::vector2(p.x + d.x, p.y + d.y));
}

void Window::bringToFront() {
    if (parent_) parent_->raiseChild(this);
    raiseEventOrder();
}

// Moves this window and then its subtree to the end of raiseList, removing older entries so that
// none of them stands there twice. Raising A with children B and C in [B, X] gives [X, A, B, C].
void Window::raiseEventOrder() {
    App* app = App::getInstance();
    if (!app || !app->getEventManager()) return;
    std::vector<Window*>& list = app->getEventManager()->raiseList;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    list.push_back(this);
    const std::list<Window*> kids = children_;
    for (Window* c : kids) c->raiseEventOrder();
}

Window* Window::getParent() const { return parent_; }
const std::list<Window*>& Window::getChildren() const { return children_; }

// Searches direct children only. Id 0 means no id and is never found; with duplicate ids the first
// in list order wins, and raiseChild() can change that order.
Window* Window::findChild(int id) const {
    for (Window* c : children_)
        if (c->getID() != 0 && c->getID() == id) return c;
    return nullptr;
}

// Null detaches. The new parent must not be this window or one of its descendants, since the walks
// along parent_ end only at a null parent.
void Window::setParent(Window* parent) {
    if (parent_) parent_->removeChild(this);
    parent_ = parent;
    if (parent_) parent_->addChild(this);
}

void Window::addChild(Window* child) {
    if (child) children_.push_back(child);
}

void Window::removeChild(Window* child) { children_.remove(child); }

Font* Window::getFont() const { return font_; }
void Window::setFont(Font* font) { font_ = font; }

void Window::drawText(const std::wstring& text, const vek::Rect& rect, int flags) {
    if (font_) kgui::drawText(font_, text, rect, flags);
}

Panel::Panel(int id, Window* parent, const vek::vector2& position, const vek::vector2& size,
             const std::wstring& text)
    : Window(id, parent, position, size, text) {}

void Panel::draw() {
    const vek::Rect r(getSize());
    glColor4fv(&getBackgroundColor().x);
    fillRect(r);
    glColor4fv(&getBorderColor().x);
    drawRect(r);
    glColor4f(1, 1, 1, 1);
}

void Panel::setSize(const vek::vector2& s) {
    // Read before the base class overwrites it, as the event reports the change too: 200x100 to
    // 250x80 sends 50 and -20. Setting the same size still sends an event, with zeros.
    const vek::vector2 old = getSize();
    Window::setSize(s);
    sendEvent(new ResizeEvent(EV_PANEL_RESIZE, this, getParent(), s.x, s.y, s.x - old.x,
                              s.y - old.y));
}

} // namespace kgui
