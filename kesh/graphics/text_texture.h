// Text drawn into a 32-bit picture and copied into an A8R8G8B8 texture that a
// sprite shows: an optional opaque background, up to four outline copies in a
// second colour (a drop shadow), and either an immediate copy or a reveal
// that moves left to right and fades the text in over several transfers.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/window.h"
#include "platform/gdi/text.h"

struct KdxgFontTextCreateParam {
  d3d9::Window* window = nullptr;
  d3d9::Device* device = nullptr;
  int width = 0, height = 0;
  int fontHeight = 0;
  int charExtra = 0;
  int reserved = 0;  // kept, never used
  const char* faceName = nullptr;
};

// A touched area of the picture and how far its reveal has got.
struct KdxgTextRect {
  int left, top, right, bottom;
  int revealEdge, revealTop, revealStart, revealTop2;
};

class KdxgFontTextTexture {
public:
  KdxgFontTextTexture() { Init(); }
  virtual ~KdxgFontTextTexture();
  KdxgFontTextTexture(const KdxgFontTextTexture&) = delete;
  KdxgFontTextTexture& operator=(const KdxgFontTextTexture&) = delete;

  bool Create(const KdxgFontTextCreateParam& p);
  void Release();
  void SetOutlineWidths(int upLeft, int downLeft, int upRight, int downRight);
  bool DrawText(int x, int y, const char* text, bool opaque, bool merge);
  bool MeasureText(gdi::Size& out, const char* text, bool withMargins, gdi::DC* dc = nullptr);
  // The rectangle DrawText would record for the text, without drawing it;
  // false where DrawText fails.
  bool TextRect(int x, int y, const char* text, KdxgTextRect& out, gdi::DC* dc = nullptr);
  bool Clear();
  bool TransferToTexture(int mode);  // 1 reveal, otherwise immediate
  bool Update(int mode) { return TransferToTexture(mode); }

  void SetTextColor(gdi::ColorRef c) { textColor_ = c; }
  void SetBackColor(gdi::ColorRef c) { backColor_ = c; }
  void SetOutlineColor(gdi::ColorRef c) { outlineColor_ = c; }
  gdi::ColorRef GetOutlineColor() const { return outlineColor_; }
  void SetRevealStep(int pixels) { revealStep_ = pixels; }
  void SetFadeStep(int alpha) { fadeStep_ = alpha; }

  d3d9::Texture* GetTexture() const { return texture_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  int GetFontHeight() const { return fontHeight_; }
  // Right edge and top of the text drawn last.
  int GetLastRight() const { return lastRight_; }
  int GetLastTop() const { return lastTop_; }
  const std::vector<KdxgTextRect>& GetRects() const { return rects_; }
  const uint32_t* GetBits() const { return bitmap_ ? bitmap_->bits() : nullptr; }
  bool IsPending() const { return pending_; }

private:
  void Init();
  bool CopyImmediate(uint8_t* dst, int32_t pitch);
  bool CopyReveal(uint8_t* dst, int32_t pitch);
  void MakeDC(gdi::DC& dc);

  d3d9::Window* window_;
  d3d9::Device* device_;
  d3d9::Texture* texture_;
  std::unique_ptr<gdi::Bitmap> bitmap_;
  std::unique_ptr<gdi::Font> font_;
  int width_, height_;
  gdi::LogFont logFont_;
  gdi::ColorRef textColor_, backColor_, outlineColor_;
  int outline_[4];  // up-left, down-left, up-right, down-right
  int marginLeft_, marginTop_, marginRight_, marginBottom_;
  int charExtra_;
  int reserved_;
  int fontHeight_;
  int revealStep_, fadeStep_;
  int lastRight_, lastTop_;
  std::vector<KdxgTextRect> rects_;
  bool pending_;
  bool savedSmoothing_;
  bool smoothingSaved_;
};
