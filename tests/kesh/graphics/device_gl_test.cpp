// The device over OpenGL: what the graphics object and texture controller draw
// lands on the expected pixels.
#include "kesh/graphics/graphics.h"
#include "kesh/graphics/texture.h"

#include "gl_fixture.h"
#include "pictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

using namespace d3d9;

namespace {

// Vertices already in screen pixels, with y down. The fields must stay in this order, because the
// device reads them as raw memory laid out by FvfXyzRhw | FvfDiffuse.
struct TLVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
};
// The textured form adds a specular colour and one pair of texture coordinates, to match
// SetVertexFormat2D(1).
struct TLTexVertex {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v;
};
// Positions here still go through the view and projection transforms, unlike the two structs
// above.
struct Vertex {
  float x, y, z;
  uint32_t diffuse;
};

class DeviceGLTest : public KeshGLTest {
protected:
  // The corners go top left, top right, bottom left, bottom right, the order in which a strip of
  // two triangles fills the rectangle.
  void quad(float x0, float y0, float x1, float y1, uint32_t argb) {
    TLVertex v[4] = {{x0, y0, 0, 1, argb}, {x1, y0, 0, 1, argb}, {x0, y1, 0, 1, argb}, {x1, y1, 0, 1, argb}};
    dev()->SetFVF(FvfXyzRhw | FvfDiffuse);
    // With no texture bound, the diffuse colour alone decides the pixels.
    dev()->SetTexture(0, nullptr);
    ASSERT_EQ(dev()->DrawPrimitiveUP(Primitive::TriangleStrip, 2, v, sizeof(TLVertex)), Result::Ok);
  }
  // The far corner uses d->u and d->v rather than 1, since a picture may fill only part of its
  // texture. A failed assertion in here leaves just this helper, not the calling test.
  void texturedQuad(const char* name, float x0, float y0, float x1, float y1) {
    KdxgTData* d = textures->Find(name) ? textures->Find(name)->GetData(0) : nullptr;
    ASSERT_NE(d, nullptr) << name;
    g->SetVertexFormat2D(1);
    g->SetSamplerParam(0, {FilterPoint, FilterPoint, AddressClamp, AddressClamp});
    dev()->SetTexture(0, d->texture);
    TLTexVertex v[4] = {{x0, y0, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                        {x1, y0, 0, 1, 0xFFFFFFFF, 0, d->u, 0},
                        {x0, y1, 0, 1, 0xFFFFFFFF, 0, 0, d->v},
                        {x1, y1, 0, 1, 0xFFFFFFFF, 0, d->u, d->v}};
    ASSERT_EQ(dev()->DrawPrimitiveUP(Primitive::TriangleStrip, 2, v, sizeof(TLTexVertex)), Result::Ok);
    // Unbinding keeps the next draw from sampling this texture.
    dev()->SetTexture(0, nullptr);
  }
};

TEST_F(DeviceGLTest, ClearQuadsLinesAndTransformedVertices) {
  ASSERT_TRUE(g->BeginScene(true, 0.0f, 0.0f, 0.5f, 1.0f));
  // Culling is off so that the winding of the test's strips does not matter.
  g->SetRenderState(RS::CullMode, CullNone);
  quad(10, 10, 50, 30, 0xFFFF0000);
  // half-transparent green over the dark blue, from a vertex buffer
  VertexBuffer* vb = nullptr;
  ASSERT_EQ(dev()->CreateVertexBuffer(4 * sizeof(TLVertex), UsageDynamic, FvfXyzRhw | FvfDiffuse, Pool::Managed, &vb),
            Result::Ok);
  void* mem = nullptr;
  ASSERT_EQ(vb->Lock(0, 4 * sizeof(TLVertex), &mem, LockDiscard), Result::Ok);
  const TLVertex green[4] = {{60, 10, 0, 1, 0x8000FF00}, {100, 10, 0, 1, 0x8000FF00}, {60, 30, 0, 1, 0x8000FF00},
                             {100, 30, 0, 1, 0x8000FF00}};
  std::memcpy(mem, green, sizeof green);
  vb->Unlock();
  dev()->SetStreamSource(0, vb, 0, sizeof(TLVertex));
  ASSERT_EQ(dev()->DrawPrimitive(Primitive::TriangleStrip, 0, 2), Result::Ok);
  // Two triangles from vertex 1 need vertices 1 to 4, but the buffer ends at vertex 3.
  EXPECT_EQ(dev()->DrawPrimitive(Primitive::TriangleStrip, 1, 2), Result::InvalidCall);  // past the buffer
  // The buffer is unbound before its release so that the device is not left pointing at it.
  dev()->SetStreamSource(0, nullptr, 0, 0);
  vb->Release();
  // lines at integer coordinates light the row and column they name
  TLVertex lines[4] = {{0, 100, 0, 1, 0xFFFFFFFF}, {640, 100, 0, 1, 0xFFFFFFFF},
                       {400, 120, 0, 1, 0xFFFFFF00}, {400, 200, 0, 1, 0xFFFFFF00}};
  ASSERT_EQ(dev()->DrawPrimitiveUP(Primitive::LineList, 2, lines, sizeof(TLVertex)), Result::Ok);
  // untransformed vertices through a left-handed orthographic projection, y up
  Matrix proj = Matrix::identity();
  // The projection maps 640x480 units centred on the origin to the screen: x = -160 becomes -0.5,
  // which is pixel 160, and y = 120 becomes 0.5, which is 120 rows from the top.
  proj.m[0][0] = 2.0f / 640, proj.m[1][1] = 2.0f / 480, proj.m[2][2] = 1.0f;
  dev()->SetTransform(TS::Projection, proj);
  dev()->SetTransform(TS::View, Matrix::identity());
  Vertex v[4] = {{-160, 120, 0.5f, 0xFF00FFFF}, {0, 120, 0.5f, 0xFF00FFFF}, {-160, 0, 0.5f, 0xFF00FFFF},
                 {0, 0, 0.5f, 0xFF00FFFF}};
  dev()->SetFVF(FvfXyz | FvfDiffuse);
  ASSERT_EQ(dev()->DrawPrimitiveUP(Primitive::TriangleStrip, 2, v, sizeof(Vertex)), Result::Ok);
  ASSERT_TRUE(g->EndScene());

  auto px = readBack();
  EXPECT_EQ(rgb(px, 0, 0), 0x000080u);
  EXPECT_EQ(rgb(px, 10, 10), 0xFF0000u);
  // A quad covers its left and top edges but not its right and bottom ones: 10 to 50 lights
  // columns 10 to 49, and 10 to 30 lights rows 10 to 29.
  EXPECT_EQ(rgb(px, 49, 29), 0xFF0000u);
  EXPECT_EQ(rgb(px, 50, 30), 0x000080u);
  EXPECT_EQ(rgb(px, 9, 10), 0x000080u);
  // Alpha 0x80 is about one half: green comes to 255 * 128 / 255 = 128, and the background's blue
  // 128 falls to 128 * 127 / 255, about 64. The margin of 2 allows for rounding.
  uint32_t blend = rgb(px, 70, 20);
  EXPECT_NEAR(int(blend >> 8 & 255), 128, 2);
  EXPECT_NEAR(int(blend & 255), 64, 2);
  EXPECT_EQ(rgb(px, 300, 100), 0xFFFFFFu);
  EXPECT_EQ(rgb(px, 300, 99), 0x000080u);
  EXPECT_EQ(rgb(px, 300, 101), 0x000080u);
  EXPECT_EQ(rgb(px, 0, 100), 0xFFFFFFu);
  EXPECT_EQ(rgb(px, 400, 150), 0xFFFF00u);
  EXPECT_EQ(rgb(px, 401, 150), 0x000080u);
  EXPECT_EQ(rgb(px, 170, 130), 0x00FFFFu);  // screen x 160..320, y 120..240
  EXPECT_EQ(rgb(px, 315, 235), 0x00FFFFu);
  EXPECT_EQ(rgb(px, 155, 130), 0x000080u);
  EXPECT_EQ(rgb(px, 170, 245), 0x000080u);
  EXPECT_TRUE(g->Present());
}

TEST_F(DeviceGLTest, TexturedQuadsFromEveryContainer) {
  // 2x2 pictures: top row red, green; bottom row blue, white
  const Bytes bmpRows{255, 0, 0, 255, 255, 255, /* top */ 0, 0, 255, 0, 255, 0};
  Bytes bmp = makeBmp(2, 2, 24, bmpRows);
  Bytes tga = makeTga(2, 2, 32, {255, 0, 0, 255, 255, 255, 255, 255, 0, 0, 255, 255, 0, 255, 0, 255});
  Bytes kdds = makeKdds({{21, 2, 2, 8, {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255}, {}}});
  // Sixteen palettes of 256 four-byte entries, 1024 bytes each.
  Bytes zpal(16 * 1024, 0);
  auto entry = [&](int p, int i, uint32_t argb) {
    // Entries are stored alpha first, then red, green and blue: 0xFF00FF00 becomes FF 00 FF 00.
    for (int k = 0; k < 4; ++k) zpal[p * 1024 + i * 4 + k] = uint8_t(argb >> (24 - 8 * k));
  };
  // Only palette 2 is filled; the rest stay zero, so the expected colours can come from no other
  // palette.
  entry(2, 0, 0xFFFF0000), entry(2, 1, 0xFF00FF00), entry(2, 2, 0xFF0000FF), entry(2, 3, 0xFFFFFFFF);
  Bytes zdw = makeZdw(2, 2, {0, 1, 2, 3}, 1, 1, {2}, zpal);
  const char* names[] = {"bmp", "tga", "kdds", "zdw"};
  const Bytes* data[] = {&bmp, &tga, &kdds, &zdw};
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(textures->LoadTexture({0, names[i], data[i]->data(), data[i]->size()})) << names[i];

  ASSERT_TRUE(g->BeginScene(true, 0, 0, 0, 1));
  g->SetRenderState(RS::CullMode, CullNone);
  // Each 2x2 picture is stretched to 64x64 with point filtering, giving solid 32-pixel blocks. The
  // checks at +5 and +60 fall well inside them, and the one at +70 falls in the gap between
  // pictures.
  for (int i = 0; i < 4; ++i) texturedQuad(names[i], 100.0f + 100 * i, 100, 164.0f + 100 * i, 164);
  ASSERT_TRUE(g->EndScene());
  auto px = readBack();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(names[i]);
    int x = 100 + 100 * i;
    EXPECT_EQ(rgb(px, x + 5, 105), 0xFF0000u);
    EXPECT_EQ(rgb(px, x + 60, 105), 0x00FF00u);
    EXPECT_EQ(rgb(px, x + 5, 160), 0x0000FFu);
    EXPECT_EQ(rgb(px, x + 60, 160), 0xFFFFFFu);
    EXPECT_EQ(rgb(px, x + 70, 120), 0x000000u);
  }

  // the screenshot holds the same pixels, bottom row first
  char tmpl[] = "/tmp/kesh_gl_shot_XXXXXX";
  std::string dir = std::string(mkdtemp(tmpl)) + "/";
  ASSERT_TRUE(g->SaveScreenShot(dir.c_str()));
  std::ifstream in(dir + "ScreenShot/SS_00000.bmp", std::ios::binary);
  std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The pixels follow 54 bytes of headers, three bytes each. A row is 640 * 3 = 1920 bytes,
  // already a multiple of four, so it has no padding.
  ASSERT_EQ(b.size(), 54u + 640 * 480 * 3);
  auto shot = [&](int x, int y) {
    // Row y from the top is row 479 - y in the file, so y = 479 comes first. The bytes are blue,
    // green, red.
    const char* p = &b[54 + (size_t(479 - y) * 640 + x) * 3];
    return uint32_t(uint8_t(p[2])) << 16 | uint32_t(uint8_t(p[1])) << 8 | uint8_t(p[0]);
  };
  int mismatches = 0;
  for (int y = 0; y < 480; y += 7)
    for (int x = 0; x < 640; x += 5) mismatches += shot(x, y) != rgb(px, x, y);
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(shot(105, 105), 0xFF0000u);
  std::system(("rm -rf " + dir).c_str());
  EXPECT_TRUE(g->Present());
}

TEST_F(DeviceGLTest, ManagedTexturesSurviveAResetAndTakeLockedChanges) {
  Bytes tga = makeTga(1, 1, 24, {0, 0, 255});
  ASSERT_TRUE(textures->LoadTexture({0, "lock", tga.data(), tga.size()}));
  Matrix view = Matrix::identity();
  // An arbitrary mark in the view matrix, to prove that the reset puts the transforms back.
  view.m[3][1] = 7.0f;
  dev()->SetTransform(TS::View, view);
  ASSERT_TRUE(g->ChangeScreenMode(true));  // the reset path: the GL context is made again
  Matrix kept;
  dev()->GetTransform(TS::View, kept);
  EXPECT_EQ(kept.m[3][1], 7.0f);

  Texture* t = textures->Find("lock")->GetD3DTexture(0);
  LockedRect lr;
  ASSERT_EQ(t->LockRect(0, lr, nullptr, 0), Result::Ok);
  // Texel 1 takes bytes 4 to 7 as blue, green, red, alpha, so setting bytes 4 and 7 gives opaque
  // blue provided the other two are zero.
  static_cast<uint8_t*>(lr.bits)[4] = 255;  // texel (1, 0): blue
  static_cast<uint8_t*>(lr.bits)[7] = 255;
  t->UnlockRect(0);

  ASSERT_TRUE(g->BeginScene(true, 0, 0, 0, 1));
  g->SetRenderState(RS::CullMode, CullNone);
  // Without blending, the texels reach the screen unchanged whatever their alpha.
  g->SetRenderState(RS::AlphaBlendEnable, 0);
  texturedQuad("lock", 0, 0, 8, 8);
  // The 1x1 picture sits in an 8x8 texture, so u from 1/8 to 2/8 picks texel 1, the one just
  // changed.
  TLTexVertex v[4] = {{8, 0, 0, 1, 0xFFFFFFFF, 0, 1 / 8.0f, 0},
                      {16, 0, 0, 1, 0xFFFFFFFF, 0, 2 / 8.0f, 0},
                      {8, 8, 0, 1, 0xFFFFFFFF, 0, 1 / 8.0f, 1 / 8.0f},
                      {16, 8, 0, 1, 0xFFFFFFFF, 0, 2 / 8.0f, 1 / 8.0f}};
  dev()->SetTexture(0, t);
  ASSERT_EQ(dev()->DrawPrimitiveUP(Primitive::TriangleStrip, 2, v, sizeof(TLTexVertex)), Result::Ok);
  dev()->SetTexture(0, nullptr);
  ASSERT_TRUE(g->EndScene());
  auto px = readBack();
  EXPECT_EQ(rgb(px, 4, 4), 0xFF0000u);
  EXPECT_EQ(rgb(px, 12, 4), 0x0000FFu);
  EXPECT_TRUE(g->Present());
}

}  // namespace
