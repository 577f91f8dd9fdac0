#include "platform/gdi/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cmath>
#include <mutex>

namespace gdi {

namespace {

std::atomic<bool> g_smoothing{true};

FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

std::mutex& fcLock() {
  static std::mutex m;
  return m;
}

// The file and face index fontconfig gives for a pattern such as "Courier" or ":lang=ja".
bool findFont(const std::string& pattern, std::string& file, int& index) {
  std::lock_guard<std::mutex> lock(fcLock());
  if (!FcInit()) return false;
  // the library's configuration lives until the process ends
  static const bool finiAtExit = std::atexit([] { FcFini(); }) == 0;
  (void)finiAtExit;
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
  if (!pat) return false;
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcPattern* match = FcFontMatch(nullptr, pat, &res);
  FcPatternDestroy(pat);
  if (!match) return false;
  FcChar8* f = nullptr;
  bool ok = FcPatternGetString(match, FC_FILE, 0, &f) == FcResultMatch && f;
  if (ok) {
    file = reinterpret_cast<const char*>(f);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  }
  FcPatternDestroy(match);
  return ok;
}

FT_Face openFace(const std::string& file, int index, int cell, int width) {
  FT_Library lib = library();
  if (!lib) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(lib, file.c_str(), index, &face) != 0) return nullptr;
  FT_Size_RequestRec req{};
  req.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
  req.height = FT_Long(cell) * 64;
  req.width = FT_Long(width) * 64;
  if (FT_Request_Size(face, &req) != 0) {
    FT_Done_Face(face);
    return nullptr;
  }
  return face;
}

uint32_t blend(uint32_t dst, uint32_t src, unsigned c) {
  if (c >= 255) return src & 0xFFFFFF;
  uint32_t out = 0;
  for (int sh = 0; sh <= 16; sh += 8) {
    unsigned d = dst >> sh & 255, s = src >> sh & 255;
    out |= ((d * (255 - c) + s * c + 127) / 255) << sh;
  }
  return out;
}

}  // namespace

struct Font::Faces {
  FT_Face primary = nullptr;
  FT_Face fallback = nullptr;
  int cell = 0;
  int ascent = 0;
  ~Faces() {
    if (fallback && fallback != primary) FT_Done_Face(fallback);
    if (primary) FT_Done_Face(primary);
  }
  FT_Face faceFor(uint32_t cp, FT_UInt& glyph) const {
    glyph = FT_Get_Char_Index(primary, cp);
    if (glyph || !fallback) return primary;
    FT_UInt g = FT_Get_Char_Index(fallback, cp);
    if (!g) return primary;
    glyph = g;
    return fallback;
  }
};

std::vector<uint32_t> decodeUtf8(const char* text, size_t n) {
  std::vector<uint32_t> out;
  const auto* s = reinterpret_cast<const uint8_t*>(text);
  for (size_t i = 0; i < n;) {
    uint8_t b = s[i];
    unsigned len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1Fu) : len == 3 ? (b & 0x0Fu) : (b & 0x07u);
    bool ok = len > 0 && i + len <= n;
    for (unsigned k = 1; ok && k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) ok = false;
      else cp = cp << 6 | (s[i + k] & 0x3Fu);
    }
    static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

Bitmap::Bitmap(int w, int h)
    : width_(w > 0 ? w : 0), height_(h > 0 ? h : 0), pixels_(size_t(width_) * size_t(height_), 0) {}

std::unique_ptr<Font> Font::create(const LogFont& lf) {
  if (lf.height <= 0) return nullptr;
  std::string file, jaFile;
  int index = 0, jaIndex = 0;
  const std::string face = lf.faceName.empty() ? "Courier" : lf.faceName;
  // a face name is a family, never a pattern of options
  std::string family;
  for (char c : face) {
    if (c == '-' || c == ':' || c == ',' || c == '\\') family += '\\';
    family += c;
  }
  const bool haveMain = findFont(family, file, index);
  const bool haveJa = findFont(":lang=ja", jaFile, jaIndex);
  if (!haveMain && !haveJa) return nullptr;
  std::unique_ptr<Font> f(new Font);
  f->lf_ = lf;
  f->faces_ = std::make_unique<Faces>();
  Faces& fs = *f->faces_;
  fs.cell = lf.height;
  if (haveMain) fs.primary = openFace(file, index, lf.height, lf.width);
  if (haveJa && (!haveMain || jaFile != file || jaIndex != index)) fs.fallback = openFace(jaFile, jaIndex, lf.height, lf.width);
  if (!fs.primary) std::swap(fs.primary, fs.fallback);
  if (!fs.primary) return nullptr;
  const FT_Face p = fs.primary;
  const double asc = p->ascender, desc = -double(p->descender);
  fs.ascent = asc + desc > 0 ? int(std::lround(lf.height * asc / (asc + desc))) : lf.height;
  return f;
}

Font::~Font() = default;

int DC::setTextCharacterExtra(int extra) {
  int old = extra_;
  extra_ = extra;
  return old;
}
ColorRef DC::setTextColor(ColorRef c) {
  ColorRef old = text_;
  text_ = c;
  return old;
}
ColorRef DC::setBkColor(ColorRef c) {
  ColorRef old = bk_;
  bk_ = c;
  return old;
}
int DC::setBkMode(int mode) {
  int old = bkMode_;
  bkMode_ = mode;
  return old;
}

bool DC::textExtent(const char* text, size_t length, Size& out) {
  out = {};
  if (!font_ || !text) return false;
  const Font::Faces& fs = *font_->faces_;
  int w = 0;
  for (uint32_t cp : decodeUtf8(text, length)) {
    FT_UInt g;
    FT_Face face = fs.faceFor(cp, g);
    if (FT_Load_Glyph(face, g, FT_LOAD_DEFAULT) == 0) w += int((face->glyph->advance.x + 32) >> 6);
    w += extra_;
  }
  out = {w, fs.cell};
  return true;
}

bool DC::textOut(int x, int y, const char* text, size_t length) {
  if (!bitmap_ || !font_ || !text) return false;
  const Font::Faces& fs = *font_->faces_;
  const int bw = bitmap_->width(), bh = bitmap_->height();
  uint32_t* px = bitmap_->bits();
  const uint32_t colour = pixelOf(text_);
  if (bkMode_ == BkOpaque) {
    Size sz;
    textExtent(text, length, sz);
    const uint32_t bk = pixelOf(bk_);
    for (int yy = std::max(0, y); yy < std::min(bh, y + sz.cy); ++yy)
      for (int xx = std::max(0, x); xx < std::min(bw, x + sz.cx); ++xx) px[size_t(yy) * bw + xx] = bk;
  }
  const bool smooth = g_smoothing.load();
  const int baseline = y + fs.ascent;
  int pen = x;
  for (uint32_t cp : decodeUtf8(text, length)) {
    FT_UInt g;
    FT_Face face = fs.faceFor(cp, g);
    if (FT_Load_Glyph(face, g, smooth ? FT_LOAD_DEFAULT : FT_LOAD_TARGET_MONO) == 0 &&
        FT_Render_Glyph(face->glyph, smooth ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0) {
      const FT_GlyphSlot gs = face->glyph;
      const FT_Bitmap& b = gs->bitmap;
      const int left = pen + gs->bitmap_left, top = baseline - gs->bitmap_top;
      for (unsigned r = 0; r < b.rows; ++r) {
        const int yy = top + int(r);
        if (yy < 0 || yy >= bh) continue;
        const unsigned char* row = b.buffer + ptrdiff_t(r) * b.pitch;
        for (unsigned c = 0; c < b.width; ++c) {
          const int xx = left + int(c);
          if (xx < 0 || xx >= bw) continue;
          unsigned cov = b.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[c >> 3] >> (7 - (c & 7))) & 1) * 255 : row[c];
          if (cov == 0) continue;
          uint32_t& d = px[size_t(yy) * bw + xx];
          d = blend(d, colour, cov);
        }
      }
      pen += int((gs->advance.x + 32) >> 6);
    }
    pen += extra_;
  }
  return true;
}

bool fontSmoothing() { return g_smoothing.load(); }
bool setFontSmoothing(bool on) { return g_smoothing.exchange(on); }

}  // namespace gdi
