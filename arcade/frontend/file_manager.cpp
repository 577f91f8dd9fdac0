/*
 * Opens regular files read-only under an exclusive lock and reads them synchronously at a given
 * offset. The manager turns a name into a locked descriptor, and the handle owns that descriptor
 * until Close or its destructor.
 */
#include "arcade/frontend/file_manager.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <string>

#include "platform/datadir/datadir.h"

namespace {

int openExclusive(const char* name) {
    if (!name) return -1;
    const std::string path = platform::mapDataPath(name);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    // The lock does not wait: a file already locked through another open fails at once, even
    // within this process. Closing the descriptor releases the lock.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

CmnFileMngr* CmnFileMngr::Create() { return new (std::nothrow) CmnFileMngr(); }

CmnFileHandleBase* CmnFileMngr::Open(const char* name) {
    int fd = openExclusive(name);
    if (fd < 0) return nullptr;
    CmnFileHandle* h = new (std::nothrow) CmnFileHandle(fd);
    if (!h) ::close(fd);
    return h;
}

// Tells whether the file could be opened right now, so a file that is present but locked counts as
// absent.
bool CmnFileMngr::Exists(const char* name) {
    int fd = openExclusive(name);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

void CmnFileHandle::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    request_ = false;
}

uint32_t CmnFileHandle::GetSize() {
    struct stat st;
    if (fd_ < 0 || fstat(fd_, &st) != 0) return 0;
    return static_cast<uint32_t>(st.st_size);
}

int64_t CmnFileHandle::Seek(int64_t distance, bool fromCurrent) {
    if (fd_ < 0) return -1;
    return lseek(fd_, distance, fromCurrent ? SEEK_CUR : SEEK_SET);
}

bool CmnFileHandle::Read(void* buffer, uint32_t count, uint32_t offset) {
    if (fd_ < 0 || request_) return false;
    // Stays set after the read. Only Close clears it, and that gives up the descriptor too, so a
    // handle serves one request.
    request_ = true;
    uint32_t done = 0;
    while (done < count) {
        ssize_t n = pread(fd_, static_cast<char*>(buffer) + done, count - done, static_cast<off_t>(offset) + done);
        if (n < 0 && errno == EINTR) continue;
        // End of file or an error stops the loop; lastRead_ then holds the shorter count.
        if (n <= 0) break;
        done += static_cast<uint32_t>(n);
    }
    lastRead_ = done;
    return done == count;
}

bool CmnFileHandle::Write(const void*, uint32_t, uint32_t) {
    if (fd_ < 0 || request_) return false;
    request_ = true;
    lastWritten_ = 0;
    return false;   // handles are opened for reading
}

bool CmnFileHandle::Wait(bool) { return false; }
