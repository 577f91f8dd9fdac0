// Sprite slots, groups, deferred frees, animation, depth order, per-sprite
// state and the vertices both controllers write, against the recording device.
#include "kesh/graphics/camera.h"
#include "kesh/graphics/sprite.h"
#include "platform/d3d9/d3dx.h"

#include "fake_device.h"
#include "kesh/graphics/vertex.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace d3d9;

namespace {


// Copies the bytes recorded for a draw into typed vertices. V must match the vertex format of the
// controller that drew, or the fields are read from the wrong offsets.
template <class V>
std::vector<V> verts(const FakeDraw& d) {
  std::vector<V> v(d.vertices.size() / sizeof(V));
  std::memcpy(v.data(), d.vertices.data(), v.size() * sizeof(V));
  return v;
}

// Gives each test a windowed graphics object on the recording device and a texture controller
// joined to it; the tests create their own sprite controllers on top.
class SpriteTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(g.Create({&window, 0, 0, false}));
    ASSERT_TRUE(g.ChangeScreenMode(true));
    ASSERT_TRUE(textures.Create(g.GetDevice()));
    ASSERT_TRUE(g.SetTextureCtrl(&textures));
  }
  FakeDevice& dev() { return *fake.device(); }
  Texture* texture(uint32_t w, uint32_t h) {
    Texture* t = nullptr;
    EXPECT_EQ(dev().CreateTexture(w, h, 1, 0, FmtA8R8G8B8, Pool::Managed, &t), Result::Ok);
    // The texture is reference counted, so the deleter gives back the creation reference with
    // Release instead of deleting the object.
    owned.emplace_back(t, [](Texture* p) { p->Release(); });
    return t;
  }
  // A sprite that will be drawn: kind 1, with a texture, and the source rectangle as Init leaves
  // it, which CreateSprite widens to the whole texture.
  KdxgS2Type sprite(Texture* t, int group = 0, float depth = 0) {
    KdxgS2Type s;
    s.Init(group);
    s.kind = 1;
    s.texture = t;
    s.depth = depth;
    return s;
  }

  FakeInstall fake;
  Window window{"test", 640, 480};
  KdxGraphics g;
  KdxgTextureCtrl textures;
  // Declared last and so destroyed first: the textures are released while the device and both
  // controllers still exist.
  std::vector<std::unique_ptr<Texture, void (*)(Texture*)>> owned;
};

TEST_F(SpriteTest, SlotsComeFromTheFreeStackAndGroupsGiveThemBackLastFirst) {
  KdxgLSpriteCtrl two(2);
  ASSERT_TRUE(two.Create(&g, &textures));
  Texture* t = texture(16, 16);
  EXPECT_EQ(two.CreateSprite(sprite(t, 1)).index, 0);
  EXPECT_EQ(two.CreateSprite(sprite(t, 2)).index, 1);
  // Both slots are in use, so creation fails with an invalid id and leaves the count at 2.
  EXPECT_FALSE(two.CreateSprite(sprite(t, 1)).IsValid());
  EXPECT_EQ(two.GetUsedCount(), 2);
  ASSERT_TRUE(two.ReleaseGroup(1));
  EXPECT_EQ(two.GetUsedCount(), 1);
  EXPECT_EQ(two.CreateSprite(sprite(t, 3)).index, 0);

  KdxgTLSpriteCtrl c(8);
  ASSERT_TRUE(c.Create(&g, &textures));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(c.CreateSprite(sprite(t, 5)).index, i);
  ASSERT_EQ(c.CreateSprite(sprite(t, 6)).index, 3);
  // Slots 0, 1 and 2 are pushed back in that order, so the next three sprites get 2, 1 and 0. Only
  // then does the stack reach slot 4, which was never used.
  c.ReleaseGroup(5);
  EXPECT_EQ(c.GetSprite(KTLSPRITEID{0}), nullptr);
  EXPECT_NE(c.GetSprite(KTLSPRITEID{3}), nullptr);
  int order[3];
  for (int& o : order) o = c.CreateSprite(sprite(t, 7)).index;
  EXPECT_EQ(order[0], 2);
  EXPECT_EQ(order[1], 1);
  EXPECT_EQ(order[2], 0);
  EXPECT_EQ(c.CreateSprite(sprite(t, 7)).index, 4);
  // everything back: the stack starts from slot 0 again
  ASSERT_TRUE(c.ReleaseAll());
  EXPECT_EQ(c.GetUsedCount(), 0);
  EXPECT_EQ(c.CreateSprite(sprite(t, 7)).index, 0);

  // A controller without a successful Create refuses both creating and drawing.
  KdxgLSpriteCtrl closed(4);
  EXPECT_FALSE(closed.CreateSprite(sprite(t)).IsValid());
  EXPECT_FALSE(closed.DrawSprites(false, 0));
}

TEST_F(SpriteTest, ReleasedSpritesAreFreedOneAFrameOldestFirst) {
  KdxgLSpriteCtrl c(16);
  ASSERT_TRUE(c.Create(&g, &textures));
  Texture* t = texture(16, 16);
  for (int i = 0; i < 10; ++i) c.CreateSprite(sprite(t, 9));
  c.CreateSprite(sprite(t, 1));
  c.ReleaseGroup(9);
  // Released sprites move to a waiting list, and each Update takes one off it, so freeing a large
  // group is spread over several frames.
  EXPECT_EQ(c.GetWaitingCount(), 10u);
  // the slots are free at once
  EXPECT_EQ(c.GetUsedCount(), 1);
  for (int frame = 1; frame <= 10; ++frame) {
    c.Update();
    EXPECT_EQ(c.GetWaitingCount(), size_t(10 - frame));
  }
  // One more Update with nothing waiting must do no harm.
  c.Update();
  EXPECT_EQ(c.GetWaitingCount(), 0u);
  // The sprite of group 1 was created eleventh and so holds slot 10; freeing the ten others must
  // not touch it.
  EXPECT_NE(c.GetSprite(KLSPRITEID{10}), nullptr);
}

TEST_F(SpriteTest, DrawsVisibleSpritesByDepthLargestFirst) {
  KdxgTLSpriteCtrl c(16);
  ASSERT_TRUE(c.Create(&g, &textures));
  Texture* t5 = texture(8, 8);
  Texture* t1 = texture(8, 8);
  Texture* t3 = texture(8, 8);
  Texture* hidden = texture(8, 8);
  c.CreateSprite(sprite(t5, 0, 5));
  c.CreateSprite(sprite(t1, 0, 1));
  c.CreateSprite(sprite(t3, 2, 3));
  // The sprites that must be skipped all have depth 9. If one got through it would be drawn first,
  // ahead of t5, and the count of three would be wrong too.
  KdxgS2Type s = sprite(hidden, 0, 9);
  // Alpha 0 is enough to leave a sprite out, even though it is still marked visible.
  s.color[3] = 0;
  c.CreateSprite(s);
  s = sprite(hidden, 0, 9);
  s.visible = false;
  c.CreateSprite(s);
  s = sprite(hidden, 0, 9);
  s.kind = 2;  // never drawn
  c.CreateSprite(s);
  s = sprite(nullptr, 0, 9);  // no texture: skipped
  // Given by hand because there is no texture to take a size from.
  s.src = {0, 0, 8, 8};
  c.CreateSprite(s);

  ASSERT_TRUE(c.BeginDraw());
  ASSERT_TRUE(c.DrawSprites(false, 0));
  ASSERT_TRUE(c.EndDraw());
  ASSERT_EQ(dev().draws.size(), 3u);
  EXPECT_EQ(dev().draws[0].texture, t5);
  EXPECT_EQ(dev().draws[1].texture, t3);
  EXPECT_EQ(dev().draws[2].texture, t1);

  dev().draws.clear();
  // With true only the sprites of the given group are drawn; with false the group number is
  // ignored.
  c.DrawSprites(true, 2);
  ASSERT_EQ(dev().draws.size(), 1u);
  EXPECT_EQ(dev().draws[0].texture, t3);

  dev().draws.clear();
  // The filter sees each sprite, and false leaves it out: depth 5 goes, depths 3 and 1 remain in
  // order.
  c.SetFilter([](KdxgS2Type* sp) { return sp->depth != 5; });
  c.DrawSprites(false, 0);
  ASSERT_EQ(dev().draws.size(), 2u);
  EXPECT_EQ(dev().draws[0].texture, t3);
}

// Mode 0 picks the filter itself, while modes 1 and 2 force linear and point whatever the scale
// and angle. A quarter turn at scale 2 is still linear, since both conditions have to hold. The
// float 3.1415927 is only close to pi, yet must count as a right angle.
TEST_F(SpriteTest, AutomaticFilterIsPointOnlyForUnscaledRightAngles) {
  struct Case {
    int mode;
    float sx, sy, angle;
    uint32_t filter;
  } cases[] = {
      {0, 1, 1, 0, FilterPoint},         {0, 1, 1, 0.1f, FilterLinear},       {0, 2, 1, 0, FilterLinear},
      {0, 2, 1, 1.5707964f, FilterLinear}, {0, 1, 1, 3.1415927f, FilterPoint}, {0, 1, 0.5f, 0, FilterLinear},
      {1, 1, 1, 0, FilterLinear},        {2, 3, 1, 0.1f, FilterPoint},
  };
  for (const Case& k : cases)
    EXPECT_EQ(KdxgSpriteFilter(k.mode, k.sx, k.sy, k.angle), k.filter) << k.mode << " " << k.sx << " " << k.angle;

  // what a drawn sprite sets, and what EndDraw puts back
  KdxgTLSpriteCtrl c(4);
  ASSERT_TRUE(c.Create(&g, &textures));
  // Set before drawing to something other than what the last sprite uses, which is point, so that
  // the value found after EndDraw shows a real restore.
  dev().SetSamplerState(0, SS::MinFilter, FilterLinear);
  KdxgS2Type s = sprite(texture(8, 8));
  s.angle = 0.1f;
  s.addressU = AddressBorder;
  s.srcBlend = BlendOne;
  c.CreateSprite(s);
  // Without the rotation the second sprite changes to point filtering, while the border addressing
  // and the blend stay as set on s.
  s.angle = 0;
  c.CreateSprite(s);
  c.BeginDraw();
  c.DrawSprites(false, 0);
  ASSERT_EQ(dev().draws.size(), 2u);
  EXPECT_EQ(dev().draws[0].minFilter, uint32_t(FilterLinear));
  EXPECT_EQ(dev().draws[1].magFilter, uint32_t(FilterPoint));
  EXPECT_EQ(dev().draws[1].addressU, uint32_t(AddressBorder));
  // DrawSprites leaves the last sprite's blend on the device; only EndDraw brings back the
  // default.
  EXPECT_EQ(dev().rs[uint32_t(RS::SrcBlend)], uint32_t(BlendOne));
  c.EndDraw();
  EXPECT_EQ(dev().ss[std::make_pair(0u, uint32_t(SS::MinFilter))], uint32_t(FilterLinear));
  EXPECT_EQ(dev().ss[std::make_pair(0u, uint32_t(SS::AddressU))], uint32_t(AddressClamp));
  EXPECT_EQ(dev().rs[uint32_t(RS::SrcBlend)], uint32_t(BlendSrcAlpha));
}

TEST_F(SpriteTest, LSpriteQuadIsYUpWithPivotScaleFlipsAndWorldTransform) {
  KdxgLSpriteCtrl c(4);
  ASSERT_TRUE(c.Create(&g, &textures));
  // One quad of four vertices at 28 bytes each.
  ASSERT_EQ(dev().vertexBuffers.back()->bytes.size(), 112u);
  EXPECT_EQ(dev().vertexBuffers.back()->fvf, 0x1C2u);
  Texture* t = texture(256, 64);
  KLSPRITEID id = c.CreateSprite(sprite(t));
  const KdxgS2Type* made = c.GetSprite(id);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->src.right, 256);  // the whole texture for an empty rectangle
  EXPECT_EQ(made->src.bottom, 64);

  // Vertices are relative to the pivot and scaled. The source is 64 wide and the pivot at 16, so
  // with scale 2 x runs from -32 to 96; 32 high with pivot 8, y runs from -8 to 24. In the 256x64
  // texture u goes from 64/256 = 0.25 to 128/256 = 0.5, and v is 32/64 = 0.5 at the low edge.
  KdxgS2Type s = sprite(t, 0, 1);
  s.src = {64, 0, 128, 32};
  s.pivotX = 16, s.pivotY = 8;
  s.scaleX = 2;
  s.x = 100, s.y = 50;
  s.angle = 0.5f;
  s.color[0] = 0.5f;
  s.added[2] = 1.0f;
  c.CreateSprite(s);
  s.flipX = s.flipY = true;
  s.depth = 0.5f;
  s.scissorOn = true;
  s.scissor = {1, 2, 3, 4};
  c.CreateSprite(s);
  c.BeginDraw();
  EXPECT_EQ(dev().fvf, 0x1C2u);
  dev().draws.clear();
  ASSERT_TRUE(c.DrawSprites(true, 0));
  ASSERT_EQ(dev().draws.size(), 3u);  // depths 1, 0.5, then the whole-texture sprite at 0
  std::vector<KdxgLVertex> v = verts<KdxgLVertex>(dev().draws[0]);
  ASSERT_EQ(v.size(), 4u);
  // left-low, left-high, right-low, right-high; the low corners take the bottom texel row
  EXPECT_FLOAT_EQ(v[0].x, -32); EXPECT_FLOAT_EQ(v[0].y, -8);
  EXPECT_FLOAT_EQ(v[1].x, -32); EXPECT_FLOAT_EQ(v[1].y, 24);
  EXPECT_FLOAT_EQ(v[3].x, 96); EXPECT_FLOAT_EQ(v[3].y, 24);
  EXPECT_FLOAT_EQ(v[0].u, 0.25f); EXPECT_FLOAT_EQ(v[0].v, 0.5f);
  EXPECT_FLOAT_EQ(v[1].v, 0.0f);
  EXPECT_FLOAT_EQ(v[3].u, 0.5f);
  // color multiplies and goes to diffuse: red 0.5 becomes 80 and the rest stay FF. added goes to
  // specular, where blue 1.0 becomes FF.
  EXPECT_EQ(v[0].diffuse, 0xFF80FFFFu);
  EXPECT_EQ(v[0].specular, 0x000000FFu);
  // Position and rotation are held in the world matrix alone, rotation first so that the sprite
  // turns about its pivot. The comparison is bit for bit, so the controller has to build its
  // matrix by the same operations.
  const Matrix expected = matrixRotationZ(0.5f) * matrixTranslation(100, 50, 0);
  EXPECT_EQ(std::memcmp(&dev().draws[0].world, &expected, sizeof expected), 0);
  EXPECT_FALSE(dev().draws[0].scissor);

  std::vector<KdxgLVertex> f = verts<KdxgLVertex>(dev().draws[1]);
  // Flipping swaps the texture coordinates and leaves the pivot where it is, but moves the quad by
  // one unit that is not scaled: x from -32 to -33, y from -8 to -7.
  EXPECT_FLOAT_EQ(f[0].x, -33); EXPECT_FLOAT_EQ(f[0].y, -7);
  EXPECT_FLOAT_EQ(f[0].u, 0.5f); EXPECT_FLOAT_EQ(f[0].v, 0.0f);
  EXPECT_TRUE(dev().draws[1].scissor);
  EXPECT_EQ(dev().draws[1].scissorRect.bottom, 4);
  // The scissor test is already off when DrawSprites returns, without waiting for EndDraw, so one
  // sprite's clipping does not reach others.
  EXPECT_EQ(dev().rs[uint32_t(RS::ScissorTestEnable)], 0u);
}

TEST_F(SpriteTest, TLSpriteQuadIsTransformedOnTheProcessor) {
  KdxgTLSpriteCtrl c(4);
  ASSERT_TRUE(c.Create(&g, &textures));
  // Four vertices of 32 bytes, each one float larger than in the other controller because of rhw.
  EXPECT_EQ(dev().vertexBuffers.back()->bytes.size(), 128u);
  Texture* t = texture(64, 64);
  KdxgS2Type s = sprite(t);
  s.src = {0, 0, 32, 16};
  s.pivotX = 16, s.pivotY = 8;
  s.scaleX = 2, s.scaleY = 3;
  s.x = 200, s.y = 100;
  c.CreateSprite(s);
  s.flipX = true;
  s.angle = 1.5707964f;
  s.scaleX = s.scaleY = 1;
  // The lower depth makes this the second draw.
  s.depth = -1;
  c.CreateSprite(s);
  c.BeginDraw();
  EXPECT_EQ(dev().fvf, 0x1C4u);
  ASSERT_TRUE(c.DrawSprites(false, 0));
  ASSERT_EQ(dev().draws.size(), 2u);
  std::vector<KdxgTLVertex> v = verts<KdxgTLVertex>(dev().draws[0]);
  // Here scale and position are already in the vertices: x is 200 - 16 * 2 = 168 to 168 + 32 * 2 =
  // 232, y is 100 - 8 * 3 = 76 to 76 + 16 * 3 = 124. The order is top-left, top-right,
  // bottom-left, bottom-right.
  EXPECT_FLOAT_EQ(v[0].x, 168); EXPECT_FLOAT_EQ(v[0].y, 76);
  EXPECT_FLOAT_EQ(v[1].x, 232); EXPECT_FLOAT_EQ(v[1].y, 76);
  EXPECT_FLOAT_EQ(v[2].x, 168); EXPECT_FLOAT_EQ(v[2].y, 124);
  EXPECT_FLOAT_EQ(v[0].rhw, 1.0f);
  EXPECT_FLOAT_EQ(v[0].v, 0.0f);  // top row on top
  EXPECT_FLOAT_EQ(v[3].u, 0.5f); EXPECT_FLOAT_EQ(v[3].v, 0.25f);
  // rotated a quarter turn about the pivot, flipped: position x moves by -1
  std::vector<KdxgTLVertex> r = verts<KdxgTLVertex>(dev().draws[1]);
  // The corner at (-16, -8) from the pivot turns to (8, -16) and is then added to (199, 100).
  EXPECT_NEAR(r[0].x, 199 + 8, 1e-4); EXPECT_NEAR(r[0].y, 100 - 16, 1e-4);
  EXPECT_FLOAT_EQ(r[0].u, 0.5f); EXPECT_FLOAT_EQ(r[1].u, 0.0f);
}

TEST_F(SpriteTest, AnimationGivesTheSpriteItsFramesUntilTheSequenceEnds) {
  // One sequence of two frames, each lasting one step, over two 16x16 cells that lie side by side
  // in the texture.
  KAniBankCtrlType bank;
  bank.entries.resize(2);
  bank.entries[0].rect = {0, 0, 16, 16};
  bank.entries[1].rect = {16, 0, 32, 16};
  bank.entries[1].frame = 1;
  KAniBankType seq;
  seq.frames = {{}, {}};
  seq.frames[0].entry = 0, seq.frames[0].duration = 1;
  seq.frames[1].entry = 1, seq.frames[1].duration = 1;
  seq.total = 2;
  bank.banks.push_back(seq);

  KdxgTLSpriteCtrl c(4);
  ASSERT_TRUE(c.Create(&g, &textures));
  KdxgS2Type s = sprite(texture(32, 16));
  s.src = {0, 0, 16, 16};
  // The final 3 is the player group that Animate compares with its second argument when the first
  // is true.
  KdxgSAniParam a{"a", &bank, 0, KAniPlayerCtrl::Forward, 3};
  KTLSPRITEID id = c.CreateSprite(s, &a);
  // Created without a parameter block, so it gets no player and is not counted as animated.
  c.CreateSprite(s);
  EXPECT_EQ(c.GetAnimatedCount(), 1u);
  // The bank holds a single sequence, so number 5 does not exist. Creation fails and must not keep
  // a slot: the used count stays at 2.
  KdxgSAniParam bad{"b", &bank, 5, KAniPlayerCtrl::Forward, 3};
  EXPECT_FALSE(c.CreateSprite(s, &bad).IsValid());
  EXPECT_EQ(c.GetUsedCount(), 2);

  c.Animate(true, 4);  // another player group: skipped
  EXPECT_EQ(c.GetSprite(id)->src.left, 0);
  c.Animate(true, 3);
  EXPECT_EQ(c.GetSprite(id)->src.left, 16);
  EXPECT_EQ(c.GetSprite(id)->frame, 1);
  c.Animate(false, 0);  // the sequence ends; the entry stays while the player reports Ended
  EXPECT_EQ(c.GetPlayer(id)->state, int(KAniPlayerCtrl::Ended));
  // The animation list is read only after another Animate, which meets an entry whose sprite is
  // gone and has to drop it.
  c.ReleaseAll();
  c.Animate(false, 0);
  EXPECT_EQ(c.GetAnimatedCount(), 0u);
}

TEST_F(SpriteTest, HitRectanglesFollowPivotScaleFlipRotationAndOrientation) {
  KAniHitDataType hit;
  hit.rects.push_back({2, 4, 6, 8});
  KdxgTLSpriteCtrl tl(2);
  KdxgLSpriteCtrl l(2);
  ASSERT_TRUE(tl.Create(&g, &textures));
  ASSERT_TRUE(l.Create(&g, &textures));
  KdxgS2Type s = sprite(texture(16, 16));
  s.src = {0, 0, 16, 10};
  s.pivotX = 2, s.pivotY = 4;
  s.scaleX = 2;
  s.flipY = true;
  s.x = 100, s.y = 50;
  // The point already in the list shows what the flag does: true clears the list first, giving
  // four points, and false appends, giving eight.
  std::vector<KdxgPoint> pts{{1, 1}};
  tl.TransformHitRects(pts, true, tl.CreateSprite(s), &hit);
  ASSERT_EQ(pts.size(), 4u);
  // The corner (2, 4) is the pivot itself and lands on the position. The corner (6, 8) is 4 * 2 =
  // 8 to the right and, flipped about the pivot, 4 above.
  EXPECT_FLOAT_EQ(pts[0].x, 100); EXPECT_FLOAT_EQ(pts[0].y, 50);
  EXPECT_FLOAT_EQ(pts[3].x, 108); EXPECT_FLOAT_EQ(pts[3].y, 46);
  // y-up: mirrored about the rectangle's height first (y 4 -> 6)
  s.flipY = false;
  s.angle = 1.5707964f;
  l.TransformHitRects(pts, false, l.CreateSprite(s), &hit);
  ASSERT_EQ(pts.size(), 8u);
  // After mirroring, the corner is (2, 6), which is (0, 2) from the pivot. A quarter turn makes
  // that (-2, 0), so the point is (98, 50).
  EXPECT_NEAR(pts[4].x, 100 - 2, 1e-4);
  EXPECT_NEAR(pts[4].y, 50, 1e-4);
}

TEST_F(SpriteTest, OrthoCameraPutsTheOriginAtTheBottomLeft) {
  KdxgCamera_Ortho cam;
  ASSERT_TRUE(cam.Create(&g));
  // With the depth test off, what covers what depends on drawing order alone, which is why the
  // controllers sort their sprites.
  EXPECT_EQ(dev().rs[uint32_t(RS::ZEnable)], 0u);
  EXPECT_EQ(dev().rs[uint32_t(RS::ZFunc)], uint32_t(CmpAlways));
  // Runs a world point through the matrices the device received, view first and then projection,
  // so the test covers what was really set.
  auto clip = [&](float x, float y) {
    return vec3TransformCoord({x, y, 0}, dev().transforms[uint32_t(TS::View)] * dev().transforms[uint32_t(TS::Projection)]);
  };
  Vector3 a = clip(0, 0), b = clip(640, 480);
  EXPECT_NEAR(a.x, -1, 1e-5); EXPECT_NEAR(a.y, -1, 1e-5);
  EXPECT_NEAR(b.x, 1, 1e-5); EXPECT_NEAR(b.y, 1, 1e-5);
  // Sprites lie at z = 0, which has to fall inside the depth range or they would be clipped.
  EXPECT_GT(a.z, 0); EXPECT_LT(a.z, 1);

  // a user state: rebuilt only when it changes
  KdxgCOFuncStateType f;
  // The view is centred on (320, 240) and the factor 2 doubles the visible span: x = 640 is 320
  // from the centre, half of the 640 that now reach the edge.
  f.state = {320, 240, 2.0f, 0};
  cam.SetFuncState("user", &f);
  cam.Update();
  Vector3 c = clip(640, 480);
  EXPECT_NEAR(c.x, 0.5f, 1e-5); EXPECT_NEAR(c.y, 0.5f, 1e-5);
  // Emptied so that a view matrix set again would appear as a new entry; the unchanged state must
  // add none.
  dev().transforms.clear();
  cam.Update();
  EXPECT_EQ(dev().transforms.count(uint32_t(TS::View)), 0u);
  // Changed in place without another SetFuncState: the camera looks through the pointer at each
  // Update, so f has to outlive its use. The angle is in degrees.
  f.state.angle = 90;
  cam.Update();
  Vector3 d = clip(320, 480);  // the camera's up turned to -x: world up is the view's right
  EXPECT_NEAR(d.x, 240.0f / 640, 1e-5); EXPECT_NEAR(d.y, 0, 1e-5);
}

}  // namespace
