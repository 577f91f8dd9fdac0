#pragma once

#include <string>

#include "vek/box.h"
#include "vek/vector.h"

class FTFont;

namespace kgui {

// A texture font of one point size.
class Font {
public:
    Font(const std::string& fileName, int size); // throws InitializeError ("Font::Font()")
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Width estimate of the widest line of the first count characters.
    float getTextWidth(const wchar_t* text, int count) const;
    float getTextHeight(const wchar_t* text, int count) const;
    float getTextWidth(const std::wstring& text) const {
        return getTextWidth(text.c_str(), static_cast<int>(text.size()));
    }
    float getTextHeight(const std::wstring& text) const {
        return getTextHeight(text.c_str(), static_cast<int>(text.size()));
    }

    FTFont* face = nullptr;
    int size;
};

// Draws text inside a rectangle of the current coordinate space.
void drawText(Font* font, const std::wstring& text, const vek::Rect& rect, int flags);
// Draws text with the default font at a point, left and top aligned.
void drawTextAt(const vek::vector2& point, const std::wstring& text);

} // namespace kgui
