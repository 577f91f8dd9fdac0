/*
 * Exercises the runtime's byte streams and its directory helpers. The buffer tests drive the
 * separate get and put positions of an in-memory buffer through gaps, short reads and extreme
 * offsets. The stream tests run the same kind of calls through a wrapper around a standard stream
 * that the test owns. The directory tests build a scratch tree first, then list it or remove parts
 * of it.
 */
#include "vek/stream.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "runtime_util.h"

namespace {

TEST(BBuffer, WritePastTheEndZeroFills)
{
    vek::bbuffer b;
    b.seekp(10);
    b.write("abcd", 4);
    ASSERT_EQ(b.size(), 14);
    EXPECT_EQ(b.tellp(), 14);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(std::string(b.begin() + 10, b.end()), "abcd");

    // Overwriting inside keeps the size.
    b.seekp(0);
    b.write("xy", 2);
    EXPECT_EQ(b.size(), 14);
    EXPECT_EQ(b[0], 'x');
}

TEST(BBuffer, ShortReadMovesToTheEnd)
{
    vek::bbuffer b;
    b.write("12345", 5);
    char out[8] = {};
    ASSERT_TRUE(b.read(out, 2));
    EXPECT_EQ(std::string(out, 2), "12");
    EXPECT_FALSE(b.eof());

    // The get position is 2 of 5, so a request for 4 fails, yet it still moves the position to the
    // end. A zero-length read succeeds even in that state.
    EXPECT_FALSE(b.read(out, 4)); // 3 left
    EXPECT_EQ(b.tellg(), 5);
    EXPECT_TRUE(b.eof());
    EXPECT_TRUE(b.fail());
    EXPECT_TRUE(b.read(out, 0));
}

TEST(BBuffer, BadPositionsTouchNothingOutside)
{
    vek::bbuffer b;
    b.write("abc", 3);
    char out[4] = {};
    // The buffer holds 3 bytes, so 4 is the first position beyond its end. Seeking there is
    // accepted; the read is what fails, and it leaves the position at 3, the size.
    for (int pos : {-1, -1000, 4, 1 << 30}) {
        SCOPED_TRACE(pos);
        b.seekg(pos);
        EXPECT_FALSE(b.read(out, 2));
        EXPECT_EQ(b.tellg(), 3);
    }
    b.seekg(0x7ffffff0);
    EXPECT_FALSE(b.read(out, 0x7fffffff)); // the sum must not wrap
    // Relative seeks past the int range stop at its ends instead of wrapping.
    b.seekg(0x7ffffff0);
    b.seekgRelative(0x7fffffff);
    EXPECT_EQ(b.tellg(), 0x7fffffff);
    EXPECT_FALSE(b.read(out, 1));
    b.seekg(-0x7ffffff0);
    b.seekgRelative(-0x7fffffff);
    // Written as a subtraction because the lowest int has no plain negative literal.
    EXPECT_EQ(b.tellg(), -0x7fffffff - 1);
    b.seekp(0x7ffffff0);
    b.seekpRelative(0x7fffffff);
    EXPECT_EQ(b.tellp(), 0x7fffffff);
    b.write("zz", 2);
    b.seekp(-5);
    b.write("zz", 2);
    // Two bytes from here would end at 0x80000000, one more than an int can hold, so the write is
    // dropped and the size stays 3.
    b.seekp(0x7ffffffe);
    b.write("zz", 2);
    EXPECT_EQ(b.size(), 3);
}

TEST(BIOStream, ReadsWritesAndSeeksAStandardStream)
{
    std::stringstream ss;
    vek::biostream s(&ss);
    s.write("hello world", 11);
    EXPECT_EQ(s.tellp(), 11);
    EXPECT_EQ(s.size(), 11);

    char out[16] = {};
    s.seekg(6);
    ASSERT_TRUE(s.read(out, 3));
    EXPECT_EQ(std::string(out, 3), "wor");
    EXPECT_EQ(s.size(), 11);
    EXPECT_EQ(s.tellg(), 9); // size() kept the get position
    // From 9 back to 5, the space before "world". The two-byte read then leaves 4 bytes, fewer
    // than the 10 asked for next.
    s.seekgRelative(-4);
    s.read(out, 2);
    EXPECT_EQ(std::string(out, 2), " w");

    // A read past the end: true, but the stream reports it.
    EXPECT_TRUE(s.read(out, 10));
    EXPECT_TRUE(s.eof());
    EXPECT_TRUE(s.fail());
    EXPECT_EQ(s.tellg(), -1);
    EXPECT_EQ(s.size(), 11);
    // An absolute seek starts afresh.
    s.seekg(0);
    EXPECT_FALSE(s.fail());
    s.read(out, 5);
    EXPECT_EQ(std::string(out, 5), "hello");
}

TEST(BIOStream, FileOpenedForInputOnly)
{
    TempDir dir;
    writeBytes(dir / "f", {1, 2, 3, 4, 5});
    std::ifstream in(dir / "f", std::ios::binary);
    vek::biostream s(&in);
    EXPECT_EQ(s.size(), 5);
    unsigned char b[2];
    s.seekg(3);
    // Reading exactly up to the last byte is no failure, so the get position is still reported as
    // 5.
    s.read(b, 2);
    EXPECT_FALSE(s.fail());
    EXPECT_EQ(b[0], 4);
    EXPECT_EQ(s.size(), 5);
    EXPECT_EQ(s.tellg(), 5);

    std::ifstream missing(dir / "none", std::ios::binary);
    vek::biostream m(&missing);
    EXPECT_TRUE(m.fail());
    EXPECT_EQ(m.tellg(), -1);
}

TEST(Dir, ListsSortedWithOrWithoutTrailingSlash)
{
    TempDir dir;
    for (const char* name : {"b.rec", "a.rec", "C.rec", "c.rec"})
        writeBytes(dir / name, {});
    ASSERT_TRUE(vek::createDirectory(dir / "sub"));

    vek::Dir plain, slashed;
    ASSERT_TRUE(plain.open(dir.path));
    ASSERT_TRUE(slashed.open(dir.path + "/"));
    EXPECT_EQ(plain.getPath(), dir.path + "/");
    EXPECT_EQ(slashed.getPath(), dir.path + "/");
    // Byte order puts the dots first and upper case before lower case, whatever order the files
    // were created in.
    const std::vector<std::string> expected = {".", "..", "C.rec", "a.rec", "b.rec", "c.rec", "sub"};
    EXPECT_EQ(plain.getEntries(), expected);
    EXPECT_EQ(slashed.getEntries(), expected);

    // A failed open also drops the entries of the earlier successful one.
    EXPECT_FALSE(plain.open(dir / "missing"));
    EXPECT_TRUE(plain.getEntries().empty());
}

TEST(FileSystem, CreateAndRemove)
{
    TempDir dir;
    const std::string d = dir / "d";
    EXPECT_FALSE(vek::isDirectory(d));
    ASSERT_TRUE(vek::createDirectory(d));
    EXPECT_TRUE(vek::isDirectory(d));
    EXPECT_FALSE(vek::createDirectory(d));             // exists
    EXPECT_FALSE(vek::createDirectory(dir / "x/y/z")); // no parents

    writeBytes(d + "/file", {7});
    EXPECT_FALSE(vek::isDirectory(d + "/file"));
    EXPECT_FALSE(vek::removePath(d)); // not empty: nothing removed
    EXPECT_TRUE(vek::isDirectory(d));
    EXPECT_EQ(readBytes(d + "/file").size(), 1u);

    EXPECT_TRUE(vek::removePath(d + "/file"));
    EXPECT_FALSE(vek::removePath(d + "/file"));
    EXPECT_TRUE(vek::removePath(d));
    EXPECT_FALSE(vek::isDirectory(d));
}

} // namespace
