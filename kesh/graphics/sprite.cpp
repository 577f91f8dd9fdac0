/*
 * Keeps sprites in a fixed number of slots and draws them one by one as textured four-vertex
 * strips through one shared vertex buffer. Creating a sprite takes a slot index from a free list,
 * animation copies the player's current rectangle and frame into it, and drawing gathers the
 * visible sprites, sorts them by depth and passes them to the derived class. Released sprites wait
 * in a queue that Update shortens by one per call. Drawing belongs between BeginDraw, which sets
 * the vertex format and saves the sampler states, and EndDraw, which restores them. One derived
 * class places its quads by the world matrix, the other computes screen positions itself.
 */
#include "kesh/graphics/sprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kesh/error.h"
#include "kesh/graphics/vertex.h"
#include "platform/d3d9/d3dx.h"

using namespace d3d9;

namespace {

using LVertex = KdxgLVertex;
using TLVertex = KdxgTLVertex;
constexpr uint32_t kLFvf = kKdxgLVertexFvf;
constexpr uint32_t kTLFvf = kKdxgTLVertexFvf;

// Tests that no edge is positive, not that the area is zero: {0, 0, 0, 0} is empty, {5, 5, 5, 5}
// is not.
bool emptyRect(const Rect& r) { return r.left <= 0 && r.top <= 0 && r.right <= 0 && r.bottom <= 0; }

// Texture coordinates of the source rectangle: u0, v0 (top-left), u1, v1.
bool texCoords(Texture* t, const Rect& src, float uv[4]) {
  SurfaceDesc d;
  // A zero size would divide by zero below; DrawPass skips a sprite when this returns false.
  if (t->GetLevelDesc(0, d) != Result::Ok || d.width == 0 || d.height == 0) return false;
  // Pixels become fractions of the texture: left 64 in a width of 256 gives u0 = 0.25.
  uv[0] = float(src.left) / float(d.width);
  uv[1] = float(src.top) / float(d.height);
  uv[2] = float(src.right) / float(d.width);
  uv[3] = float(src.bottom) / float(d.height);
  return true;
}

}  // namespace

// Assigning a fresh object returns all base fields to their initial values, so a field added to
// the base needs no line here.
void KdxgSBaseType::Init(int g) { *this = KdxgSBaseType(), group = g; }

void KdxgS2Type::Init(int g) {
  KdxgSBaseType::Init(g);
  // The base Init assigns the base part alone, so members of this type have to be reset
  // separately.
  texture = nullptr;
}

uint32_t KdxgSpriteFilter(int mode, float sx, float sy, float angle) {
  // Modes 1 and 2 force a filter; other values leave the choice to the scale and angle.
  if (mode == 1) return FilterLinear;
  if (mode == 2) return FilterPoint;
  const int deg100 = int(angle * 57.2957763671875f * 100.0f);
  return (sx == 1.0f && sy == 1.0f && deg100 % 90 == 0) ? FilterPoint : FilterLinear;
}

// A negative capacity becomes 0, with which CreateSprite has no slot to give. The slots themselves
// are allocated in Create.
template <class ID>
KdxgSpriteCtrlBase<ID>::KdxgSpriteCtrlBase(int capacity, bool yDown)
    : capacity_(capacity > 0 ? capacity : 0), yDown_(yDown) {}

template <class ID>
KdxgSpriteCtrlBase<ID>::~KdxgSpriteCtrlBase() {
  Release();
}

template <class ID>
bool KdxgSpriteCtrlBase<ID>::Create(KdxGraphics* graphics, KdxgTextureCtrl* textures) {
  // Checked before Release, so a call with bad arguments leaves the present sprites alone.
  if (!graphics || !graphics->IsValid() || !textures) return false;
  Release();
  graphics_ = graphics;
  textures_ = textures;
  slots_.assign(size_t(capacity_), KdxgSpriteSlot());
  free_.resize(size_t(capacity_));
  // free_ works as a stack split at used_: entries from used_ on are free. CreateSprite takes
  // free_[used_++] and a release writes free_[--used_].
  for (int i = 0; i < capacity_; ++i) free_[size_t(i)] = i;
  used_ = 0;
  // One place per slot, so DrawSprites can gather all sprites without growing the list.
  draw_.assign(size_t(capacity_), nullptr);
  animated_.clear();
  return true;
}

// Deletes the sprites at once, without the wait in the queue that ReleaseSprite gives them, and
// empties the queue too.
template <class ID>
void KdxgSpriteCtrlBase<ID>::Release() {
  KdxSafeRelease(quad_);
  for (auto& s : slots_) {
    delete s.sprite;
    delete s.player;
    delete s.ex;
  }
  slots_.clear();
  waiting_.clear();
  free_.clear();
  draw_.clear();
  animated_.clear();
  used_ = 0;
  textures_ = nullptr;
}

// A failure at any step throws, and the catch undoes the slot and returns a default-made ID. desc
// is copied, so the caller may reuse it.
template <class ID>
ID KdxgSpriteCtrlBase<ID>::CreateSprite(const KdxgS2Type& desc, const KdxgSAniParam* anim) {
  int index = -1;
  try {
    if (!created() || used_ >= capacity_) throw new VornError<ID>(ID());
    // From a new list 0, 1, 2, two calls return 0 and 1 and leave used_ at 2.
    index = free_[size_t(used_++)];
    KdxgSpriteSlot& slot = slots_[size_t(index)];
    slot.sprite = new KdxgS2Type(desc);
    // Kind 1 holds a plain Direct3D texture, so an empty source can default to the whole image:
    // 256x128 gives {0, 0, 256, 128}. For other kinds src stays as given.
    if (desc.kind == 1 && desc.texture && emptyRect(desc.src)) {
      SurfaceDesc d;
      if (static_cast<Texture*>(desc.texture)->GetLevelDesc(0, d) != Result::Ok) throw new VornError<ID>(ID());
      slot.sprite->src = {0, 0, int32_t(d.width), int32_t(d.height)};
    }
    if (anim) {
      slot.player = new KAniPlayerCtrl;
      if (!slot.player->Set(anim->name, anim->bank, anim->seq, anim->state, anim->group)) throw new VornError<ID>(ID());
      // Entered after Set has succeeded, so Animate does not meet a player that failed to load.
      animated_[index] = index;
    }
    slot.ex = new KdxgSExDataType;
  } catch (VornError<ID>* e) {
    // The value is copied out before the exception that holds it is deleted.
    ID r = e->value;
    delete e;
    // An index of -1 means the failure came before a slot was taken, so there is nothing to undo.
    // Otherwise some of the three pointers may still be null, which delete accepts, so one cleanup
    // fits each step.
    if (index >= 0) {
      KdxgSpriteSlot& slot = slots_[size_t(index)];
      delete slot.sprite;
      delete slot.player;
      delete slot.ex;
      slot = KdxgSpriteSlot();
      animated_.erase(index);
      free_[size_t(--used_)] = index;
    }
    return r;
  }
  ID id;
  id.index = index;
  return id;
}

// The slot empties at once, so GetSprite returns null, but the objects live on in the queue until
// Update reaches them. The index must lie within the capacity. It goes back on the free list in
// ReleaseGroup and ReleaseAll, not here.
template <class ID>
bool KdxgSpriteCtrlBase<ID>::ReleaseSprite(int index) {
  KdxgSpriteSlot& slot = slots_[size_t(index)];
  if (!slot.sprite && !slot.player && !slot.ex) return false;
  Waiting w;
  w.sprite.reset(slot.sprite);
  w.player.reset(slot.player);
  w.ex.reset(slot.ex);
  waiting_.push_back(std::move(w));
  slot = KdxgSpriteSlot();
  return true;
}

template <class ID>
bool KdxgSpriteCtrlBase<ID>::ReleaseGroup(int group) {
  if (!created()) return false;
  for (int i = 0; i < capacity_; ++i) {
    const KdxgS2Type* s = slots_[size_t(i)].sprite;
    if (!s || s->group != group) continue;
    ReleaseSprite(i);
    // With used_ at 3, releasing slot 1 writes free_[2] = 1 and lowers used_ to 2, so the next
    // CreateSprite gets slot 1.
    if (used_ > 0) free_[size_t(--used_)] = i;
  }
  return true;
}

template <class ID>
bool KdxgSpriteCtrlBase<ID>::ReleaseAll() {
  if (!created()) return false;
  for (int i = 0; i < capacity_; ++i) {
    ReleaseSprite(i);
    // Rebuilds the list in its first order, so new sprites number from 0 again. Slots already
    // empty just make ReleaseSprite return false.
    free_[size_t(i)] = i;
  }
  used_ = 0;
  animated_.clear();
  return true;
}

// Drops the oldest release, one per call: ten sprites released together take ten calls to be
// deleted.
template <class ID>
void KdxgSpriteCtrlBase<ID>::Update() {
  if (!waiting_.empty()) waiting_.pop_front();
}

// The group compared here is the player's, while DrawSprites and ReleaseGroup compare the
// sprite's. erase returns the next entry, so the iterator is advanced by hand only where an entry
// is kept.
template <class ID>
void KdxgSpriteCtrlBase<ID>::Animate(bool filter, int group) {
  for (auto it = animated_.begin(); it != animated_.end();) {
    KdxgSpriteSlot& slot = slots_[size_t(it->second)];
    // ReleaseGroup leaves animated_ alone, so entries for slots it emptied are removed here.
    if (!slot.sprite && !slot.player) {
      it = animated_.erase(it);
      continue;
    }
    if (filter) {
      if (!slot.player) {
        it = animated_.erase(it);
        continue;
      }
      if (slot.player->group != group) {
        ++it;
        continue;
      }
    }
    // The null test has to come before Update. On -1 the entry leaves the list, and the sprite
    // keeps its last rectangle and frame.
    if (!slot.player || slot.player->Update() == -1 || !slot.sprite) {
      it = animated_.erase(it);
      continue;
    }
    if (const KAniEntryType* e = slot.player->entry) {
      slot.sprite->src = {e->rect.left, e->rect.top, e->rect.right, e->rect.bottom};
      slot.sprite->frame = e->frame;
    }
    ++it;
  }
}

template <class ID>
bool KdxgSpriteCtrlBase<ID>::DrawSprites(bool filter, int group) {
  if (!created()) return false;
  int n = 0;
  for (auto& slot : slots_) {
    KdxgS2Type* s = slot.sprite;
    // The negated comparison also skips a sprite whose alpha is NaN.
    if (!s || (filter && s->group != group) || !s->visible || !(s->color[3] > 0.0f)) continue;
    if (filter_ && !filter_(s)) continue;
    draw_[size_t(n++)] = s;
  }
  // Larger depths are drawn first so that nearer sprites blend over them. Sprites of equal depth
  // come out in no fixed order. Places from n on hold old pointers and must not be read.
  std::sort(draw_.begin(), draw_.begin() + n, [](const KdxgS2Type* a, const KdxgS2Type* b) { return a->depth > b->depth; });
  return Draw(draw_.data(), n);
}

// Null for an index out of range and for an empty slot alike. The pointer still belongs to the
// slot.
template <class ID>
KdxgS2Type* KdxgSpriteCtrlBase<ID>::GetSprite(ID id) const {
  return id.index >= 0 && size_t(id.index) < slots_.size() ? slots_[size_t(id.index)].sprite : nullptr;
}
template <class ID>
KAniPlayerCtrl* KdxgSpriteCtrlBase<ID>::GetPlayer(ID id) const {
  return id.index >= 0 && size_t(id.index) < slots_.size() ? slots_[size_t(id.index)].player : nullptr;
}
template <class ID>
KdxgSExDataType* KdxgSpriteCtrlBase<ID>::GetExData(ID id) const {
  return id.index >= 0 && size_t(id.index) < slots_.size() ? slots_[size_t(id.index)].ex : nullptr;
}

// Adds four points per rectangle: top-left, top-right, bottom-left, bottom-right. With clear
// false, points of several sprites can be collected in one list.
template <class ID>
void KdxgSpriteCtrlBase<ID>::TransformHitRects(std::vector<KdxgPoint>& out, bool clear, ID id,
                                               const KAniHitDataType* hit) {
  if (clear) out.clear();
  const KdxgS2Type* s = GetSprite(id);
  if (!s || !hit) return;
  const float h = float(s->src.bottom - s->src.top);
  // A flip is a negative scale, which mirrors the points about the pivot.
  const float sx = s->flipX ? -s->scaleX : s->scaleX, sy = s->flipY ? -s->scaleY : s->scaleY;
  const float c = std::cos(s->angle), sn = std::sin(s->angle);
  for (const KRect& r : hit->rects) {
    const float corners[4][2] = {{float(r.left), float(r.top)},
                                 {float(r.right), float(r.top)},
                                 {float(r.left), float(r.bottom)},
                                 {float(r.right), float(r.bottom)}};
    for (const auto& p : corners) {
      float x = p[0], y = p[1];
      // The rectangles count y downwards; for a y-up control they are mirrored in the source
      // height: with h = 32, y = 8 becomes 24.
      if (!yDown_) y = h - y;
      // With pivot 16 and scale 2, x = 20 becomes 8, or -8 when flipped.
      x = (x - s->pivotX) * sx;
      y = (y - s->pivotY) * sy;
      out.push_back({x * c - y * sn + s->x, x * sn + y * c + s->y});
    }
  }
}

// The texture pointer carries no type, so kind must match what was stored. Kind 0 picks the
// texture by frame; kind 1 has a single texture and ignores the frame.
template <class ID>
Texture* KdxgSpriteCtrlBase<ID>::SpriteTexture(const KdxgS2Type& s) const {
  if (!s.texture) return nullptr;
  if (s.kind == 0) return static_cast<KdxgTexture*>(s.texture)->GetD3DTexture(s.frame);
  if (s.kind == 1) return static_cast<Texture*>(s.texture);
  return nullptr;
}

template <class ID>
void KdxgSpriteCtrlBase<ID>::ApplyBlendState(const KdxgS2Type& s) {
  // Going through the graphics setters means that neighbouring sprites with equal states cause no
  // further sets.
  KdxGraphics& g = *graphics_;
  g.SetTextureStageState(0, TSS::AlphaOp, uint32_t(s.alphaOp));
  g.SetTextureStageState(0, TSS::ColorOp, uint32_t(s.colorOp));
  g.SetRenderState(RS::BlendOp, uint32_t(s.blendOp));
  g.SetRenderState(RS::SrcBlend, uint32_t(s.srcBlend));
  g.SetRenderState(RS::DestBlend, uint32_t(s.destBlend));
  const uint32_t f = KdxgSpriteFilter(s.filter, s.scaleX, s.scaleY, s.angle);
  g.SetSamplerState(0, SS::MinFilter, f);
  g.SetSamplerState(0, SS::MagFilter, f);
  g.SetSamplerState(0, SS::AddressU, uint32_t(s.addressU));
  g.SetSamplerState(0, SS::AddressV, uint32_t(s.addressV));
}

// There is one set of saved values, so BeginDraw and EndDraw pairs cannot be nested.
template <class ID>
bool KdxgSpriteCtrlBase<ID>::SaveSamplers() {
  Device* d = graphics_ ? graphics_->GetDevice() : nullptr;
  if (!d) return false;
  d->GetSamplerState(0, SS::MinFilter, saved_[0]);
  d->GetSamplerState(0, SS::MagFilter, saved_[1]);
  d->GetSamplerState(0, SS::AddressU, saved_[2]);
  d->GetSamplerState(0, SS::AddressV, saved_[3]);
  // Resets depth to the far value, so what was drawn before does not hide the sprites.
  d->Clear(ClearZBuffer, 0, 1.0f, 0);
  return true;
}

// Relies on saved_ from a preceding BeginDraw. Operations and blend factors are not saved but
// return to the values SetDefaultStates gives stage 0.
template <class ID>
bool KdxgSpriteCtrlBase<ID>::EndDraw() {
  if (!graphics_ || !graphics_->IsValid()) return false;
  KdxGraphics& g = *graphics_;
  g.SetSamplerState(0, SS::MinFilter, saved_[0]);
  g.SetSamplerState(0, SS::MagFilter, saved_[1]);
  g.SetSamplerState(0, SS::AddressU, saved_[2]);
  g.SetSamplerState(0, SS::AddressV, saved_[3]);
  g.SetTextureStageState(0, TSS::ColorOp, OpModulate);
  g.SetTextureStageState(0, TSS::AlphaOp, OpModulate);
  g.SetRenderState(RS::SrcBlend, BlendSrcAlpha);
  g.SetRenderState(RS::DestBlend, BlendInvSrcAlpha);
  return true;
}

template <class ID>
bool KdxgSpriteCtrlBase<ID>::CreateQuad(uint32_t bytes, uint32_t fvf) {
  if (graphics_->GetDevice()->CreateVertexBuffer(bytes, UsageDynamic, fvf, Pool::Managed, &quad_) != Result::Ok ||
      !quad_) {
    // Undoes the base Create as well, so a false result leaves no half-made control.
    Release();
    return false;
  }
  return true;
}

// One pass over the sorted sprites: `write` fills the quad's four vertices
// (and sets what else the sprite needs) for each sprite with a texture.
template <class ID>
template <class Write>
bool KdxgSpriteCtrlBase<ID>::DrawPass(KdxgS2Type** sprites, int count, uint32_t stride, Write write) {
  if (!created() || !quad_) return false;
  KdxGraphics& g = *graphics_;
  Device* d = g.GetDevice();
  // Turning or mirroring can reverse the winding of a quad, and culling would then drop it.
  const uint32_t cull = g.SetRenderState(RS::CullMode, CullNone);
  bool ok = d->SetStreamSource(0, quad_, 0, stride) == Result::Ok;
  for (int i = 0; ok && i < count; ++i) {
    const KdxgS2Type& s = *sprites[i];
    Texture* t = SpriteTexture(s);
    float uv[4];
    // A sprite without a usable texture is passed over and does not count as a failure, unlike a
    // failed lock or draw.
    if (!t || !texCoords(t, s.src, uv)) continue;
    void* mem = nullptr;
    // Each sprite reuses the same four vertices; discarding lets the driver supply new memory
    // instead of waiting for the previous draw to finish with them.
    if (quad_->Lock(0, 4 * stride, &mem, LockDiscard) != Result::Ok || !mem) {
      ok = false;
      break;
    }
    write(s, uv, mem);
    quad_->Unlock();
    ApplyBlendState(s);
    if (s.scissorOn) {
      g.SetRenderState(RS::ScissorTestEnable, 1);
      d->SetScissorRect(s.scissor);
    }
    d->SetTexture(0, t);
    ok = d->DrawPrimitive(Primitive::TriangleStrip, 0, 2) == Result::Ok;
    // Switched off after the sprite's own draw, so the next one is not clipped by this rectangle.
    if (s.scissorOn) g.SetRenderState(RS::ScissorTestEnable, 0);
  }
  // Errors leave the loop instead of returning, so the unbinding and the cull mode below are
  // reached either way.
  d->SetTexture(0, nullptr);
  if (cull != KdxGraphics::kFailed && cull != KdxGraphics::kNoDevice) g.SetRenderState(RS::CullMode, cull);
  return ok;
}

// The template bodies are in this file, so other files can link only to the types instantiated
// here; a new ID type needs its own line.
template class KdxgSpriteCtrlBase<KLSPRITEID>;
template class KdxgSpriteCtrlBase<KTLSPRITEID>;

bool KdxgLSpriteCtrl::Create(KdxGraphics* graphics, KdxgTextureCtrl* textures) {
  // The order matters: CreateQuad uses the graphics pointer that the base Create stores.
  return KdxgSpriteCtrlBase::Create(graphics, textures) && CreateQuad(4 * sizeof(LVertex), kLFvf);
}

bool KdxgTLSpriteCtrl::Create(KdxGraphics* graphics, KdxgTextureCtrl* textures) {
  return KdxgSpriteCtrlBase::Create(graphics, textures) && CreateQuad(4 * sizeof(TLVertex), kTLFvf);
}

bool KdxgLSpriteCtrl::BeginDraw() {
  // Fog 0 leaves the current fog state as it is.
  if (!graphics_ || !graphics_->SetVertexFormat3D(0, 1)) return false;
  return SaveSamplers();
}

bool KdxgTLSpriteCtrl::BeginDraw() {
  if (!graphics_ || !graphics_->SetVertexFormat2D(1)) return false;
  return SaveSamplers();
}

bool KdxgLSpriteCtrl::Draw(KdxgS2Type** sprites, int count) {
  return DrawPass(sprites, count, sizeof(LVertex), [this](const KdxgS2Type& s, const float uv[4], void* mem) {
    const float w = float(s.src.right - s.src.left), h = float(s.src.bottom - s.src.top);
    // Corners are measured from the pivot, which becomes the origin: width 32, pivot 16 and scale
    // 2 give -32 to 32.
    float x0 = -s.pivotX * s.scaleX, x1 = (w - s.pivotX) * s.scaleX;
    float y0 = -s.pivotY * s.scaleY, y1 = (h - s.pivotY) * s.scaleY;
    float u0 = uv[0], u1 = uv[2], vLow = uv[3], vHigh = uv[1];  // y0 takes the bottom row
    if (s.flipX) std::swap(u0, u1), x0 -= 1, x1 -= 1;
    if (s.flipY) std::swap(vLow, vHigh), y0 += 1, y1 += 1;
    // Diffuse multiplies the texture under the modulate operation; specular is added afterwards,
    // so it can brighten a sprite beyond its texture.
    const uint32_t diffuse = KdxgArgb(s.color[0], s.color[1], s.color[2], s.color[3]);
    const uint32_t specular = KdxgArgb(s.added[0], s.added[1], s.added[2], s.added[3]);
    const LVertex v[4] = {{x0, y0, 0, diffuse, specular, u0, vLow},
                          {x0, y1, 0, diffuse, specular, u0, vHigh},
                          {x1, y0, 0, diffuse, specular, u1, vLow},
                          {x1, y1, 0, diffuse, specular, u1, vHigh}};
    std::memcpy(mem, v, sizeof v);
    // The rotation comes first, while the pivot is at the origin, so the sprite turns about its
    // pivot and is then moved to x, y.
    graphics_->GetDevice()->SetTransform(TS::World, matrixRotationZ(s.angle) * matrixTranslation(s.x, s.y, 0));
  });
}

bool KdxgTLSpriteCtrl::Draw(KdxgS2Type** sprites, int count) {
  return DrawPass(sprites, count, sizeof(TLVertex), [](const KdxgS2Type& s, const float uv[4], void* mem) {
    const float w = float(s.src.right - s.src.left), h = float(s.src.bottom - s.src.top);
    float u0 = uv[0], u1 = uv[2], v0 = uv[1], v1 = uv[3];
    float px = s.x, py = s.y;
    if (s.flipX) std::swap(u0, u1), px -= 1;
    if (s.flipY) std::swap(v0, v1), py -= 1;
    // Points are row vectors, so the factors apply from left to right. Without rotation, width 32,
    // pivot 16, scale 2 and x = 100 put the edges at 68 and 132.
    const Matrix m = matrixRotationZ(s.angle) * matrixScaling(s.scaleX, s.scaleY, 1) * matrixTranslation(px, py, 0);
    const float cx[4] = {-s.pivotX, w - s.pivotX, -s.pivotX, w - s.pivotX};
    const float cy[4] = {-s.pivotY, -s.pivotY, h - s.pivotY, h - s.pivotY};
    // Same corner order as cx and cy: top-left, top-right, bottom-left, bottom-right, which the
    // triangle strip needs.
    const float cu[4] = {u0, u1, u0, u1}, cv[4] = {v0, v0, v1, v1};
    const uint32_t diffuse = KdxgArgb(s.color[0], s.color[1], s.color[2], s.color[3]);
    const uint32_t specular = KdxgArgb(s.added[0], s.added[1], s.added[2], s.added[3]);
    TLVertex v[4];
    for (int k = 0; k < 4; ++k) {
      Vector3 p = vec3TransformCoord({cx[k], cy[k], 0}, m);
      // The device does not transform this vertex format, so the positions are final pixels; a w
      // term of 1 means no perspective.
      v[k] = {p.x, p.y, 0, 1.0f, diffuse, specular, cu[k], cv[k]};
    }
    std::memcpy(mem, v, sizeof v);
  });
}
