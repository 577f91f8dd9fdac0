/*
 * Reads two environment settings and counts updates, writing the count over the same bytes of a
 * file at a fixed interval; counting goes on when the file cannot be opened.
 */
#include "game/frame/app/test_hooks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace strivalon {

bool freePacingRequested() {
    const char* p = std::getenv("STRIVALON_TEST_PACING");
    return p && std::strcmp(p, "free") == 0;
}

// An interval of 0 becomes 1, since beat() divides by it.
Heartbeat::Heartbeat(const char* path, uint32_t every) : every_(every ? every : 1) {
    // The file is not truncated, so an old count stays readable until the first write.
    fd_ = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) std::fprintf(stderr, "heartbeat: cannot open %s\n", path);
}

Heartbeat::~Heartbeat() {
    if (fd_ >= 0) ::close(fd_);
}

void Heartbeat::beat() {
    ++count_;
    if (fd_ < 0 || count_ % every_) return;
    char line[22];
    std::snprintf(line, sizeof line, "%020llu\n", static_cast<unsigned long long>(count_));
    // One write of 21 bytes at the start: a reader sees the old or the new line.
    if (::pwrite(fd_, line, 21, 0) != 21) return;
}

Heartbeat* testHeartbeat() {
    static Heartbeat* beat = [] {
        const char* p = std::getenv("STRIVALON_TEST_HEARTBEAT");
        return p && *p ? new Heartbeat(p) : nullptr;
    }();
    return beat;
}

} // namespace strivalon
