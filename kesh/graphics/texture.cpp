/*
 * Turns pictures in memory into Direct3D textures and keeps them by name. LoadTexture has the
 * pictures parsed, lets Build make one frame for each, and files the result as a record; a record
 * dropped by name moves to a waiting queue, from which Update frees one per call. Palettes sit in
 * one table shared by all textures, and a palette's index there is also its number on the device,
 * so entries are emptied but never shifted while textures use them.
 */
#include "kesh/graphics/texture.h"

#include "kesh/error.h"

#include <cstring>

using namespace d3d9;

KdxgTData::~KdxgTData() { KdxSafeRelease(texture); }

bool KdxgTexture::Build(std::vector<std::unique_ptr<KdxgPalette>>& palettes,
                        const std::vector<KdxgTLoadImgState>& pictures, const uint8_t* data, size_t size,
                        Format format) {
  frames_.clear();
  try {
    if (!device_) throw new VornError<bool>(false);
    for (const auto& pic : pictures) {
      auto f = std::make_unique<KdxgTData>();
      f->width = float(pic.width);
      f->height = float(pic.height);
      // The share of the texture the picture covers, for use as texture coordinates: 100 pixels in
      // a texture 128 wide give 0.78125.
      f->u = float(pic.width) / float(pic.texWidth);
      f->v = float(pic.height) / float(pic.texHeight);
      if (device_->CreateTexture(pic.texWidth, pic.texHeight, 1, 0, format, Pool::Managed, &f->texture) != Result::Ok ||
          !f->texture)
        throw new VornError<bool>(false);
      LockedRect lr;
      if (f->texture->LockRect(0, lr, nullptr, 0) != Result::Ok) throw new VornError<bool>(false);
      std::memset(lr.bits, 0, size_t(lr.pitch) * pic.texHeight);  // outside the picture: transparent black
      bool copied = KdxgCopyPicture(pic, data, size, format, static_cast<uint8_t*>(lr.bits), lr.pitch);
      // Unlocked before the result is checked, so a failed copy does not leave the texture locked.
      f->texture->UnlockRect(0);
      if (!copied) throw new VornError<bool>(false);
      if (format == FmtP8 && pic.palette.size() == 1024) {
        // Takes the lowest empty slot, so numbers given back by freeRecord are used again: with 0
        // and 2 taken, the new palette becomes 1.
        size_t slot = 0;
        while (slot < palettes.size() && palettes[slot]) ++slot;
        if (slot == palettes.size()) palettes.emplace_back();
        palettes[slot] = std::make_unique<KdxgPalette>();
        for (size_t i = 0; i < 256; ++i)
          (*palettes[slot])[i] = {pic.palette[4 * i], pic.palette[4 * i + 1], pic.palette[4 * i + 2], pic.palette[4 * i + 3]};
        f->palette = int(slot);
        if (device_->SetPaletteEntries(uint32_t(slot), palettes[slot]->data()) != Result::Ok)
          throw new VornError<bool>(false);
      }
      // A frame joins the list only when complete; if a step above throws, its unique_ptr releases
      // the texture.
      frames_.push_back(std::move(f));
    }
  } catch (VornError<bool>* e) {
    delete e;
    frames_.clear();
    return false;
  }
  return true;
}

bool KdxgTexture::ApplyPalette(int index) {
  if (frames_.empty() || index < 0 || size_t(index) >= frames_.size()) return false;
  int p = frames_[index]->palette;
  // Frames without a palette need no device state, which counts as success.
  if (p < 0) return true;
  uint32_t current = 0;
  // Skips the device call when this palette is already the current one.
  if (device_->GetCurrentTexturePalette(current) == Result::Ok && current == uint32_t(p)) return true;
  return device_->SetCurrentTexturePalette(uint32_t(p)) == Result::Ok;
}

// Has a side effect: the frame's palette becomes the device's current one, so fetch a palettised
// frame just before drawing with it. Null also comes back when the device refuses the palette.
KdxgTData* KdxgTexture::GetData(int index) {
  try {
    if (!ApplyPalette(index)) throw new VornError<KdxgTData*>(nullptr);
  } catch (VornError<KdxgTData*>* e) {
    KdxgTData* r = e->value;
    delete e;
    return r;
  }
  return frames_[index].get();
}

// The frame keeps ownership, so the pointer lasts no longer than this KdxgTexture's frames.
Texture* KdxgTexture::GetD3DTexture(int index) {
  KdxgTData* d = GetData(index);
  return d ? d->texture : nullptr;
}

KdxgTextureCtrl::~KdxgTextureCtrl() { Release(); }

bool KdxgTextureCtrl::Create(Device* device) {
  Release();
  Caps caps;
  if (!device || device->GetDeviceCaps(caps) != Result::Ok) return false;
  device_ = device;
  squareOnly_ = (caps.textureCaps & TextureCapsSquareOnly) != 0;
  return Init();
}

void KdxgTextureCtrl::Release() {
  ReleaseAll();
  NamedCtrl::Release();
  device_ = nullptr;
}

void KdxgTextureCtrl::freeRecord(KdxgTextureRecord& r) {
  // Slots are emptied in place; erasing them would renumber the palettes of other textures.
  for (int p : r.palettes)
    if (p >= 0 && size_t(p) < palettes_.size()) palettes_[p].reset();
  r.texture.reset();
}

// Frees everything at once, bypassing the queue, so texture pointers obtained earlier become
// invalid here.
void KdxgTextureCtrl::ReleaseAll() {
  for (auto& r : waiting_) freeRecord(*r);
  waiting_.clear();
  items_.clear();
  palettes_.clear();
}

bool KdxgTextureCtrl::LoadTexture(const KdxgTLoadRequest& req) {
  if (!open_ || !req.name || !req.data) return false;
  const uint8_t* data = static_cast<const uint8_t*>(req.data);
  std::vector<KdxgTLoadImgState> pictures;
  if (!KdxgReadPictures(data, req.size, squareOnly_, pictures)) return false;
  auto rec = std::make_unique<KdxgTextureRecord>();
  rec->group = req.group;
  rec->texture = std::make_unique<KdxgTexture>(device_);
  // The first try is 32-bit whatever the request says; if it fails, a 16-bit build follows unless
  // the request named that format itself.
  bool built = rec->texture->Build(palettes_, pictures, data, req.size, FmtA8R8G8B8);
  if (!built && req.format != FmtA4R4G4B4)
    built = rec->texture->Build(palettes_, pictures, data, req.size, FmtA4R4G4B4);
  // A name already in use is refused: the new texture is freed and the existing one stays.
  if (!built || has(req.name)) {
    freeRecord(*rec);
    return false;
  }
  for (size_t i = 0; i < rec->texture->GetCount(); ++i) {
    // frames of a palettised build keep their palette numbers for the release
    KdxgTData* d = rec->texture->GetData(int(i));
    if (d && d->palette >= 0) rec->palettes.push_back(d->palette);
  }
  // rec gives up the record here, so its unique_ptr no longer frees it.
  return file(req.name, rec.release());
}

KdxgTexture* KdxgTextureCtrl::Find(const char* name) const {
  if (!open_) return nullptr;
  KdxgTextureRecord* r = NamedCtrl::Find(name);
  return r ? r->texture.get() : nullptr;
}

void KdxgTextureCtrl::drop(const std::string& name) {
  auto it = items_.find(name);
  if (it == items_.end()) return;
  // The name is free again at once, while the texture lives on until Update reaches it in the
  // queue.
  waiting_.push_back(std::move(it->second));
  items_.erase(it);
}

void KdxgTextureCtrl::Update() {
  if (waiting_.empty()) return;
  freeRecord(*waiting_.front());
  waiting_.pop_front();
}

// Sends every palette still held to the device again under its old number, stopping at the first
// failure.
bool KdxgTextureCtrl::RestorePalettes() {
  if (!device_) return false;
  for (size_t i = 0; i < palettes_.size(); ++i)
    if (palettes_[i] && device_->SetPaletteEntries(uint32_t(i), palettes_[i]->data()) != Result::Ok) return false;
  return true;
}
