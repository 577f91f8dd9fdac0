/*
 * Runs the sound generator twice into separate temporary directories and compares the results byte
 * for byte. The manifest it writes gives the list of files to compare, so the manifests are
 * checked first.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string makeTempDir() {
    // Must be a writable array: mkdtemp replaces the X characters in place and returns a pointer
    // into it, which is copied into the string before the array goes away.
    char t[] = "/tmp/strivalon-sfxgen-XXXXXX";
    const char* d = mkdtemp(t);
    return d ? d : "";
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Two runs write the same bytes, Ogg streams included.
TEST(Sfxgen, WritesTheSameBytesEveryRun) {
    std::string bin = std::string(STRIVALON_BINARY_DIR) + "/bin/sfxgen";
    std::string a = makeTempDir(), b = makeTempDir();
    ASSERT_EQ(std::system((bin + " " + a + " && " + bin + " " + b).c_str()), 0);
    std::string manifest = readAll(a + "/manifest.txt");
    ASSERT_FALSE(manifest.empty());
    EXPECT_EQ(manifest, readAll(b + "/manifest.txt"));
    std::istringstream lines(manifest);
    int files = 0;
    for (std::string line; std::getline(lines, line);) {
        auto at = line.find(" file=");
        if (at == std::string::npos) continue;
        // " file=" is 6 characters long. In "x file=a.ogg len=3" at is 1 and the next space is at
        // 12, so 12 - 6 - 1 = 5 characters are taken: "a.ogg". When file= comes last, find gives
        // npos and substr stops at the end of the line.
        std::string rel = line.substr(at + 6, line.find(' ', at + 6) - at - 6);
        std::string one = readAll(a + "/" + rel);
        // Two missing files would compare as equal.
        EXPECT_FALSE(one.empty()) << rel;
        EXPECT_TRUE(one == readAll(b + "/" + rel)) << rel << " differs between runs";
        ++files;
    }
    EXPECT_EQ(files, 49);  // 10 pieces of music, 39 effects
    std::system(("rm -rf " + a + " " + b).c_str());
}
