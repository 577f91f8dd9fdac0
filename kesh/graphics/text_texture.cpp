/*
 * Draws text into a 32-bit bitmap and notes each touched rectangle in rects_; TransferToTexture
 * then copies those rectangles into a managed texture and gives the text its alpha. Create comes
 * first, because it resets colours, outline widths and reveal steps to their defaults; after it
 * the usual order is setters, DrawText, then one transfer for an immediate copy or repeated
 * transfers for a reveal. The bitmap's top byte holds each pixel's alpha between transfers, and a
 * pixel that is zero as a whole counts as empty and stays transparent.
 */
#include "kesh/graphics/text_texture.h"

#include <algorithm>
#include <cstring>

#include "kesh/error.h"

using namespace d3d9;

namespace {
// Throws a heap-allocated error by pointer, so whoever catches it must delete it, as Create does.
void fail() { throw new VornError<bool>(false); }
}  // namespace

void KdxgFontTextTexture::Init() {
  window_ = nullptr;
  device_ = nullptr;
  texture_ = nullptr;
  bitmap_.reset();
  font_.reset();
  width_ = height_ = 0;
  logFont_ = gdi::LogFont();
  textColor_ = 0xFFFFFF;
  // The default background is not plain zero: the copy routines skip zero pixels, so a background
  // of 0 would come out transparent even when drawn opaque.
  backColor_ = 0x010101;
  outlineColor_ = 0x040404;
  std::fill(outline_, outline_ + 4, 0);
  marginLeft_ = marginTop_ = marginRight_ = marginBottom_ = 0;
  charExtra_ = 0;
  reserved_ = 0;
  fontHeight_ = 0;
  revealStep_ = 4;
  fadeStep_ = 32;
  lastRight_ = lastTop_ = 0;
  rects_.clear();
  pending_ = false;
  savedSmoothing_ = false;
  smoothingSaved_ = false;
}

KdxgFontTextTexture::~KdxgFontTextTexture() { Release(); }

// Any failed step ends in the catch block, which releases whatever was made so far, so the object
// is either complete or back in its initial state.
bool KdxgFontTextTexture::Create(const KdxgFontTextCreateParam& p) {
  try {
    Release();
    if (!p.device || p.fontHeight < 8 || !p.faceName || !p.window || p.width <= 0 || p.height <= 0) fail();
    window_ = p.window;
    device_ = p.device;
    width_ = p.width;
    height_ = p.height;
    charExtra_ = p.charExtra;
    reserved_ = p.reserved;
    fontHeight_ = p.fontHeight;
    bitmap_ = std::make_unique<gdi::Bitmap>(width_, height_);
    if (device_->CreateTexture(uint32_t(width_), uint32_t(height_), 1, 0, FmtA8R8G8B8, Pool::Managed, &texture_) !=
            Result::Ok ||
        !texture_)
      fail();
    LockedRect lr;
    if (texture_->LockRect(0, lr, nullptr, 0) != Result::Ok) fail();
    // Rows are cleared one at a time because the locked pitch may be larger than width * 4.
    for (int y = 0; y < height_; ++y) std::memset(static_cast<uint8_t*>(lr.bits) + size_t(y) * lr.pitch, 0, size_t(width_) * 4);
    texture_->UnlockRect(0);
    // The font is made smaller than the requested line height by a sixteenth and an eighth, each
    // rounded down: 32 gives 32 - 2 - 4 = 26, and the minimum 8 gives 8 - 0 - 1 = 7.
    logFont_.height = p.fontHeight - p.fontHeight / 16 - p.fontHeight / 8;
    logFont_.charSet = gdi::ShiftJisCharset;
    logFont_.pitchAndFamily = 0x30;
    logFont_.faceName = p.faceName;
    font_ = gdi::Font::create(logFont_);
    if (!font_) fail();
    // The smoothing setting lives outside this object, so the old value is kept for Release to put
    // back; smoothingSaved_ records that there is a value to restore.
    savedSmoothing_ = gdi::setFontSmoothing(true);
    smoothingSaved_ = true;
    // A blank is drawn, transferred and cleared as a trial of the whole path; Clear leaves
    // pending_ set, so it is already true when Create returns.
    if (!DrawText(0, 0, " ", false, false)) fail();
    TransferToTexture(0);
    if (!Clear()) fail();
  } catch (VornError<bool>* e) {
    delete e;
    Release();
    return false;
  }
  return true;
}

void KdxgFontTextTexture::Release() {
  KdxSafeRelease(texture_);
  // Init resets both flags, so they are copied before it runs and used after it.
  const bool restore = smoothingSaved_, old = savedSmoothing_;
  Init();
  if (restore) gdi::setFontSmoothing(old);
}

void KdxgFontTextTexture::SetOutlineWidths(int ul, int dl, int ur, int dr) {
  outline_[0] = ul, outline_[1] = dl, outline_[2] = ur, outline_[3] = dr;
  // Each side needs room for the larger of the two diagonal copies that reach it: up-left 1 and
  // down-left 3 give a left margin of 3.
  marginLeft_ = std::max(ul, dl);
  marginTop_ = std::max(ul, ur);
  marginRight_ = std::max(ur, dr);
  marginBottom_ = std::max(dl, dr);
}

void KdxgFontTextTexture::MakeDC(gdi::DC& dc) {
  dc.selectBitmap(bitmap_.get());
  dc.selectFont(font_.get());
  dc.setTextCharacterExtra(charExtra_);
}

// A DC passed in must already have the font and character spacing selected, as MakeDC does;
// without one, a temporary DC is prepared here. The size is zeroed first, so it reads as empty
// when the arguments are refused.
bool KdxgFontTextTexture::MeasureText(gdi::Size& out, const char* text, bool withMargins, gdi::DC* given) {
  out = {};
  if (!window_ || !text || !font_) return false;
  gdi::DC own;
  gdi::DC* dc = given;
  if (!dc) {
    MakeDC(own);
    dc = &own;
  }
  if (!dc->textExtent(text, std::strlen(text), out)) return false;
  if (withMargins) {
    out.cx += marginLeft_ + marginRight_;
    out.cy += marginTop_ + marginBottom_;
  }
  return true;
}

bool KdxgFontTextTexture::TextRect(int x, int y, const char* text, KdxgTextRect& r, gdi::DC* dc) {
  r = KdxgTextRect{};
  if (!window_ || !bitmap_ || !font_ || x < 0 || x >= width_ || y < 0 || y >= height_ || !text) return false;
  gdi::Size sz;
  MeasureText(sz, text, false, dc);
  // The text box is widened by the outline margins and clipped to the bitmap, which keeps the copy
  // loops inside both pictures. With x 10, side margins of 2 and a text width of 50, it runs from
  // 8 to 62.
  r.left = std::max(0, x - marginLeft_);
  r.top = std::max(0, y - marginTop_);
  r.right = std::min(width_, x + marginRight_ + sz.cx);
  r.bottom = std::min(height_, y + marginBottom_ + sz.cy);
  // The reveal starts with an empty span at the left edge; CopyReveal widens it from there.
  r.revealEdge = r.revealStart = r.left;
  r.revealTop = r.revealTop2 = r.top;
  return true;
}

bool KdxgFontTextTexture::DrawText(int x, int y, const char* text, bool opaque, bool merge) {
  if (!window_ || !bitmap_ || !font_ || x < 0 || x >= width_ || y < 0 || y >= height_ || !text) return false;
  gdi::DC dc;
  MakeDC(dc);
  if (opaque) {
    dc.setBkMode(gdi::BkOpaque);
    dc.setBkColor(backColor_);
  } else {
    dc.setBkMode(gdi::BkTransparent);
  }
  const size_t n = std::strlen(text);
  // The outline copies go first so that the text proper lies on top of them; a width of 0 leaves
  // that copy out.
  dc.setTextColor(outlineColor_);
  if (outline_[0]) dc.textOut(x - outline_[0], y - outline_[0], text, n);
  if (outline_[1]) dc.textOut(x - outline_[1], y + outline_[1], text, n);
  if (outline_[2]) dc.textOut(x + outline_[2], y - outline_[2], text, n);
  if (outline_[3]) dc.textOut(x + outline_[3], y + outline_[3], text, n);
  dc.setTextColor(textColor_);
  dc.textOut(x, y, text, n);

  KdxgTextRect r;
  TextRect(x, y, text, r, &dc);
  if (r.right >= 1 && r.bottom >= 1) {
    // Merging extends a rectangle that ends exactly where the new one starts, at the same top, so
    // a reveal runs on through both as one sweep. Without margins, text ending at 20 is joined by
    // text drawn at x 20; with a left margin of 2 the second must be drawn at x 22.
    auto it = merge ? std::find_if(rects_.begin(), rects_.end(),
                                   [&](const KdxgTextRect& o) { return o.right == r.left && o.top == r.top; })
                    : rects_.end();
    if (it != rects_.end()) {
      it->right = r.right;
      it->bottom = r.bottom;
    } else {
      rects_.push_back(r);
    }
  }
  pending_ = true;
  lastRight_ = r.right;
  lastTop_ = r.top;
  return true;
}

bool KdxgFontTextTexture::Clear() {
  rects_.clear();
  if (bitmap_) std::fill(bitmap_->bits(), bitmap_->bits() + size_t(width_) * height_, 0u);
  lastRight_ = lastTop_ = 0;
  if (!texture_) return false;
  LockedRect lr;
  if (texture_->LockRect(0, lr, nullptr, 0) != Result::Ok) return false;
  for (int y = 0; y < height_; ++y) std::memset(static_cast<uint8_t*>(lr.bits) + size_t(y) * lr.pitch, 0, size_t(width_) * 4);
  texture_->UnlockRect(0);
  return true;
}

bool KdxgFontTextTexture::TransferToTexture(int mode) {
  if (!bitmap_ || !texture_) return false;
  // Nothing has been drawn since Create or Release, so there is nothing to copy.
  if (!pending_) return pending_;
  LockedRect lr;
  // A failed lock leaves the rectangles queued, so a later call can still copy them.
  if (texture_->LockRect(0, lr, nullptr, 0) != Result::Ok) return false;
  uint8_t* dst = static_cast<uint8_t*>(lr.bits);
  pending_ = mode == 1 ? CopyReveal(dst, lr.pitch) : CopyImmediate(dst, lr.pitch);
  texture_->UnlockRect(0);
  return pending_;
}

bool KdxgFontTextTexture::CopyImmediate(uint8_t* dst, int32_t pitch) {
  uint32_t* px = bitmap_->bits();
  for (const KdxgTextRect& r : rects_) {
    for (int y = r.top; y < r.bottom; ++y) {
      uint32_t* row = px + size_t(y) * width_;
      for (int x = r.left; x < r.right; ++x)
        if (row[x]) row[x] |= 0xFF000000u;
      std::memcpy(dst + size_t(y) * pitch + size_t(r.left) * 4, row + r.left, size_t(r.right - r.left) * 4);
    }
  }
  // Rectangles that were only partly revealed go too: their pixels have just been made opaque, so
  // an immediate transfer finishes a running reveal.
  rects_.clear();
  return true;  // the byte stays set, as after creation
}

// Advances only the first rectangle, so queued texts appear one after another. With steps of 4
// pixels and 32 alpha, a filled rectangle 8 wide has its left half opaque on the 8th call and its
// right half on the 9th, and is removed on the 10th.
bool KdxgFontTextTexture::CopyReveal(uint8_t* dst, int32_t pitch) {
  if (rects_.empty()) return true;
  KdxgTextRect& r = rects_.front();
  r.revealEdge = std::min(r.revealEdge + revealStep_, r.right);
  bool fading = false;
  int lastDone = 0;
  uint32_t* px = bitmap_->bits();
  for (int y = r.top; y < r.bottom; ++y) {
    uint32_t* row = px + size_t(y) * width_;
    for (int x = r.revealStart; x < r.revealEdge; ++x) {
      uint32_t p = row[x];
      if (p == 0) continue;
      unsigned a = p >> 24;
      if (a == 255) {
        lastDone = x - r.revealStart;
        continue;
      }
      a = std::min(255u, a + unsigned(fadeStep_));
      // The new alpha is stored back in the bitmap, which is how the next call knows how far this
      // pixel has faded.
      row[x] = (p & 0xFFFFFFu) | a << 24;
      fading = true;
      if (a == 255) lastDone = x - r.revealStart;
    }
    if (r.revealEdge > r.revealStart)
      std::memcpy(dst + size_t(y) * pitch + size_t(r.revealStart) * 4, row + r.revealStart,
                  size_t(r.revealEdge - r.revealStart) * 4);
  }
  // The start moves onto the opaque column found in the lowest row that has one, not past it, so
  // later calls scan and copy less.
  if (lastDone > 0) r.revealStart += lastDone;
  // The rectangle goes only after a call in which the edge is at the right and no pixel changed.
  if (r.revealEdge >= r.right && !fading) rects_.erase(rects_.begin());
  return true;
}
