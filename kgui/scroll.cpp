/*
 * Runs the scrolling widgets: a bar, a window whose children slide under it, a list of rows and a
 * drop-down built on that list. Button steps and thumb drags on a bar end in setValue(), which
 * sends a ScrollEvent; the scrolled window answers by shifting its content in scrollTo(). After a
 * row is added or removed, the list refreshes its layout and scroll size so that the bar's range
 * follows the content. Selections travel as events from list to combo to the combo's parent. Bar
 * values are zero or positive, content offsets zero or negative.
 */
#include "kgui/scroll.h"

#include <algorithm>

#include <GL/glew.h>

#include "kgui/app.h"
#include "kgui/button.h"
#include "kgui/draw.h"
#include "kgui/font.h"
#include "kgui/timer.h"
#include "kgui/tooltip.h"

namespace kgui {

// ScrollBar

ScrollBar::ScrollBar(Window* parent, int style, float length)
    : Window(0, parent, vek::vector2(0, 0), vek::vector2(0, 0), std::wstring()) {
    listen(EV_MOUSE_DOWN);
    listen(EV_MOUSE_UP);
    listen(EV_MOUSE_MOVE);
    listen(EV_BUTTON_UP);
    // Range and value are set before the buttons exist, which works because updateThumb() does not
    // touch them. The setLength() call at the end does the real layout, once orientation and
    // buttons are in place.
    setRange(100);
    setValue(0);
    updateThumb();
    if (style & 1) orientation_ = 1;
    decrement_ = new Button(0, this, vek::vector2(0, 0), vek::vector2(12, 12), std::wstring());
    increment_ = new Button(0, this, vek::vector2(0, 0), vek::vector2(12, 12), std::wstring());
    placeIncrement();
    setLength(length);
}

float ScrollBar::parentExtent() const { return getParent() ? along(getParent()->getSize()) : 0; }

void ScrollBar::placeIncrement() {
    if (!increment_) return;
    const vek::vector2 s = getSize();
    increment_->setPosition(isVertical() ? vek::vector2(0, s.y - thickness_)
                                         : vek::vector2(s.x - thickness_, 0));
}

// Measures the travel of the thumb's leading edge, so the end leaves room for both the thumb and
// the increment button. A bar of length 200 and thickness 12 with an 88 long thumb gives 12 to
// 100.
void ScrollBar::getTrack(float& start, float& end) const {
    start = thickness_;
    end = along(getSize()) - thickness_ - thumbLength_;
}

void ScrollBar::updateThumb() {
    float start, end;
    getTrack(start, end);
    const float length = along(getSize());
    // With no range the whole content is in view: a full thumb at the start.
    const float shown = range_ > 0 ? std::min(parentExtent() / range_, 1.0f) : 1.0f;
    // The thumb takes the same share of the space between the buttons as the parent shows of the
    // range. Bar length 200, thickness 12, parent extent 100 and range 200 give 0.5 * 176 = 88.
    // The floor of 10 keeps it large enough to grab when the content is very long.
    thumbLength_ = std::max(shown * (length - 2 * thickness_), 10.0f);
    const float at = start + (range_ > 0 ? value_ / range_ : 0.0f) * (end - start);
    if (isVertical())
        thumb_ = vek::Rect(vek::vector2(thickness_, thumbLength_), vek::vector2(0, at));
    else
        thumb_ = vek::Rect(vek::vector2(thumbLength_, thickness_), vek::vector2(at, 0));
}

// The size has to change first, because placeIncrement() and updateThumb() both measure getSize().
void ScrollBar::setLength(float length) {
    setSize(isVertical() ? vek::vector2(thickness_, length) : vek::vector2(length, thickness_));
    if (decrement_) decrement_->setPosition(vek::vector2(0, 0));
    placeIncrement();
    updateThumb();
}

// Puts the bar on the right or bottom edge of w and stops one thickness short, leaving the bottom
// right corner free.
void ScrollBar::fitToParent(Window* w) {
    const vek::vector2 s = w->getSize();
    if (isVertical()) {
        setPosition(vek::vector2(s.x - thickness_, 0));
        setSize(vek::vector2(thickness_, s.y - thickness_));
    } else {
        setPosition(vek::vector2(0, s.y - thickness_));
        setSize(vek::vector2(s.x - thickness_, thickness_));
    }
    placeIncrement();
}

// Clamps to 0..range_ and sends a ScrollEvent even when the value did not change.
void ScrollBar::setValue(float v) {
    const float old = value_;
    value_ = std::max(std::min(v, range_), 0.0f);
    // NaN fails both comparisons in the clamp and comes out unchanged, so it is caught here before
    // it reaches the thumb and the event.
    if (value_ != value_) value_ = 0; // NaN
    updateThumb();
    // Scales the value so that the far end of the bar shows the last page of content, not the
    // space after it. With range 400 and parent extent 100 the ratio is 0.75: value 200 sends 150,
    // and value 400 sends 300.
    const float ratio = range_ > 0 ? std::max((range_ - parentExtent()) / range_, 0.0f) : 0.0f;
    sendEvent(new ScrollEvent(this, getParent(), ratio * value_, ratio * (value_ - old)));
}

// Goes to 0 under the old range, then sets the old value again so that it is clamped to the new
// one: value 80 becomes 50 when the range drops to 50. Listeners get two scroll events for each
// call.
void ScrollBar::setRange(float r) {
    const float v = value_;
    setValue(0);
    range_ = r;
    setValue(v);
}

float ScrollBar::getValue() const { return value_; }
float ScrollBar::getThickness() const { return thickness_; }
// Only stores the number; the bar's size, increment button and thumb pick it up at the next
// setLength().
void ScrollBar::setThickness(float t) { thickness_ = t; }
float ScrollBar::getStep() const { return step_; }
void ScrollBar::setStep(float s) { step_ = s; }
float ScrollBar::getRange() const { return range_; }

bool ScrollBar::handleEvent(Event* ev) {
    if (!isVisible()) return false;
    if (ev->code == EV_BUTTON_UP) {
        if (ev->source && ev->source == decrement_) {
            setValue(value_ - step_);
            return true;
        }
        if (ev->source && ev->source == increment_) {
            setValue(value_ + step_);
            return true;
        }
        return false;
    }
    const MouseEvent* m = asMouse(ev);
    if (!m) return false;
    // A press that another window or panel has already handled must not start a drag.
    if (ev->code == EV_MOUSE_DOWN && ev->windowHandled == 0 && ev->panelHandled == 0) {
        if (rectContains(thumb_, globalToLocal(m->position))) {
            dragging_ = true;
            return true;
        }
        return false;
    }
    // The release ends the drag wherever the pointer is, and returns false so that the event stays
    // available to others.
    if (ev->code == EV_MOUSE_UP) {
        dragging_ = false;
        return false;
    }
    if (ev->code == EV_MOUSE_MOVE && dragging_) {
        dragBy(m->motion);
        return false;
    }
    return false;
}

void ScrollBar::dragBy(const vek::vector2& motion) {
    float start, end;
    getTrack(start, end);
    // Converts pointer distance to value by the ratio of range to travel: 44 units on a travel of
    // 88 with range 200 add 100. The test avoids dividing by zero when the bar is too short for
    // the thumb to move.
    if (end - start > 0) setValue(value_ + along(motion) / (end - start) * range_);
}

void ScrollBar::draw() {
    glColor4f(1, 1, 1, 0.5f);
    fillRect(thumb_);
    glColor4fv(&getBorderColor().x);
    drawRect(vek::Rect(getSize()));
    // GL keeps the current colour between calls, so white is restored for whatever is drawn next.
    glColor4f(1, 1, 1, 1);
}

// ScrolledWindow

ScrolledWindow::ScrolledWindow(int id, Window* parent, const vek::vector2& position,
                               const vek::vector2& size, const std::wstring& text)
    : Window(id, parent, position, size, text), offset_(0, 0), scrollSize_(0, 0), viewSize_(0, 0) {
    vertical_ = new ScrollBar(this, 1, 0);
    vertical_->setPosition(vek::vector2(size.x - vertical_->getThickness(), 0));
    vertical_->setLength(size.y);
    // Runs after vertical_ is set, since setSize() takes the bar's strip off viewSize_ only when
    // the bar exists.
    ScrolledWindow::setSize(size);
    listen(EV_SCROLL);
}

void ScrolledWindow::setSize(const vek::vector2& s) {
    Window::setSize(s);
    viewSize_ = vek::vector2(s.x - (vertical_ ? 12.0f : 0.0f), s.y - (horizontal_ ? 12.0f : 0.0f));
}

// Each setRange() sends scroll events, and handling those brings the content offset back within
// the new size.
void ScrolledWindow::setScrollSize(const vek::vector2& s) {
    scrollSize_ = s;
    if (horizontal_) horizontal_->setRange(s.x);
    if (vertical_) vertical_->setRange(s.y);
}

void ScrolledWindow::scrollTo(const vek::vector2& offset) {
    const vek::vector2 s = getSize();
    const vek::vector2 over(scrollSize_.x - s.x, scrollSize_.y - s.y);
    // Keeps the offset between -over and 0. Content 302 high in a window 100 high gives over =
    // 202, so a request for -250 ends at -202. Content smaller than the window makes over
    // negative, and the outer min then pins the offset to 0.
    const vek::vector2 next(std::min(std::max(offset.x, -over.x), 0.0f),
                            std::min(std::max(offset.y, -over.y), 0.0f));
    // Children are moved by the difference rather than placed, so their positions relative to each
    // other survive. The bars are skipped to stay at the window's edge.
    const vek::vector2 delta = next - offset_;
    offset_ = next;
    const std::list<Window*> kids = getChildren();
    for (Window* c : kids)
        if (c != vertical_ && c != horizontal_) c->move(delta);
}

bool ScrolledWindow::handleEvent(Event* ev) {
    if (!isVisible() || ev->code != EV_SCROLL || !ev->source) return false;
    const auto* s = dynamic_cast<const ScrollEvent*>(ev);
    if (!s) return false;
    if (ev->source == vertical_) {
        // The bar's position grows downwards while the content has to move up, hence the minus
        // sign.
        scrollTo(vek::vector2(0, -s->position));
        return true;
    }
    if (ev->source == horizontal_) {
        scrollTo(vek::vector2(-s->position, 0));
        return true;
    }
    return false;
}

void ScrolledWindow::clipRect(vek::Rect& rect, const Window* child) const {
    // A floating child, such as the combo's list, may reach outside this window, so rect is left
    // as it is.
    if (child && child->isFloating()) return;
    // The window itself and its bars may use the full window area; viewSize_ would cut the bars
    // away.
    if (child == this || (child && (child == vertical_ || child == horizontal_))) {
        Window::clipRect(rect, child);
        return;
    }
    // Content is cut to the view without the bar strip, then handed up so that the ancestors can
    // clip it further.
    rectIntersect(rect, vek::Rect(viewSize_, getGlobalPosition()));
    if (getParent()) getParent()->clipRect(rect, this);
}

void ScrolledWindow::draw() {
    const vek::Rect r(getSize());
    glColor4fv(&getBackgroundColor().x);
    fillRect(r);
    glColor4fv(&getBorderColor().x);
    drawRect(r);
    glColor4f(1, 1, 1, 1);
}

vek::vector2 ScrolledWindow::getScrollOffset() const { return offset_; }
vek::vector2 ScrolledWindow::getViewSize() const { return viewSize_; }
vek::vector2 ScrolledWindow::getScrollSize() const { return scrollSize_; }
ScrollBar* ScrolledWindow::getVerticalScrollBar() const { return vertical_; }
ScrollBar* ScrolledWindow::getHorizontalScrollBar() const { return horizontal_; }

// ListItem

ListItem::ListItem(const std::wstring& text)
    : Window(0, nullptr, vek::vector2(0, 0), vek::vector2(0, 0), text) {}

bool ListItem::isSelected() const { return selected_; }
void ListItem::setSelected(bool s) { selected_ = s; }

void ListItem::draw() {
    const vek::Rect r(getSize());
    if (selected_) {
        glColor4f(1, 1, 1, 0.5f);
        fillRect(r);
    }
    glColor4fv(&getForegroundColor().x);
    drawText(getText(), r, ALIGN_LEFT);
    glColor4f(1, 1, 1, 1);
}

// List

List::List(Window* parent, const vek::vector2& position, const vek::vector2& size, int id)
    : ScrolledWindow(id, parent, position, size, std::wstring()) {
    App* app = App::getInstance();
    Font* f = app ? app->getDefaultFont() : nullptr;
    // The row height is fixed here from the default font's point size, or 12 when there is no
    // application or font.
    itemHeight_ = f ? static_cast<float>(f->size) : 12.0f;
    listen(EV_MOUSE_DOWN);
    listen(EV_TIMER);
}

List::~List() {
    items_.clear(); // the items are children: the window part deletes them
    lastClicked_ = nullptr;
}

float List::getItemHeight() const { return itemHeight_; }

ListItem* List::getItem(int i) const {
    return i >= 0 && i < getItemCount() ? items_[static_cast<std::size_t>(i)] : nullptr;
}

int List::getItemCount() const { return static_cast<int>(items_.size()); }

// Returns the item count when the item is not found. getItem() turns that index into null, so
// select() and removeItem() do nothing for an unknown item.
int List::getIndex(const ListItem* item) const {
    for (int i = 0; i < getItemCount(); ++i)
        if (items_[static_cast<std::size_t>(i)] == item) return i;
    return getItemCount();
}

int List::getSelectedCount() const {
    int n = 0;
    for (const ListItem* it : items_)
        if (it->isSelected()) ++n;
    return n;
}

int List::getSelectedIndex(int n) const {
    // n is counted down only on selected rows, because && skips the decrement for the others. With
    // rows 1 and 4 selected, n = 1 returns 4; when there are too few, the item count comes back.
    for (int i = 0; i < getItemCount(); ++i)
        if (items_[static_cast<std::size_t>(i)]->isSelected() && n-- == 0) return i;
    return getItemCount();
}

ListItem* List::getSelectedItem(int n) const {
    if (n >= getSelectedCount()) return nullptr;
    return getItem(getSelectedIndex(n));
}

int List::findItemAt(const vek::vector2& p) const {
    for (int i = 0; i < getItemCount(); ++i)
        if (items_[static_cast<std::size_t>(i)]->isInside(p)) return i;
    return getItemCount();
}

void List::addItem(ListItem* item) {
    if (!item) return;
    item->setParent(this);
    items_.push_back(item);
    layoutItems();
    updateScrollSize();
}

void List::removeItemAt(int i) {
    ListItem* item = getItem(i);
    if (!item) return;
    // The pointer is dropped before the item closes, so a later click is not compared with a
    // removed item.
    if (item == lastClicked_) lastClicked_ = nullptr;
    item->close();
    items_.erase(items_.begin() + i);
    layoutItems();
    updateScrollSize();
}

void List::removeItem(ListItem* item) { removeItemAt(getIndex(item)); }

void List::clear() {
    for (ListItem* it : items_) it->close();
    items_.clear();
    lastClicked_ = nullptr;
    updateScrollSize();
}

void List::selectAt(int i) {
    ListItem* item = getItem(i);
    if (!item) return;
    // The old selection is cleared first, so its deselect event is sent before the select event.
    // Selecting the selected row again therefore sends both.
    deselectAll();
    item->setSelected(true);
    sendEvent(new ListEvent(EV_LIST_SELECT, this, getParent(), i, item));
}

void List::select(ListItem* item) { selectAt(getIndex(item)); }

void List::deselectAll() {
    for (int i = 0; i < getItemCount(); ++i) {
        ListItem* it = items_[static_cast<std::size_t>(i)];
        if (!it->isSelected()) continue;
        it->setSelected(false);
        sendEvent(new ListEvent(EV_LIST_DESELECT, this, getParent(), i, it));
    }
}

void List::layoutItems() {
    const float w = getSize().x;
    for (int i = 0; i < getItemCount(); ++i) {
        ListItem* it = items_[static_cast<std::size_t>(i)];
        // Adding offset_ keeps the rows in place when the list changes while scrolled: with offset
        // -30 and height 12, row 5 lands at y = 30.
        it->setPosition(vek::vector2(offset_.x, offset_.y + static_cast<float>(i) * itemHeight_));
        it->setSize(vek::vector2(w, itemHeight_));
    }
}

void List::updateScrollSize() {
    setScrollSize(vek::vector2(getSize().x, static_cast<float>(getItemCount()) * itemHeight_ + 2));
}

bool List::handleEvent(Event* ev) {
    if (!isVisible()) return false;
    const MouseEvent* m = asMouse(ev);
    if (ev->code == EV_MOUSE_DOWN && m && ev->windowHandled == 0 && ev->panelHandled == 0 &&
        m->buttons == MB_LEFT && getItemCount() > 0 && isInside(m->position)) {
        const int i = findItemAt(m->position);
        ListItem* item = getItem(i);
        if (item) {
            const std::uint32_t now = getTicks();
            // The second click must hit the same item within the 300 ms window. It sends the
            // double click alone, without a new select event, and forgets the item so that a third
            // click counts as a first one.
            if (ticksWithin(doubleClick_) && item == lastClicked_) {
                sendEvent(new ListEvent(EV_LIST_DOUBLE_CLICK, this, getParent(), i, item));
                lastClicked_ = nullptr;
                doubleClick_[1] = now;
                return true;
            }
            selectAt(i);
            lastClicked_ = item;
            // Opens the half-open window [now, now + 300): a click at 1000 pairs with one at 1299
            // but not at 1300.
            doubleClick_[0] = now;
            doubleClick_[1] = now + 300;
        }
        return true;
    }
    return ScrolledWindow::handleEvent(ev);
}

// Combo

Combo::Combo(Window* parent, const vek::vector2& position, const vek::vector2& size)
    : Window(112, parent, position, size, std::wstring()) {
    listen(EV_MOUSE_DOWN);
    listen(EV_MOUSE_UP);
    listen(EV_BUTTON_DOWN);
    listen(EV_LIST_SELECT);
    drop_ = new Button(0, this, vek::vector2(size.x - 16, 0), vek::vector2(16, 16), std::wstring());
    list_ = new List(this, vek::vector2(0, size.y), vek::vector2(size.x, 150), 0);
    // The list hangs below the combo's own rectangle, so it must float to escape clipping.
    list_->setFloating(true);
    list_->Window::setVisible(false);
}

void Combo::addItem(ListItem* item) { list_->addItem(item); }

void Combo::clear() {
    list_->clear();
    selected_ = nullptr;
}

List* Combo::getList() const { return list_; }
ListItem* Combo::getSelectedItem() const { return selected_; }

// Updates the combo's selection and text and tells its parent, but does not set the item's
// selected flag in the list.
void Combo::select(int index) {
    ListItem* item = list_->getItem(index);
    if (!item) return; // the list changed after the selection was posted
    selected_ = item;
    setText(item->getText());
    sendEvent(new ListEvent(EV_COMBO_SELECT, this, getParent(), index, item));
}

void Combo::setVisible(bool v) {
    Window::setVisible(v);
    const std::list<Window*> kids = getChildren();
    // The list is left out because showing the combo must not drop it open; tooltips are left out
    // too.
    for (Window* c : kids)
        if (c != list_ && !dynamic_cast<ToolTip*>(c)) c->setVisible(v);
}

bool Combo::handleEvent(Event* ev) {
    if (ev->code == EV_BUTTON_DOWN && ev->source && ev->source == drop_) {
        list_->setVisible(!list_->isVisible());
        return true;
    }
    if (ev->code == EV_LIST_SELECT && ev->source && ev->source == list_) {
        select(list_->getSelectedIndex(0));
        list_->setVisible(false);
        return true;
    }
    if (!isVisible()) return false;
    const MouseEvent* m = asMouse(ev);
    if (!m) return false;
    const vek::vector2 p = m->position;
    if (ev->code == EV_MOUSE_DOWN) {
        // The button's own event toggles the list. Closing it here as well would make that toggle
        // open it again.
        if (drop_->isInside(p)) return false;
        // A press inside the open list is left for the list to handle. With the list closed, an
        // unhandled press on the combo opens it.
        if (!list_->isVisible() || list_->isInside(p)) {
            if (ev->windowHandled != 0 || ev->panelHandled != 0 || list_->isVisible()) return false;
            if (isInside(p)) {
                list_->setVisible(true);
                return true;
            }
            return false;
        }
        // A press outside the open list closes it and is consumed, even when it lands on the
        // combo's text.
        list_->setVisible(false);
        return true;
    }
    // Letting go over the button, the combo or the list keeps the list open, so the click that
    // opened it does not close it again; letting go elsewhere closes it.
    if (ev->code == EV_MOUSE_UP) {
        if (drop_->isInside(p) || !list_->isVisible() || isInside(p) || list_->isInside(p))
            return false;
        list_->setVisible(false);
        return true;
    }
    return false;
}

void Combo::draw() {
    const vek::Rect r(getSize());
    glColor4fv(&getForegroundColor().x);
    drawText(getText(), r, ALIGN_LEFT);
    glColor4fv(&getBorderColor().x);
    drawRect(r);
    glColor4f(1, 1, 1, 1);
}

} // namespace kgui
