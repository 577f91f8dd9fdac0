/*
 * Covers the resource code that is tested without opening a GL window: the vertex layout of boxes,
 * vertex buffers kept in memory, the look-up of assets, and the cutting of atlas tiles. The
 * look-up tests share a fixture with a small archive and a private TMPDIR, so both the order of
 * sources and leftover files can be checked. withAssetFile hands a path to a callback, and that
 * path may be valid only during the call.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "game/frame/config/config.h"
#include "game/frame/resource/resource.h"
#include "game/frame/draw/vertexbuffer.h"
#include "vek/stream.h"
#include "vek/vgz.h"
#include "vgz_writer.h"

using namespace strivalon;

TEST(BoxVertices, FacesNormalsAndCornerOrder)
{
    // The first corner is the maximum, the second the minimum. All six coordinates differ in size,
    // so a swapped axis or corner shows up as a wrong number.
    const vek::Box box(vek::vector4(1, 2, 3, 1), vek::vector4(-4, -5, -6, 1));
    const float* v = makeBoxVertices(box);
    struct Row {
        int vertex;
        float n[3], p[3];
    };
    const Row rows[] = {
        {0, {1, 0, 0}, {1, 2, 3}},     {1, {1, 0, 0}, {1, -5, 3}},    {2, {1, 0, 0}, {1, -5, -6}},
        {3, {1, 0, 0}, {1, 2, -6}},    {5, {-1, 0, 0}, {-4, 2, -6}},  {7, {-1, 0, 0}, {-4, -5, 3}},
        {9, {0, 1, 0}, {1, 2, -6}},    {11, {0, 1, 0}, {-4, 2, 3}},   {13, {0, -1, 0}, {-4, -5, 3}},
        {15, {0, -1, 0}, {1, -5, -6}}, {17, {0, 0, 1}, {-4, 2, 3}},   {19, {0, 0, 1}, {1, -5, 3}},
        {20, {0, 0, -1}, {1, 2, -6}},  {22, {0, 0, -1}, {-4, -5, -6}}, {23, {0, 0, -1}, {-4, 2, -6}},
    };
    for (const Row& r : rows)
        for (int k = 0; k < 3; ++k) {
            // A vertex is six floats, normal first and position after it: vertex 5 starts at float
            // 30 and its position at 33. Faces take four vertices each in the order +x, -x, +y,
            // -y, +z, -z.
            EXPECT_EQ(v[r.vertex * 6 + k], r.n[k]) << "vertex " << r.vertex;
            EXPECT_EQ(v[r.vertex * 6 + 3 + k], r.p[k]) << "vertex " << r.vertex;
        }
    // Every vertex lies on the face its normal names.
    for (int i = 0; i < 24; ++i) {
        const float* n = v + i * 6;
        const float* p = n + 3;
        for (int k = 0; k < 3; ++k)
            if (n[k] != 0) {
                // Relies on x, y and z lying next to each other in the vector. For vertex 5 the
                // normal is -1 at k = 0, so its x must be the box minimum, -4.
                EXPECT_EQ(p[k], n[k] > 0 ? (&box.max.x)[k] : (&box.min.x)[k]) << i;
            }
    }
}

TEST(VertexBuffer, SwitchOffKeepsVerticesInMemory)
{
    setResourceConfig(nullptr);   // defaults: vertex buffers off
    VertexBufferObject vbo(4, GL_T2F_V3F, 20, GL_STATIC_DRAW);
    EXPECT_TRUE(vbo.inMemory());
    // GL_STATIC_DRAW was passed in, but a buffer held in memory reports a usage of 0.
    EXPECT_EQ(vbo.getUsage(), 0u);
    EXPECT_EQ(vbo.getMode(), static_cast<GLenum>(GL_QUADS));
    float* p = static_cast<float*>(vbo.map());
    ASSERT_NE(p, nullptr);
    // 4 vertices x 20 bytes = 80 bytes, or 20 floats, so index 19 is the last one.
    p[19] = 5.0f;   // the whole count x stride is writable
    vbo.unmap();
    EXPECT_EQ(static_cast<float*>(vbo.map())[19], 5.0f);
}

TEST(VertexBuffer, UnsupportedFormatsThrow)
{
    for (GLenum f : {GLenum(GL_C4UB_V3F), GLenum(GL_T2F_C4UB_V3F), GLenum(GL_C3F_V3F), GLenum(0)}) {
        try {
            VertexBufferObject vbo(4, f, 16, 0);
            // Records the failure without leaving the loop, so the remaining formats are still
            // tried.
            ADD_FAILURE() << "format " << f << " accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "VertexBufferObject::VertexBufferObject()");
        }
    }
    // 32 bytes is the tight stride of the largest format here, GL_T2F_N3F_V3F: (2 + 3 + 3) floats
    // x 4 bytes.
    for (GLenum f : {GLenum(GL_V2F), GLenum(GL_V3F), GLenum(GL_N3F_V3F), GLenum(GL_T2F_V3F), GLenum(GL_T2F_N3F_V3F)})
        EXPECT_NO_THROW(VertexBufferObject(1, f, 32, 0));
}

class AssetLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = makeTempDir();
        tmp = makeTempDir();
        setenv("TMPDIR", tmp.c_str(), 1);
        ASSERT_TRUE(writeArchive(root + "resource.vgz",
                                 {{"title.png", "from archive"}, {"sub/dir/a.fsh", "nested"}}));
        in.open(root + "resource.vgz", std::ios::binary);
        stream.reset(new vek::biostream(static_cast<std::istream*>(&in)));
        archive.reset(new vek::VGZExtracter(stream.get()));
    }
    // The environment belongs to the whole process, so the setting would otherwise carry over into
    // later tests.
    void TearDown() override { unsetenv("TMPDIR"); }

    std::string root, tmp;
    // Declaration order matters: the archive is built on the stream and the stream on this file,
    // through plain pointers. Members are destroyed in reverse, so each goes before what it reads
    // from.
    std::ifstream in;
    std::unique_ptr<vek::biostream> stream;
    std::unique_ptr<vek::VGZExtracter> archive;
};

TEST_F(AssetLookup, LooseFileWinsAndStaysInPlace)
{
    // The archive has a title.png as well, with other contents, so the text read shows which
    // source won.
    std::ofstream(root + "title.png") << "loose";
    std::string seen, path;
    EXPECT_TRUE(withAssetFile(root, archive.get(), "title.png", [&](const std::string& p) {
        path = p;
        seen = readFile(p);
    }));
    EXPECT_EQ(path, root + "title.png");
    EXPECT_EQ(seen, "loose");
    EXPECT_EQ(readFile(root + "title.png"), "loose");
    EXPECT_TRUE(listFiles(tmp).empty());
}

TEST_F(AssetLookup, ArchiveEntryIsReadOutsideTheResourceFolderAndRemoved)
{
    for (const std::string name : {"title.png", "sub/dir/a.fsh"}) {
        std::string seen, path;
        EXPECT_TRUE(withAssetFile(root, archive.get(), name, [&](const std::string& p) {
            path = p;
            seen = readFile(p);
            // During the callback exactly one file exists in the temporary folder, also for an
            // entry whose name contains directories.
            EXPECT_EQ(listFiles(tmp).size(), 1u);
        }));
        EXPECT_EQ(seen, name == "title.png" ? "from archive" : "nested");
        EXPECT_EQ(path.rfind(tmp, 0), 0u) << path;
        // Nothing left behind: not in the resource folder, not in the temporary one.
        EXPECT_EQ(listFiles(root), std::vector<std::string>{"resource.vgz"});
        EXPECT_TRUE(vek::Dir().open(tmp));
        // listFiles reports no directories, so an empty one left behind would escape it; the raw
        // entries reveal it.
        vek::Dir d;
        d.open(tmp);
        EXPECT_EQ(d.getEntries().size(), 2u) << "only . and .. expected";
    }
}

TEST_F(AssetLookup, CleansUpWhenTheLoaderThrows)
{
    // The loader's exception must reach the caller, with the unpacked file removed on the way.
    EXPECT_THROW(withAssetFile(root, archive.get(), "title.png",
                               [](const std::string&) { throw std::runtime_error("bad"); }),
                 std::runtime_error);
    vek::Dir d;
    d.open(tmp);
    EXPECT_EQ(d.getEntries().size(), 2u);
}

TEST_F(AssetLookup, MissingEverywhereOrDirectory)
{
    vek::createDirectory(root + "flare.png");   // a directory is not a loose file
    bool called = false;
    EXPECT_FALSE(withAssetFile(root, archive.get(), "flare.png", [&](const std::string&) { called = true; }));
    // A null archive is allowed and means loose files only; title.png exists just in the archive
    // here, so it is not found.
    EXPECT_FALSE(withAssetFile(root, nullptr, "title.png", [&](const std::string&) { called = true; }));
    EXPECT_FALSE(called);
}

// Tiles of 8 x 8 in a 3 x 2 atlas: each case lights some texels (alpha only:
// colour under alpha 0 counts for nothing) and names the cut of one tile.
TEST(AtlasCut, TilesCutToTheirSampledTexelsWithOneTexelAbout)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> lit;   // texels of the atlas
        int tile;                               // row by row
        float u0, u1, v0, v1;                   // in eighths
    };
    // Texel (3, 4) covers 3 to 4 across and 4 to 5 down; one texel more on each side gives 2 to 5
    // and 3 to 6. For tile 1, texel (7, 3) lies at column -1, so its margin reaches 0 to 1 after
    // clipping, while (6, 3) stays outside.
    const Case cases[] = {
        {"nothing lit", {}, 0, 0, 0, 0, 0},
        {"one texel inside", {{3, 4}}, 0, 2, 5, 3, 6},
        {"a texel in each corner", {{8, 0}, {15, 7}}, 1, 0, 8, 0, 8},
        {"at the right edge", {{7, 2}}, 0, 6, 8, 1, 4},
        {"at the picture's corner", {{0, 0}}, 0, 0, 2, 0, 2},
        {"the left neighbour's last column", {{7, 3}}, 1, 0, 1, 2, 5},
        {"the upper neighbour's last row", {{9, 7}}, 4, 0, 3, 0, 1},
        {"a diagonal neighbour's corner", {{7, 7}}, 4, 0, 1, 0, 1},
        {"a neighbour's texel one in from its edge", {{6, 3}}, 1, 0, 0, 0, 0},
        {"colour without alpha", {}, 2, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        vek::Bitmap b(24, 16);
        // Every texel has colour but no alpha, so a cut that looked at colour would find all tiles
        // full. An alpha of 1 is enough to light one.
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 24; ++x) b(x, y) = vek::Pixel(255, 200, 100, 0);
        for (const auto& t : c.lit) b(static_cast<uint32_t>(t.first), static_cast<uint32_t>(t.second)).a = 1;
        const AtlasCells cut = cutAtlas(b, 3, 2);
        ASSERT_EQ(cut.cells.size(), 6u) << c.what;
        const AtlasCell& cell = cut.cells[static_cast<size_t>(c.tile)];
        // Equal u bounds in the table stand for a tile expected to be empty.
        if (c.u0 == c.u1) {
            EXPECT_TRUE(cell.empty()) << c.what;
            continue;
        }
        EXPECT_FALSE(cell.empty()) << c.what;
        // Bounds are fractions of the tile; eighths are exact in a float, so plain equality works.
        EXPECT_EQ(cell.u0 * 8, c.u0) << c.what;
        EXPECT_EQ(cell.u1 * 8, c.u1) << c.what;
        EXPECT_EQ(cell.v0 * 8, c.v0) << c.what;
        EXPECT_EQ(cell.v1 * 8, c.v1) << c.what;
    }
    // A grid the picture does not divide into gives no cells.
    EXPECT_TRUE(cutAtlas(vek::Bitmap(24, 16), 5, 2).cells.empty());
    EXPECT_TRUE(cutAtlas(vek::Bitmap(), 1, 1).cells.empty());
}
