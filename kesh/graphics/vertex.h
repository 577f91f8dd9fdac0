// The vertex layouts of the library's quads.
#pragma once
#include <cstdint>

#include "platform/d3d9/d3d9.h"

// XYZ | DIFFUSE | SPECULAR | TEX1 (0x1C2)
struct KdxgLVertex {
  float x, y, z;
  uint32_t diffuse, specular;
  float u, v;
};
static_assert(sizeof(KdxgLVertex) == 28, "");
constexpr uint32_t kKdxgLVertexFvf = d3d9::FvfXyz | d3d9::FvfDiffuse | d3d9::FvfSpecular | d3d9::FvfTex1;

// XYZRHW | DIFFUSE | SPECULAR | TEX1 (0x1C4)
struct KdxgTLVertex {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v;
};
static_assert(sizeof(KdxgTLVertex) == 32, "");
constexpr uint32_t kKdxgTLVertexFvf = d3d9::FvfXyzRhw | d3d9::FvfDiffuse | d3d9::FvfSpecular | d3d9::FvfTex1;
