#pragma once
// Layout player: plays the scenes of a bound ".ldt" buffer from a fixed pool
// of list items, evaluating each node's tracks into a ready-to-draw
// primitive. No allocation after the player is bound; no OpenGL, no files.

#include <cstdint>
#include <string>
#include <vector>

#include "arcade/frontend/layout/runtime/ly_file.h"

namespace ly {

constexpr int kPoolItems = 128;
constexpr int kMatrixDepth = 16;

// Play flags of a scene root.
constexpr uint32_t kPlayJump = 0x1;
constexpr uint32_t kPlayStop = 0x2;
constexpr uint32_t kPlayLoop = 0x10;
constexpr uint32_t kPlayHoldFirst = 0x20;
constexpr uint32_t kPlayClamp = 0x40;
constexpr uint32_t kPlayRangeEnd = 0x80;
constexpr uint32_t kPlayPlaying = 0x100;
constexpr uint32_t kPlayFinished = 0x200;
constexpr uint32_t kPlayHidden = 0x800;
constexpr uint32_t kPlayBackwards = 0x1000;
constexpr uint32_t kPlayPoolOut = 0x2000;
constexpr uint32_t kPlaySceneRoot = 0x4000;

// Primitive flags.
constexpr uint32_t kPrimBlendMask = 0x7;
constexpr uint32_t kPrimVisible = 0x8;

enum : uint8_t { kItemFree = 0, kItemRoot = 1, kItemNode = 2, kItemEnd = 3 };

struct LYCORNER {
    float x = 0, y = 0, z = 0, u = 0, v = 0;
    uint8_t r = 255, g = 255, b = 255, a = 255;
};

struct LYPRIM {
    float translation[4] = {0, 0, 0, 1};
    float rotation[4] = {0, 0, 0, 1};
    float scale[4] = {1, 1, 1, 1};
    float pivot[4] = {0, 0, 0, 1};
    bool quaternion = false;
    LYCORNER corners[4];
    int16_t sceneIndex = 0;
    int16_t nodeIndex = -1;   // object index of the node
    int16_t texIndex = -1;
    uint8_t alpha = 255;
    uint32_t flags = 0;       // bits 0-2 blend, bit 3 visible, 8-10 corners
    const char* text = nullptr;
};

struct LYPLAYSTATE {
    uint32_t flags = 0;
    float current = 0;
    float jumpTarget = 0;
    uint16_t control = 0;     // 0 run, 2 stop now, other pause
    int32_t rangeFirst = 0, rangeLast = 0;
    int32_t scene = -1;
};

struct LYLISTITEM {
    uint8_t kind = kItemFree;
    int16_t serial = 0;
    bool inUse = false;
    int32_t node = -1;        // node table index (root: the scene's first node)
    int16_t root = -1;        // item holding the play state
    LYPRIM prim;
    int32_t rangeFirst = 0, rangeLast = 0;
    int16_t prev = -1, next = -1, parent = -1, child = -1;
    int16_t poolNext = -1;
    LYPLAYSTATE play;         // roots only
};

struct LYMAIN;
using LyEventCallback = void (*)(LYMAIN* player, int zero, const void* const* values, int count);

struct LYMAIN {
    float matrix[16];
    float stack[kMatrixDepth][16];
    int8_t depth = 0;
    int skipped = 0;          // pushes refused past the stack, popped symmetrically
    File file;
    LYLISTITEM items[kPoolItems];
    int16_t freeHead = -1, freeTail = -1;
    int16_t rootHead = -1;
    int nameSlot = -1;
    int32_t branchValue = 0;
    LyEventCallback eventCallback = nullptr;
    void* eventUser = nullptr;
    std::vector<int32_t> refs;  // resolved reference per node, -1 none
    int16_t prims[kPoolItems];
    int primCount = 0;
    char poolName[32] = {0};
};

// Clears the player and its pool.
void lyMainCreate(LYMAIN* m);
// Frees what the player holds (its reference table and name slot).
void lyMainDestroy(LYMAIN* m);
// Checks and indexes the buffer; enters the player under the name when given.
// False with the reason when the buffer is not a sound layout.
bool lyMainBind(const uint8_t* data, size_t size, LYMAIN* m, const char* name, std::string& error);
// Builds a scene's item tree. Flags: bit 0 attach as last child of item,
// bit 1 walk the first node's siblings. The new root, or -1.
int lyMainStartScene(LYMAIN* m, int item, int scene, uint32_t flags);
// Steps and evaluates the tree by dt frames; false once the root is released.
bool lyMainUpdate(LYMAIN* m, int root, float dt);
// Returns the item (and its following siblings) to the pool.
void lyMainReleaseItem(LYMAIN* m, int item, bool siblings);
// Drawable node items in tree order into m->prims; their count.
int lyMainCollectPrims(LYMAIN* m, int root);
int lyMainGetListItem(LYMAIN* m);
int lyMainGetSceneNode(LYMAIN* m, int scene, int index);
// Scene and index of the named node, -1 and -1 when absent.
void lyMainFindObject(LYMAIN* m, const char* name, int& scene, int& index);
bool lyMainLookupLabel(LYMAIN* m, int node, const char* name, int32_t& value);
int lyMainSceneCount(LYMAIN* m);
int lyMainNodeCount(LYMAIN* m, int scene);
int lyMainFrameRate(LYMAIN* m);
int lyMainTextureCount(LYMAIN* m);
const char* lyMainTextureName(LYMAIN* m, int i);
// Name of a primitive's node (its object index), or null.
const char* lyMainObjectName(LYMAIN* m, int objectIndex);
bool lyMatrixPush(LYMAIN* m);
void lyMatrixPop(LYMAIN* m);
void lyMatrixIdentity(LYMAIN* m);
int lyMainFreeItems(LYMAIN* m);

}  // namespace ly
