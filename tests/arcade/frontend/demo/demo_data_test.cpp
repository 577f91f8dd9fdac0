/*
 * Writes small demo files and checks the commands loaded from them. The loaded list is shared by
 * the whole program, so it is freed after each test. An index outside the list gives the command
 * -1.
 */
#include "arcade/frontend/demo_data.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string demoFile(std::initializer_list<int32_t> words, const char* magic = "KVRWQZLA") {
    std::string s(magic, 8);
    // The header is 32 bytes: 8 of magic and 24 of filler. The words follow with the low byte
    // first.
    s += std::string(24, '\x55');
    for (int32_t w : words)
        for (int i = 0; i < 4; ++i) s += char(uint32_t(w) >> (8 * i));
    return s;
}

class DemoDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        char t[] = "/tmp/demo_data_test_XXXXXX";
        dir = mkdtemp(t);
        old = std::filesystem::current_path();
        // The demo file is found relative to the current directory, so each test works inside its
        // own folder and leaves it again before it is removed.
        std::filesystem::current_path(dir);
        std::filesystem::create_directories("resource/arcade/demo");
    }
    void TearDown() override {
        FreeDemoData();
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
    void write(const std::string& bytes) {
        FILE* f = std::fopen(kDemoDataFile, "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::string dir;
    std::filesystem::path old;
};

TEST_F(DemoDataTest, LoadsTheCommandsAfterTheMagic) {
    write(demoFile({7, 0, 0, 60, 9, 1, -1, 0, 12, 3}));
    LoadDemoData();
    // Five pairs are in the file. The -1 at index 3 does not end the loading, since {12, 3}
    // follows it; index 5 is past the end.
    const DemoCommand expected[] = {{7, 0}, {0, 60}, {9, 1}, {-1, 0}, {12, 3}, {-1, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(GetDemoCommand(i).command, expected[i].command) << i;
        EXPECT_EQ(GetDemoCommand(i).value, expected[i].value) << i;
    }
    EXPECT_EQ(GetDemoCommand(-1).command, -1);
}

TEST_F(DemoDataTest, AWrongMagicOrAMissingFileGivesNoCommands) {
    write(demoFile({7, 0}, "KVRWQZLB"));
    LoadDemoData();
    EXPECT_TRUE(DemoData().empty());
    EXPECT_EQ(GetDemoCommand(0).command, -1);
    std::remove(kDemoDataFile);
    LoadDemoData();
    EXPECT_TRUE(DemoData().empty());
    // A record cut short by the end of the file is not read.
    std::string cut = demoFile({7, 0, 0});
    write(cut);
    LoadDemoData();
    EXPECT_EQ(GetDemoCommand(0).command, 7);
    EXPECT_EQ(GetDemoCommand(1).command, -1);
}

}  // namespace
