// The ranking pictures as textures: read back into the store, made from it.
#pragma once
#include <vector>

class RankingStore;

// Reads back up to five 320 x 240 textures into the level's picture slots and
// writes their files (RankingStore::StorePictures).
bool CaptureRankingPictures(RankingStore& store, int level, const unsigned* textures, int count);
// A 320 x 240 texture (clamp to edge, linear) for each valid slot, in slot order.
void MakeRankingPictureTextures(const RankingStore& store, int level, std::vector<unsigned>& out);
