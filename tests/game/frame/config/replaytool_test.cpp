/*
 * Runs the built replaytool through the shell and compares its exit status and text. A script is
 * written into a temporary directory, turned into a replay with "write", then read back with
 * "info" and "dump", so each test covers the script parser and the replay reader together.
 */
#include "game/frame/input/replay.h"

#include "testdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

const std::string kTool = std::string(STRIVALON_BINARY_DIR) + "/bin/replaytool";

// Runs the tool; returns its exit status and standard output.
int run(const std::string& args, std::string& out) {
  // Callers reuse one string for several runs, so the old text must go first.
  out.clear();
  // Error output is merged in, which lets the tests look for error messages in the same string.
  FILE* p = popen((kTool + " " + args + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int st = pclose(p);
  // -1 stands for a tool that did not exit by itself, for example one ended by a signal.
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST(ReplayTool, WriteThenInfoShowsTheHeaderAndPlayTime) {
  TempWorkDir wd;
  // 60 + 300 + 240 = 600 words, which is 10 seconds at 60 a second. The script names no version,
  // so the 105 below is the tool's default.
  writeFile("demo.txt",
            "# stage 1 demo\n"
            "mode 1\nstage 1\nscene 1\nscore 4200\nseed 99\nfps 60\n"
            "session nullpo\n"
            "none*60 right+b0*300   # move and fire\n"
            "0x0011*240\n");
  std::string out;
  ASSERT_EQ(run("write demo.txt demo.dat", out), 0) << out;
  ASSERT_EQ(run("info demo.dat", out), 0) << out;
  EXPECT_EQ(out,
            "version 105\n"
            "mode 1 (normal)\n"
            "stage 1 (1)\n"
            "scene 1\n"
            "score 4200\n"
            "seed 99\n"
            "average fps 60\n"
            "sessions 1\n"
            "session 0 \"nullpo\" 600 words 0m10s\n"
            "length 0m10s\n");

  ASSERT_EQ(run("dump demo.dat", out), 0);
  // Words are counted from 0: the 60 empty ones are 0 to 59, so the first with right and b0 is 60
  // and the last of all is 599.
  EXPECT_NE(out.find("    60 0x0018 right+b0\n"), std::string::npos);
  EXPECT_NE(out.find("   599 0x0011 up+b0\n"), std::string::npos);
}

TEST(ReplayTool, RefusesOldVersionsAndBadScripts) {
  TempWorkDir wd;
  writeFile("old.txt", "version 104\nsession a\nnone*10\n");
  std::string out;
  // Writing version 104 succeeds on purpose, since the refusal under test is the reader's.
  ASSERT_EQ(run("write old.txt old.dat", out), 0) << out;
  EXPECT_EQ(run("info old.dat", out), 1);
  EXPECT_NE(out.find(strivalon::kReplayFormatError), std::string::npos);

  writeFile("bad.txt", "session a\nsideways*3\n");
  EXPECT_NE(run("write bad.txt bad.dat", out), 0);
  // The message must name the script and the line of the bad word, here the second.
  EXPECT_NE(out.find("bad.txt:2"), std::string::npos);
  EXPECT_NE(run("frobnicate", out), 0);
}

}  // namespace
