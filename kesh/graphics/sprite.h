// Sprites: textured rectangles with position, pivot, scale, rotation, colours,
// flips, scissor, blend settings and a depth that orders them. A controller
// keeps a fixed table of slots, animates sprites and draws them sorted, as 3D
// quads seen through the camera (L) or as screen quads (TL).
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kesh/data/anim.h"
#include "kesh/graphics/graphics.h"
#include "kesh/graphics/texture.h"

class KdxgSBaseType {
public:
  virtual ~KdxgSBaseType() = default;
  virtual void Init(int group);

  int kind = 0;  // 0 texture object and frame, 1 device texture; others never drawn
  int group = 0;
  int alphaOp = d3d9::OpModulate, colorOp = d3d9::OpModulate;
  int blendOp = d3d9::BlendOpAdd, srcBlend = d3d9::BlendSrcAlpha, destBlend = d3d9::BlendInvSrcAlpha;
  int filter = 0;  // 0 automatic, 1 linear, 2 point
  int addressU = d3d9::AddressClamp, addressV = d3d9::AddressClamp;
  d3d9::Rect scissor{0, 0, 0, 0};
  bool scissorOn = false;
  float x = 0, y = 0;
  float pivotX = 0, pivotY = 0;
  float scaleX = 1, scaleY = 1;
  d3d9::Rect src{0, 0, 0, 0};
  float color[4] = {1, 1, 1, 1};  // r, g, b, a
  float added[4] = {0, 0, 0, 0};
  float angle = 0;  // radians
  float depth = 0;
  bool flipX = false, flipY = false;
  bool visible = true;
  int frame = 0;
};

class KdxgS2Type : public KdxgSBaseType {
public:
  void Init(int group) override;
  // kind 0: a KdxgTexture; kind 1: a d3d9::Texture
  void* texture = nullptr;
};

struct KdxgSExDataType {
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;
};

// The sequence a new sprite plays (see KAniPlayerCtrl::Set).
struct KdxgSAniParam {
  std::string name;
  KAniBankCtrlType* bank = nullptr;
  int seq = 0;
  int state = KAniPlayerCtrl::Forward;
  int group = 0;
};

struct KLSPRITEID {
  int index = -1;
  bool IsValid() const { return index >= 0; }
};
struct KTLSPRITEID {
  int index = -1;
  bool IsValid() const { return index >= 0; }
};

struct KdxgSpriteSlot {
  KdxgS2Type* sprite = nullptr;
  KAniPlayerCtrl* player = nullptr;
  KdxgSExDataType* ex = nullptr;
};

struct KdxgPoint {
  float x, y;
};

template <class ID>
class KdxgSpriteCtrlBase {
public:
  KdxgSpriteCtrlBase(int capacity, bool yDown);

  virtual void TransformHitRects(std::vector<KdxgPoint>& out, bool clear, ID slot, const KAniHitDataType* hit);
  virtual bool Draw(KdxgS2Type** sprites, int count) = 0;
  virtual ~KdxgSpriteCtrlBase();
  virtual bool Create(KdxGraphics* graphics, KdxgTextureCtrl* textures);
  virtual void Release();
  virtual bool BeginDraw() = 0;
  virtual bool EndDraw();

  ID CreateSprite(const KdxgS2Type& desc, const KdxgSAniParam* anim = nullptr);
  bool ReleaseGroup(int group);
  bool ReleaseAll();
  void Update();
  void Animate(bool filter, int group);
  bool DrawSprites(bool filter, int group);

  KdxgS2Type* GetSprite(ID id) const;
  KAniPlayerCtrl* GetPlayer(ID id) const;
  KdxgSExDataType* GetExData(ID id) const;
  // Called for each sprite about to be drawn; false leaves it out.
  void SetFilter(bool (*filter)(KdxgS2Type*)) { filter_ = filter; }

  int GetCapacity() const { return capacity_; }
  int GetUsedCount() const { return used_; }
  size_t GetWaitingCount() const { return waiting_.size(); }
  size_t GetAnimatedCount() const { return animated_.size(); }

protected:
  struct Waiting {
    std::unique_ptr<KdxgS2Type> sprite;
    std::unique_ptr<KAniPlayerCtrl> player;
    std::unique_ptr<KdxgSExDataType> ex;
  };
  bool ReleaseSprite(int index);
  bool created() const { return textures_ != nullptr; }
  // The texture a sprite is drawn with, null when it has none.
  d3d9::Texture* SpriteTexture(const KdxgS2Type& s) const;
  void ApplyBlendState(const KdxgS2Type& s);
  bool SaveSamplers();
  bool CreateQuad(uint32_t bytes, uint32_t fvf);
  template <class Write>
  bool DrawPass(KdxgS2Type** sprites, int count, uint32_t stride, Write write);

  int capacity_;
  bool yDown_;
  std::map<int, int> animated_;
  std::vector<KdxgSpriteSlot> slots_;
  std::vector<int> free_;
  int used_ = 0;
  std::vector<KdxgS2Type*> draw_;
  std::deque<Waiting> waiting_;
  KdxGraphics* graphics_ = nullptr;
  KdxgTextureCtrl* textures_ = nullptr;
  bool (*filter_)(KdxgS2Type*) = nullptr;
  d3d9::VertexBuffer* quad_ = nullptr;
  uint32_t saved_[4] = {d3d9::FilterPoint, d3d9::FilterPoint, d3d9::AddressClamp, d3d9::AddressClamp};
};

extern template class KdxgSpriteCtrlBase<KLSPRITEID>;
extern template class KdxgSpriteCtrlBase<KTLSPRITEID>;

class KdxgLSpriteCtrl : public KdxgSpriteCtrlBase<KLSPRITEID> {
public:
  explicit KdxgLSpriteCtrl(int capacity) : KdxgSpriteCtrlBase(capacity, false) {}
  bool Draw(KdxgS2Type** sprites, int count) override;
  bool Create(KdxGraphics* graphics, KdxgTextureCtrl* textures) override;
  bool BeginDraw() override;
};

class KdxgTLSpriteCtrl : public KdxgSpriteCtrlBase<KTLSPRITEID> {
public:
  explicit KdxgTLSpriteCtrl(int capacity) : KdxgSpriteCtrlBase(capacity, true) {}
  bool Draw(KdxgS2Type** sprites, int count) override;
  bool Create(KdxGraphics* graphics, KdxgTextureCtrl* textures) override;
  bool BeginDraw() override;
};

// The sampler filter a sprite's filter mode, scale and angle give.
uint32_t KdxgSpriteFilter(int mode, float scaleX, float scaleY, float angle);
