/*
 * Counts coins into credits and draws the two status lines that report them. Create picks the
 * glyphs of both lines from the coin settings and writes one quad per glyph into a single vertex
 * buffer. Per frame, KCoinCreditCtrl::Update takes the coin pulse first,
 * KdxgCoinCreditCtrl::Update then derives sound, blinking and mode from it, and DrawAll draws the
 * glyphs that the mode allows. A glyph's place in lines_ is also its quad number, so WriteQuads
 * and Draw must walk the lines in the same order.
 */
#include "kesh/graphics/coin.h"

#include <chrono>
#include <cstring>

#include "kesh/error.h"
#include "kesh/graphics/vertex.h"
#include "kesh/sound/memory.h"

using namespace d3d9;

namespace {

using QuadVertex = KdxgTLVertex;
constexpr uint32_t kFvf = kKdxgTLVertexFvf;
constexpr uint32_t kBlinkPeriod = 1500, kBlinkShown = 1200;

}  // namespace

uint32_t KdxTimeGetTime() {
  using namespace std::chrono;
  // The cast wraps after about 49.7 days; unsigned subtraction of two readings still gives the
  // right interval across the wrap.
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// A zero in either setting means free play and clears both rates.
KCoinCreditCtrl::KCoinCreditCtrl(int creditSetting, int coinSetting)
    : creditsPerUnit_(creditSetting == 0 || coinSetting == 0 ? 0 : creditSetting),
      coinsPerUnit_(creditSetting == 0 || coinSetting == 0 ? 0 : coinSetting),
      freePlay_(creditSetting == 0 || coinSetting == 0) {}

bool KCoinCreditCtrl::Reset() {
  credits_ = freePlay_ ? 1 : 0;
  remainder_ = 0;
  changed_ = false;
  return true;
}

void KCoinCreditCtrl::Update(bool coinPulse) {
  pulse_ = changed_ = false;
  if (freePlay_ || !coinPulse || coinsPerUnit_ <= 0) return;
  // Each pulse is one coin. At 3 coins for 2 credits, the third coin finds remainder 2, so sets =
  // 3 / 3 = 1, two credits are added and the remainder returns to 0.
  const int sets = (remainder_ + 1) / coinsPerUnit_;
  const int c = sets * creditsPerUnit_;
  if (c > 0) credits_ = credits_ + c < kMaxCredits ? credits_ + c : kMaxCredits;
  remainder_ = (remainder_ + 1) % coinsPerUnit_;
  pulse_ = changed_ = true;
}

KdxgCoinCreditCtrl::KdxgCoinCreditCtrl() : clock_(KdxTimeGetTime) {}

KdxgCoinCreditCtrl::~KdxgCoinCreditCtrl() { Release(); }

// An empty function brings back the system clock. Create reads the clock for the blink start, so
// set it before.
void KdxgCoinCreditCtrl::SetClock(std::function<uint32_t()> clock) { clock_ = clock ? std::move(clock) : KdxTimeGetTime; }

void KdxgCoinCreditCtrl::Release() { KdxSafeRelease(vb_); }

bool KdxgCoinCreditCtrl::Create(const KdxgCoinCreditParam& p) {
  KdxSafeRelease(vb_);
  graphics_ = p.graphics;
  credits_ = p.credits;
  sound_ = p.sound;
  soundName_ = p.coinSound ? p.coinSound : "";
  layouts_ = p.layouts;
  layout_ = 0;
  mode_ = 0;
  blinkStart_ = clock_();
  lines_[0].clear();
  lines_[1].clear();
  if (!credits_ || credits_->IsFreePlay()) {
    lines_[0] = {{NumNone, 14}};
    lines_[1] = {{NumNone, 28}};
  } else if (credits_->GetCoinsPerUnit() == 1) {
    // At one coin per unit the remainder stays 0, so the glyphs for a partial payment are left
    // out.
    lines_[0] = {{NumNone, 13}, {NumCredits, 0}};
    lines_[1] = {{NumNone, 25}, {NumNone, 28}};
  } else {
    lines_[0] = {{NumNone, 13}, {NumCredits, 0},      {NumNone, 10}, {NumRemainder, 0},
                 {NumNone, 11}, {NumCoinsPerUnit, 0}, {NumNone, 12}};
    lines_[1] = {{NumNone, 25}, {NumNone, 26}, {NumCoinsNeeded, 15}, {NumNone, 27}, {NumNone, 28}};
  }
  shown_[0] = shown_[1] = true;
  blinkFirst_ = blinkSecond_ = drawSecond_ = false;
  enabled_ = true;
  if (!BuildQuads()) {
    enabled_ = false;
    return false;
  }
  return true;
}

KdxgTData* KdxgCoinCreditCtrl::Frame(int frame) const {
  if (layout_ >= layouts_.size() || !layouts_[layout_].digits) return nullptr;
  return layouts_[layout_].digits->GetData(frame);
}

int KdxgCoinCreditCtrl::FrameOf(const Glyph& g) const {
  int n = 0;
  if (credits_) {
    switch (g.number) {
      case NumCredits: n = credits_->GetCredits(); break;
      case NumRemainder: n = credits_->GetRemainder(); break;
      case NumCoinsPerUnit: n = credits_->GetCoinsPerUnit(); break;
      case NumCoinsNeeded: n = credits_->GetCoinsPerUnit() - credits_->GetRemainder(); break;
      default: n = 0;
    }
  }
  // One glyph shows one digit, so 12 credits appear as 9. The digit is added to the base frame: 2
  // coins needed with base 15 gives frame 17.
  if (n > 9) n = 9;
  if (n < 0) n = 0;
  return g.frame + n;
}

bool KdxgCoinCreditCtrl::BuildQuads() {
  if (!graphics_ || !graphics_->IsValid()) return false;
  const size_t quads = lines_[0].size() + lines_[1].size();
  if (graphics_->GetDevice()->CreateVertexBuffer(uint32_t(quads * 4 * sizeof(QuadVertex)), UsageDynamic, kFvf,
                                                 Pool::Managed, &vb_) != Result::Ok ||
      !vb_)
    return false;
  widths_.assign(layouts_.size(), {});
  for (size_t l = 0; l < layouts_.size(); ++l)
    for (const Glyph& g : lines_[1])
      if (layouts_[l].digits)
        if (KdxgTData* d = layouts_[l].digits->GetData(g.frame)) widths_[l][g.frame] = d->width;
  return WriteQuads();
}

bool KdxgCoinCreditCtrl::WriteQuads() {
  const size_t quads = lines_[0].size() + lines_[1].size();
  std::vector<QuadVertex> v(quads * 4);
  // Corners go in strip order: top left, top right, bottom left, bottom right. A glyph without
  // texture data still takes a quad, of zero size, so that later quad numbers do not shift.
  auto put = [&](size_t q, float x, float y, const KdxgTData* d) {
    const float w = d ? d->width : 0, h = d ? d->height : 0, u = d ? d->u : 0, vv = d ? d->v : 0;
    v[q * 4 + 0] = {x, y, 0, 1, 0xFFFFFFFF, 0, 0, 0};
    v[q * 4 + 1] = {x + w, y, 0, 1, 0xFFFFFFFF, 0, u, 0};
    v[q * 4 + 2] = {x, y + h, 0, 1, 0xFFFFFFFF, 0, 0, vv};
    v[q * 4 + 3] = {x + w, y + h, 0, 1, 0xFFFFFFFF, 0, u, vv};
  };
  if (layout_ < layouts_.size()) {
    const KdxgCoinLayout& L = layouts_[layout_];
    size_t q = 0;
    float x = float(L.x1);
    for (const Glyph& g : lines_[0]) {
      const KdxgTData* d = Frame(g.frame);
      put(q++, x, float(L.y1), d);
      x += d ? d->width : 0;
    }
    auto width = [&](int frame) {
      auto it = widths_[layout_].find(frame);
      return it == widths_[layout_].end() ? 0.0f : it->second;
    };
    // Frames 26, 15 and 27 form one centred row. With widths 100, 20 and 60, W is 180 and they
    // start at -90, 10 and 30 from x2. Other frames are centred alone, since no two of them show
    // in the same mode.
    const float W = width(26) + width(15) + width(27);
    for (const Glyph& g : lines_[1]) {
      const KdxgTData* d = Frame(g.frame);
      const float h = d ? d->height : 0, w = d ? d->width : 0;
      float x0;
      switch (g.frame) {
        case 26: x0 = -W / 2; break;
        case 15: x0 = width(26) - W / 2; break;
        case 27: x0 = width(26) + width(15) - W / 2; break;
        default: x0 = -w / 2;
      }
      put(q++, float(L.x2) + x0, float(L.y2) - h / 2, d);
    }
  }
  void* mem = nullptr;
  if (vb_->Lock(0, uint32_t(v.size() * sizeof(QuadVertex)), &mem, LockDiscard) != Result::Ok || !mem) return false;
  std::memcpy(mem, v.data(), v.size() * sizeof(QuadVertex));
  vb_->Unlock();
  return true;
}

void KdxgCoinCreditCtrl::Update() {
  if (!credits_) {
    shown_[0] = shown_[1] = false;
    return;
  }
  const uint32_t now = clock_();
  const uint32_t elapsed = now - blinkStart_;
  // elapsed keeps its old value here, so a blinking line stays hidden for this frame and reappears
  // on the next.
  if (elapsed > kBlinkPeriod) blinkStart_ = now;
  if (credits_->IsFreePlay()) {
    shown_[0] = true;
    mode_ = Credits;
  } else {
    // The pulse lasts until the next KCoinCreditCtrl::Update, so calling this twice in between
    // plays the sound twice.
    if (credits_->GetCoinPulse() && sound_) sound_->Play(soundName_.c_str(), true, false, 1.0f);
    shown_[0] = (credits_->GetCredits() == 0 && blinkFirst_) ? elapsed <= kBlinkShown : true;
    // Credits win over leftover coins: with 1 credit and 1 spare coin the mode is Credits.
    mode_ = credits_->GetCredits() > 0 ? Credits : credits_->GetRemainder() != 0 ? CoinsInserted : InsertCoin;
  }
  shown_[1] = !blinkSecond_ || elapsed <= kBlinkShown;
}

// The second line holds the glyphs of every mode at once, and this picks those of the current one.
// It tests the base frame, not the digit shown.
bool KdxgCoinCreditCtrl::Allowed(int line, const Glyph& g) const {
  if (line == 0) return true;
  switch (g.frame) {
    case 25: return mode_ == InsertCoin;
    case 15:
    case 26:
    case 27: return mode_ == CoinsInserted;
    case 28: return mode_ == Credits;
    default: return false;
  }
}

bool KdxgCoinCreditCtrl::DrawAll() {
  if (!shown_[0] && !shown_[1]) return true;
  if (!graphics_ || !graphics_->IsValid() || !vb_) return false;
  KdxGraphics& g = *graphics_;
  g.SetVertexFormat2D(1);
  g.SetSamplerParam(0, {FilterPoint, FilterPoint, AddressBorder, AddressBorder});
  g.GetDevice()->SetStreamSource(0, vb_, 0, sizeof(QuadVertex));
  bool ok = true;
  // Draw comes before && ok, so a failure in one line does not keep the other from being drawn.
  if (enabled_ && shown_[0]) ok = Draw(0) && ok;
  if (drawSecond_ && shown_[1]) ok = Draw(1) && ok;
  g.GetDevice()->SetTexture(0, nullptr);
  return ok;
}

bool KdxgCoinCreditCtrl::Draw(int line) {
  Device* d = graphics_->GetDevice();
  // The second line's quads follow the first's: after 2 glyphs, its first quad starts at vertex 8.
  const uint32_t first = line == 0 ? 0 : uint32_t(lines_[0].size());
  for (size_t i = 0; i < lines_[line].size(); ++i) {
    const Glyph& gl = lines_[line][i];
    if (!Allowed(line, gl)) continue;
    // The digit is chosen at draw time by texture alone, so a new count needs no vertex rewrite.
    // The quad keeps the size of the base frame, which digits of one set must therefore share.
    KdxgTData* t = Frame(FrameOf(gl));
    if (!t) continue;
    d->SetTexture(0, t->texture);
    if (d->DrawPrimitive(Primitive::TriangleStrip, (first + uint32_t(i)) * 4, 2) != Result::Ok) return false;
  }
  return true;
}
