// Settings for test drivers only (environment): frames back to back, and a
// heartbeat file that shows the update count to a watchdog.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace strivalon {

// STRIVALON_TEST_PACING=free: one update and one draw after another, no waits.
bool freePacingRequested();

// The count a heartbeat file holds; false when it holds none (for watchdogs,
// which need no more of the game than this header).
inline bool readHeartbeat(const char* path, uint64_t& count) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char line[21];
    const ssize_t n = ::pread(fd, line, sizeof line, 0);
    ::close(fd);
    if (n != 21 || line[20] != '\n') return false;
    uint64_t v = 0;
    for (int i = 0; i < 20; ++i) {
        if (line[i] < '0' || line[i] > '9') return false;
        v = v * 10 + uint64_t(line[i] - '0');
    }
    count = v;
    return true;
}

// STRIVALON_TEST_HEARTBEAT=FILE: the update count, rewritten in place every
// `every` updates as one line of 20 digits.
class Heartbeat {
public:
    explicit Heartbeat(const char* path, uint32_t every = 30);
    ~Heartbeat();
    Heartbeat(const Heartbeat&) = delete;
    Heartbeat& operator=(const Heartbeat&) = delete;
    void beat();
    uint64_t count() const { return count_; }
    // The count in a heartbeat file; false when it holds none.
    static bool read(const std::string& path, uint64_t& count) { return readHeartbeat(path.c_str(), count); }

private:
    int fd_ = -1;
    uint32_t every_;
    uint64_t count_ = 0;
};

// The process's heartbeat when the setting names a file (null otherwise).
Heartbeat* testHeartbeat();

} // namespace strivalon
