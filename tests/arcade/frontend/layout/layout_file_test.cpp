// The .ldt reader: what binding accepts, rewrites and refuses.
#include <gtest/gtest.h>

#include "arcade/frontend/layout/runtime/ly_file.h"
#include "tests/arcade/frontend/layout/layout_fixture.h"

namespace {

// Nodes come out in the order head, quad, rect, as indices 0, 1 and 2. The quad has four free
// corners and the rect only two, which the flag test depends on.
const char* kText =
    "ldt version 7\ntexture \"a.png\"\nscene length 30 {\n node head \"h\" {\n label SUCCESS 12\n"
    "  node untextured \"quad\" {\n range 0 30\n form quad\n rect 0 0 10 10\n colour 0 1 2 3 4\n sprite 0 show 3\n  }\n"
    "  node untextured \"rect\" {\n range 0 30\n form rect\n rect 0 0 10 10\n sprite 0 show 3\n  }\n }\n}\n";

// File offset of the named node's record.
uint32_t nodeOffset(const std::vector<uint8_t>& bytes, const char* name)
{
    // The name must exist in the layout, since the index found is used without a check.
    ly::File f;
    std::string error;
    EXPECT_TRUE(f.bind(bytes.data(), bytes.size(), error)) << error;
    return uint32_t(f.nodes()[f.findNamed(name)].offset);
}

// Writes the low byte first, as the file stores its numbers: 0x12345678 becomes 78 56 34 12.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

TEST(LayoutFile, BindingReadsWithoutWritingTheBuffer)
{
    const auto bytes = compileLayout(kText);
    auto copy = bytes;
    ly::File f;
    std::string error;
    ASSERT_TRUE(f.bind(copy.data(), copy.size(), error)) << error;
    ASSERT_TRUE(f.bind(copy.data(), copy.size(), error)) << error;  // a second bind is the same
    EXPECT_EQ(copy, bytes);
    EXPECT_EQ(f.scenes().size(), 1u);
    EXPECT_EQ(f.nodes().size(), 3u);
    EXPECT_STREQ(f.textureName(0), "a.png");
    EXPECT_EQ(f.textureName(1), nullptr);
    EXPECT_STREQ(f.objectName(f.nodes()[1].objectIndex), "quad");
    EXPECT_EQ(f.sceneNode(0, 99), f.sceneNode(0, 0));  // an index past the count counts as 0
}

TEST(LayoutFile, FlagsWithoutTheKeepBitAreRewrittenToFreeCornersWithAllTracks)
{
    auto bytes = compileLayout(kText);
    const uint32_t quad = nodeOffset(bytes, "quad");
    // Clears the keep bit in the low byte of the node's flags, so that binding replaces the flags.
    bytes[quad + 4] &= ~0x2;  // the compiler's quads carry every track: same meaning
    PlayedLayout ref(kText);
    ly::LYMAIN m;
    ly::lyMainCreate(&m);
    std::string error;
    ASSERT_TRUE(ly::lyMainBind(bytes.data(), bytes.size(), &m, nullptr, error)) << error;
    EXPECT_EQ(m.file.nodes()[m.file.findNamed("quad")].flags & 0xFFFF, 0x4718u | 0x100u);
    const int r = ly::lyMainStartScene(&m, -1, 0, 2);
    ASSERT_GE(r, 0);
    ly::lyMainUpdate(&m, r, 0);
    // Item 1 of the patched player is compared with the item found by name in the untouched one,
    // so this check depends on the order in which a start takes items from the pool.
    EXPECT_EQ(m.items[1].prim.corners[2].a, ref.prim("quad")->corners[2].a);

    // a two-corner node read as four free corners no longer fits its record
    auto rect = compileLayout(kText);
    rect[nodeOffset(rect, "rect") + 4] &= ~0x2;
    ly::File f;
    EXPECT_FALSE(f.bind(rect.data(), rect.size(), error));
}

TEST(LayoutFile, ChunkWalkEndsAtALengthOfZero)
{
    auto bytes = compileLayout(kText);
    // find the LTBL chunk and give it length 0: no labels, the rest still there
    ly::File f;
    std::string error;
    // Each chunk starts with its tag, followed by its length at +4, and the walk steps by that
    // length. The loop has no other end, so the text must contain a label.
    size_t off = 16;
    while (ly::rd32(&bytes[off]) != ly::kTagLtbl) off += ly::rd32(&bytes[off + 4]);
    put32(bytes, off + 4, 0);
    ASSERT_TRUE(f.bind(bytes.data(), bytes.size(), error)) << error;
    int32_t v;
    EXPECT_FALSE(f.lookupLabel(f.sceneNode(0, 0), "SUCCESS", v));
    EXPECT_GE(f.findNamed("rect"), 0);
}

TEST(LayoutFile, BadOffsetsAndLengthsAreRefused)
{
    const auto good = compileLayout(kText);
    const uint32_t quad = nodeOffset(good, "quad");
    // The header holds the offset of the first chunk at byte 2; from there the walk goes on to the
    // object table.
    size_t otbl = ly::rd16(&good[2]);
    while (ly::rd32(&good[otbl]) != ly::kTagOtbl) otbl += ly::rd32(&good[otbl + 4]);
    // The table keeps the distance from its own start to its first entry at 0x0A. The entry is a
    // node's file offset, which two of the patches below turn into a wrong one.
    const size_t firstObject = otbl + ly::rd16(&good[otbl + 0x0A]);
    // One damage: the lowest `bytes` bytes of value are written at file offset `at`. For example,
    // value 0x0010 with 2 bytes writes 10 00 over the quad's header length and leaves the field
    // after it alone.
    struct Patch {
        const char* what;
        size_t at;
        uint32_t value;
        int bytes;
    } patches[] = {
        {"sibling into no node", quad + 0x10, quad + 4, 4},
        {"child past the end", quad + 0x18, 0x7FFFFFF0u, 4},
        {"header length below a node", quad, 0x0010, 2},
        {"body past the end", quad + 2, 0xFFFF, 2},
        {"scene node past the end", 16 + 12, 0x7FFFFFF0u, 4},
        {"chunk longer than the file", 16 + 4, 0x7FFFFFF0u, 4},
        {"unknown node type", quad + 8, 0x2A, 1},
        {"first chunk past the end", 2, uint32_t(good.size() + 8), 2},
        {"object inside a node", firstObject, quad + 4, 4},
        {"object past the nodes", firstObject, uint32_t(good.size() + 64), 4},
    };
    for (const Patch& p : patches) {
        // A fresh copy for each patch, so a refusal is caused by that one damage.
        auto bytes = good;
        for (int i = 0; i < p.bytes; ++i) bytes[p.at + i] = uint8_t(p.value >> (8 * i));
        ly::File f;
        std::string error;
        EXPECT_FALSE(f.bind(bytes.data(), bytes.size(), error)) << p.what;
        EXPECT_FALSE(error.empty());
        // A refused bind must also leave the file unbound, not half filled.
        EXPECT_FALSE(f.bound());
    }
    // every cut of the file either binds or is refused
    for (size_t n = 0; n < good.size(); ++n) {
        // The cut is a vector of its own with n bytes, so a read past n leaves the buffer and does
        // not land in the rest of the good file. n = 0 covers an empty file.
        std::vector<uint8_t> cut(good.begin(), good.begin() + n);
        ly::File f;
        std::string error;
        if (f.bind(cut.data(), cut.size(), error)) {
            EXPECT_LE(f.nodes().size(), 3u);
        }
    }
}

}  // namespace
