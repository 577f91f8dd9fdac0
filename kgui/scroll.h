/*
 * Declares the scroll bar, the scrolled window, the list with its rows, and the combo, each built
 * from the ones before it. A scrolled window owns a vertical bar as a child and follows its scroll
 * events; a list adds rows as further children, and a combo holds a floating list that it shows
 * and hides. Rows are known both as window children and through the list's own vector, so they
 * should be added and removed through the list's methods to keep the two in step.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "kgui/window.h"

namespace kgui {

class Button;

// Scroll bar with a thumb and two step buttons; posts code 32 to its parent.
class ScrollBar : public Window {
public:
    ScrollBar(Window* parent, int style, float length); // style bit 0: vertical

    bool handleEvent(Event* event) override;
    void draw() override;

    // Measures the window passed in, which need not be the bar's parent.
    virtual void fitToParent(Window* window);
    virtual float getValue() const;
    virtual float getThickness() const;
    virtual float getStep() const;
    virtual float getRange() const;
    virtual void setLength(float length);
    virtual void setThickness(float thickness);
    // Clamps to 0..range and sends a scroll event on each call.
    virtual void setValue(float value);
    virtual void setStep(float step);
    virtual void setRange(float range);

    bool isVertical() const { return orientation_ == 1; }
    bool isDragging() const { return dragging_; }
    const vek::Rect& getThumb() const { return thumb_; }
    float getThumbLength() const { return thumbLength_; }
    Button* getDecrementButton() const { return decrement_; }
    Button* getIncrementButton() const { return increment_; }

    void updateThumb();
    // Moves the value by a pointer motion along the bar.
    void dragBy(const vek::vector2& motion);
    // Start and end of the thumb's travel along the bar.
    void getTrack(float& start, float& end) const;

private:
    // Picks the component along the bar, so the thumb and drag arithmetic is written once for both
    // directions.
    float along(const vek::vector2& v) const { return isVertical() ? v.y : v.x; }
    float parentExtent() const;
    void placeIncrement();

    // 1 is vertical and 0 horizontal.
    int orientation_ = 0;
    bool dragging_ = false;
    // value_ stays within 0..range_; range_ is in content units, not in units of bar length.
    float thickness_ = 12, step_ = 10, value_ = 0, range_ = 0, thumbLength_ = 10;
    // Both buttons are still null during the first setRange() and setValue() calls of the
    // constructor.
    Button* decrement_ = nullptr;
    Button* increment_ = nullptr;
    // In the bar's local coordinates, so a pointer position goes through globalToLocal() before
    // the hit test.
    vek::Rect thumb_;
};

// A window whose content children scroll under a vertical scroll bar.
class ScrolledWindow : public Window {
public:
    ScrolledWindow(int id, Window* parent, const vek::vector2& position, const vek::vector2& size,
                   const std::wstring& text);

    bool handleEvent(Event* event) override;
    void draw() override;
    // Content is clipped to the view area, the bars and the window itself to the whole window, and
    // floating children not at all.
    void clipRect(vek::Rect& rect, const Window* child) const override;
    void setSize(const vek::vector2& size) override;

    virtual vek::vector2 getScrollOffset() const;
    virtual vek::vector2 getViewSize() const;
    virtual vek::vector2 getScrollSize() const;
    virtual ScrollBar* getVerticalScrollBar() const;
    virtual ScrollBar* getHorizontalScrollBar() const;
    virtual void setScrollSize(const vek::vector2& size);
    virtual void scrollTo(const vek::vector2& offset);

protected:
    // Shift already applied to the content children; each component is zero or negative.
    vek::vector2 offset_;
    vek::vector2 scrollSize_;
    // Window size less 12 for each bar that exists.
    vek::vector2 viewSize_;
    ScrollBar* horizontal_ = nullptr; // never created by the toolkit
    ScrollBar* vertical_ = nullptr;
};

// One line of a list.
class ListItem : public Window {
public:
    // The row starts without parent or size; List::addItem() supplies both.
    explicit ListItem(const std::wstring& text);
    void draw() override;
    virtual bool isSelected() const;
    // Changes the flag alone and sends no event; List::selectAt() also clears the other rows and
    // notifies.
    virtual void setSelected(bool selected);

private:
    bool selected_ = false;
};

// A scrolling list of items with single selection and double click.
class List : public ScrolledWindow {
public:
    List(Window* parent, const vek::vector2& position, const vek::vector2& size, int id);
    ~List() override;

    bool handleEvent(Event* event) override;

    virtual float getItemHeight() const;
    virtual ListItem* getItem(int index) const;
    // Null when fewer than n + 1 rows are selected; n counts from 0.
    virtual ListItem* getSelectedItem(int n) const;
    virtual int getItemCount() const;
    // The item count stands for "not found" here, as in getSelectedIndex() and findItemAt().
    virtual int getIndex(const ListItem* item) const;
    virtual int getSelectedIndex(int n) const;
    virtual int getSelectedCount() const;
    virtual int findItemAt(const vek::vector2& point) const;
    virtual void addItem(ListItem* item);
    virtual void removeItem(ListItem* item);
    virtual void removeItemAt(int index);
    virtual void select(ListItem* item);
    virtual void selectAt(int index);
    virtual void clear();
    virtual void deselectAll();
    virtual void layoutItems();
    virtual void updateScrollSize();

    ListItem* getLastClicked() const { return lastClicked_; }

private:
    float itemHeight_;
    // Top to bottom row order; the pointers do not own, since the rows are deleted as child
    // windows.
    std::vector<ListItem*> items_;
    // Start and end ticks within which a second click makes a double click; equal values match no
    // tick.
    std::uint32_t doubleClick_[2] = {0, 0};
    ListItem* lastClicked_ = nullptr;
};

// A text field with a drop-down list.
class Combo : public Window {
public:
    Combo(Window* parent, const vek::vector2& position, const vek::vector2& size);

    bool handleEvent(Event* event) override;
    void draw() override;
    void setVisible(bool visible) override;

    virtual void addItem(ListItem* item);
    virtual void clear();
    virtual List* getList() const;
    virtual ListItem* getSelectedItem() const;
    virtual void select(int index);

    Button* getDropButton() const { return drop_; }

private:
    Button* drop_;
    List* list_;
    // Points at a row of list_, so clear() resets it together with the rows.
    ListItem* selected_ = nullptr;
};

} // namespace kgui
