// Text into 32-bit pictures, the way the window system's drawing calls do it:
// a font of a given cell height found by face name (with a Japanese fallback
// for characters the face lacks; each face fills the cell on its own baseline
// and every glyph is drawn whole inside the cell), a memory context with a
// picture and a font selected, text and background colours, extra pixels
// after each character.
// Texts are UTF-8. Pixels are 0x00RRGGBB (bytes B, G, R, 0); colours are
// given as 0x00BBGGRR.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gdi {

using ColorRef = uint32_t;
inline ColorRef rgb(uint8_t r, uint8_t g, uint8_t b) { return ColorRef(r) | ColorRef(g) << 8 | ColorRef(b) << 16; }
// The picture value of a colour.
inline uint32_t pixelOf(ColorRef c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

struct Size {
  int cx = 0, cy = 0;
};

enum : uint8_t { ShiftJisCharset = 128 };
enum { BkTransparent = 1, BkOpaque = 2 };

struct LogFont {
  int height = 0;  // cell height in pixels
  int width = 0;
  int escapement = 0, orientation = 0, weight = 0;
  bool italic = false, underline = false, strikeOut = false;
  uint8_t charSet = 0, outPrecision = 0, clipPrecision = 0, quality = 0, pitchAndFamily = 0;
  std::string faceName;
};

// A top-down 32-bit picture, zeroed.
class Bitmap {
public:
  Bitmap(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  uint32_t* bits() { return pixels_.data(); }
  const uint32_t* bits() const { return pixels_.data(); }

private:
  int width_, height_;
  std::vector<uint32_t> pixels_;
};

class Font {
public:
  // Null when no font file can be found or opened.
  static std::unique_ptr<Font> create(const LogFont& lf);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  const LogFont& logFont() const { return lf_; }

private:
  friend class DC;
  Font() = default;
  LogFont lf_;
  struct Faces;
  std::unique_ptr<Faces> faces_;
};

class DC {
public:
  void selectBitmap(Bitmap* b) { bitmap_ = b; }
  void selectFont(Font* f) { font_ = f; }
  int setTextCharacterExtra(int extra);  // the previous value
  ColorRef setTextColor(ColorRef c);
  ColorRef setBkColor(ColorRef c);
  int setBkMode(int mode);
  // Draws the text with its cell's top-left at (x, y), clipped to the picture.
  bool textOut(int x, int y, const char* text, size_t length);
  // Sum of the advances (each plus the extra) and the cell height.
  bool textExtent(const char* text, size_t length, Size& out);

private:
  Bitmap* bitmap_ = nullptr;
  Font* font_ = nullptr;
  int extra_ = 0;
  ColorRef text_ = 0, bk_ = 0xFFFFFF;
  int bkMode_ = BkOpaque;
};

// The system's font-smoothing setting: smoothed glyphs when on.
bool fontSmoothing();
bool setFontSmoothing(bool on);  // the previous value

// The code points of a UTF-8 text; a broken sequence gives U+FFFD per byte.
std::vector<uint32_t> decodeUtf8(const char* text, size_t length);

}  // namespace gdi
