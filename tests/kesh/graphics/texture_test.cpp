/*
 * Loads small pictures built in memory as BMP, TGA, KDDS and ZDW files into textures of a fake
 * Direct3D device and reads the resulting pixels back. The fixture makes the device, but a test
 * has to call Create on the controller before it loads anything. From there bytes go through
 * load() into the controller, which is asked by name for its entry, while the device's texture
 * list shows size, format and pixels. Tests change the fake's configuration to limit texture
 * shapes or refuse formats. The last test follows released textures through the waiting list that
 * Update empties.
 */
#include "kesh/graphics/texture.h"

#include "fake_device.h"
#include "pictures.h"

#include <gtest/gtest.h>

using namespace d3d9;

namespace {

class TextureTest : public ::testing::Test {
protected:
  void SetUp() override {
    Direct3D* d3d = create();
    PresentParams pp;
    Device* dev = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, DevType::Hal, nullptr, 0, pp, &dev), Result::Ok);
    // The interface is only needed to create the device, which stays usable after this release.
    d3d->Release();
    // The cast is unchecked, so it relies on the device coming from the fake.
    device = static_cast<FakeDevice*>(dev);
  }
  // The controller gives up its textures before the device they were created on is released.
  void TearDown() override {
    ctrl.Release();
    device->Release();
  }
  bool load(const char* name, const Bytes& data, int group = 0, Format f = FmtA8R8G8B8) {
    return ctrl.LoadTexture({group, name, data.data(), data.size(), f});
  }
  // The newest texture is the last picture of a container. For a file with two pictures, the first
  // one is at size() - 2.
  FakeTexture* last() { return device->textures.back(); }

  FakeInstall fake;
  FakeDevice* device = nullptr;
  KdxgTextureCtrl ctrl;
};

TEST_F(TextureTest, PowerOfTwoFit) {
  // Sizes go up to the next power of two, with 8 as the smallest result. Above 2048 they are left
  // alone, so 4000 stays 4000.
  EXPECT_EQ(KdxgFitTextureSize(1), 8u);
  EXPECT_EQ(KdxgFitTextureSize(64), 64u);
  EXPECT_EQ(KdxgFitTextureSize(100), 128u);
  EXPECT_EQ(KdxgFitTextureSize(2048), 2048u);
  EXPECT_EQ(KdxgFitTextureSize(4000), 4000u);

  ASSERT_TRUE(ctrl.Create(device));
  ASSERT_TRUE(load("a", makeBmp(100, 60, 24, Bytes(100 * 60 * 3, 7))));
  KdxgTData* d = ctrl.Find("a")->GetData(0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(last()->w, 128u);
  EXPECT_EQ(last()->h, 64u);
  // The picture fills only part of the texture, so the far texture coordinates are 100 / 128 =
  // 0.78125 and 60 / 64 = 0.9375.
  EXPECT_FLOAT_EQ(d->u, 0.78125f);
  EXPECT_FLOAT_EQ(d->v, 0.9375f);
  EXPECT_EQ(d->width, 100.0f);

  fake.config.caps.textureCaps = TextureCapsSquareOnly;
  // Create has to run again for the new capability to count. It also empties the name table,
  // otherwise the second "a" would be refused as taken.
  ASSERT_TRUE(ctrl.Create(device));
  ASSERT_TRUE(load("a", makeBmp(100, 60, 24, Bytes(100 * 60 * 3, 7))));
  // A square-only device gets the larger of the two fitted sides for both, here 128.
  EXPECT_EQ(last()->w, 128u);
  EXPECT_EQ(last()->h, 128u);
}

TEST_F(TextureTest, ContainersAndConversions) {
  ASSERT_TRUE(ctrl.Create(device));
  // BMP rows are bottom-up: the first stored row lands at the bottom
  Bytes rows{0, 0, 255, 0, 255, 0, /**/ 255, 0, 0, 255, 255, 255};
  ASSERT_TRUE(load("bmp", makeBmp(2, 2, 24, rows)));
  FakeTexture* t = last();
  EXPECT_EQ(t->f, FmtA8R8G8B8);
  // The second stored row starts with 255, 0, 0 in the order blue, green, red, so the top left
  // pixel is blue. A 24-bit picture has no alpha and becomes opaque.
  EXPECT_EQ(t->pixel(0, 0), 0xFF0000FFu);
  EXPECT_EQ(t->pixel(1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(t->pixel(0, 1), 0xFFFF0000u);
  EXPECT_EQ(t->pixel(2, 0), 0u);  // outside the picture: transparent black

  // KDDS: R5G6B5 white and black, and a P8 picture through its palette
  Bytes pal(1024, 0);
  pal[4 * 3 + 0] = 0x10, pal[4 * 3 + 1] = 0x20, pal[4 * 3 + 2] = 0x30, pal[4 * 3 + 3] = 0x40;
  ASSERT_TRUE(load("kdds", makeKdds({{23, 2, 1, 4, {0xFF, 0xFF, 0x00, 0x00}, {}}, {41, 1, 1, 1, {3}, pal}})));
  ASSERT_EQ(ctrl.Find("kdds")->GetCount(), 2u);
  FakeTexture* k0 = device->textures[device->textures.size() - 2];
  EXPECT_EQ(k0->pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(k0->pixel(1, 0), 0xFF000000u);
  EXPECT_EQ(last()->pixel(0, 0), 0x40302010u);  // A 40, R 30, G 20, B 10

  // TGA 32-bit, with the footer and a non-zero ID length
  ASSERT_TRUE(load("tga", makeTga(1, 1, 32, {1, 2, 3, 4}, true, 2, 5)));
  EXPECT_EQ(last()->pixel(0, 0), 0x04030201u);

  // ZDW whose table uses palettes 3 and 1: frame 0 with palette 1, frame 1 with 3;
  // numbers above 15 name no palette and are passed over
  ASSERT_TRUE(load("zdw", makeZdw(2, 1, {5, 6}, 4, 1, {3, 16, 1, 200}, zdwPalettes())));
  KdxgTexture* z = ctrl.Find("zdw");
  ASSERT_EQ(z->GetCount(), 2u);
  FakeTexture* z0 = device->textures[device->textures.size() - 2];
  // The expected colours are made of palette number, index and 255 minus the index: palette 1 with
  // index 5 gives 10, 05, FA. Frames follow rising palette numbers, not the order of the table.
  EXPECT_EQ(z0->pixel(0, 0), 0xFF1005FAu);
  EXPECT_EQ(last()->pixel(1, 0), 0xFF3006F9u);
  // An index past the last frame or below zero gives null.
  EXPECT_EQ(z->GetData(5), nullptr);
  EXPECT_EQ(z->GetD3DTexture(-1), nullptr);
  EXPECT_NE(z->GetD3DTexture(1), nullptr);
}

TEST_F(TextureTest, FallbackFormatAndRefusals) {
  ASSERT_TRUE(ctrl.Create(device));
  fake.config.refusedTextures = {FmtA8R8G8B8};
  ASSERT_TRUE(load("a", makeTga(2, 1, 24, {0xFF, 0x80, 0x10, 0, 0, 0})));
  EXPECT_EQ(last()->f, FmtA4R4G4B4);
  // The stored bytes are blue FF, green 80 and red 10. Each channel keeps its upper four bits, so
  // the pixel is alpha F, red 1, green 8, blue F.
  EXPECT_EQ(last()->pixel(0, 0), 0xF18Fu);
  EXPECT_EQ(last()->pixel(1, 0), 0xF000u);
  EXPECT_FALSE(load("b", makeTga(1, 1, 24, {1, 2, 3}), 0, FmtA4R4G4B4));  // no second attempt
  fake.config.refusedTextures.clear();

  EXPECT_FALSE(load("a", makeTga(1, 1, 24, {1, 2, 3})));  // name taken: the first stays
  EXPECT_EQ(ctrl.Find("a")->GetCount(), 1u);

  Bytes tga = makeTga(1, 1, 24, {1, 2, 3});
  tga[0] = 4;  // an ID length without the 2.0 footer: not a TGA
  const Bytes good = makeBmp(2, 2, 16, Bytes(8, 1));
  Bytes bmpAsTga = makeTga(1, 1, 24, {1, 2, 3}, true);
  bmpAsTga[0] = 'B', bmpAsTga[1] = 'M';
  // Where a case breaks a size, it is often by a narrow margin: 15 of the 16 pixel bytes of a 2 by
  // 2 picture with 32 bits, 1000 of 1024 palette bytes, or 15 palettes when number 15 needs a
  // sixteenth.
  struct Case {
    const char* what;
    Bytes data;
  } cases[] = {
      {"tga without footer", tga},
      {"BM makes it a BMP", bmpAsTga},
      {"bmp pixels cut", Bytes(good.begin(), good.end() - 1)},
      {"bmp depth 4", makeBmp(2, 2, 4, Bytes(2, 0))},
      {"bmp top-down", makeBmp(2, -2, 16, Bytes(8, 1))},
      {"bmp palette past the data", makeBmp(1, 1, 8, Bytes(1, 0), Bytes(16, 0), 200)},
      {"bmp more than 256 colours", makeBmp(1, 1, 8, Bytes(1, 0), Bytes(2000, 0), 300)},
      {"tga type 10", makeTga(1, 1, 24, {1, 2, 3}, false, 10)},
      {"tga 8 bits with 16-bit map", makeTga(1, 1, 8, {0}, false, 1, 0, Bytes(512, 0), 16)},
      {"tga pixels cut", makeTga(2, 2, 32, Bytes(15, 0))},
      {"kdds format 50", makeKdds({{50, 1, 1, 4, {1, 2, 3, 4}, {}}})},
      {"kdds pitch past the data", makeKdds({{21, 1, 2, 400, Bytes(8, 0), {}}})},
      {"kdds count past the data", Bytes{'K', 'D', 'D', 'S', 0, 0, 0, 0, 0xFF, 0xFF, 0, 0}},
      {"kdds offset past the data", Bytes{'K', 'D', 'D', 'S', 0, 0, 0, 0, 1, 0, 0, 0, 0xF0, 0, 0, 0}},
      {"kdds palette cut", makeKdds({{41, 1, 1, 1, {0}, Bytes(1000, 0)}})},
      {"zdw palettes cut", makeZdw(1, 1, {0}, 1, 1, {15}, Bytes(15 * 1024, 0))},
      {"zdw 4 bits", [] { Bytes z = makeZdw(1, 1, {0}, 1, 1, {0}, zdwPalettes()); z[9] = 4; return z; }()},
      {"one byte", Bytes{0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(load("x", c.data));
    // A refused picture must leave no entry. All cases share the name "x", so a leftover would
    // make the later ones fail for being taken and hide what they test.
    EXPECT_EQ(ctrl.Find("x"), nullptr);
  }
  EXPECT_FALSE(ctrl.LoadTexture({0, nullptr, good.data(), good.size(), FmtA8R8G8B8}));
  KdxgTextureCtrl closed;
  // A controller that was never created refuses even good data, while Find on it simply gives
  // null.
  EXPECT_FALSE(closed.LoadTexture({0, "x", good.data(), good.size(), FmtA8R8G8B8}));
  EXPECT_EQ(closed.Find("x"), nullptr);
}

TEST_F(TextureTest, ReleasedTexturesAreFreedOneAFrame) {
  ASSERT_TRUE(ctrl.Create(device));
  const Bytes pic = makeTga(1, 1, 24, {1, 2, 3});
  ASSERT_TRUE(load("a", pic, 1));
  ASSERT_TRUE(load("b", pic, 1));
  ASSERT_TRUE(load("c", pic, 2));
  ASSERT_TRUE(ctrl.ReleaseGroup(1));
  EXPECT_EQ(ctrl.Find("a"), nullptr);
  EXPECT_NE(ctrl.Find("c"), nullptr);
  EXPECT_EQ(ctrl.GetWaitingCount(), 2u);
  // The old "a" is still waiting to be freed, so releasing this new one brings the waiting count
  // to 3.
  ASSERT_TRUE(load("a", pic, 1));  // the name is free again at once
  ASSERT_TRUE(ctrl.ReleaseTexture("a"));
  EXPECT_TRUE(ctrl.ReleaseTexture("missing"));
  EXPECT_FALSE(ctrl.ReleaseTexture(nullptr));
  ctrl.Update();
  // One Update frees one texture, from 3 to 2. Of the next three, two empty the list and the last
  // finds nothing to do.
  EXPECT_EQ(ctrl.GetWaitingCount(), 2u);
  ctrl.Update();
  ctrl.Update();
  ctrl.Update();
  EXPECT_EQ(ctrl.GetWaitingCount(), 0u);
  ctrl.Release();
  EXPECT_EQ(ctrl.Find("c"), nullptr);
  // After Release the call fails for any name, whereas a missing name on a live controller counted
  // as success.
  EXPECT_FALSE(ctrl.ReleaseTexture("c"));
}

}  // namespace
