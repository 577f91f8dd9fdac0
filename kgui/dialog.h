#pragma once

#include <string>

#include "kgui/window.h"

namespace kgui {

class Button;
class Label;

// Dialog styles.
enum DialogStyle {
    DS_MOVABLE = 1,
    DS_CLOSE = 4,
    DS_MAXIMIZE = 8,
    DS_MINIMIZE = 16,
};

// A panel with a 24-unit title bar: moved by the title, resized from its left,
// right and bottom edges, closed, maximised or minimised by its title buttons.
class Dialog : public Panel {
public:
    Dialog(int id, Window* parent, const vek::vector2& position, const vek::vector2& size,
           const std::wstring& title, int style);

    bool handleEvent(Event* event) override;
    void draw() override;
    void close() override;
    vek::vector2 getClientOffset() const override;
    vek::vector2 getClientSize() const override;
    void setSize(const vek::vector2& size) override;

    virtual void setWidthRange(float minimum, float maximum);
    virtual void setHeightRange(float minimum, float maximum);
    virtual void onClose();
    virtual void onMaximize();
    virtual void onMinimize();

    Button* getCloseButton() const { return closeButton_; }
    Button* getMaximizeButton() const { return maximizeButton_; }
    Button* getMinimizeButton() const { return minimizeButton_; }
    bool isMoving() const { return moving_; }
    int getResizeEdges() const { return edges_; }

private:
    // Whether a window of the dialog under p hears presses after the dialog.
    bool childHearsPressLater(const vek::vector2& p) const;

    vek::vector2 clientOffset_;
    vek::vector2 clientSize_;
    Button* closeButton_ = nullptr;
    Button* maximizeButton_ = nullptr;
    Button* minimizeButton_ = nullptr;
    bool movable_ = false;
    bool moving_ = false;
    int edges_ = 0; // 1 left, 2 right, 4 bottom
    float minWidth_, maxWidth_, minHeight_, maxHeight_;
};

// A message with an "OK" button.
class MessageDialog : public Dialog {
public:
    MessageDialog(const vek::vector2& size, const std::wstring& title, const std::wstring& message,
                  Window* parent, const vek::vector2& position);
    bool handleEvent(Event* event) override;

    Button* getOkButton() const { return ok_; }
    Label* getLabel() const { return label_; }

private:
    Button* ok_;
    Label* label_;
};

// A question answered with "OK" (answer 1) or "Cancel" (answer 0), posted as code 43.
class ConfirmDialog : public Dialog {
public:
    ConfirmDialog(int id, const std::wstring& title, const std::wstring& message, Window* parent,
                  const vek::vector2& position, const vek::vector2& size);
    bool handleEvent(Event* event) override;

    Button* getOkButton() const { return ok_; }
    Button* getCancelButton() const { return cancel_; }
    Label* getLabel() const { return label_; }

private:
    Button* ok_;
    Button* cancel_;
    Label* label_;
};

} // namespace kgui
