/*
 * Keeps one selected button or list item, moves that selection from polled input and turns button
 * 0 into mouse events aimed at it. Each update first drops pointers that have left the window
 * tree, rebuilds the target lists if they are dirty, eases the cursor towards the selection and
 * then applies the input word. Creation events mark the lists dirty for the next update, while
 * close events rebuild them at once. The targets are gathered by walking the tree from the focus
 * root, and two copies sorted by x and y serve the four directions.
 */
#include "game/frame/screens/selecter.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include <GL/glew.h>

#include "game/frame/input/input.h"
#include "kgui/button.h"
#include "kgui/draw.h"
#include "kgui/event.h"
#include "kgui/scroll.h"
#include "kgui/view.h"

namespace strivalon {

namespace {

Selecter* g_selecter = nullptr;
// Kept outside the object, so a button held while one cursor replaces another does not count as a
// fresh press.
uint16_t g_previousWord = 0;

vek::vector2 centreOf(const kgui::Window* w) {
    const vek::vector2 p = w->getGlobalPosition();
    const vek::vector2 s = w->getSize();
    return vek::vector2(p.x + s.x * 0.5f, p.y + s.y * 0.5f);
}

// A null on either side gives false, which lets update() clear both pointers when the cursor has
// no parent.
bool contains(const kgui::Window* outer, const kgui::Window* inner) {
    return outer && inner && outer->isAncestorOf(inner);
}

} // namespace

Selecter* getSelecter() { return g_selecter; }

// Returns a reference so that callers can replace the source; update() reads an empty function as
// no input.
std::function<uint16_t()>& Selecter::inputSource() {
    static std::function<uint16_t()> source = [] {
        return static_cast<uint16_t>(getKeyboardInput() | getPadInput());
    };
    return source;
}

std::function<bool(const kgui::Window*)>& Selecter::excludedPanel() {
    static std::function<bool(const kgui::Window*)> test;
    return test;
}

Selecter::Selecter(kgui::Window* parent)
    : kgui::Window(0, parent, vek::vector2(260, 300), vek::vector2(120, 20), std::wstring()) {
    setDepth(1.5f);
    g_selecter = this;
    static const int codes[] = {kgui::EV_CREATED, kgui::EV_CLOSE,  kgui::EV_KEY_DOWN, kgui::EV_KEY_UP,
                                kgui::EV_JOY_DOWN, kgui::EV_JOY_UP, kgui::EV_JOY_AXIS};
    for (int code : codes) listen(code);
}

Selecter::~Selecter() {
    if (g_selecter == this) g_selecter = nullptr;
}

// Collects targets depth first. Meeting a panel discards what was gathered so far: for a button A
// followed by a panel holding B, A is added, then cleared, and only B remains. The panel also
// becomes the focus root, where the next rebuild starts.
void Selecter::walk(kgui::Window* window, kgui::Window* excluded) {
    if (!window->isVisible() || window == excluded) return;
    const std::list<kgui::Window*> children = window->getChildren();
    for (kgui::Window* c : children) {
        if (c == excluded || !c->isVisible()) continue;
        if (dynamic_cast<kgui::Button*>(c)) {
            targets_.push_back(c);
        } else if (kgui::List* list = dynamic_cast<kgui::List*>(c)) {
            for (int i = 0; i < list->getItemCount(); ++i)
                if (kgui::ListItem* item = list->getItem(i)) targets_.push_back(item);
        } else if (dynamic_cast<kgui::Panel*>(c)) {
            const auto& excludedTest = excludedPanel();
            if (excludedTest && excludedTest(c)) continue;
            // The last visible panel in child order owns the navigation.
            focusRoot_ = c;
            targets_.clear();
            walk(c, excluded);
        } else if (typeid(*c) == typeid(kgui::Window)) {
            // The exact type test descends into plain windows only; other derived windows, this
            // cursor among them, are passed over with their children.
            walk(c, excluded);
        }
    }
}

void Selecter::rebuildTargets(kgui::Window* excluded) {
    targets_.clear();
    kgui::Window* start = focusRoot_ ? focusRoot_ : getParent();
    if (start) walk(start, excluded);
    targetsByX_ = targets_;
    targetsByY_ = targets_;
    std::stable_sort(targetsByX_.begin(), targetsByX_.end(), [](kgui::Window* a, kgui::Window* b) {
        return a->getGlobalPosition().x < b->getGlobalPosition().x;
    });
    std::stable_sort(targetsByY_.begin(), targetsByY_.end(), [](kgui::Window* a, kgui::Window* b) {
        return a->getGlobalPosition().y < b->getGlobalPosition().y;
    });
    // An existing selection is kept even if it is not among the new targets; step() then falls
    // back to the first entry.
    if (!current_ && !targets_.empty()) current_ = targets_.front();
}

// Picks the nearest target strictly ahead on the chosen axis, by the sum of the x and y distances
// between centres. Moving down from (100,100), a target at (100,140) scores 40 and beats one at
// (160,120), which scores 80. The ends of the list wrap around, as does a search that finds
// nothing ahead, for example when the remaining targets share one row.
void Selecter::step(const std::vector<kgui::Window*>& sorted, bool alongY, bool forward) {
    if (sorted.empty()) return;
    const auto it = std::find(sorted.begin(), sorted.end(), current_);
    if (it == sorted.end()) {
        current_ = sorted.front();
        return;
    }
    const std::ptrdiff_t index = it - sorted.begin();
    const std::ptrdiff_t last = static_cast<std::ptrdiff_t>(sorted.size()) - 1;
    if (!forward && index == 0) {
        current_ = sorted.back();
        return;
    }
    if (forward && index == last) {
        current_ = sorted.front();
        return;
    }
    const vek::vector2 from = centreOf(current_);
    kgui::Window* best = nullptr;
    float bestDistance = 0;
    for (std::ptrdiff_t i = forward ? index + 1 : index - 1; forward ? i <= last : i >= 0;
         forward ? ++i : --i) {
        kgui::Window* candidate = sorted[static_cast<size_t>(i)];
        const vek::vector2 c = centreOf(candidate);
        const float along = alongY ? c.y - from.y : c.x - from.x;
        if (forward ? !(along > 0) : !(along < 0)) continue;
        const float distance = std::fabs(c.x - from.x) + std::fabs(c.y - from.y);
        // Equal distances: the first found, nearest in sort order, stays.
        if (!best || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    current_ = best ? best : (forward ? sorted.front() : sorted.back());
}

void Selecter::moveUp() { step(targetsByY_, true, false); }
void Selecter::moveDown() { step(targetsByY_, true, true); }
void Selecter::moveLeft() { step(targetsByX_, false, false); }
void Selecter::moveRight() { step(targetsByX_, false, true); }

void Selecter::sendPointer(int code, kgui::Window* target) {
    const vek::vector2 c = centreOf(target);
    vek::vector2 screen = c;
    if (kgui::View* root = kgui::View::getRoot()) {
        const vek::vector2 s = root->toScreen(c);
        const vek::vector2 off = root->getScreenOffset();
        screen = vek::vector2(s.x + off.x, s.y + off.y);
    }
    sendEvent(new kgui::MouseEvent(code, target, screen, vek::vector2(0, 0), kgui::MB_LEFT));
}

// Acts on changed bits only: going from 0001 to 0011 presses down once and releases nothing. Up
// wins over down and right over left, but one vertical and one horizontal move may both happen.
// Moves come first, so a button pressed in the same frame hits the new selection.
void Selecter::applyInput(uint16_t word) {
    const uint16_t pressed = static_cast<uint16_t>(word & ~g_previousWord);
    const uint16_t released = static_cast<uint16_t>(~word & g_previousWord);
    g_previousWord = word;
    if (pressed & kInputUp)
        moveUp();
    else if (pressed & kInputDown)
        moveDown();
    if (pressed & kInputRight)
        moveRight();
    else if (pressed & kInputLeft)
        moveLeft();
    if (!current_) return;
    if (pressed & inputButton(0)) sendPointer(kgui::EV_MOUSE_DOWN, current_);
    if (released & inputButton(0)) sendPointer(kgui::EV_MOUSE_UP, current_);
}

// A window deleted without being closed must not stay behind as a target.
bool Selecter::targetsAlive() const {
    const kgui::Window* root = getParent();
    if (!root) return targets_.empty() && !current_ && !focusRoot_;
    if (focusRoot_ && !contains(root, focusRoot_)) return false;
    if (current_ && !contains(root, current_)) return false;
    for (const kgui::Window* t : targets_)
        if (!contains(root, t)) return false;
    return true;
}

void Selecter::update() {
    kgui::Window::update();
    ++frameCount_;
    if (!targetsAlive()) {
        const kgui::Window* root = getParent();
        if (!contains(root, focusRoot_)) focusRoot_ = nullptr;
        if (!contains(root, current_)) current_ = nullptr;
        dirty_ = 1;
    }
    if (dirty_) {
        rebuildTargets();
        dirty_ = 0;
    }
    // Taken after the rebuild, so a target chosen there is not announced; only a move made by this
    // frame's input scrolls the list and sends a mouse move.
    kgui::Window* const before = current_;
    if (current_) {
        const vek::vector2 p = getPosition(), s = getSize();
        const vek::vector2 tp = current_->getGlobalPosition(), ts = current_->getSize();
        // Covers 40% of the remaining way each frame: from 0 towards 100 it goes to 40, 64, then
        // 78.4.
        setPosition(vek::vector2(p.x + (tp.x - p.x) * 0.4f, p.y + (tp.y - p.y) * 0.4f));
        setSize(vek::vector2(s.x + (ts.x - s.x) * 0.4f, s.y + (ts.y - s.y) * 0.4f));
    }
    const auto& source = inputSource();
    applyInput(source ? source() : 0);
    if (current_ && current_ != before) {
        if (kgui::ListItem* item = dynamic_cast<kgui::ListItem*>(current_)) {
            if (kgui::List* list = dynamic_cast<kgui::List*>(item->getParent()))
                list->scrollTo(vek::vector2(0, list->getScrollOffset().y - item->getPosition().y));
        }
        sendPointer(kgui::EV_MOUSE_MOVE, current_);
    }
}

bool Selecter::handleEvent(kgui::Event* event) {
    if (event->code == kgui::EV_CREATED) {
        // A new panel drops the selection so that the rebuild picks a first target; other new
        // windows leave it alone.
        if (dynamic_cast<kgui::Panel*>(event->source)) current_ = nullptr;
        dirty_ = 1;
        return true;
    }
    if (event->code == kgui::EV_CLOSE) {
        kgui::Window* closing = event->source;
        if (!closing) return true;
        if (contains(closing, current_)) current_ = nullptr;
        while (focusRoot_ && contains(closing, focusRoot_)) focusRoot_ = focusRoot_->getParent();
        // The closing window may still be in the tree, so it is left out explicitly.
        rebuildTargets(closing);
        return true;
    }
    return false;
}

void Selecter::draw() {
    if (!current_) return;
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    // Pulses between 0.4 and 1.0 at 5 degrees a frame, a cycle of 72 frames; frame 18 is the
    // brightest.
    const float a = 0.4f + 0.3f * (1.0f + std::sin(5.0f * 0.017453292f * static_cast<float>(frameCount_)));
    glColor4f(0.4f, 0.4f, 0.8f, a);
    kgui::fillRect(vek::Rect(getSize()));
    glColor4f(1, 1, 1, 1);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

} // namespace strivalon
