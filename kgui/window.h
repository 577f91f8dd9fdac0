/*
 * Declares the node type of the window tree, the filled panel built on it and two rectangle
 * helpers. The base code reads a window's state mostly through its virtual getters, so overriding
 * one, such as getClientOffset() or getDepth(), changes what the tree's own calculations or
 * outside callers see. Calls made from the base constructor and destructor do not reach such
 * overrides.
 */
#pragma once

#include <list>
#include <string>

#include "kgui/event.h"
#include "vek/box.h"
#include "vek/vector.h"

namespace kgui {

class Font;

// Node of the window tree; children are owned.
class Window : public EventClient {
public:
    Window(int id, Window* parent, const vek::vector2& position, const vek::vector2& size,
           const std::wstring& text);
    ~Window() override;

    // Also run by the destructor, where an override in a derived class is no longer reached.
    virtual void destroyChildren();
    virtual void update();
    virtual void draw();
    virtual void close();
    virtual bool isAncestorOf(const Window* window) const;
    virtual bool isInside(const vek::vector2& globalPoint) const;
    virtual vek::vector2 localToGlobal(const vek::vector2& point) const;
    virtual vek::vector2 globalToLocal(const vek::vector2& point) const;
    virtual void clipRect(vek::Rect& rect, const Window* child) const;
    virtual void setupProjection();
    virtual int getID() const;
    virtual float getDepth() const;
    virtual const vek::vector4& getForegroundColor() const;
    virtual const vek::vector4& getBackgroundColor() const;
    virtual const vek::vector4& getBorderColor() const;
    virtual const std::wstring& getText() const;
    virtual vek::vector2 getPosition() const;
    virtual vek::vector2 getSize() const;
    // Where the children's origin lies inside this window. Both coordinate conversions apply it,
    // so an override shifts all children.
    virtual vek::vector2 getClientOffset() const;
    virtual vek::vector2 getClientSize() const;
    virtual bool isVisible() const;
    virtual bool isFloating() const;
    virtual vek::vector2 getGlobalPosition() const;
    virtual void setDepth(float depth);
    virtual void setForegroundColor(const vek::vector4& color);
    virtual void setBackgroundColor(const vek::vector4& color);
    virtual void setBorderColor(const vek::vector4& color);
    virtual void setText(const std::wstring& text);
    virtual void setPosition(const vek::vector2& position);
    virtual void setSize(const vek::vector2& size);
    virtual void setFloating(bool floating);
    virtual void setVisible(bool visible);
    virtual void raiseChild(Window* child);
    virtual void move(const vek::vector2& delta);
    virtual void bringToFront();
    virtual void raiseEventOrder();
    virtual Window* getParent() const;
    virtual const std::list<Window*>& getChildren() const;
    virtual Window* findChild(int id) const;
    virtual void setParent(Window* parent);
    virtual void addChild(Window* child);
    virtual void removeChild(Window* child);
    virtual Font* getFont() const;
    virtual void setFont(Font* font);
    virtual void drawText(const std::wstring& text, const vek::Rect& rect, int flags);

    // Every window that uses `from` takes `to` (the font table's unloading).
    static void replaceFont(Font* from, Font* to);

    // Global rectangle: global position and size.
    vek::Rect getGlobalRect() const;

protected:
    // 0 marks a window that findChild() does not find.
    int id_;
    // Starts as the App's default font and is not released by Window. It may be null, and then
    // drawText() draws nothing.
    Font* font_ = nullptr;
    std::wstring text_;
    vek::vector4 foreground_;
    vek::vector4 background_;
    vek::vector4 border_;
    vek::vector2 position_;
    vek::vector2 size_;
    float depth_ = 1.0f;
    // The window's own flag; isVisible() also asks the ancestors.
    bool visible_ = true;
    // Lifts the ancestors' clipping only: position and visibility still follow the parent.
    bool floating_ = false;
    // Has to agree with the parent's children_, so it is changed through setParent().
    Window* parent_ = nullptr;
    // In stacking order, with the most recently raised window last.
    std::list<Window*> children_;
    // Filled and cleared by update(), with no meaning outside it.
    std::list<Window*> scratch_;
};

// A filled, framed window that reports its size changes.
class Panel : public Window {
public:
    Panel(int id, Window* parent, const vek::vector2& position, const vek::vector2& size,
          const std::wstring& text);

    void draw() override;
    // The constructor stores the initial size directly, so that one sends no resize event.
    void setSize(const vek::vector2& size) override;
};

// Edges are included.
bool rectContains(const vek::Rect& rect, const vek::vector2& point);
// Cuts rect down in place; without any overlap it becomes all zeros.
void rectIntersect(vek::Rect& rect, const vek::Rect& other);

} // namespace kgui
