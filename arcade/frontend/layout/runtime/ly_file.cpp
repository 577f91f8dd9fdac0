/*
 * Checks a binary layout buffer once and builds tables of offsets into it, so later lookups can
 * read the bytes without repeating the bounds tests. bind records where the known chunks lie, then
 * reads strings, texture names, scenes with their nodes, object entries and labels, in that order.
 * Nodes must be read and sorted by offset before links and object entries are resolved, because
 * nodeAt searches that order. The tables hold offsets, not copies, so the caller's buffer has to
 * stay in place. A failed check empties the object again.
 */
#include "arcade/frontend/layout/runtime/ly_file.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

namespace ly {

namespace {

bool fail(std::string& error, const std::string& what, uint64_t off)
{
    error = what + " at offset " + std::to_string(off);
    return false;
}

// Node types whose part block comes on top of the stored body length: readNode adds its size to
// the record's end for these, while group nodes count it inside the body.
bool isPolygon(uint8_t t)
{
    return t == kNodeTextured || t == kNodeUntextured || t == kNodeHidden || t == kNodeRef ||
           t == kNodeRefHidden || t == kNodeRootSkip;
}

}  // namespace

// A null on either side compares unequal, even null with null, so entries without a name match no
// search.
bool equalNoCase(const char* a, const char* b)
{
    if (!a || !b) return false;
    for (;; ++a, ++b) {
        const int ca = std::tolower(static_cast<unsigned char>(*a));
        const int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb) return false;
        if (ca == 0) return true;
    }
}

void File::clear()
{
    data_ = nullptr;
    size_ = 0;
    version_ = 0;
    hasScn_ = false;
    scenes_.clear();
    nodes_.clear();
    byOffset_.clear();
    objects_.clear();
    textures_.clear();
    names_ = lstr_ = estr_ = snam_ = Strings();
    ltbl_ = ltblLen_ = 0;
}

const char* File::str(const Strings& s, int i) const
{
    if (i < 0 || size_t(i) >= s.offsets.size()) return nullptr;
    return reinterpret_cast<const char*>(data_ + s.offsets[i]);
}

const char* File::textureName(int i) const
{
    if (i < 0 || size_t(i) >= textures_.size()) return nullptr;
    return reinterpret_cast<const char*>(data_ + textures_[i]);
}

// The offset array and the string pool are both placed relative to the chunk's payload, 8 bytes
// after its start. With the chunk at 0x100, a pool position of 20 and a stored offset of 5, the
// string starts at 0x108 + 25 = 0x121.
bool File::readStrings(uint32_t chunk, uint32_t len, Strings& out, std::string& error)
{
    // Sums are done in 64 bits so that large 32-bit fields from the buffer cannot wrap round and
    // pass the range checks.
    const uint64_t base = uint64_t(chunk) + 8;
    const uint64_t end = uint64_t(chunk) + len;
    if (base + 12 > end) return fail(error, "string table too short", chunk);
    const uint8_t* b = data_ + base;
    const uint64_t n = rd32(b), arr = rd32(b + 4), pool = rd32(b + 8);
    if (base + arr + 4 * n > end) return fail(error, "string offsets outside the chunk", chunk);
    out.present = true;
    out.offsets.reserve(size_t(n));
    for (uint64_t i = 0; i < n; ++i) {
        // The start is tested first, because end - s would wrap for a string beginning past the
        // chunk.
        const uint64_t s = base + pool + rd32(data_ + base + arr + 4 * i);
        if (s >= end || !std::memchr(data_ + s, 0, size_t(end - s)))
            return fail(error, "string " + std::to_string(i) + " not ended inside its chunk", chunk);
        out.offsets.push_back(uint32_t(s));
    }
    return true;
}

// Reads the record at off and sets next to the byte after it, which is how bind steps through a
// scene's back-to-back nodes. Links stay unset, since their targets may not have been read yet.
bool File::readNode(uint32_t off, Node& n, uint32_t& next, std::string& error)
{
    if (uint64_t(off) + kNodeHeaderSize > size_) return fail(error, "node header past the end", off);
    const uint8_t* p = data_ + off;
    const uint32_t headerLen = rd16(p);
    uint32_t bodyLen = rd16(p + 2);
    // From version 7 on, byte 9 holds bits 16 to 23 of the body length: a low word of 0x0010 with
    // byte 9 equal to 1 gives 0x10010.
    if (version_ >= 7) bodyLen |= uint32_t(p[9]) << 16;
    if (headerLen < kNodeHeaderSize) return fail(error, "node header too short", off);
    n.offset = off;
    n.flags = rd32(p + 4);
    // Without the keep bit the form bits are cleared and the texture coordinate and colour bits
    // are set, so such a node is read below as form 0 with both optional tracks. This must happen
    // before the flags choose the track layout.
    if (!(n.flags & kFlagKeep)) n.flags = (n.flags & kFlagRewriteMask) | kFlagRewriteSet;
    n.type = p[8];
    n.objectIndex = rds16(p + 0x0A);
    n.first = rds32(p + 0x24);
    n.last = rds32(p + 0x28);
    n.labelIndex = rds32(p + 0x2C);
    if (n.type > kNodeRootSkip) return fail(error, "unknown node type " + std::to_string(n.type), off);

    const uint64_t body = uint64_t(off) + headerLen;
    uint64_t end = body + bodyLen;
    uint64_t partLen = 0;
    bool evaluated = false;
    if (isPolygon(n.type)) {
        if (body + 2 > size_) return fail(error, "part block past the end", off);
        const int16_t pl = rds16(data_ + body);
        // Read as signed, so a length with the top bit set is negative and refused too. The
        // minimum covers the fixed fields read further down, up to the 16-bit refName at 0x10.
        if (pl < int16_t(kPartBlockMin)) return fail(error, "part block too short", off);
        partLen = uint64_t(pl);
        end += partLen;
        evaluated = true;
    } else if ((n.type == kNodeGroup || n.type == kNodeGroup7) && bodyLen > 0) {
        // A group's part block lies within the body length, so the end stays put. A group with an
        // empty body skips this branch and remains unevaluated.
        if (body + 2 > size_) return fail(error, "part block past the end", off);
        const int16_t pl = rds16(data_ + body);
        if (pl < int16_t(kPartBlockMin) || uint64_t(pl) > bodyLen)
            return fail(error, "bad part block length", off);
        partLen = uint64_t(pl);
        evaluated = true;
    }
    if (end > size_) return fail(error, "node body past the end", off);
    next = uint32_t(end);

    if (evaluated) {
        const uint8_t* b = data_ + body;
        n.evaluated = true;
        n.texIndex = rds16(b + 2);
        n.corners = std::min<uint8_t>(b[4] & 7, 4);
        n.blend = b[6] & 7;
        n.refName = rds16(b + 0x10);
        uint64_t t = body + partLen;
        // Checks the track at t and moves t behind it. The stored length includes the header and
        // may exceed what the keys need: three 20-byte keys after an 8-byte header need at least
        // 68. A track without keys is refused because the player's key search relies on having
        // one.
        auto track = [&](uint32_t header, uint32_t keySize, Track& tr, const char* what) {
            if (t + header > end) return fail(error, std::string(what) + " track past the node", t);
            const uint32_t count = rd16(data_ + t);
            const uint64_t len = rd32(data_ + t + 4);
            if (count == 0) return fail(error, std::string(what) + " track without keys", t);
            if (len < header + uint64_t(count) * keySize || t + len > end)
                return fail(error, std::string(what) + " track length wrong", t);
            tr.keys = uint32_t(t + header);
            tr.count = count;
            t += len;
            return true;
        };
        static const char* const kXf[4] = {"translation", "rotation", "scale", "pivot"};
        for (int i = 0; i < 4; ++i) {
            // Byte 8 of the rotation header has to be fetched before track moves t on, hence the
            // separate bounds test.
            if (i == 1 && t + 9 <= end) n.rotForm = data_[t + 8];
            if (!track(kTransformHeader, kTransformKey, n.xf[i], kXf[i])) return false;
        }
        // A bit set in the form mask selects compact keys with two keyed corners, so flags of 0x40
        // give form 2 and keyed 2.
        n.form = int((n.flags & kFlagFormMask) >> 5);
        n.keyed = n.form ? 2 : 4;
        const bool uv = n.flags & kFlagUv, col = n.flags & kFlagColour;
        // Tracks are stored corner by corner, position then texture coordinate then colour;
        // reading them in another order would misplace the ones that follow.
        for (int c = 0; c < n.keyed; ++c) {
            if (!track(kCornerHeader, n.form ? 12 : 48, n.pos[c], "position")) return false;
            if (uv && !track(kCornerHeader, n.form ? 12 : 20, n.uv[c], "texture coordinate")) return false;
            if (col && !track(kCornerHeader, n.form ? 8 : 16, n.col[c], "colour")) return false;
        }
        if (t + 8 > end) return fail(error, "sprite track past the node", t);
        const int16_t count = rds16(data_ + t + 4);
        const uint64_t first = version_ >= 2 ? uint64_t(uint16_t(rds16(data_ + t + 6))) : 0x0C;
        if (count > 0) {
            const uint64_t k = t + first;
            if (k + 4 > end) return fail(error, "sprite keys past the node", t);
            const uint64_t stride = rd32(data_ + k);
            if (stride < kSpriteKeyRead) return fail(error, "sprite key too short", k);
            // The last key needs just its first 24 bytes inside the node: three keys with a stride
            // of 32 must fit up to k + 64 + 24.
            if (k + stride * uint64_t(count - 1) + kSpriteKeyRead > end)
                return fail(error, "sprite keys past the node", k);
            n.sprite = uint32_t(k);
            n.spriteStride = uint32_t(stride);
            n.spriteCount = uint32_t(count);
        }
    } else if (n.type == kNodeEvents) {
        if (body + 4 > end) return fail(error, "event list too short", off);
        uint64_t e = body + rd16(data_ + body);
        const uint32_t count = rd16(data_ + body + 2);
        // Clamped because an empty list may point past the node without being refused.
        n.events = uint32_t(std::min<uint64_t>(e, end));
        n.eventCount = count;
        for (uint32_t i = 0; i < count; ++i) {
            if (e + 8 > end) return fail(error, "event past the node", e);
            const uint32_t len = rd16(data_ + e);
            const uint32_t type = rd16(data_ + e + 2);
            // The minimum for types 1 to 3 covers the fields fireEvents reads, up to byte 24 for
            // type 3. The floor of 8 also keeps the walk moving forward.
            const uint32_t need = type == 1 ? 12 : type == 2 ? 16 : type == 3 ? 24 : 8;
            if (len < need || e + len > end) return fail(error, "event length wrong", e);
            e += len;
        }
    }
    return true;
}

// Binary search over byOffset_, so it works once bind has sorted that table. An offset inside a
// record, not at its start, gives -1.
int File::nodeAt(uint32_t offset) const
{
    auto it = std::lower_bound(byOffset_.begin(), byOffset_.end(), offset,
                               [this](uint32_t i, uint32_t o) { return nodes_[i].offset < o; });
    if (it == byOffset_.end() || nodes_[*it].offset != offset) return -1;
    return int(*it);
}

bool File::bind(const uint8_t* data, size_t size, std::string& error)
{
    clear();
    if (!data || size < 12 || size > 0x7FFFFFFF) {
        error = "file too short";
        return false;
    }
    data_ = data;
    size_ = size;
    version_ = rd16(data);
    // The lambda gives the many checks one common exit, where a failure clears what was filled in
    // so far.
    const bool ok = [&]() {
        const uint64_t limit = std::min<uint64_t>(rd32(data + 4), size);
        uint64_t off = rd16(data + 2);
        if (off + 8 > size) return fail(error, "first chunk past the end", off);
        uint32_t scn = 0, scnLen = 0, tex = 0, texLen = 0, otbl = 0, otblLen = 0;
        uint32_t name = 0, nameLen = 0, lstr = 0, lstrLen = 0, estr = 0, estrLen = 0, snam = 0, snamLen = 0;
        while (off + 8 <= limit) {
            const uint32_t tag = rd32(data + off), len = rd32(data + off + 4);
            // A zero length ends the walk; with the minimum of 8 below, the offset is sure to grow
            // each turn.
            if (len == 0 || tag == kTagEnd) break;
            if (len < 8 || off + len > size) return fail(error, "chunk length wrong", off);
            // The first chunk of a tag wins and later ones are passed over; offset 0 stands for
            // not found.
            auto keep = [&](uint32_t& at, uint32_t& l) {
                if (!at) { at = uint32_t(off); l = len; }
            };
            switch (tag) {
            case kTagScn: keep(scn, scnLen); break;
            case kTagTex: keep(tex, texLen); break;
            case kTagName: keep(name, nameLen); break;
            case kTagOtbl: keep(otbl, otblLen); break;
            case kTagLtbl: keep(ltbl_, ltblLen_); break;
            case kTagLstr: keep(lstr, lstrLen); break;
            case kTagEstr: keep(estr, estrLen); break;
            case kTagSnam: keep(snam, snamLen); break;
            default: break;
            }
            off += len;
        }
        if (name && !readStrings(name, nameLen, names_, error)) return false;
        if (lstr && !readStrings(lstr, lstrLen, lstr_, error)) return false;
        if (estr && !readStrings(estr, estrLen, estr_, error)) return false;
        if (snam && !readStrings(snam, snamLen, snam_, error)) return false;

        if (tex) {
            if (texLen < 0x0C) return fail(error, "texture chunk too short", tex);
            const uint64_t n = rd32(data + tex + 8);
            if (0x0C + n * kTexEntry > texLen) return fail(error, "texture names outside the chunk", tex);
            for (uint64_t i = 0; i < n; ++i) {
                const uint64_t at = tex + 0x0C + i * kTexEntry;
                if (!std::memchr(data + at, 0, kTexEntry)) return fail(error, "texture name not ended", at);
                textures_.push_back(uint32_t(at));
            }
        }

        // Scenes may share records. The map gives a record already read its existing table entry,
        // so an offset appears once in nodes_ and keeps the scene and index of its first reading.
        std::unordered_map<uint32_t, int32_t> seen;
        std::vector<int32_t> rawSibling, rawChild;
        if (scn) {
            if (scnLen < 0x0C) return fail(error, "scene chunk too short", scn);
            hasScn_ = true;
            const uint32_t count = rd16(data + scn + 8);
            if (0x0C + uint64_t(count) * 16 > scnLen) return fail(error, "scene entries outside the chunk", scn);
            for (uint32_t s = 0; s < count; ++s) {
                const uint8_t* e = data + scn + 0x0C + 16 * s;
                Scene sc;
                sc.number = rds32(e + 4);
                sc.length = rds32(e + 8);
                sc.nodeCount = rd16(e + 12);
                sc.fps = e[14];
                uint32_t at = rd32(e);
                for (uint32_t i = 0; i < sc.nodeCount; ++i) {
                    auto it = seen.find(at);
                    Node n;
                    uint32_t next = 0;
                    // Even a known record is read again, because its end is where the next one
                    // starts.
                    if (!readNode(at, n, next, error)) return false;
                    int32_t idx;
                    if (it != seen.end()) {
                        idx = it->second;
                    } else {
                        n.scene = int(s);
                        n.index = int(i);
                        idx = int32_t(nodes_.size());
                        nodes_.push_back(n);
                        // Raw link offsets are set aside until the scenes are read, as they may
                        // point forward.
                        rawSibling.push_back(rds32(data + at + 0x10));
                        rawChild.push_back(rds32(data + at + 0x18));
                        seen.emplace(at, idx);
                    }
                    sc.members.push_back(idx);
                    at = next;
                }
                if (!sc.members.empty()) sc.firstNode = sc.members[0];
                scenes_.push_back(std::move(sc));
            }
        }
        byOffset_.resize(nodes_.size());
        for (size_t i = 0; i < nodes_.size(); ++i) byOffset_[i] = uint32_t(i);
        std::sort(byOffset_.begin(), byOffset_.end(),
                  [this](uint32_t a, uint32_t b) { return nodes_[a].offset < nodes_[b].offset; });
        for (size_t i = 0; i < nodes_.size(); ++i) {
            for (int k = 0; k < 2; ++k) {
                const int32_t raw = k ? rawChild[i] : rawSibling[i];
                int32_t& link = k ? nodes_[i].child : nodes_[i].sibling;
                // -1 means no link; another value must hit the exact start of a record or the bind
                // fails.
                if (raw == -1) continue;
                link = raw < 0 ? -1 : nodeAt(uint32_t(raw));
                if (link < 0) return fail(error, "node link to no node", nodes_[i].offset);
            }
        }

        if (otbl) {
            if (otblLen < 0x0E) return fail(error, "object table too short", otbl);
            const int16_t arr = rds16(data + otbl + 0x0A), count = rds16(data + otbl + 0x0C);
            if (arr < 0 || count < 0 || uint64_t(arr) + 8 * uint64_t(count) > otblLen)
                return fail(error, "object entries outside the chunk", otbl);
            for (int i = 0; i < count; ++i) {
                const uint8_t* e = data + otbl + arr + 8 * i;
                ObjectEntry oe;
                oe.node = nodeAt(rd32(e));
                if (oe.node < 0) return fail(error, "object " + std::to_string(i) + " names no node", otbl);
                const uint32_t ni = rd32(e + 4);
                // A bad name index merely leaves the object nameless, whereas an entry without a
                // node fails the bind.
                oe.nameIndex = ni < names_.offsets.size() ? int32_t(ni) : -1;
                objects_.push_back(oe);
            }
        }

        if (ltbl_) {
            if (ltblLen_ < 0x0E) return fail(error, "label table too short", ltbl_);
            const uint64_t end = uint64_t(ltbl_) + ltblLen_;
            const uint64_t arr = uint64_t(ltbl_) + rd16(data + ltbl_ + 0x0C);
            for (Node& n : nodes_) {
                if (n.labelIndex < 0) continue;
                const uint64_t el = arr + 4 * uint64_t(n.labelIndex);
                if (el + 4 > end) return fail(error, "label index outside the table", n.offset);
                const uint64_t list = uint64_t(ltbl_) + rd32(data + el);
                if (list + 6 > end) return fail(error, "label list outside the table", n.offset);
                const int16_t count = rds16(data + list);
                const uint64_t stride = rd16(data + list + 2), first = rd16(data + list + 4);
                // The last entry needs 12 bytes: three entries with first 6 and stride 12 reach
                // list + 6 + 24 + 12 = list + 42.
                if (count > 0 && list + first + stride * uint64_t(count - 1) + 12 > end)
                    return fail(error, "label entries outside the table", list);
                // list is at least the chunk's own offset, which is non-zero here, so 0 stays free
                // to mean no labels.
                n.labelList = uint32_t(list);
            }
        }
        return true;
    }();
    if (!ok) clear();
    return ok;
}

const char* File::objectName(int objectIndex) const
{
    if (objectIndex < 0 || size_t(objectIndex) >= objects_.size()) return nullptr;
    return name(objects_[objectIndex].nameIndex);
}

int File::findNamed(const char* nm) const
{
    for (const ObjectEntry& e : objects_)
        if (e.node >= 0 && equalNoCase(name(e.nameIndex), nm)) return e.node;
    return -1;
}

int File::sceneNode(int scene, int index) const
{
    if (scene < 0 || size_t(scene) >= scenes_.size()) return -1;
    const Scene& s = scenes_[scene];
    if (s.members.empty()) return -1;
    if (index < 0 || size_t(index) >= s.members.size()) index = 0;
    return s.members[index];
}

// Turns the name into its index in the label string table, then looks for that index in the node's
// list, whose entries bind has already checked. Where a text occurs twice in the string table, the
// first index is the one compared.
bool File::lookupLabel(int node, const char* nm, int32_t& value) const
{
    if (node < 0 || size_t(node) >= nodes_.size() || !nm) return false;
    const Node& n = nodes_[node];
    if (!n.labelList || !lstr_.present) return false;
    int wanted = -1;
    for (size_t i = 0; i < lstr_.offsets.size(); ++i)
        if (equalNoCase(labelName(int(i)), nm)) { wanted = int(i); break; }
    if (wanted < 0) return false;
    const uint8_t* list = data_ + n.labelList;
    const int16_t count = rds16(list);
    const uint32_t stride = rd16(list + 2), first = rd16(list + 4);
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = list + first + size_t(stride) * i;
        if (rds32(e) == wanted) {
            value = rds32(e + 8);
            return true;
        }
    }
    return false;
}

}  // namespace ly
