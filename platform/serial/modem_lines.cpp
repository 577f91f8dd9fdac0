/*
 * Shares two line flags and a change counter between processes through a small mapped file. One
 * end creates and fills the block, the other checks the file and maps it, and both then work on
 * the same atomics. A changed RTS bumps the counter and wakes futex waiters; CTS is just stored,
 * so its reader has to poll. Without a mapping, setters do nothing and getters give false or 0.
 */
#include "platform/serial/modem_lines.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <new>

namespace platform {

namespace {
constexpr uint32_t kMagic = 0x4C4D4453;  // "SDML"

// Shared (not private) futexes: the word lives in a file mapping.
uint32_t* word(const std::atomic<uint32_t>& a) {
    return reinterpret_cast<uint32_t*>(const_cast<std::atomic<uint32_t>*>(&a));
}
}

ModemLines::~ModemLines() { detach(); }

bool ModemLines::create(const std::string& path) {
    detach();
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (ftruncate(fd, sizeof(Block)) != 0) {
        ::close(fd);
        return false;
    }
    void* p = mmap(nullptr, sizeof(Block), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED) return false;
    block_ = new (p) Block();
    block_->cts.store(0);
    block_->rts.store(0);
    block_->rtsChanges.store(0);
    block_->magic = kMagic;
    return true;
}

bool ModemLines::attach(const std::string& path) {
    detach();
    int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // Touching a mapped page that lies wholly past the end of a file raises SIGBUS, so a file too
    // short for the block is refused before it is mapped.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
        (st.st_mode & 077) != 0 || st.st_size < off_t(sizeof(Block))) {
        ::close(fd);
        return false;
    }
    void* p = mmap(nullptr, sizeof(Block), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED) return false;
    block_ = static_cast<Block*>(p);
    if (block_->magic != kMagic) {
        detach();
        return false;
    }
    return true;
}

void ModemLines::detach() {
    if (block_) munmap(block_, sizeof(Block));
    block_ = nullptr;
}

void ModemLines::setCts(bool on) {
    if (block_) block_->cts.store(on ? 1 : 0);
}

bool ModemLines::cts() const { return block_ && block_->cts.load() != 0; }

void ModemLines::setRts(bool on) {
    if (!block_) return;
    uint32_t v = on ? 1 : 0;
    // exchange returns the former level, so setting RTS to what it already is neither counts nor
    // wakes anyone.
    if (block_->rts.exchange(v) != v) {
        block_->rtsChanges.fetch_add(1);
        wakeRtsWaiters();
    }
}

bool ModemLines::rts() const { return block_ && block_->rts.load() != 0; }

uint32_t ModemLines::rtsChanges() const { return block_ ? block_->rtsChanges.load() : 0; }

void ModemLines::waitRtsChange(uint32_t seen) const {
    // The kernel sleeps only if the count still equals seen, so a change made just before this
    // call returns at once instead of being missed.
    if (block_) syscall(SYS_futex, word(block_->rtsChanges), FUTEX_WAIT, seen, nullptr, nullptr, 0);
}

void ModemLines::wakeRtsWaiters() const {
    if (block_) syscall(SYS_futex, word(block_->rtsChanges), FUTEX_WAKE, INT32_MAX, nullptr, nullptr, 0);
}

}  // namespace platform
