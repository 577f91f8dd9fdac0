#include "platform/zelbaio/zelbaio.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/zelbaio/register_file.h"
#include "platform/zelbaio/shm_registers.h"
#include "tests/support/wait.h"

namespace {

using namespace zelbaio;

// The owner's replies waited for as long as only a hang lasts: a loaded
// machine answers late, not wrong.
using testsupport::kHangMs;

struct HangBudget : ::testing::Environment {
    void SetUp() override { ShmRegisterClient::SetReplyBudgetMs(kHangMs); }
};
const auto* const gHangBudget = ::testing::AddGlobalTestEnvironment(new HangBudget);

// Forks a process that serves `name` from a register file set up by `setUp`
// and then waits to be signalled; returns its pid once it serves (-1 if not).
template <typename SetUp>
pid_t startOwnerProcess(const std::string& name, SetUp setUp) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        RegisterFile regs;
        setUp(regs);
        ShmRegisterServer server;
        char ok = server.start(name, &regs) ? 1 : 0;
        if (write(ready[1], &ok, 1) != 1) _exit(1);
        for (;;) pause();
    }
    char ok = 0;
    const bool served = pid > 0 && read(ready[0], &ok, 1) == 1 && ok == 1;
    close(ready[0]);
    close(ready[1]);
    if (pid > 0 && !served) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return served ? pid : -1;
}

// Runs the board-side checks through the four driver calls.
void checkBoard(RegisterFile& regs) {
    uintptr_t h = 0;
    uint32_t e = 99, v = 0;
    ASSERT_EQ(Open(kDeviceId, &h, &e), 0);
    EXPECT_EQ(e, ERR_NONE);
    // Status: a new status shows in bits 16-23 until acknowledged.
    regs.setBoardStatus(0, true, 0x01);
    ASSERT_EQ(ReadRegister(h, 0x4000, &v, &e), 0);
    EXPECT_GT((v >> 16) & 0xFF, 2u);
    EXPECT_EQ(v & 0xFFFF, 0x0101u);
    ASSERT_EQ(WriteRegister(h, 0x4000, 0, &e), 0);
    ReadRegister(h, 0x4000, &v, &e);
    EXPECT_EQ(v, 0x0101u);
    // Coins: a written value is added.
    regs.addCoins(0, 0, 5);
    ReadRegister(h, 0x4140, &v, &e);
    EXPECT_EQ(v, 5u);
    WriteRegister(h, 0x4140, uint32_t(-3), &e);
    ReadRegister(h, 0x4140, &v, &e);
    EXPECT_EQ(v, 2u);
    regs.setCoinCondition(0, 0, true);
    ReadRegister(h, 0x4140, &v, &e);
    EXPECT_EQ(v, 0x80000002u);
    // Inputs come from the board only; outputs from the game.
    regs.setInputWord(1, 0, 0x10);
    WriteRegister(h, 0x41A0, 0xFFFF, &e);
    ReadRegister(h, 0x41A0, &v, &e);
    EXPECT_EQ(v, 0x10u);
    WriteRegister(h, 0x4180, 0x55, &e);
    EXPECT_EQ(regs.outputWord(1, 0), 0x55u);
    regs.failAccess(true);
    EXPECT_NE(ReadRegister(h, 0x4120, &v, &e), 0);
    EXPECT_EQ(e, ERR_ACCESS);
    regs.failAccess(false);
    EXPECT_EQ(Close(h, &e), 0);
    EXPECT_NE(Close(h, &e), 0);
    EXPECT_NE(ReadRegister(h, 0x4120, &v, &e), 0);
    EXPECT_EQ(e, ERR_BAD_HANDLE);
}

TEST(Zelbaio, NoBoardNoOpen) {
    unsetenv("STRIVALON_ZELBAIO");
    InstallRegisterFile(nullptr);
    uintptr_t h = 7;
    uint32_t e = 0;
    EXPECT_NE(Open(kDeviceId, &h, &e), 0);
    EXPECT_EQ(e, ERR_NO_DEVICE);
    EXPECT_EQ(h, 0u);
    setenv("STRIVALON_ZELBAIO", "shm:absent-board", 1);
    EXPECT_NE(Open(kDeviceId, &h, &e), 0);
    unsetenv("STRIVALON_ZELBAIO");
    RegisterFile regs;
    InstallRegisterFile(&regs);
    EXPECT_NE(Open(0x02000000, &h, &e), 0);
    EXPECT_EQ(e, ERR_BAD_DEVICE);
    InstallRegisterFile(nullptr);
}

TEST(Zelbaio, InProcessRegisterFile) {
    RegisterFile regs;
    InstallRegisterFile(&regs);
    checkBoard(regs);
    InstallRegisterFile(nullptr);
}

TEST(Zelbaio, SharedRegisterFileOwnedByAServer) {
    std::string name = "zelbaio-test-" + std::to_string(getpid());
    RegisterFile regs;
    ShmRegisterServer server;
    ASSERT_TRUE(server.start(name, &regs));
    struct stat st;
    ASSERT_EQ(stat(("/dev/shm/" + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ShmRegisterServer second;
    EXPECT_FALSE(second.start(name, &regs));  // never takes over an existing file
    EXPECT_FALSE(server.start("../x", &regs));
    InstallRegisterFile(nullptr);
    setenv("STRIVALON_ZELBAIO", ("shm:" + name).c_str(), 1);
    EXPECT_TRUE(SharedBoardConfigured());
    checkBoard(regs);
    // The owner going away fails the accesses instead of hanging.
    uintptr_t h;
    uint32_t e, v;
    ASSERT_EQ(Open(kDeviceId, &h, &e), 0);
    server.stop();
    EXPECT_NE(ReadRegister(h, 0x4120, &v, &e), 0);
    Close(h, &e);
    unsetenv("STRIVALON_ZELBAIO");
}

// The owner killed: accesses fail at once (no wait per access), its stale file
// is replaced by the next owner, and the open handle finds that one.
TEST(Zelbaio, KilledOwnerIsLeftAndARestartedOneFound) {
    std::string name = "zelbaio-kill-" + std::to_string(getpid());
    const pid_t pid = startOwnerProcess(name, [](RegisterFile& regs) { regs.setInputWord(0, 0, 0x1111); });
    ASSERT_GT(pid, 0);
    InstallRegisterFile(nullptr);
    setenv("STRIVALON_ZELBAIO", ("shm:" + name).c_str(), 1);
    uintptr_t h;
    uint32_t e, v = 0;
    ASSERT_EQ(Open(kDeviceId, &h, &e), 0);
    ASSERT_EQ(WriteRegister(h, 0x4108, 0, &e), 0);  // reaches the owner
    kill(pid, SIGKILL);
    int st;
    waitpid(pid, &st, 0);
    for (int i = 0; i < 3; ++i) EXPECT_NE(ReadRegister(h, 0x4120, &v, &e), 0);
    EXPECT_EQ(e, ERR_ACCESS);
    RegisterFile regs;
    ShmRegisterServer again;
    ASSERT_TRUE(again.start(name, &regs));  // the dead owner's file is replaced
    EXPECT_EQ(WriteRegister(h, 0x4108, 0, &e), 0);
    EXPECT_EQ(e, ERR_NONE);
    Close(h, &e);
    again.stop();
    unsetenv("STRIVALON_ZELBAIO");
}

// An owner that stops answering (stopped, not gone): the opening still
// succeeds, accesses fail without being applied later, and once the owner
// runs again the same handle works on.
TEST(Zelbaio, StalledOwnerFailsAccessesAndRecovers) {
    std::string name = "zelbaio-stall-" + std::to_string(getpid());
    const pid_t pid = startOwnerProcess(name, [](RegisterFile& regs) {
        regs.setBoardStatus(0, true);
        regs.addCoins(0, 0, 5);
    });
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(st));
    InstallRegisterFile(nullptr);
    setenv("STRIVALON_ZELBAIO", ("shm:" + name).c_str(), 1);
    ShmRegisterClient::SetReplyBudgetMs(20);  // a stopped owner never answers
    uintptr_t h = 0;
    uint32_t e = 0, v = 0;
    ASSERT_EQ(Open(kDeviceId, &h, &e), 0);
    EXPECT_NE(ReadRegister(h, 0x4140, &v, &e), 0);
    EXPECT_EQ(e, ERR_ACCESS);
    EXPECT_NE(WriteRegister(h, 0x4140, uint32_t(-3), &e), 0);
    ShmRegisterClient::SetReplyBudgetMs(kHangMs);
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    ASSERT_EQ(ReadRegister(h, 0x4140, &v, &e), 0);
    EXPECT_EQ(v, 5u);  // the failed write was never applied
    ASSERT_EQ(WriteRegister(h, 0x4140, uint32_t(-3), &e), 0);
    ASSERT_EQ(ReadRegister(h, 0x4140, &v, &e), 0);
    EXPECT_EQ(v, 2u);
    Close(h, &e);
    kill(pid, SIGKILL);
    waitpid(pid, &st, 0);
    unsetenv("STRIVALON_ZELBAIO");
}

}  // namespace
