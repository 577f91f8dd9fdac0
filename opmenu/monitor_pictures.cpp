/*
 * Computes the vertices of the monitor test pictures and keeps them in vertex buffers. Build makes
 * every buffer once from the free geometry functions, and Draw then only binds and draws them. The
 * vertices are already in screen pixels, so the size given to Build fixes the layout until the
 * next Build. MonitorPictures holds its own device reference from Build to Release.
 */
#include "opmenu/monitor_pictures.h"

#include <algorithm>
#include <cstring>

#include "kesh/error.h"

namespace {
constexpr uint32_t kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000;
constexpr uint32_t kFvf = d3d9::FvfXyzRhw | d3d9::FvfDiffuse;

// Per-column steps of red, green and blue of each bar row.
const int kSteps[kMonitorBarRows][3] = {{-16, 0, 0},   {0, -16, 0},  {0, 0, -16}, {-16, -16, -16},
                                        {-16, 16, 0},  {0, -16, 16}, {16, 0, -16}};

MonitorVertex vertex(float x, float y, uint32_t c, float z = 0.0f) { return {x, y, z, 1.0f, c}; }
}  // namespace

std::vector<MonitorVertex> MonitorGridVertices(int w, int h) {
  std::vector<MonitorVertex> v;
  const float fw = float(w), fh = float(h);
  for (int i = 0; i <= h / 32; ++i) {
    int y = 32 * i;
    if (y > 240) --y;
    v.push_back(vertex(0, float(y), kWhite));
    v.push_back(vertex(fw, float(y), kWhite));
  }
  for (int i = 0; i <= w / 32; ++i) {
    int x = 32 * i;
    if (x > 320) --x;
    v.push_back(vertex(float(x), 0, kWhite));
    v.push_back(vertex(float(x), fh, kWhite));
  }
  // With a width of 640 the right boxes span 607 to 639, so their outer edge is the last pixel
  // column.
  const float corners[4][2] = {{0, 0}, {fw - 33, 0}, {fw - 33, fh - 33}, {0, fh - 33}};
  for (const auto& c : corners) {
    const float x0 = c[0], y0 = c[1], x1 = x0 + 32, y1 = y0 + 32;
    const float line[8][2] = {{x0, y0}, {x1, y0}, {x1, y0}, {x1, y1}, {x1, y1}, {x0, y1}, {x0, y1}, {x0, y0}};
    for (const auto& p : line) v.push_back(vertex(p[0], p[1], kRed));
  }
  return v;
}

// Falling channels start at 240 and the others at 0, then take one step per column. Row 0, column
// 3 has red 240 - 3 * 16 = 192, which gives 0xFFC00000. The row must be 0 to 6, as it indexes
// kSteps.
void MonitorBarQuad(int column, int row, MonitorVertex out[4]) {
  uint32_t c = 0xFF000000;
  for (int k = 0; k < 3; ++k) {
    const int step = kSteps[row][k];
    int value = step < 0 ? 240 : 0;
    for (int i = 0; i < column; ++i) value = std::clamp(value + step, 0, 255);
    c |= uint32_t(value) << (16 - 8 * k);
  }
  const float x0 = float(32 + 36 * column), x1 = float(32 + 36 * (column + 1));
  const float y0 = float(72 + 48 * row), y1 = float(72 + 48 * (row + 1));
  // The corners go in a Z order, as a triangle strip needs for two triangles that fill the
  // rectangle.
  out[0] = vertex(x0, y0, c);
  out[1] = vertex(x1, y0, c);
  out[2] = vertex(x0, y1, c);
  out[3] = vertex(x1, y1, c);
}

void MonitorWhiteQuad(int w, int h, MonitorVertex out[4]) {
  out[0] = vertex(0, 0, kWhite, 0.5f);
  out[1] = vertex(float(w), 0, kWhite, 0.5f);
  out[2] = vertex(0, float(h), kWhite, 0.5f);
  out[3] = vertex(float(w), float(h), kWhite, 0.5f);
}

// Needs device_ to be set. The caller owns the returned buffer; a buffer that cannot be locked is
// released here.
d3d9::VertexBuffer* MonitorPictures::fill(const MonitorVertex* v, uint32_t count) {
  d3d9::VertexBuffer* vb = nullptr;
  const uint32_t bytes = count * uint32_t(sizeof(MonitorVertex));
  if (d3d9::failed(device_->CreateVertexBuffer(bytes, 0, kFvf, d3d9::Pool::Managed, &vb)) || !vb) return nullptr;
  void* p = nullptr;
  if (d3d9::failed(vb->Lock(0, bytes, &p, 0)) || !p) {
    vb->Release();
    return nullptr;
  }
  std::memcpy(p, v, bytes);
  vb->Unlock();
  return vb;
}

bool MonitorPictures::Build(d3d9::Device* device, int w, int h) {
  // Dropping the old buffers first makes a second Build, for another size say, free of leaks.
  Release();
  if (!device) return false;
  device_ = device;
  device_->AddRef();
  const std::vector<MonitorVertex> grid = MonitorGridVertices(w, h);
  gridVertices_ = uint32_t(grid.size());
  bool ok = (grid_ = fill(grid.data(), gridVertices_)) != nullptr;
  // The first failure stops the loop, and the Release below drops whatever was made. Index 17 is
  // column 1 of row 1.
  for (int i = 0; ok && i < kMonitorBarQuads; ++i) {
    MonitorVertex q[4];
    MonitorBarQuad(i % kMonitorBarColumns, i / kMonitorBarColumns, q);
    ok = (bars_[i] = fill(q, 4)) != nullptr;
  }
  if (ok) {
    MonitorVertex q[4];
    MonitorWhiteQuad(w, h, q);
    ok = (white_ = fill(q, 4)) != nullptr;
  }
  if (!ok) Release();
  return ok;
}

void MonitorPictures::Release() {
  KdxSafeRelease(grid_);
  for (auto& b : bars_) KdxSafeRelease(b);
  KdxSafeRelease(white_);
  gridVertices_ = 0;
  // The device goes after the buffers made from it, and IsBuilt() goes by this pointer.
  KdxSafeRelease(device_);
}

void MonitorPictures::Draw(int picture) {
  if (!device_) return;
  device_->BeginScene();
  // Without a texture the vertex colours reach the screen unmixed. Since Draw opens its own scene,
  // it must not be called inside another one.
  device_->SetTexture(0, nullptr);
  device_->SetFVF(kFvf);
  const uint32_t stride = sizeof(MonitorVertex);
  if (picture == Grid) {
    device_->SetStreamSource(0, grid_, 0, stride);
    // Two vertices make one line: a 640 x 480 grid has 106 vertices and so 53 lines.
    device_->DrawPrimitive(d3d9::Primitive::LineList, 0, gridVertices_ / 2);
  } else if (picture == Bars) {
    for (d3d9::VertexBuffer* b : bars_) {
      device_->SetStreamSource(0, b, 0, stride);
      device_->DrawPrimitive(d3d9::Primitive::TriangleStrip, 0, 2);
    }
  } else if (picture == White) {
    device_->SetStreamSource(0, white_, 0, stride);
    device_->DrawPrimitive(d3d9::Primitive::TriangleStrip, 0, 2);
  }
  device_->EndScene();
}
