// Textures kept by name: KDDS, BMP, ZDW and TGA pictures in memory become
// textures whose sides are powers of two, the picture in the top-left corner.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "kesh/named.h"
#include "platform/d3d9/d3d9.h"

// One frame: a texture and how much of it the picture covers.
class KdxgTData {
public:
  virtual ~KdxgTData();
  d3d9::Texture* texture = nullptr;
  int palette = -1;
  float width = 0, height = 0;  // the picture's
  float u = 1, v = 1;           // picture size / texture size
};

// One picture while it is loaded.
class KdxgTLoadImgState {
public:
  virtual ~KdxgTLoadImgState() = default;
  d3d9::Format format = d3d9::FmtUnknown;  // of the source pixels
  unsigned bits = 0;
  uint32_t width = 0, height = 0, texWidth = 0, texHeight = 0;
  uint32_t pitch = 0;     // source row pitch in bytes
  size_t offset = 0;      // of the pixels from the start of the data
  std::vector<uint8_t> palette;  // 256 x {red, green, blue, alpha}, or empty
  bool bottomUp = false;
};

using KdxgPalette = std::array<d3d9::PaletteEntry, 256>;

class KdxgTexture {
public:
  explicit KdxgTexture(d3d9::Device* device = nullptr) : device_(device) {}
  virtual ~KdxgTexture() = default;
  // Makes one frame per picture in `format`; false (no frames) on any failure.
  bool Build(std::vector<std::unique_ptr<KdxgPalette>>& palettes, const std::vector<KdxgTLoadImgState>& pictures,
             const uint8_t* data, size_t size, d3d9::Format format);
  // The frame, after applying its palette; null for a bad index.
  KdxgTData* GetData(int index);
  d3d9::Texture* GetD3DTexture(int index);
  bool ApplyPalette(int index);
  size_t GetCount() const { return frames_.size(); }

private:
  d3d9::Device* device_;
  std::vector<std::unique_ptr<KdxgTData>> frames_;
};

struct KdxgTLoadRequest {
  int group = 0;
  const char* name = nullptr;
  const void* data = nullptr;
  size_t size = 0;
  d3d9::Format format = d3d9::FmtA8R8G8B8;
};

struct KdxgTextureRecord {
  std::unique_ptr<KdxgTexture> texture;
  int group = 0;
  std::vector<int> palettes;  // palette numbers of its frames
};

class KdxgTextureCtrl : public kesh::NamedCtrl<KdxgTextureRecord> {
public:
  ~KdxgTextureCtrl() override;
  bool Create(d3d9::Device* device);
  void Release();
  void ReleaseAll();
  bool LoadTexture(const KdxgTLoadRequest& req);
  KdxgTexture* Find(const char* name) const;
  bool ReleaseTexture(const char* name) { return releaseOne(name); }
  // Frees the oldest released texture (one a frame).
  void Update();
  bool RestorePalettes();
  size_t GetWaitingCount() const { return waiting_.size(); }

private:
  void drop(const std::string& name) override;
  void freeRecord(KdxgTextureRecord& r);

  d3d9::Device* device_ = nullptr;
  bool squareOnly_ = false;
  std::vector<std::unique_ptr<KdxgPalette>> palettes_;
  std::deque<std::unique_ptr<KdxgTextureRecord>> waiting_;
};

// The smallest power of two from 8 up not below `v`; above 2048 `v` itself.
uint32_t KdxgFitTextureSize(uint32_t v);

// The pictures of a KDDS, BMP, ZDW or TGA container; false for anything else
// or when a picture (header, palette or pixels) does not fit in the data.
bool KdxgReadPictures(const uint8_t* data, size_t size, bool squareOnly, std::vector<KdxgTLoadImgState>& out);

// Copies a picture into texture memory of `format` (A8R8G8B8, A4R4G4B4 or
// the picture's own format), converting pixel by pixel where needed.
bool KdxgCopyPicture(const KdxgTLoadImgState& pic, const uint8_t* data, size_t size, d3d9::Format format,
                     uint8_t* dst, int32_t dstPitch);
