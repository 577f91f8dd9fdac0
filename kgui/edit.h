/*
 * Declares a text input window that takes over event handling, drawing and text changes, and holds
 * its cursor, focus and read-only state per instance.
 */
#pragma once

#include "kgui/window.h"

namespace kgui {

// Single-line input of printable ASCII; keeps its own focus flag.
class Edit : public Window {
public:
    Edit(int id, Window* parent, const vek::vector2& position, const vek::vector2& size,
         const std::wstring& text);

    bool handleEvent(Event* event) override;
    void draw() override;
    // Virtual in Window, so a change made through a Window pointer lands here too.
    void setText(const std::wstring& text) override;

    virtual void focus();
    virtual void unfocus();
    virtual bool isReadOnly() const;
    virtual bool isFocused() const;
    virtual void setReadOnly(bool readOnly);
    virtual void setCursor(int index);

    int getCursor() const { return cursor_; }

private:
    bool readOnly_ = false;
    int cursor_ = 0;
    bool focused_ = false;
};

} // namespace kgui
