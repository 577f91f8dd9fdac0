#include "platform/serial/serial_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/wait.h"

namespace {

// A pseudo-terminal with a modem-line file, as the node simulator makes them.
struct Pty {
    int master = -1;
    std::string device, dir, lines;
    platform::ModemLines modem;
    Pty() {
        char tmpl[] = "/tmp/serialtest-XXXXXX";
        dir = mkdtemp(tmpl);
        lines = dir + "/lines";
        modem.create(lines);
        master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master);
        unlockpt(master);
        device = ptsname(master);
    }
    ~Pty() {
        close(master);
        modem.detach();
        unlink(lines.c_str());
        rmdir(dir.c_str());
    }
};

TEST(SerialLine, RefusesWhatIsNotAnOpenableTerminal) {
    platform::SerialLine line;
    EXPECT_FALSE(line.open("/nonexistent/tty"));
    EXPECT_FALSE(line.open("COM97"));  // no mapping
    EXPECT_FALSE(line.open("/etc/hostname"));  // not a terminal
    EXPECT_FALSE(line.isOpen());
}

TEST(SerialLine, PortNameMapsThroughSetting) {
    Pty pty;
    setenv("STRIVALON_COM9", pty.device.c_str(), 1);
    setenv("STRIVALON_COM9_LINES", pty.lines.c_str(), 1);
    platform::SerialPortPaths p = platform::resolveSerialPort("COM9");
    EXPECT_EQ(p.device, pty.device);
    EXPECT_EQ(p.lines, pty.lines);
    platform::SerialLine line;
    EXPECT_TRUE(line.open("COM9"));
    EXPECT_TRUE(line.usesSideChannel());
    unsetenv("STRIVALON_COM9");
    unsetenv("STRIVALON_COM9_LINES");
    // Names that are not plain identifiers never reach the environment.
    EXPECT_TRUE(platform::resolveSerialPort("../COM9").device.empty());
}

TEST(SerialLine, ExclusiveAndRaw) {
    Pty pty;
    platform::SerialLine a, b;
    ASSERT_TRUE(a.open(pty.device));
    EXPECT_FALSE(a.open(pty.device));  // already open
    EXPECT_FALSE(b.open(pty.device));  // exclusive
    // Raw: bytes pass unchanged (no CR/LF mapping, no echo).
    const uint8_t out[] = {0x0D, 0x0A, 0x03, 0xE0, 0x7F};
    ASSERT_EQ(::write(pty.master, out, sizeof(out)), ssize_t(sizeof(out)));
    uint8_t in[16];
    int got = 0;
    for (int i = 0; i < 20 && got < int(sizeof(out)); ++i) {
        int n = a.read(in + got, sizeof(in) - size_t(got));
        ASSERT_GE(n, 0);
        got += n;
    }
    ASSERT_EQ(got, int(sizeof(out)));
    EXPECT_EQ(0, memcmp(in, out, sizeof(out)));
    a.close();
    EXPECT_TRUE(b.open(pty.device));  // free again
}

TEST(SerialLine, ModemLinesThroughSideChannel) {
    Pty pty;
    platform::SerialLine line;
    ASSERT_TRUE(line.open(pty.device));
    EXPECT_EQ(line.sense(), -1);  // a pty has no CTS and no side channel is named
    line.close();
    platform::setSerialPortOverride("COM8", pty.device, pty.lines);
    ASSERT_TRUE(line.open("COM8"));
    platform::setSerialPortOverride("COM8", "");
    pty.modem.setCts(true);
    EXPECT_EQ(line.sense(), 1);
    pty.modem.setCts(false);
    EXPECT_EQ(line.sense(), 0);
    ASSERT_TRUE(line.setRts(true));
    EXPECT_TRUE(pty.modem.rts());
    // A read with nothing waiting times out, dropping RTS meanwhile and raising it again.
    uint32_t before = pty.modem.rtsChanges();
    uint8_t c;
    EXPECT_EQ(line.read(&c, 1), 0);
    EXPECT_TRUE(pty.modem.rts());
    EXPECT_EQ(pty.modem.rtsChanges(), before + 2);
}

TEST(ModemLines, RefusesFilesOpenToOthers) {
    char tmpl[] = "/tmp/serialtest-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string path = dir + "/lines";
    platform::ModemLines owner, other;
    ASSERT_TRUE(owner.create(path));
    EXPECT_FALSE(owner.create(path));  // never reuses an existing file
    ASSERT_TRUE(other.attach(path));
    other.detach();
    chmod(path.c_str(), 0644);
    EXPECT_FALSE(other.attach(path));
    owner.detach();
    unlink(path.c_str());
    rmdir(dir.c_str());
}

// A waiter on one mapping is woken by a change through another; a count
// already passed never blocks.
TEST(ModemLines, RtsChangeWakesABlockedWaiter) {
    char tmpl[] = "/tmp/serialtest-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string path = dir + "/lines";
    platform::ModemLines device, lineEnd;
    ASSERT_TRUE(device.create(path));
    ASSERT_TRUE(lineEnd.attach(path));
    const uint32_t seen = device.rtsChanges();
    std::atomic<long> tid{0};
    std::thread waiter([&] {
        tid = syscall(SYS_gettid);
        while (device.rtsChanges() == seen) device.waitRtsChange(seen);
    });
    // Blocked (asleep) before the change.
    auto asleep = [&] {
        if (!tid) return false;
        std::ifstream f("/proc/self/task/" + std::to_string(tid.load()) + "/stat");
        std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        size_t p = all.rfind(')');
        return p != std::string::npos && p + 2 < all.size() && all[p + 2] == 'S';
    };
    EXPECT_TRUE(testsupport::waitFor(asleep, [] { std::this_thread::yield(); }));
    lineEnd.setRts(true);
    waiter.join();
    EXPECT_EQ(device.rtsChanges(), seen + 1);
    EXPECT_TRUE(device.rts());
    device.waitRtsChange(seen);  // stale: returns at once
    lineEnd.setRts(true);        // no change, no count
    EXPECT_EQ(device.rtsChanges(), seen + 1);
    lineEnd.detach();
    device.detach();
    unlink(path.c_str());
    rmdir(dir.c_str());
}

}  // namespace
