/*
 * Appends cabinet events to a CSV file for the day and removes outdated ones. Construction fixes
 * the order: old files go, the day file opens, the boot line is written; destruction writes the
 * end line and closes. The event methods build their columns and pass through writeLine, which
 * holds lock_, converts the text and flushes. If no file could be opened, file_ stays null and
 * writes are dropped, so callers need no check. The file is chosen once, by local date, so a
 * process running past midnight keeps writing to the day it started on.
 */
#include "arcade/frontend/playlog.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

#include "arcade/net/cp932.h"
#include "platform/datadir/datadir.h"

namespace {

std::mutex g_clockLock;
std::function<std::time_t()> g_clock;

std::time_t nowTime() {
    // The clock function runs with this lock held, so it must not call SetClock: the mutex is not
    // recursive.
    std::lock_guard<std::mutex> l(g_clockLock);
    return g_clock ? g_clock() : std::time(nullptr);
}

std::tm localDate(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

std::string dataFolder() {
    std::string d = platform::mapDataPath("d:/");
    if (!d.empty() && d.back() != '/') d += '/';
    return d;
}

// 1: the name does not exist, 0: it does, -1: some other failure.
int probe(const std::string& name) {
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (f) {
        std::fclose(f);
        return 0;
    }
    if (errno == ENOENT) return 1;
    // EINVAL gets its own value because MakeLogFileName then goes on to numbered names; other
    // errors end its search.
    return errno == EINVAL ? -2 : -1;
}

} // namespace

int MakeLogFileName(std::time_t now, std::string& out) {
    std::tm tm = localDate(now);
    char name[64];
    std::snprintf(name, sizeof name, "log%04d%02d%02d.csv", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    const std::string folder = dataFolder();
    out = folder + name;
    int r = probe(out);
    // 0 and 1 are both usable, because open() appends and creates the file if needed.
    if (r >= 0) return r;
    if (r != -2) return -1;
    for (int n = 0; n < 1000; ++n) {
        std::snprintf(name, sizeof name, "log%04d%02d%02d_%03d.csv", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, n);
        out = folder + name;
        r = probe(out);
        if (r >= 0) return r;
    }
    out.clear();
    return -1;
}

void DeleteOldLogs(std::time_t now) {
    std::tm tm = localDate(now);
    int year = tm.tm_year + 1900, month = tm.tm_mon + 1;
    const int day = tm.tm_mday;
    // January rolls back into the previous year: 15 January 2024 gives the cutoff 20231215.
    if (--month == 0) {
        month = 12;
        --year;
    }
    // Dates compare as plain numbers, so a day that does not exist still works: 31 March 2024
    // gives 20240231, which removes 20240229 and keeps 20240301.
    const long cutoff = year * 10000L + month * 100L + day;   // may name a day that does not exist (31 February)
    const std::string folder = dataFolder();
    // Names are gathered first so that the folder does not change while it is being read.
    std::vector<std::string> doomed;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            const char* name = e->d_name;
            if (std::strncmp(name, "log", 3) != 0) continue;
            const char* p = std::strstr(name, "log");
            bool digits = true;
            // Stops at the first non-digit, the terminating zero included, so a short name is not
            // read past its end.
            for (int i = 0; i < 8 && digits; ++i) digits = p[3 + i] >= '0' && p[3 + i] <= '9';
            if (!digits) continue;
            const long date = std::strtol(std::string(p + 3, 8).c_str(), nullptr, 10);
            if (date <= cutoff) doomed.push_back(folder + name);
        }
        closedir(dir);
    }
    for (const auto& f : doomed) {
        struct stat st;
        // lstat does not follow links, so links and folders with a matching name stay.
        if (lstat(f.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(f.c_str());
    }
}

void LogSystem::SetClock(std::function<std::time_t()> clock) {
    std::lock_guard<std::mutex> l(g_clockLock);
    g_clock = std::move(clock);
}

LogSystem::LogSystem() : LogSystem(nowTime()) {}

LogSystem::LogSystem(std::time_t now) {
    DeleteOldLogs(now);
    open(now);
    WriteBoot();
}

LogSystem::~LogSystem() {
    // Must come before the lock is taken, since writeLine locks the same mutex.
    WriteEnd();
    std::lock_guard<std::mutex> l(lock_);
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void LogSystem::open(std::time_t now) {
    std::error_code ec;
    std::filesystem::create_directories(dataFolder(), ec);   // the data drive may be new
    std::string name;
    if (MakeLogFileName(now, name) < 0) {
        std::fprintf(stderr, "play log: no usable day file name in %s\n", dataFolder().c_str());
        return;
    }
    file_ = std::fopen(name.c_str(), "ab");
    if (!file_) {
        std::fprintf(stderr, "play log: cannot open %s: %s\n", name.c_str(), std::strerror(errno));
        return;
    }
    fileName_ = name;
}

std::string LogSystem::GetTimeStamp() const {
    std::time_t t = nowTime();
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d,%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

void LogSystem::writeLine(const char* utf8Format, ...) {
    std::lock_guard<std::mutex> l(lock_);
    if (!file_) return;
    char buf[512];
    va_list ap;
    va_start(ap, utf8Format);
    int n = std::vsnprintf(buf, sizeof buf, utf8Format, ap);
    va_end(ap);
    if (n < 0) return;
    // vsnprintf returns the length it wanted, so a longer line is cut to the 511 bytes that buf
    // really holds.
    std::string line(buf, std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1));
    std::string sjis;
    // Text that cannot be converted is written as UTF-8 rather than lost.
    if (!orbsys::Utf8ToCp932(line, sjis)) sjis = line;
    std::fwrite(sjis.data(), 1, sjis.size(), file_);
    // Flushing after the line hands it to the system at once, so a crash of the program does not
    // lose it.
    std::fflush(file_);
}

void LogSystem::WriteBoot() { writeLine("\n\n★,,BOOT,,,,%s,\n", GetTimeStamp().c_str()); }
void LogSystem::WriteEnd() { writeLine("★,,END,,,,%s,\n", GetTimeStamp().c_str()); }
void LogSystem::WriteInsertCoin() { writeLine(",●,INSERT COIN,,,,%s,\n", GetTimeStamp().c_str()); }
void LogSystem::WriteGameStart(int mode, int difficulty, int controlType) {
    writeLine("\n,,GAME START,%d,%d,%d,%s,モード・難易度・操作タイプ\n", mode, difficulty, controlType,
              GetTimeStamp().c_str());
}
void LogSystem::WriteStageStart(int stage) {
    writeLine(",,STAGE START,%d,,,%s,ステージ\n", stage, GetTimeStamp().c_str());
}
void LogSystem::WriteStageClear(int stage) {
    writeLine(",,STAGE CLEAR,%d,,,%s,ステージ\n", stage, GetTimeStamp().c_str());
}
void LogSystem::WriteBossStart() { writeLine(",,BOSS START,,,,%s,\n", GetTimeStamp().c_str()); }
void LogSystem::WriteBossClear() { writeLine(",,BOSS CLEAR,,,,%s,\n", GetTimeStamp().c_str()); }
void LogSystem::WriteGameContinue() { writeLine(",,GAME COUNTINUE,,,,%s,\n", GetTimeStamp().c_str()); }
void LogSystem::WriteGameOver() { writeLine(",,GAME OVER,,,,%s,\n", GetTimeStamp().c_str()); }
void LogSystem::WritePlayDemo() { writeLine(",,PLAY DEMO,,,,%s,\n", GetTimeStamp().c_str()); }
void LogSystem::WriteIOError() { writeLine(",,I/O ERROR,,,,%s,\n", GetTimeStamp().c_str()); }
void LogSystem::WriteIOReady() { writeLine(",,I/O READY,,,,%s,\n", GetTimeStamp().c_str()); }

// Returns a reference so that the owner can set and clear the pointer through it.
LogSystem*& GetLogSystem() {
    static LogSystem* log = nullptr;
    return log;
}
