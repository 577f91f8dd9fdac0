// The monitor test's three pictures (grid, colour bars, white) in vertex
// buffers of pre-transformed, coloured vertices.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9.h"

struct MonitorVertex {
  float x, y, z, rhw;
  uint32_t diffuse;  // ARGB
};

enum { kMonitorBarColumns = 16, kMonitorBarRows = 7, kMonitorBarQuads = kMonitorBarColumns * kMonitorBarRows };

// The grid as a line list: white lines every 32 pixels (one pixel up or left
// past the middle), then the outlines of the four red corner boxes.
std::vector<MonitorVertex> MonitorGridVertices(int w, int h);
// The two-triangle strip of quad (column, row) of the colour bars.
void MonitorBarQuad(int column, int row, MonitorVertex out[4]);
// The white quad over w x h.
void MonitorWhiteQuad(int w, int h, MonitorVertex out[4]);

class MonitorPictures {
public:
  enum { Grid = 0, Bars = 1, White = 2, Count = 3 };
  MonitorPictures() = default;
  ~MonitorPictures() { Release(); }
  MonitorPictures(const MonitorPictures&) = delete;
  MonitorPictures& operator=(const MonitorPictures&) = delete;

  // Builds all three for a w x h screen; false (and nothing kept) when a
  // buffer cannot be made or filled.
  bool Build(d3d9::Device* device, int w, int h);
  void Release();
  bool IsBuilt() const { return device_ != nullptr; }
  // Draws one picture inside a scene of its own; nothing when not built.
  void Draw(int picture);

private:
  d3d9::VertexBuffer* fill(const MonitorVertex* v, uint32_t count);

  d3d9::Device* device_ = nullptr;
  d3d9::VertexBuffer* grid_ = nullptr;
  uint32_t gridVertices_ = 0;
  d3d9::VertexBuffer* bars_[kMonitorBarQuads] = {};
  d3d9::VertexBuffer* white_ = nullptr;
};
