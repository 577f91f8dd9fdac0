/*
 * Checks the archive reader against two sources: archives written by the real packer program, and
 * archives assembled byte by byte for damage, odd headers and hostile names. Packed ones are
 * opened through a file stream, while most of the hand-made ones are read from a memory buffer.
 * Extraction is compared with the original bytes, both in memory and on disk. The packer must be
 * built before these tests run, as they start it as a separate process.
 */
#include "vek/vgz.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <random>

#include "runtime_util.h"

namespace {

const std::string packer = std::string(STRIVALON_BINARY_DIR) + "/bin/vgzpack";

// Returns the status from the shell, 0 on success. The shell splits the arguments, so callers put
// each path in single quotes. Error output is discarded, which keeps expected noise out of the
// test log.
int runPacker(const std::string& args)
{
    return std::system((packer + " " + args + " 2>/dev/null").c_str());
}

// An archive opened the way the game opens it.
struct Archive {
    explicit Archive(const std::string& file) : in(file, std::ios::binary), stream(&in), vgz(&stream) {}
    // The order of these members matters: they are constructed as declared, and each of the later
    // two receives a pointer to the one before it.
    std::ifstream in;
    vek::biostream stream;
    vek::VGZExtracter vgz;
};

// Appends the lowest byte first: 0x1234 becomes 34 12 00 00.
void putU32(std::vector<unsigned char>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

std::vector<unsigned char> deflate(const std::string& data)
{
    // compressBound gives the worst-case size for the buffer. compress2 then overwrites n with the
    // length really used, and the resize cuts off the rest.
    uLongf n = compressBound(data.size());
    std::vector<unsigned char> out(n);
    compress2(out.data(), &n, reinterpret_cast<const Bytef*>(data.data()), data.size(), 9);
    out.resize(n);
    return out;
}

// Hand-made archives for the cases a directory cannot express.
struct Entry {
    std::string name;
    std::string data;
};

// Layout: a 10-byte header padded with zeros, then for each entry the name length, the name, the
// unpacked size, the stored size and the compressed data. With a first entry named "a" the data
// starts at 10 + 4 + 1 + 4 + 4 = 23. The header text must fit in 10 bytes. Names are written as
// given, with no sorting or checking.
std::vector<unsigned char> makeArchive(const std::vector<Entry>& entries, const char* header = "VGZ 1")
{
    std::vector<unsigned char> out(10, 0);
    std::memcpy(out.data(), header, std::strlen(header));
    for (const Entry& e : entries) {
        std::vector<unsigned char> packed = deflate(e.data);
        putU32(out, e.name.size());
        out.insert(out.end(), e.name.begin(), e.name.end());
        putU32(out, e.data.size());
        putU32(out, packed.size());
        out.insert(out.end(), packed.begin(), packed.end());
    }
    return out;
}

// Turns a failure into a marker string, so one comparison covers both the result and the content.
std::string extracted(vek::VGZExtracter& vgz, const std::string& name)
{
    vek::bbuffer b;
    if (!vgz.extract(name, b)) return "<failed>";
    return std::string(b.begin(), b.end());
}

TEST(VGZ, PackedTreeExtractsByteIdentical)
{
    TempDir dir;
    // The fixed seed gives the same noise on every run. Random bytes hardly compress, while the
    // 50000 equal letters below shrink to almost nothing, and the empty file covers the
    // zero-length case.
    std::mt19937 rng(7);
    std::vector<unsigned char> noise(200000);
    for (auto& b : noise) b = rng() & 0xff;
    const std::vector<std::pair<std::string, std::vector<unsigned char>>> files = {
        {"title.png", noise},
        {"Zeta.txt", {'z'}},
        {"empty.bin", {}},
        {"shader/glow.frag", std::vector<unsigned char>(50000, 'a')},
        {"sub/dir/x.png", {1, 2, 3, 0, 255}},
    };
    ASSERT_TRUE(vek::createDirectory(dir / "src"));
    for (const char* d : {"src/shader", "src/sub", "src/sub/dir"}) ASSERT_TRUE(vek::createDirectory(dir / d));
    for (auto& f : files) writeBytes(dir / ("src/" + f.first), f.second);

    ASSERT_EQ(runPacker("'" + (dir / "a.vgz") + "' '" + (dir / "src") + "'"), 0);
    // Deterministic output.
    ASSERT_EQ(runPacker("'" + (dir / "b.vgz") + "' '" + (dir / "src") + "'"), 0);
    EXPECT_EQ(readBytes(dir / "a.vgz"), readBytes(dir / "b.vgz"));

    Archive a(dir / "a.vgz");
    ASSERT_EQ(a.vgz.getFileCount(), 5);
    // Byte order: upper case before lower case.
    const std::vector<std::string> order = {"Zeta.txt", "empty.bin", "shader/glow.frag", "sub/dir/x.png", "title.png"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(a.vgz.getFileName(i), order[i]);
    // An index equal to the count yields an empty name.
    EXPECT_EQ(a.vgz.getFileName(5), "");

    ASSERT_TRUE(vek::createDirectory(dir / "out"));
    for (auto& f : files) {
        SCOPED_TRACE(f.first);
        EXPECT_TRUE(a.vgz.exists(f.first));
        vek::bbuffer b;
        ASSERT_TRUE(a.vgz.extract(f.first, b));
        EXPECT_EQ(std::vector<unsigned char>(b.begin(), b.end()), f.second);
        // Only "out" exists beforehand, so extraction has to create "shader" and "sub/dir" itself.
        ASSERT_TRUE(a.vgz.extractToFile(f.first, dir / "out/"));
        EXPECT_EQ(readBytes(dir / ("out/" + f.first)), f.second);
    }
    EXPECT_TRUE(vek::isDirectory(dir / "out/sub/dir"));
    EXPECT_FALSE(a.vgz.exists("title.PNG"));
    EXPECT_FALSE(a.vgz.extractToFile("missing.png", dir / "out/"));

    // The packer's own extraction gives the tree back.
    ASSERT_EQ(runPacker("-x '" + (dir / "a.vgz") + "' '" + (dir / "copy") + "'"), 0);
    for (auto& f : files) EXPECT_EQ(readBytes(dir / ("copy/" + f.first)), f.second) << f.first;
}

TEST(VGZ, LaterDuplicateWins)
{
    TempDir dir;
    for (const char* d : {"base", "over"}) ASSERT_TRUE(vek::createDirectory(dir / d));
    writeBytes(dir / "base/a.txt", {'o', 'l', 'd'});
    writeBytes(dir / "base/b.txt", {'b'});
    writeBytes(dir / "over/a.txt", {'n', 'e', 'w'});
    // The directory named last on the command line overrides the earlier one. Both copies of a.txt
    // stay in the index, which makes 2 + 1 = 3 entries, but a lookup by name finds the newer.
    ASSERT_EQ(runPacker("'" + (dir / "x.vgz") + "' '" + (dir / "base") + "' '" + (dir / "over") + "'"), 0);

    Archive a(dir / "x.vgz");
    EXPECT_EQ(a.vgz.getFileCount(), 3);
    EXPECT_EQ(a.vgz.getFileName(0), "a.txt");
    EXPECT_EQ(a.vgz.getFileName(1), "a.txt");
    EXPECT_EQ(extracted(a.vgz, "a.txt"), "new");
    EXPECT_EQ(extracted(a.vgz, "b.txt"), "b");

    // extractAll writes below the working directory, one file per name.
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    // The result is kept and checked only after the working directory is restored, so a wrong
    // count cannot leave later tests running in the scratch directory.
    const int written = a.vgz.extractAll();
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(written, 2);
    EXPECT_EQ(readBytes(dir / "a.txt"), (std::vector<unsigned char>{'n', 'e', 'w'}));
}

// The tag must be followed by a digit, and 7 is accepted as well as 1. Anything else, including a
// file shorter than the header, gives an empty index.
TEST(VGZ, HeaderDecidesWhetherAnythingIsIndexed)
{
    const std::vector<Entry> one = {{"a", "alpha"}};
    struct Case {
        std::vector<unsigned char> file;
        int count;
    } cases[] = {
        {makeArchive({}), 0},
        {makeArchive(one, "VGZ 7"), 1},
        {makeArchive(one, "ZIP 1"), 0},
        {makeArchive(one, "VGZ x"), 0},
        {{'V', 'G', 'Z'}, 0},
        {{}, 0},
    };
    for (auto& c : cases) {
        vek::bbuffer b;
        b.write(c.file.data(), c.file.size());
        vek::VGZExtracter vgz(&b);
        EXPECT_EQ(vgz.getFileCount(), c.count);
    }
}

TEST(VGZ, DamagedArchivesFailInsteadOfGivingGarbage)
{
    const std::string big(5000, 'q');
    const std::vector<unsigned char> good = makeArchive({{"first", "one"}, {"last", big}});
    // The last entry's compressed bytes end the archive, so compressing the same data again gives
    // their length and thus their start. Going back over two 4-byte sizes and the 4 letters of
    // "last" gives the start of the name.
    const size_t lastData = good.size() - deflate(big).size();
    const size_t lastName = lastData - 8 - 4;

    struct Case {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> damage;
        // Whether the first entry must survive. Only the last case damages the first entry itself,
        // by turning its name length of 5 into 0xff000005.
        bool firstOk;
    } cases[] = {
        {"cut in the last entry's data", [&](auto& f) { f.resize(f.size() - 3); }, true},
        {"cut after its sizes", [&](auto& f) { f.resize(lastData); }, true},
        {"cut in its name", [&](auto& f) { f.resize(lastName + 2); }, true},
        {"flipped data byte", [&](auto& f) { f[lastData + 5] ^= 0x55; }, true},
        {"unpacked size too small", [&](auto& f) { f[lastData - 8] -= 1; }, true},
        {"unpacked size too large", [&](auto& f) { f[lastData - 8] += 1; }, true},
        {"unpacked size absurd", [&](auto& f) { f[lastData - 5] = 0x7f; }, true},
        {"stored size beyond the end", [&](auto& f) { f[lastData - 2] = 0x10; }, true},
        {"name length beyond the end", [&](auto& f) { f[10 + 3] = 0xff; }, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages a new copy, so the offsets stay valid and damage does not add up.
        std::vector<unsigned char> file = good;
        c.damage(file);
        vek::bbuffer b;
        b.write(file.data(), file.size());
        vek::VGZExtracter vgz(&b);
        vek::bbuffer out;
        // Sizes are stored lowest byte first, so lastData - 8 changes 5000 by one, lastData - 5
        // sets the top byte of the unpacked size, and lastData - 2 adds 0x100000 to the stored
        // size.
        EXPECT_FALSE(vgz.extract("last", out));
        EXPECT_EQ(extracted(vgz, "first"), c.firstOk ? "one" : "<failed>");
    }
}

TEST(VGZ, FailedEntryDoesNotSpoilTheFileStream)
{
    TempDir dir;
    std::vector<unsigned char> file = makeArchive({{"a", "alpha"}, {"b", std::string(3000, 'b')}});
    // Cuts only into the data of "b". Its name and sizes are intact, so it is still counted but
    // cannot be extracted.
    file.resize(file.size() - 10);
    writeBytes(dir / "t.vgz", file);
    Archive a(dir / "t.vgz");
    ASSERT_EQ(a.vgz.getFileCount(), 2);
    EXPECT_EQ(extracted(a.vgz, "b"), "<failed>");
    // Order matters here: the failed read of "b" ran into the end of the file, and the reader must
    // recover from that to reach the earlier entry.
    EXPECT_EQ(extracted(a.vgz, "a"), "alpha");

    Archive missing(dir / "missing.vgz");
    EXPECT_EQ(missing.vgz.getFileCount(), 0);
    EXPECT_FALSE(missing.vgz.exists("a"));
}

TEST(VGZ, NamesAreNormalisedAndKeptInsideTheTarget)
{
    TempDir dir;
    ASSERT_TRUE(vek::createDirectory(dir / "out"));
    const std::string outside = dir / "escaped";
    // The target is "out/", so "../escaped" would land on the path held in outside. The name with
    // an embedded zero needs its length of 17 given, as the literal would otherwise end after
    // "ok".
    const std::vector<unsigned char> file = makeArchive({
        {"sub\\x.png", "win"},
        {"../escaped", "bad"},
        {"a/../../escaped", "bad"},
        {"..", "bad"},
        {"/tmp/abs", "bad"},
        {"C:evil", "bad"},
        {std::string("ok\0/../../escaped", 17), "bad"},
        {"dots..fine", "ok"},
    });
    vek::bbuffer b;
    b.write(file.data(), file.size());
    vek::VGZExtracter vgz(&b);

    // Backslashes become slashes in the index and in the name looked up, so both spellings find
    // the entry.
    EXPECT_TRUE(vgz.exists("sub/x.png"));
    EXPECT_TRUE(vgz.exists("sub\\x.png"));
    ASSERT_TRUE(vgz.extractToFile("sub\\x.png", dir / "out/"));
    EXPECT_EQ(readBytes(dir / "out/sub/x.png"), (std::vector<unsigned char>{'w', 'i', 'n'}));
    EXPECT_TRUE(vgz.extractToFile("dots..fine", dir / "out/"));

    // Goes through the names as the index reports them, leaving out the two that may be written to
    // disk.
    for (int i = 0; i < vgz.getFileCount(); ++i) {
        const std::string& name = vgz.getFileName(i);
        if (name == "sub/x.png" || name == "dots..fine") continue;
        SCOPED_TRACE(name);
        EXPECT_EQ(extracted(vgz, name), "bad"); // readable into memory
        EXPECT_FALSE(vgz.extractToFile(name, dir / "out/"));
    }
    EXPECT_TRUE(readBytes(outside).empty());
    // The refusal has to come before any directory is made, or "a/../../escaped" would leave an
    // "a" behind.
    EXPECT_FALSE(vek::isDirectory(dir / "out/a"));
}

} // namespace
