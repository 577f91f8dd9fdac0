#pragma once
// A bound ".ldt" buffer: every offset, index and length is checked once when
// the buffer is bound; the runtime then reads keys straight from the buffer
// through the checked offsets kept here (the file itself is never written).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ly {

// Chunk tags: first character in the most significant byte.
constexpr uint32_t kTagScn = 0x53434E20;
constexpr uint32_t kTagTex = 0x54455820;
constexpr uint32_t kTagName = 0x4E414D45;
constexpr uint32_t kTagOtbl = 0x4F54424C;
constexpr uint32_t kTagLtbl = 0x4C54424C;
constexpr uint32_t kTagLstr = 0x4C535452;
constexpr uint32_t kTagEstr = 0x45535452;
constexpr uint32_t kTagSnam = 0x534E414D;
constexpr uint32_t kTagEnd = 0x454E4420;

// Node types.
enum : uint8_t {
    kNodeTextured = 0,
    kNodeUntextured = 1,
    kNodeGroup = 2,
    kNodeEvents = 3,
    kNodeSceneHead = 4,
    kNodeHidden = 5,
    kNodeRef = 6,
    kNodeGroup7 = 7,
    kNodeRefHidden = 8,
    kNodeRootSkip = 9,
};

// Node flags.
constexpr uint32_t kFlagSameColour = 0x1;
constexpr uint32_t kFlagKeep = 0x2;
constexpr uint32_t kFlagFormMask = 0xE0;
constexpr uint32_t kFlagUv = 0x100;
constexpr uint32_t kFlagColour = 0x4000;
constexpr uint32_t kFlagRewriteMask = 0xFFF1471F;
constexpr uint32_t kFlagRewriteSet = 0x14718;

constexpr uint32_t kNodeHeaderSize = 0x30;
constexpr uint32_t kPartBlockMin = 0x12;
constexpr uint32_t kTransformHeader = 24;
constexpr uint32_t kTransformKey = 28;
constexpr uint32_t kCornerHeader = 8;
constexpr uint32_t kSpriteKeyRead = 24;
constexpr int kMaxTextures = 8;
constexpr uint32_t kTexEntry = 64;

inline uint16_t rd16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline int16_t rds16(const uint8_t* p) { return int16_t(rd16(p)); }
inline uint32_t rd32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline int32_t rds32(const uint8_t* p) { return int32_t(rd32(p)); }
inline float rdf(const uint8_t* p)
{
    const uint32_t u = rd32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Key count and file offset of the first key of a track.
struct Track {
    uint32_t keys = 0;
    uint32_t count = 0;
};

struct Node {
    uint32_t offset = 0;     // file offset of the record
    int scene = 0;           // scene whose walk found it first
    int index = 0;           // index within that scene
    uint32_t flags = 0;      // after the load rewrite
    uint8_t type = 0;
    int16_t objectIndex = -1;
    int32_t sibling = -1;    // node table indices, -1 none
    int32_t child = -1;
    int32_t first = 0, last = 0;
    int32_t labelIndex = -1;
    uint32_t labelList = 0;  // file offset of its label list, 0 none

    bool evaluated = false;  // has a part block and tracks
    int16_t texIndex = -1;
    uint8_t corners = 0;     // corners to transform (0..4)
    uint8_t blend = 0;
    int16_t refName = -1;
    uint8_t rotForm = 0;
    Track xf[4];             // translation, rotation, scale, pivot
    int form = 0;            // corner form, 0 or non-zero
    int keyed = 4;           // corners with tracks: 4 (form 0) or 2
    Track pos[4], uv[4], col[4];
    uint32_t sprite = 0;     // first sprite key
    uint32_t spriteCount = 0;
    uint32_t spriteStride = 0;

    uint32_t events = 0;     // first event
    uint32_t eventCount = 0;
};

struct Scene {
    int32_t firstNode = -1;  // node table index
    std::vector<int32_t> members;  // node table indices in file order
    int32_t number = 0;
    int32_t length = 0;      // full stored value
    uint16_t nodeCount = 0;
    uint8_t fps = 60;
};

// String table: strings checked to end inside their chunk.
struct Strings {
    bool present = false;
    std::vector<uint32_t> offsets;  // file offsets
};

struct ObjectEntry {
    int32_t node = -1;       // node table index
    int32_t nameIndex = -1;
};

class File {
public:
    // Checks and indexes the buffer (which must outlive the file); false
    // with a reason on failure, leaving the file empty.
    bool bind(const uint8_t* data, size_t size, std::string& error);
    void clear();
    bool bound() const { return data_ != nullptr; }

    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    uint16_t version() const { return version_; }

    const std::vector<Scene>& scenes() const { return scenes_; }
    const std::vector<Node>& nodes() const { return nodes_; }
    const std::vector<ObjectEntry>& objects() const { return objects_; }
    bool hasScenes() const { return hasScn_; }
    int frameRate() const { return scenes_.empty() || scenes_[0].fps == 0 ? 60 : scenes_[0].fps; }

    int textureCount() const { return int(textures_.size()); }
    const char* textureName(int i) const;

    const char* name(int i) const { return str(names_, i); }
    const char* labelName(int i) const { return str(lstr_, i); }
    const char* text(int i) const { return str(estr_, i); }
    int labelNameCount() const { return int(lstr_.offsets.size()); }
    int nameCount() const { return int(names_.offsets.size()); }

    // Name of a node's object index (OTBL -> NAME), or null.
    const char* objectName(int objectIndex) const;
    // Node table index of the first named node (case-insensitive), or -1.
    int findNamed(const char* name) const;
    // Node of a scene by index (an index past the count counts as 0), or -1.
    int sceneNode(int scene, int index) const;
    // Label value of a node, false when absent.
    bool lookupLabel(int node, const char* name, int32_t& value) const;
    // Node table index of the node at a file offset, or -1.
    int nodeAt(uint32_t offset) const;

private:
    const char* str(const Strings& s, int i) const;
    bool readStrings(uint32_t chunk, uint32_t len, Strings& out, std::string& error);
    bool readNode(uint32_t off, Node& n, uint32_t& next, std::string& error);

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    uint16_t version_ = 0;
    bool hasScn_ = false;
    std::vector<Scene> scenes_;
    std::vector<Node> nodes_;
    std::vector<uint32_t> byOffset_;  // node indices sorted by offset
    std::vector<ObjectEntry> objects_;
    std::vector<uint32_t> textures_;  // file offsets of the names
    Strings names_, lstr_, estr_, snam_;
    uint32_t ltbl_ = 0, ltblLen_ = 0;
};

bool equalNoCase(const char* a, const char* b);

}  // namespace ly
