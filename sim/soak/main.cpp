// soak: a cabinet's life for the real game program, with faults.
//
// Starts the game (its run directory linked into a work directory) on the
// simulated peers: regsim (the I/O board's registers: coins, switches, lever),
// jvssim (the JVS chain with its card reader), svcsim (the network service)
// and cabsim. For the given span of game time it inserts coins, starts plays
// and flies them, presents cards, walks the operator menu and back, and
// meanwhile drops, slows and garbles the service, disturbs the JVS bus, kills
// the register owner and cuts the game's power (kill -9, then a restart).
// Checks, one line each at the end, any failure gives exit status 1: the
// game never hangs (a watchdog on its update count), every coin is counted
// once, the stored files are whole after every cut, memory and descriptors
// stay flat, the cabinet I/O comes back after each error, no sanitizer report.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "arcade/frontend/ranking_store.h"
#include "arcade/io/jvs_bus.h"
#include "game/frame/app/test_hooks.h"
#include "sim/common/command_line.h"

extern char** environ;

namespace {

const char kUsage[] =
    "usage: soak [--minutes M] [--seed N] [--game DIR] [--bin DIR] [--work DIR]\n"
    "            [--no-faults] [--no-kills] [--hang-seconds S] [--io-seconds S] [--paced]\n"
    "            [--wall-limit S]\n"
    "  --minutes M       game time to run, in minutes (10)\n"
    "  --seed N          the driver's random source (1)\n"
    "  --game DIR        the game's run directory (../game beside this program)\n"
    "  --bin DIR         where regsim, jvssim, svcsim and cabsim are (this program's)\n"
    "  --work DIR        data, logs and the report (a new folder under /tmp)\n"
    "  --no-faults       no peer faults\n"
    "  --no-kills        no power cuts of the game\n"
    "  --hang-seconds S  updates standing still this long is a hang (120)\n"
    "  --io-seconds S    an I/O ERROR in the play log needs its I/O READY within S s\n"
    "                    (the bus's retry schedule through 8 attempts: 137)\n"
    "  --paced           the game's own pacing (default: frames back to back)\n"
    "  --wall-limit S    ends after S seconds of wall time, game time reached or not\n"
    "Needs an X display (DISPLAY). Prints its checks; exit 1 when one fails.\n";

using Clock = std::chrono::steady_clock;

// The bus starts again after a wait that doubles with each failed attempt;
// an attempt is resets a second apart, then the survey. A peer fault spoils
// a few attempts, and a loaded machine that keeps the node from answering
// in time a few more: the I/O is back within the schedule's first `attempts`
// attempts, 2 s each.
int retryScheduleSeconds(int attempts) {
    long ms = 0, wait = JVS_RETRY_FIRST_MS;
    for (int k = 0; k < attempts; ++k) {
        ms += wait + 2000;
        wait = std::min<long>(wait * 2, JVS_RETRY_LONGEST_MS);
    }
    return int(ms / 1000);
}

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }
void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

std::string dirOf(const std::string& p) {
    const size_t s = p.rfind('/');
    return s == std::string::npos ? "." : p.substr(0, s);
}

std::string selfDir() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    buf[n] = 0;
    return dirOf(buf);
}

std::vector<std::string> listDir(const std::string& d) {
    std::vector<std::string> out;
    if (DIR* dir = ::opendir(d.c_str())) {
        while (dirent* e = ::readdir(dir))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) out.push_back(e->d_name);
        ::closedir(dir);
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool isDir(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string readFile(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Every file under d (relative names).
void walk(const std::string& d, const std::string& rel, std::vector<std::string>& out) {
    for (const std::string& n : listDir(d)) {
        const std::string p = d + "/" + n, r = rel.empty() ? n : rel + "/" + n;
        if (isDir(p))
            walk(p, r, out);
        else
            out.push_back(r);
    }
}

// A child process with its standard input on a pipe (or none).
struct Child {
    std::string name;
    pid_t pid = -1;
    int in = -1;
    bool running() const { return pid > 0; }
};

Child spawn(const std::string& name, const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::string& cwd, const std::string& outPath, const std::string& errPath, bool withInput,
            int* stdoutPipe = nullptr) {
    Child c;
    c.name = name;
    int inPipe[2] = {-1, -1}, outP[2] = {-1, -1};
    if (withInput && ::pipe2(inPipe, O_CLOEXEC) != 0) return c;
    if (stdoutPipe && ::pipe2(outP, O_CLOEXEC) != 0) return c;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        if (withInput) ::dup2(inPipe[0], 0);
        else {
            const int null = ::open("/dev/null", O_RDONLY);
            ::dup2(null, 0);
        }
        const int out = stdoutPipe ? outP[1] : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) _exit(126);
        for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        std::fprintf(stderr, "soak: cannot run %s: %s\n", argv[0], std::strerror(errno));
        _exit(127);
    }
    if (withInput) {
        ::close(inPipe[0]);
        c.in = inPipe[1];
    }
    if (stdoutPipe) {
        ::close(outP[1]);
        *stdoutPipe = outP[0];
    }
    c.pid = pid;
    return c;
}

void tell(Child& c, const std::string& line) {
    if (c.in < 0) return;
    const std::string l = line + "\n";
    if (::write(c.in, l.data(), l.size()) != ssize_t(l.size())) { /* a dead peer: its restart follows */ }
}

// Ends a child (signal, then a wait with a budget that only catches a hang).
int stop(Child& c, int sig = SIGTERM) {
    if (!c.running()) return 0;
    if (c.in >= 0) ::close(c.in);
    c.in = -1;
    ::kill(-c.pid, sig);
    ::kill(c.pid, sig);
    int status = 0;
    for (int i = 0; i < 3000; ++i) {
        const pid_t r = ::waitpid(c.pid, &status, WNOHANG);
        if (r == c.pid || r < 0) break;
        if (i == 1000) ::kill(-c.pid, SIGKILL), ::kill(c.pid, SIGKILL);
        sleepMs(10);
    }
    c.pid = -1;
    return status;
}

// Pids of the processes whose parent is `parent`.
std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> out;
    for (const std::string& n : listDir("/proc")) {
        if (n.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string st = readFile("/proc/" + n + "/stat");
        const size_t close = st.rfind(')');
        if (close == std::string::npos) continue;
        int ppid = 0;
        char state = 0;
        if (std::sscanf(st.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
            out.push_back(pid_t(std::atoi(n.c_str())));
    }
    return out;
}

long statusField(pid_t pid, const char* key) {
    std::istringstream s(readFile("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    const size_t k = std::strlen(key);
    while (std::getline(s, line))
        if (line.compare(0, k, key) == 0 && line.size() > k && line[k] == ':') return std::atol(line.c_str() + k + 1);
    return -1;
}

long openDescriptors(pid_t pid) {
    const std::string d = "/proc/" + std::to_string(pid) + "/fd";
    return isDir(d) ? long(listDir(d).size()) : -1;
}

bool onPath(const char* tool) {
    const char* path = std::getenv("PATH");
    std::istringstream s(path ? path : "/usr/bin:/bin");
    std::string d;
    while (std::getline(s, d, ':'))
        if (!d.empty() && ::access((d + "/" + tool).c_str(), X_OK) == 0) return true;
    return false;
}

// The stacks of a stuck process: gdb when there is one, else what /proc shows.
std::string stacksOf(pid_t pid) {
    std::string out;
    if (onPath("gdb")) {
        const std::string cmd = "gdb -p " + std::to_string(pid) + " -batch -ex 'thread apply all bt' 2>&1";
        if (FILE* p = ::popen(cmd.c_str(), "r")) {
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
            ::pclose(p);
            return out;
        }
    }
    const std::string base = "/proc/" + std::to_string(pid) + "/task";
    for (const std::string& t : listDir(base)) {
        std::string comm = readFile(base + "/" + t + "/comm"), wchan = readFile(base + "/" + t + "/wchan");
        if (!comm.empty() && comm.back() == '\n') comm.pop_back();
        out += "thread " + t + " (" + comm + ") waits in " + (wchan.empty() ? "?" : wchan) + "\n";
        const std::string stack = readFile(base + "/" + t + "/stack");
        if (!stack.empty()) out += stack;
    }
    return out;
}

struct Check {
    explicit Check(const char* n) : name(n) {}
    std::string name;
    bool ok = true;
    std::string detail;
    void fail(const std::string& why) {
        if (ok) detail = why;
        else if (detail.size() < 2000) detail += "; " + why;
        ok = false;
    }
};

// What the play logs tell so far: the plays begun, the I/O errors, whether
// the last of them is still without its READY.
struct PlayLogState {
    int starts = 0, ioErrors = 0;
    bool ioDown = false;
};

// What one run of the game did, as the driver saw it.
struct Run {
    int coinsInserted = 0;
    bool cut = false;   // ended by a power cut
    bool beat = false;  // its update count was seen: it got past its start-up
};

class Soak {
public:
    // Settings
    double minutes = 10;
    uint32_t seed = 1;
    std::string gameDir, binDir, work;
    bool faults = true, kills = true, paced = false;
    int hangSeconds = 120;
    int ioSeconds = retryScheduleSeconds(8);
    int wallLimit = 0;

    int run();

private:
    void setUp();
    void startPeers();
    void startRegsim();
    void startJvssim();
    void startSvcsim(const std::string& extraLines);
    void startGame();
    void endGame(bool cut);
    void drive();
    void cabinetStep();
    void menuWalk();
    void leaveMenu();
    void injectFault();
    void powerCut();
    void checkFiles(const char* when);
    void sampleProcess();
    void checkIOBack();
    void finalChecks();
    void setInput(uint32_t bits);
    int boardCounter();
    void endBoardLife();
    void press(uint32_t bit, int ms);
    void coin();
    void waitForIO();
    PlayLogState playLogState() const;
    std::vector<std::string> playLogLines() const;
    uint64_t gameFrames();
    bool cutDue();
    bool eventDue();
    void log(const std::string& line);

    std::mt19937 rng_;
    int faultCount(const std::string& k) const {
        const auto it = faultCounts_.find(k);
        return it == faultCounts_.end() ? 0 : it->second;
    }
    int randomIn(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    std::string data_, runtime_, runDir_, logs_, shm_, socket_, heartbeat_;
    std::vector<std::string> gameEnv_;
    Child regsim_, jvssim_, svcsim_, cabsim_, game_;
    FILE* report_ = nullptr;

    uint64_t framesDone_ = 0;        // game updates of ended runs
    // The plan, by game time: the end, the next menu walk, the next power cut.
    uint64_t target_ = 0, nextMenu_ = 0, nextCut_ = 0;
    uint64_t lastBeat_ = 0;
    Clock::time_point lastBeatAt_;
    Clock::time_point lastCoinAt_;
    Clock::time_point menuSince_, lastExitTry_;
    int exitTries_ = 0;
    bool inMenu_ = false;
    std::vector<Run> runs_;
    // Wall times at which the game stopped polling its I/O: each end of a run
    // and each start of the operator menu.
    std::vector<std::time_t> ioStops_;
    std::vector<std::time_t> faultTimes_;  // wall times of the injected peer faults
    std::map<std::string, int> faultCounts_;
    int cuts_ = 0, menuWalks_ = 0, cardsShown_ = 0, restarts_ = 0, crashes_ = 0;
    uint32_t input_ = 0;
    uint32_t phase_ = 0;
    // coins on the board's counter: inserted and paid down in each life of the register owner
    int boardInserted_ = 0;
    long paid_ = 0, paidUnsure_ = 0;
    int boardLives_ = 0;
    // memory and descriptors of the current run
    Clock::time_point runStart_;
    long rssBase_ = -1, rssMax_ = -1, fdBase_ = -1, fdMax_ = -1;
    long worstRssGrowth_ = 0, worstFdGrowth_ = 0;
    size_t debrisMax_ = 0;
    Check hang_{"no hang"}, coins_{"coins conserved"}, files_{"stored files whole"},
        growth_{"memory and descriptors flat"}, ioBack_{"I/O back after errors"},
        sanitizer_{"no sanitizer report"}, exits_{"no crash"};
};

// Input word 0 of board 0 (the desk cabinet's layout).
constexpr uint32_t kTest = 0x40, kStart = 0x10, kUp = 0x100, kDown = 0x400, kLeft = 0x1000,
                   kRight = 0x4000, kButton0 = 0x10000, kButton1 = 0x40000;

void Soak::log(const std::string& line) {
    if (report_) {
        std::fprintf(report_, "%8.1f min  %s\n", double(framesDone_ + lastBeat_) / 3600.0, line.c_str());
        std::fflush(report_);
    }
}

void Soak::setUp() {
    if (work.empty()) {
        char tmpl[] = "/tmp/soak-XXXXXX";
        if (!::mkdtemp(tmpl)) {
            std::fprintf(stderr, "soak: cannot make a work folder: %s\n", std::strerror(errno));
            std::exit(2);
        }
        work = tmpl;
    }
    ::mkdir(work.c_str(), 0755);
    data_ = work + "/data";
    runtime_ = work + "/run";
    runDir_ = work + "/game";
    logs_ = work + "/logs";
    heartbeat_ = work + "/heartbeat";
    ::mkdir(data_.c_str(), 0755);
    ::mkdir(runtime_.c_str(), 0700);
    ::mkdir(runDir_.c_str(), 0755);
    ::mkdir(logs_.c_str(), 0755);
    // The run directory: the game's, linked, but for the files the game writes.
    for (const std::string& n : listDir(gameDir)) {
        const std::string from = gameDir + "/" + n, to = runDir_ + "/" + n;
        if (exists(to)) continue;
        if (n == "config") {
            std::ofstream(to) << readFile(from);
        } else if (n == "record") {
            ::mkdir(to.c_str(), 0755);
            for (const std::string& f : listDir(from)) ::symlink((from + "/" + f).c_str(), (to + "/" + f).c_str());
        } else if (::symlink(from.c_str(), to.c_str()) != 0) {
            std::fprintf(stderr, "soak: cannot link %s: %s\n", to.c_str(), std::strerror(errno));
            std::exit(2);
        }
    }
    // A cabinet's settings file (the desk's, or none: the defaults), so that
    // its menus read the board's buttons.
    const std::string target = runDir_ + "/target_config";
    if (!exists(target)) std::ofstream(target) << (exists(gameDir + "/config") ? readFile(gameDir + "/config") : "");
    shm_ = "soak-" + std::to_string(::getpid());
    socket_ = runtime_ + "/service.sock";
    report_ = std::fopen((work + "/report.txt").c_str(), "w");
    gameEnv_ = {"STRIVALON_DATA_DIR=" + data_,
                "STRIVALON_RUNTIME_DIR=" + runtime_,
                "STRIVALON_ZELBAIO=shm:" + shm_,
                "STRIVALON_SERVICE_SOCKET=" + socket_,
                "STRIVALON_TEST_HEARTBEAT=" + heartbeat_,
                "STRIVALON_MENU_EXIT_STATUS=75",
                "SDL_AUDIODRIVER=dummy",
                "ALSOFT_DRIVERS=null"};
    if (!paced) gameEnv_.push_back("STRIVALON_TEST_PACING=free");
    // An ASan build keeps freed blocks in quarantine (256 MiB by default),
    // which the growth check would take for a leak.
    std::string asan = "ASAN_OPTIONS=quarantine_size_mb=16";
    if (const char* given = std::getenv("ASAN_OPTIONS")) asan += std::string(":") + given;
    gameEnv_.push_back(asan);
}

void Soak::startRegsim() {
    regsim_ = spawn("regsim", {binDir + "/regsim", "--name", shm_}, {}, "", logs_ + "/regsim.out",
                    logs_ + "/regsim.err", true);
    sleepMs(200);
}

void Soak::startJvssim() {
    int out = -1;
    jvssim_ = spawn("jvssim", {binDir + "/jvssim", "--readers", "1"}, {}, "", "", logs_ + "/jvssim.err", true, &out);
    // Its first two lines name the device and its modem-line file.
    std::string text;
    const Clock::time_point t = Clock::now();
    while (std::count(text.begin(), text.end(), '\n') < 2 && secondsSince(t) < 30) {
        pollfd p{out, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            char buf[512];
            const ssize_t n = ::read(out, buf, sizeof buf);
            if (n <= 0) break;
            text.append(buf, size_t(n));
        }
    }
    // The packet log that follows goes nowhere.
    std::thread([out] {
        char buf[4096];
        while (::read(out, buf, sizeof buf) > 0) {
        }
        ::close(out);
    }).detach();
    std::istringstream s(text);
    std::string line;
    gameEnv_.erase(std::remove_if(gameEnv_.begin(), gameEnv_.end(),
                                  [](const std::string& e) { return e.compare(0, 14, "STRIVALON_COM2") == 0; }),
                   gameEnv_.end());
    while (std::getline(s, line))
        if (line.compare(0, 14, "STRIVALON_COM2") == 0) gameEnv_.push_back(line);
}

void Soak::startSvcsim(const std::string& extraLines) {
    const std::string script = work + "/service-script.txt";
    std::ofstream(script) << "card * ACE level 1 score 54321\n" << extraLines;
    ::unlink(socket_.c_str());
    svcsim_ = spawn("svcsim", {binDir + "/svcsim", "--socket", socket_, "--script", script}, {}, "",
                    logs_ + "/svcsim.out", logs_ + "/svcsim.err", false);
}

void Soak::startPeers() {
    startRegsim();
    startJvssim();
    startSvcsim("");
    cabsim_ = spawn("cabsim", {binDir + "/cabsim"}, {"STRIVALON_DATA_DIR=" + data_}, "", logs_ + "/cabsim.out",
                    logs_ + "/cabsim.err", false);
}

void Soak::startGame() {
    ::unlink(heartbeat_.c_str());
    game_ = spawn("strivalon", {runDir_ + "/strivalon"}, gameEnv_, runDir_, logs_ + "/game.out",
                  logs_ + "/game.err", false);
    runs_.push_back(Run());
    lastBeat_ = 0;
    lastBeatAt_ = Clock::now();
    runStart_ = Clock::now();
    rssBase_ = rssMax_ = fdBase_ = fdMax_ = -1;
    inMenu_ = false;
    exitTries_ = 0;
    input_ = 0;
    ++restarts_;
}

uint64_t Soak::gameFrames() {
    uint64_t n = 0;
    if (strivalon::readHeartbeat(heartbeat_.c_str(), n) && n != lastBeat_) {
        lastBeat_ = n;
        lastBeatAt_ = Clock::now();
        if (!runs_.empty()) runs_.back().beat = true;
    }
    return framesDone_ + lastBeat_;
}

// A power cut is due: its time has come and this run is well past its start-up.
bool Soak::cutDue() { return kills && gameFrames() >= nextCut_ && lastBeat_ > 600; }

// The end, a menu walk or a power cut is due.
bool Soak::eventDue() {
    const uint64_t n = gameFrames();
    return n >= target_ || n >= nextMenu_ || cutDue();
}

// Coins on board 0's counter, slot 0, as the register owner shows them; -1 when it does not answer.
int Soak::boardCounter() {
    const std::string out = logs_ + "/regsim.out";
    const size_t before = readFile(out).size();
    tell(regsim_, "show");
    for (int i = 0; i < 500; ++i) {
        const std::string text = readFile(out);
        const size_t at = text.find("board 0:", before);
        if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
            int a = 0, b = 0;
            unsigned output = 0;
            if (std::sscanf(text.c_str() + at, "board 0: output %X coins %d %d", &output, &a, &b) == 3) return a;
            return -1;
        }
        sleepMs(10);
    }
    return -1;
}

// The register owner goes: what left its counter was paid down by the game.
void Soak::endBoardLife() {
    if (!regsim_.running()) return;
    const int counter = boardCounter();
    ++boardLives_;
    if (counter < 0) {
        coins_.fail("the register owner did not show its counters");
    } else if (counter > boardInserted_) {
        coins_.fail("board life " + std::to_string(boardLives_) + ": " + std::to_string(counter) +
                    " coins on the counter, " + std::to_string(boardInserted_) + " inserted");
    } else {
        paid_ += boardInserted_ - counter;
    }
    boardInserted_ = 0;
}

void Soak::setInput(uint32_t bits) {
    if (bits == input_) return;
    input_ = bits;
    char buf[40];
    std::snprintf(buf, sizeof buf, "input 0 %X", bits);
    tell(regsim_, buf);
}

void Soak::press(uint32_t bit, int ms) {
    setInput(input_ | bit);
    sleepMs(ms);
    setInput(input_ & ~bit);
}

void Soak::coin() {
    // Coins one at a time, so that each comes in a pass of its own.
    if (secondsSince(lastCoinAt_) < 0.3) sleepMs(300);
    tell(regsim_, "coin 0 0 1");
    lastCoinAt_ = Clock::now();
    ++runs_.back().coinsInserted;
    ++boardInserted_;
}

// The lines of the play logs ("logYYYYMMDD.csv"), day by day.
std::vector<std::string> Soak::playLogLines() const {
    std::vector<std::string> lines;
    for (const std::string& n : listDir(data_)) {
        if (n.compare(0, 3, "log") || n.size() < 8 || n.compare(n.size() - 4, 4, ".csv")) continue;
        std::istringstream s(readFile(data_ + "/" + n));
        std::string line;
        while (std::getline(s, line)) lines.push_back(line);
    }
    return lines;
}

PlayLogState Soak::playLogState() const {
    PlayLogState st;
    for (const std::string& line : playLogLines()) {
        if (line.find(",GAME START,") != std::string::npos) {
            ++st.starts;
        } else if (line.find(",I/O ERROR,") != std::string::npos) {
            ++st.ioErrors;
            st.ioDown = true;
        } else if (line.find(",I/O READY,") != std::string::npos || line.find(",BOOT,") != std::string::npos) {
            st.ioDown = false;
        }
    }
    return st;
}

// Until the play log has the I/O back, within the check's bound; a power cut,
// a menu walk or the end that falls due meanwhile goes first.
void Soak::waitForIO() {
    const Clock::time_point t = Clock::now();
    bool waited = false;
    while (playLogState().ioDown && secondsSince(t) < ioSeconds && game_.running() && !eventDue()) {
        waited = true;
        sleepMs(200);
    }
    if (waited) log("waited " + std::to_string(int(secondsSince(t))) + " s for the I/O");
}

// One stretch of a cabinet's life: attract, coins, a start, a play flown
// for a while, what follows it (continue, name entry, rankings).
void Soak::cabinetStep() {
    switch (phase_++ % 4) {
    case 0: {
        sleepMs(randomIn(500, 4000));
        const int n = randomIn(1, 3);
        for (int i = 0; i < n; ++i) coin();
        if (randomIn(0, 4) == 0) {
            tell(jvssim_, "card 0");
            ++cardsShown_;
        }
        log("coins " + std::to_string(n));
        break;
    }
    case 1: {
        // A player waits for the error screen to go: the buttons are dead
        // while the bus is down.
        waitForIO();
        const PlayLogState before = playLogState();
        // Start, pressed again as a player does when the title is still
        // fading in; then the mode select's choices (its card check first).
        for (int i = 0; i < 3; ++i) {
            press(kStart, 250);
            sleepMs(550);
        }
        for (int i = 0; i < 6; ++i) {
            sleepMs(550);
            press(kButton0, 250);
        }
        // The bus went down meanwhile and no play began: the player tries
        // again once it is back.
        const PlayLogState after = playLogState();
        if (after.starts == before.starts && after.ioErrors > before.ioErrors) {
            log("the bus failed during the start: started again");
            --phase_;
        }
        break;
    }
    case 2: {
        // Flying: fire held, the lever round, now and then the lock-on button.
        // Frames back to back outrun the wall clock: the flight ends when
        // the plan has something due.
        const uint32_t dirs[4] = {kUp, kRight, kDown, kLeft};
        const int steps = randomIn(40, 200);
        for (int i = 0; i < steps && !eventDue(); ++i) {
            setInput(kButton0 | dirs[randomIn(0, 3)] | (randomIn(0, 5) == 0 ? kButton1 : 0));
            sleepMs(250);
        }
        setInput(0);
        break;
    }
    default:
        // Continue or not, the name entry, the card taken away.
        for (int i = 0; i < 6; ++i) {
            press(randomIn(0, 2) ? kButton0 : kStart, 250);
            sleepMs(500);
        }
        tell(jvssim_, "nocard 0");
        break;
    }
}

// The test switch, a walk through the menu's top page, its EXIT item.
void Soak::menuWalk() {
    log("test switch");
    press(kTest, 300);
    // A switch thrown while the bus is still coming up is not seen: thrown again.
    const Clock::time_point t = Clock::now();
    Clock::time_point thrown = t;
    // The wait gives way to a power cut or the end that falls due meanwhile.
    while (secondsSince(t) < 60 && game_.running() && childrenOf(game_.pid).empty() && !cutDue() &&
           gameFrames() < target_) {
        if (secondsSince(thrown) > 8) {
            press(kTest, 300);
            thrown = Clock::now();
        }
        sleepMs(100);
    }
    if (childrenOf(game_.pid).empty()) {
        log("the operator menu did not start");
        return;
    }
    inMenu_ = true;
    ioStops_.push_back(std::time(nullptr));
    menuSince_ = Clock::now();
    ++menuWalks_;
    // The menu starts its bus and sound first; the board latches every press,
    // so none is lost while it does.
    sleepMs(5000);
    for (int i = 0; i < 8; ++i) {
        press(randomIn(0, 2) ? kDown : kUp, 300);
        sleepMs(600);
    }
    leaveMenu();
}

// EXIT is the other column's item of the top page. Should the menu still be
// there later (presses read together opened a page), a page's EXIT is one Up
// from its first entry: the tries take turns.
void Soak::leaveMenu() {
    if (exitTries_++ % 2 == 0) {
        press(kRight, 300);
    } else {
        log("the operator menu is still up: leaving a page");
        press(kUp, 300);
    }
    sleepMs(600);
    press(kButton0, 300);
    lastExitTry_ = Clock::now();
}

void Soak::injectFault() {
    const int kind = randomIn(0, 9);
    std::string name;
    switch (kind) {
    case 0:
    case 1: {
        // The service goes away and comes back, maybe lying.
        stop(svcsim_);
        sleepMs(randomIn(500, 5000));
        static const char* kLines[] = {"", "delay 9 4000\ndelay 19 4000\n", "at 2000 bad7\n", "at 1500 badlen\n",
                                       "at 1000 unknown\n", "at 2500 big\n", "at 3000 drop\n"};
        const int v = randomIn(0, 6);
        startSvcsim(kLines[v]);
        name = v ? "service garbled" : "service dropped";
        break;
    }
    case 2:
        stop(svcsim_);
        startSvcsim("withhold 9\nwithhold 10\nwithhold 11\nwithhold 16\nwithhold 17\nwithhold 19\n");
        name = "service silent";
        break;
    case 3:
    case 4: {
        static const char* kFaults[] = {"checksum", "status3", "silence", "address", "status2"};
        const char* f = kFaults[randomIn(0, 4)];
        tell(jvssim_, std::string("fault ") + f + " " + std::to_string(randomIn(1, 20)));
        name = std::string("jvs ") + f;
        break;
    }
    case 5:
        tell(jvssim_, "fault babble");
        sleepMs(randomIn(500, 3000));
        tell(jvssim_, "clear");
        name = "jvs babble";
        break;
    case 6: {
        // The register owner dies; coins of the last moment may go with it.
        endBoardLife();
        stop(regsim_, SIGKILL);
        sleepMs(randomIn(200, 3000));
        startRegsim();
        input_ = ~0u;
        setInput(0);
        name = "register owner killed";
        break;
    }
    default:
        return;
    }
    ++faultCounts_[name];
    faultTimes_.push_back(std::time(nullptr));
    log("fault: " + name);
}

void Soak::endGame(bool cut) {
    const int status = stop(game_, cut ? SIGKILL : SIGTERM);
    ioStops_.push_back(std::time(nullptr));
    framesDone_ += lastBeat_;
    lastBeat_ = 0;
    runs_.back().cut = cut;
    if (!cut && !(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 75)) &&
        !(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)) {
        ++crashes_;
        exits_.fail("run " + std::to_string(runs_.size()) + " ended with status " + std::to_string(status));
    }
}

void Soak::powerCut() {
    log("power cut");
    ++cuts_;
    endGame(true);
    // The board loses its power too.
    endBoardLife();
    stop(regsim_, SIGKILL);
    checkFiles("after a power cut");
    sleepMs(randomIn(300, 2000));
    startRegsim();
    startGame();
}

// Old or new, never torn: every stored file parses; the ".part" debris does not grow.
void Soak::checkFiles(const char* when) {
    std::vector<std::string> files;
    walk(data_, "", files);
    size_t debris = 0;
    for (const std::string& f : files) {
        const std::string p = data_ + "/" + f;
        if (f.size() > 5 && f.compare(f.size() - 5, 5, ".part") == 0) {
            ++debris;
            continue;
        }
        const std::string bytes = readFile(p);
        const std::string name = f.substr(f.rfind('/') == std::string::npos ? 0 : f.rfind('/') + 1);
        const uint8_t* b = reinterpret_cast<const uint8_t*>(bytes.data());
        if (f.compare(0, 8, "ranking/") == 0) {
            int level = -1;
            if (std::sscanf(name.c_str(), "sv_ranking_total_lv%1d", &level) == 1) {
                LocalRankingEntry table[kRankingEntries];
                PictureInfo info;
                if (!ParseRankingFile(b, bytes.size(), RankingLevelIndex(level), table, info))
                    files_.fail(std::string(when) + ": " + f + " refused");
            } else {
                std::vector<uint8_t> set[kPictureSlots];
                std::vector<uint8_t> one(kPictureBytes);
                if (!ParsePictureSetFile(b, bytes.size(), set) && !ParsePictureFile(b, bytes.size(), one.data()))
                    files_.fail(std::string(when) + ": " + f + " refused");
            }
        } else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ini") == 0) {
            if (bytes.find('[') == std::string::npos || bytes.back() != '\n')
                files_.fail(std::string(when) + ": " + f + " is cut short");
        } else if (f.compare(0, 9, "registry/") == 0) {
            std::istringstream s(bytes);
            std::string line;
            while (std::getline(s, line))
                if (!line.empty() && (line.find('=') == std::string::npos || line.find(':') == std::string::npos))
                    files_.fail(std::string(when) + ": " + f + " has the line '" + line + "'");
            if (!bytes.empty() && bytes.back() != '\n') files_.fail(std::string(when) + ": " + f + " is cut short");
        } else if (name.compare(0, 3, "log") == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".csv") == 0) {
            if (!bytes.empty() && bytes.back() != '\n') files_.fail(std::string(when) + ": " + f + " ends in half a line");
        }
    }
    debrisMax_ = std::max(debrisMax_, debris);
    // One ".part" a store at most (each is reused by the next write).
    if (debris > 16) files_.fail(std::string(when) + ": " + std::to_string(debris) + " \".part\" files");
}

void Soak::sampleProcess() {
    if (!game_.running() || inMenu_) return;
    // After a warm-up of a minute of game time in this run.
    if (lastBeat_ < 3600) return;
    const long rss = statusField(game_.pid, "VmRSS"), fds = openDescriptors(game_.pid);
    if (rss < 0 || fds < 0) return;
    if (rssBase_ < 0) {
        rssBase_ = rssMax_ = rss;
        fdBase_ = fdMax_ = fds;
        return;
    }
    rssMax_ = std::max(rssMax_, rss);
    fdMax_ = std::max(fdMax_, fds);
    worstRssGrowth_ = std::max(worstRssGrowth_, rssMax_ - rssBase_);
    worstFdGrowth_ = std::max(worstFdGrowth_, fdMax_ - fdBase_);
}

void Soak::drive() {
    target_ = uint64_t(minutes * 3600.0);
    const Clock::time_point start = Clock::now();
    Clock::time_point nextFault = Clock::now() + std::chrono::seconds(randomIn(10, 30));
    // Power cuts and menu walks by game time: the first ones early.
    nextCut_ = 3600ull * 3 / 2 + uint64_t(randomIn(0, 3600));
    Clock::time_point nextSample = Clock::now();
    nextMenu_ = 3600ull + uint64_t(randomIn(0, 3600));
    while (gameFrames() < target_) {
        if (wallLimit > 0 && secondsSince(start) > wallLimit) {
            log("wall-time limit reached");
            break;
        }
        // The game ended by itself: after the menu it asks for a restart (75).
        if (game_.running()) {
            int status = 0;
            const pid_t r = ::waitpid(game_.pid, &status, WNOHANG);
            if (r == game_.pid) {
                game_.pid = -1;
                ioStops_.push_back(std::time(nullptr));
                framesDone_ += lastBeat_;
                lastBeat_ = 0;
                const bool menuEnd = WIFEXITED(status) && WEXITSTATUS(status) == 75;
                if (!menuEnd) {
                    ++crashes_;
                    exits_.fail("run " + std::to_string(runs_.size()) + " ended by itself with status " +
                                std::to_string(status));
                }
                log(menuEnd ? "menu left: the game starts again" : "the game ended by itself");
                checkFiles("after the game ended");
                startGame();
                continue;
            }
        }
        // The menu runs without updates of the game.
        if (inMenu_) {
            lastBeatAt_ = Clock::now();
            if (secondsSince(lastExitTry_) > 20) leaveMenu();
            if (secondsSince(menuSince_) > 180) {
                hang_.fail("the operator menu did not end within 180 s");
                log("menu stuck: cutting the power");
                powerCut();
            }
            sleepMs(100);
            continue;
        }
        if (secondsSince(lastBeatAt_) > hangSeconds) {
            const std::string stacks = stacksOf(game_.pid);
            std::ofstream(work + "/hang-stacks.txt") << stacks;
            hang_.fail("no update for " + std::to_string(hangSeconds) + " s at game minute " +
                       std::to_string(gameFrames() / 3600) + " (stacks in hang-stacks.txt)");
            std::fprintf(stderr, "soak: the game hangs; its threads:\n%s\n", stacks.c_str());
            powerCut();
            continue;
        }
        if (Clock::now() >= nextSample) {
            sampleProcess();
            nextSample = Clock::now() + std::chrono::seconds(5);
        }
        // Nobody plays or opens a cabinet that is still starting up.
        if (lastBeat_ < 300) {
            sleepMs(100);
            continue;
        }
        if (gameFrames() >= nextMenu_) {
            menuWalk();
            nextMenu_ = gameFrames() + 3600ull * uint64_t(randomIn(10, 25));
            continue;
        }
        if (faults && Clock::now() >= nextFault) {
            injectFault();
            nextFault = Clock::now() + std::chrono::seconds(randomIn(15, 90));
        }
        if (cutDue()) {
            powerCut();
            nextCut_ = gameFrames() + 3600ull * uint64_t(randomIn(3, 12));
            continue;
        }
        cabinetStep();
    }
    log("game time reached after " + std::to_string(int(secondsSince(start))) + " s of wall time");
}

// The UTC time of a play-log line ("...,YYYY/MM/DD,HH:MM:SS,..."); -1 when it has none.
std::time_t lineTime(const std::string& line) {
    for (size_t p = line.find('/'); p != std::string::npos; p = line.find('/', p + 1)) {
        if (p < 4) continue;
        std::tm tm{};
        if (std::sscanf(line.c_str() + p - 4, "%4d/%2d/%2d,%2d:%2d:%2d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                        &tm.tm_hour, &tm.tm_min, &tm.tm_sec) == 6) {
            tm.tm_year -= 1900;
            tm.tm_mon -= 1;
            return timegm(&tm);
        }
    }
    return -1;
}

// Every I/O ERROR of the play log has its I/O READY within the bound, unless
// the game stopped polling its I/O first (a power cut, the menu, the end).
// The bound runs from the error, or from the last peer fault injected while
// it lasted (a peer that goes on failing keeps the bus down meanwhile).
void Soak::checkIOBack() {
    int errors = 0;
    long longest = 0;
    std::time_t pending = -1;  // the I/O ERROR waiting for its READY
    auto since = [&](std::time_t until) {
        std::time_t from = pending;
        for (std::time_t f : faultTimes_)
            if (f > from && f <= until) from = f;
        return long(until - from);
    };
    auto errorAt = [&pending] {
        char at[16];
        std::tm tm{};
        gmtime_r(&pending, &tm);
        std::strftime(at, sizeof at, "%H:%M:%S", &tm);
        return std::string("the I/O ERROR at ") + at + " UTC";
    };
    // The run ended without a READY: fine when the game stopped polling in time.
    auto unanswered = [&](const char* when) {
        if (pending < 0) return;
        const auto stop = std::lower_bound(ioStops_.begin(), ioStops_.end(), pending);
        if (stop == ioStops_.end() || since(*stop) > ioSeconds)
            ioBack_.fail(errorAt() + " had no I/O READY " + when + " though the game polled on for more than " +
                         std::to_string(ioSeconds) + " s after it or its last fault");
        pending = -1;
    };
    for (const std::string& line : playLogLines()) {
        const std::time_t t = lineTime(line);
        if (line.find(",BOOT,") != std::string::npos) {
            unanswered("before the next start");
        } else if (line.find(",I/O ERROR,") != std::string::npos) {
            ++errors;
            if (pending < 0) pending = t;
        } else if (line.find(",I/O READY,") != std::string::npos && pending >= 0) {
            const long back = since(t);
            longest = std::max(longest, back);
            if (back > ioSeconds)
                ioBack_.fail(errorAt() + " had its I/O READY " + std::to_string(back) + " s after it or its last fault");
            pending = -1;
        }
    }
    unanswered("at the end");
    ioBack_.detail = (ioBack_.ok ? "" : ioBack_.detail + "; ") + std::to_string(errors) +
                     " I/O errors, the longest back " + std::to_string(longest) + " s after it or its last fault";
}

void Soak::finalChecks() {
    // Coins: one INSERT COIN line a coin, in the run it was inserted in.
    std::vector<int> logged;
    for (const std::string& line : playLogLines()) {
        if (line.find(",BOOT,") != std::string::npos) logged.push_back(0);
        else if (line.find(",INSERT COIN,") != std::string::npos && !logged.empty()) ++logged.back();
    }
    // A run cut before its start-up was over may have written no BOOT line;
    // one that got past it has one.
    std::vector<const Run*> booted;
    for (const Run& r : runs_) booted.push_back(&r);
    if (logged.size() != booted.size()) {
        booted.clear();
        for (const Run& r : runs_)
            if (r.beat) booted.push_back(&r);
    }
    int inserted = 0, counted = 0;
    if (logged.size() != booted.size())
        coins_.fail(std::to_string(runs_.size()) + " runs (" + std::to_string(booted.size()) + " past their start-up) but " +
                    std::to_string(logged.size()) + " BOOT lines");
    for (const Run& r : runs_) inserted += r.coinsInserted;
    // A line for each increase of the counter: never more lines than coins.
    for (size_t i = 0; i < booted.size() && i < logged.size(); ++i) {
        counted += logged[i];
        if (logged[i] > booted[i]->coinsInserted)
            coins_.fail("run " + std::to_string(i + 1) + ": " + std::to_string(logged[i]) + " coin lines, " +
                        std::to_string(booted[i]->coinsInserted) + " coins inserted");
    }
    // What the game paid down is what its starts and continues took: COIN
    // coins each, give or take the play under way at each cut.
    int coinsPerCredit = 1;
    {
        std::istringstream s(readFile(data_ + "/game0000.ini"));
        std::string line;
        while (std::getline(s, line))
            if (line.compare(0, 5, "COIN=") == 0) coinsPerCredit = std::max(1, std::atoi(line.c_str() + 5));
    }
    int starts = 0;
    for (const std::string& line : playLogLines())
        for (const char* mark : {",GAME START,", ",GAME COUNTINUE,"})
            if (line.find(mark) != std::string::npos) ++starts;
    // Every start and continue was paid for, and nothing was paid down that
    // was not inserted; what is left of a credit goes at an exit or a cut, as
    // the coin rules have it.
    const long expected = long(starts) * coinsPerCredit;
    const long slack = long(coinsPerCredit) * (cuts_ + faultCount("register owner killed") + 1);
    if (paid_ + slack < expected)
        coins_.fail(std::to_string(starts) + " starts and continues but " + std::to_string(paid_) +
                    " coins paid down");
    if (paid_ > inserted) coins_.fail(std::to_string(paid_) + " coins paid down, " + std::to_string(inserted) + " inserted");
    coins_.detail = (coins_.ok ? "" : coins_.detail + "; ") + std::to_string(inserted) + " inserted, " +
                    std::to_string(counted) + " coin lines, " + std::to_string(paid_) + " paid down for " +
                    std::to_string(starts) + " starts and continues";
    if (worstRssGrowth_ > 64 * 1024) growth_.fail("resident size grew by " + std::to_string(worstRssGrowth_) + " KiB");
    if (worstFdGrowth_ > 16) growth_.fail("descriptors grew by " + std::to_string(worstFdGrowth_));
    growth_.detail += (growth_.detail.empty() ? "" : "; ") + std::string("largest growth in a run: ") +
                      std::to_string(worstRssGrowth_) + " KiB, " + std::to_string(worstFdGrowth_) + " descriptors";
    const std::string err = readFile(logs_ + "/game.err");
    for (const char* mark : {"ERROR: AddressSanitizer", "WARNING: ThreadSanitizer", "runtime error:",
                             "ERROR: LeakSanitizer"})
        if (err.find(mark) != std::string::npos) sanitizer_.fail(std::string("\"") + mark + "\" in logs/game.err");
}

int Soak::run() {
    rng_.seed(seed);
    setUp();
    std::printf("soak: work folder %s\n", work.c_str());
    std::fflush(stdout);
    startPeers();
    startGame();
    lastCoinAt_ = Clock::now() - std::chrono::seconds(10);
    const Clock::time_point start = Clock::now();
    drive();
    endGame(false);
    endBoardLife();
    checkFiles("at the end");
    for (Child* c : {&svcsim_, &jvssim_, &cabsim_, &regsim_}) stop(*c);
    finalChecks();
    checkIOBack();
    if (report_) std::fclose(report_);

    const int plays = playLogState().starts;
    std::printf("soak: %.1f minutes of game time in %.0f s, %d runs, %d plays, %d power cuts, %d menu walks, "
                "%d card moves\n",
                double(framesDone_) / 3600.0, secondsSince(start), int(runs_.size()), plays, cuts_, menuWalks_,
                cardsShown_);
    int faultsTotal = 0;
    for (const auto& f : faultCounts_) {
        std::printf("soak: fault %s: %d\n", f.first.c_str(), f.second);
        faultsTotal += f.second;
    }
    std::printf("soak: %d peer faults, debris at most %zu \".part\" files\n", faultsTotal, debrisMax_);
    bool ok = true;
    for (const Check* c : {&hang_, &coins_, &files_, &growth_, &ioBack_, &sanitizer_, &exits_}) {
        std::printf("check %s: %s%s%s\n", c->name.c_str(), c->ok ? "ok" : "FAILED", c->detail.empty() ? "" : ": ",
                    c->detail.c_str());
        ok = ok && c->ok;
    }
    std::printf("soak: %s\n", ok ? "passed" : "FAILED");
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    Soak s;
    s.binDir = selfDir();
    s.gameDir = dirOf(s.binDir) + "/game";
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (simcli::isHelp(a)) simcli::usage(kUsage, true);
        else if (!std::strcmp(a, "--minutes")) s.minutes = double(simcli::number(argc, argv, i, kUsage, 1, 100000));
        else if (!std::strcmp(a, "--seed")) s.seed = uint32_t(simcli::number(argc, argv, i, kUsage, 0, 0x7FFFFFFF));
        else if (!std::strcmp(a, "--game")) s.gameDir = simcli::value(argc, argv, i, kUsage);
        else if (!std::strcmp(a, "--bin")) s.binDir = simcli::value(argc, argv, i, kUsage);
        else if (!std::strcmp(a, "--work")) s.work = simcli::value(argc, argv, i, kUsage);
        else if (!std::strcmp(a, "--no-faults")) s.faults = false;
        else if (!std::strcmp(a, "--no-kills")) s.kills = false;
        else if (!std::strcmp(a, "--paced")) s.paced = true;
        else if (!std::strcmp(a, "--wall-limit")) s.wallLimit = int(simcli::number(argc, argv, i, kUsage, 1, 1000000));
        else if (!std::strcmp(a, "--hang-seconds")) s.hangSeconds = int(simcli::number(argc, argv, i, kUsage, 5, 3600));
        else if (!std::strcmp(a, "--io-seconds")) s.ioSeconds = int(simcli::number(argc, argv, i, kUsage, 5, 3600));
        else simcli::unknown(argv, i, kUsage);
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "soak: no X display (DISPLAY is not set)\n");
        return 2;
    }
    for (const char* tool : {"regsim", "jvssim", "svcsim", "cabsim"})
        if (::access((s.binDir + "/" + tool).c_str(), X_OK) != 0) {
            std::fprintf(stderr, "soak: %s/%s is missing\n", s.binDir.c_str(), tool);
            return 2;
        }
    if (::access((s.gameDir + "/strivalon").c_str(), X_OK) != 0) {
        std::fprintf(stderr, "soak: no game program in %s\n", s.gameDir.c_str());
        return 2;
    }
    ::signal(SIGPIPE, SIG_IGN);
    return s.run();
}
