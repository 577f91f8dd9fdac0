#pragma once

#include <string>

#include "vek/vector.h"

namespace kgui {

// Narrow UTF-8 text to a wide string; invalid UTF-8 gives an empty string.
std::wstring toWideString(const std::string& text);
std::wstring convertToWide(const std::string& text);

// The part of a screen that shows the 4:3 logical space (1280x720 gives 960x720).
vek::vector2 getDisplayArea(const vek::vector2& size);

} // namespace kgui
