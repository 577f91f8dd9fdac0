// The simulator programs, run as the separate processes a person would start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "arcade/io/cabinet_service_link.h"
#include "arcade/io/jvs_bus.h"
#include "arcade/io/orb_io.h"
#include "platform/serial/clock.h"
#include "platform/serial/serial_line.h"
#include "sim/cabsim/cab_sim.h"

namespace {

// Simulated time moves on by the whole requested sleep while the thread really sleeps that many
// microseconds, so sleepMs(500) adds 500 ms and costs about half a millisecond. The counter is
// atomic, so one thread may sleep while another reads the time.
class FastClock : public platform::Clock {
public:
    uint32_t nowMs() override { return uint32_t(ms_.load()); }
    void sleepMs(uint32_t ms) override {
        ms_ += ms;
        // Short sleeps still give up the processor for at least 20 microseconds, so a loop of
        // sleepMs(1) doesn't spin.
        std::this_thread::sleep_for(std::chrono::microseconds(ms < 20 ? 20 : ms));
    }
    // Ignores the requested timeout: the peer is a separate process that doesn't run on this
    // clock, so its replies come no faster.
    int readTimeoutMs(int) override { return 100; }

private:
    std::atomic<uint64_t> ms_{0};
};

// Starts a program with the given descriptors as standard input, output and
// error (-1 keeps ours); `closeInChild` are closed in the child.
pid_t spawn(std::vector<std::string> args, int in, int out, int err, std::vector<int> closeInChild) {
    pid_t pid = fork();
    // The parent leaves here, also with -1 when fork failed, so callers must check the pid before
    // they signal it.
    if (pid != 0) return pid;
    int fds[3] = {in, out, err};
    for (int k = 0; k < 3; ++k)
        if (fds[k] >= 0) dup2(fds[k], k);
    // A child that kept the write end of its own input pipe would never see end of file on it.
    for (int fd : closeInChild) close(fd);
    std::vector<char*> argv;
    // The pointers lead into `args`, this function's own copy, which must stay unchanged until
    // execv.
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers inherited
    // from the test process.
    _exit(127);
}

// A child program with its standard input and output on pipes.
class Child {
public:
    explicit Child(std::vector<std::string> args) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = spawn(args, in[0], out[1], -1, {in[1], out[0]});
        // The parent drops the ends the child uses; while it held out[1], reading out_ could not
        // report end of file.
        close(in[0]);
        close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    ~Child() {
        if (in_ >= 0) close(in_);
        if (out_ >= 0) close(out_);
        // kill with -1 or 0 would reach far more than one process, so a child that never started
        // must stop here.
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int st;
        // The limits below only catch hangs: a busy machine may take seconds.
        for (int i = 0; i < 1000; ++i) {
            // Reaps the child as soon as it ends; 1000 rounds of 10 ms give it about 10 s before
            // SIGKILL.
            if (waitpid(pid_, &st, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "child did not end on SIGTERM";
        kill(pid_, SIGKILL);
        waitpid(pid_, &st, 0);
    }
    // Reads output until a line contains the text (or the time runs out). Only
    // that line is consumed: lines the program prints from separate checks
    // (cabsim's events and its registry value) may come in either order.
    std::string waitFor(const std::string& text, int ms = 15000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            size_t at = seen_.find(text);
            if (at != std::string::npos) {
                // A match counts only once its newline has arrived, so a value is never returned
                // cut short by a partial read.
                size_t eol = seen_.find('\n', at);
                if (eol != std::string::npos) {
                    size_t bol = seen_.rfind('\n', at);
                    // With "a\nX=1\nb\n" and the text "X=", first is 2 and eol is 5: "X=1" is
                    // returned and "a\nb\n" stays for later calls.
                    const size_t first = bol == std::string::npos ? 0 : bol + 1;
                    std::string line = seen_.substr(first, eol - first);
                    seen_.erase(first, eol + 1 - first);
                    return line;
                }
            }
            pollfd p{out_, POLLIN, 0};
            // The short poll brings the loop back to its deadline check even when the child prints
            // nothing.
            if (poll(&p, 1, 20) > 0) {
                char buf[512];
                ssize_t n = read(out_, buf, sizeof(buf));
                // End of file or an error ends the wait early, and the caller gets the same empty
                // string as on a timeout.
                if (n <= 0) break;
                seen_.append(buf, size_t(n));
            }
        }
        return std::string();
    }
    void say(const std::string& line) {
        std::string l = line + "\n";
        EXPECT_EQ(write(in_, l.data(), l.size()), ssize_t(l.size()));
    }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string seen_;
};

std::string bin(const char* name) { return std::string(STRIVALON_BINARY_DIR) + "/bin/" + name; }

// Splits at the first '=', so later ones stay in the value. The empty string of a failed waitFor
// stays empty, which lets the tests check only the value.
std::string valueOf(const std::string& line) {
    size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

struct Ended {
    int status = -1;  // exit code, -1 when it did not end by itself
    std::string out, err;
};

// Runs a program that should end at once; output and error collected.
Ended runToEnd(std::vector<std::string> args) {
    Ended e;
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return e;
    // A program that reads its input gets end of file at once instead of waiting on the test's
    // terminal.
    int null = open("/dev/null", O_RDONLY);
    pid_t pid = spawn(args, null, out[1], err[1], {out[0], err[0]});
    close(null);
    close(out[1]);
    close(err[1]);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int open = 2;
    while (open > 0 && std::chrono::steady_clock::now() < end) {
        // Both streams are read in turn, as a program blocked on a full error pipe would never
        // close its output.
        pollfd p[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        poll(p, 2, 50);
        for (int k = 0; k < 2; ++k) {
            // POLLHUP counts too: a closed pipe may report it without POLLIN, and the read below
            // must then see the end.
            if (!(p[k].revents & (POLLIN | POLLHUP)) || p[k].fd < 0) continue;
            char buf[512];
            ssize_t n = read(p[k].fd, buf, sizeof(buf));
            if (n > 0) {
                (k == 0 ? e.out : e.err).append(buf, size_t(n));
            } else {
                // The descriptor becomes -1, which poll ignores, so the finished stream isn't read
                // or counted again.
                close(k == 0 ? out[0] : err[0]);
                (k == 0 ? out[0] : err[0]) = -1;
                --open;
            }
        }
    }
    int st = 0;
    if (open > 0) {  // still running after 5 s
        kill(pid, SIGKILL);
        waitpid(pid, &st, 0);
        // The status stays -1, which no expected exit code equals.
        return e;
    }
    waitpid(pid, &st, 0);  // its output is closed: it is ending
    e.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return e;
}

TEST(SimPrograms, HelpAndUnknownOptions) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* stream;  // "out" or "err": where the usage goes
    } cases[] = {
        {{"cabsim", "--help"}, 0, "out"},
        {{"cabsim", "--bogus"}, 2, "err"},
        {{"cabsim", "--value"}, 2, "err"},          // an option without its value
        {{"cabsim", "--value", "12ms"}, 2, "err"},  // not a number
        {{"cabsim", "--value", "5", "stray"}, 2, "err"},
        {{"jvssim", "--help"}, 0, "out"},
        {{"jvssim", "--readers", "2", "--bogus"}, 2, "err"},
        {{"jvssim", "--fault", "sparks"}, 2, "err"},
        {{"jvssim", "--fault", "babble:0"}, 2, "err"},
        {{"regsim", "--help"}, 0, "out"},
        {{"regsim", "--name", "a/b"}, 2, "err"},
        {{"regsim", "extra"}, 2, "err"},
        {{"svcsim", "--help"}, 0, "out"},
        {{"svcsim", "--socket"}, 2, "err"},
        {{"svcsim", "--bogus"}, 2, "err"},
    };
    for (Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        // Done after the trace text is built, so a failure shows the bare program name. If execv
        // fails the status is 127, which matches no case.
        c.args[0] = bin(c.args[0].c_str());
        Ended e = runToEnd(c.args);
        EXPECT_EQ(e.status, c.status);
        const std::string& where = std::string(c.stream) == "out" ? e.out : e.err;
        EXPECT_NE(where.find("usage:"), std::string::npos) << e.out << e.err;
    }
}

int acceptAll(int, const uint8_t*, int, const uint8_t*, int) { return 1; }

// A fault given on the command line acts on the bus: the control node's first
// reply has the unsupported-command status and the frame fails.
TEST(SimPrograms, NodeSimulatorTakesItsFaultOptions) {
    Child sim({bin("jvssim"), "--fault", "status2:1:0", "--fault", "checksum:2:9"});
    std::string dev = valueOf(sim.waitFor("STRIVALON_COM2="));
    std::string lines = valueOf(sim.waitFor("STRIVALON_COM2_LINES="));
    ASSERT_FALSE(dev.empty());
    // The override must be in place before JvsStart, so that "COM2" leads to the simulator's
    // device.
    platform::setSerialPortOverride("COM2", dev, lines);
    FastClock clock;
    JvsSetClock(&clock);
    ASSERT_EQ(JvsStart("COM2", acceptAll), 1);
    // Waits in real time, at least 20 s in all, since the simulator runs in its own process.
    for (int i = 0; i < 20000 && JvsGetState() != JVS_STATE_DONE; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(JvsGetState(), JVS_STATE_DONE);
    const uint8_t ctl[2] = {0x01, 0x02};
    JvsQueue(0, ctl, 2);
    ASSERT_EQ(JvsRelease(), 1);
    // Leaves on any negative state; the expectation below then accepts only JVS_STATE_ERROR.
    for (int i = 0; i < 20000 && JvsGetState() >= 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(JvsGetState(), JVS_STATE_ERROR);
    EXPECT_NE(sim.waitFor("node 00 -> master: 02"), "");
    // The bus is stopped before its clock is taken away, and both happen before the local `clock`
    // goes out of scope.
    JvsStop();
    JvsSetClock(nullptr);
    platform::setSerialPortOverride("COM2", "");
}

TEST(SimPrograms, BoardAndBusFromSeparateProcesses) {
    // The process id keeps test runs going on side by side from sharing one board.
    std::string name = "simprog-" + std::to_string(getpid());
    Child regsim({bin("regsim"), "--name", name});
    std::string zel = valueOf(regsim.waitFor("STRIVALON_ZELBAIO="));
    ASSERT_EQ(zel, "shm:" + name);
    Child jvssim({bin("jvssim"), "--readers", "1", "--nodes", "1"});
    std::string dev = valueOf(jvssim.waitFor("STRIVALON_COM2="));
    std::string lines = valueOf(jvssim.waitFor("STRIVALON_COM2_LINES="));
    ASSERT_FALSE(dev.empty());
    // CreateOrbIO gets only the port name, so the addresses of both simulators travel through the
    // environment and are set first.
    setenv("STRIVALON_ZELBAIO", zel.c_str(), 1);
    setenv("STRIVALON_COM2", dev.c_str(), 1);
    setenv("STRIVALON_COM2_LINES", lines.c_str(), 1);
    FastClock clock;
    JvsSetClock(&clock);

    IOrbIO* io = CreateOrbIO("COM2", 0);
    ASSERT_EQ(io->Open(), 0);
    for (int i = 0; i < 20000 && JvsGetState() != JVS_STATE_DONE; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(JvsGetState(), JVS_STATE_DONE);
    // One reader and one further node, as asked for on jvssim's command line.
    EXPECT_EQ(JvsGetNodeCount(), 2);
    EXPECT_NE(jvssim.waitFor("master -> FF: F1 02"), "");
    regsim.say("coin 0 0 2");
    regsim.say("input 0 10");
    int status = 0;
    // The two commands take effect in other processes at their own pace, so Update is repeated
    // until status, coins and buttons all agree, for 5000 rounds of 2 ms at least.
    for (int i = 0; i < 5000 && (status != 1 || io->GetCoinCounter(0, 0) != 2 ||
                                io->GetButtonWord(0) != 0x8000u);
         ++i) {
        io->Update();
        status = io->GetStatus();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Repeats the loop's conditions one by one, so a timeout shows which of them was not met.
    EXPECT_EQ(status, 1);
    EXPECT_EQ(io->GetCoinCounter(0, 0), 2);
    EXPECT_EQ(io->GetButtonWord(0), 0x8000u);
    io->Release();
    JvsSetClock(nullptr);
    unsetenv("STRIVALON_ZELBAIO");
    unsetenv("STRIVALON_COM2");
    unsetenv("STRIVALON_COM2_LINES");
}

TEST(SimPrograms, CabinetServiceProgram) {
    char tmpl[] = "/tmp/simprog-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    // Set before cabsim is started, because a child takes its copy of the environment at fork.
    setenv("STRIVALON_RUNTIME_DIR", dir.c_str(), 1);
    setenv("STRIVALON_IPC_NS", ("p" + std::to_string(getpid())).c_str(), 1);
    // The registry store the game's settings read, shared with the simulator.
    setenv("STRIVALON_DATA_DIR", (dir + "/data").c_str(), 1);
    {
        Child cabsim({bin("cabsim"), "--value", "15000", "--coin-credit", "2"});
        // The link is built only after cabsim says it is listening.
        ASSERT_NE(cabsim.waitFor("listening"), "");
        CabinetServiceLink link;
        // Both values come from cabsim's command line, which shows that they crossed between the
        // processes.
        EXPECT_EQ(link.coinCredit, 2u);
        EXPECT_EQ(link.ReadSharedValue(), 15000);
        ++link.openPlays;
        link.WriteEventByte(CABSVC_PLAY_START);
        link.UpdatePendingState();
        EXPECT_NE(cabsim.waitFor("event 0 (play start)"), "");
        EXPECT_NE(cabsim.waitFor("reports pending: 1"), "");
        ++link.openTestModeRequests;
        link.gameResult = 3;
        EXPECT_TRUE(link.SendGameResult());
        EXPECT_NE(cabsim.waitFor("event 14 (game result)"), "");
        EXPECT_NE(cabsim.waitFor("GameResult = 3"), "");
    }
    // The block above has ended, so the link was destroyed first and cabsim after it; nothing here
    // still uses the objects or the directory.
    cabsim::CabSim::removeObjects();
    std::error_code ec;
    // With an error code, a failed removal doesn't throw out of the test.
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
