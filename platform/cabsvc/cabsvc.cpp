/*
 * Gives a process named objects to share with other processes of the same user: memory blocks, an
 * event flag, a mutex and stream sockets, plus access to stored registry values. The event and the
 * mutex are thin layers over SharedBlock and rely on new shared memory being zero. Socket paths
 * lie in the runtime directory, and both ends check the peer before they keep a connection. Until
 * an object is opened, connected or listening, its operations fail, return zero or do nothing.
 */
#include "platform/cabsvc/cabsvc.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/pipe/local_socket.h"
#include "platform/registry/registry.h"

namespace platform {
namespace cabsvc {

namespace {


// Leaves a single path component without '/' or '.'. Different names can meet: "a.b" and "a/b"
// both become "a_b".
std::string cleanName(const std::string& name) {
    std::string s;
    for (char c : name)
        s += ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_')
                 ? c
                 : '_';
    return s;
}

// lstat does not follow links, so a symlink in the directory's place is refused. The mask 077
// demands that group and others have no permissions.
bool privateDir(const std::string& dir) {
    struct stat st;
    return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 077) == 0;
}

using pipe::peerIsUs;

bool fillAddress(const std::string& path, sockaddr_un& addr) { return pipe::fillUnixAddress(path, addr); }

constexpr size_t kMaxPending = 4096;

}  // namespace

std::string runtimeDir() {
    std::string dir = pipe::runtimeDir();
    // The result is ignored because the directory may exist already; privateDir decides in both
    // cases.
    mkdir(dir.c_str(), 0700);
    return privateDir(dir) ? dir : std::string();
}

std::string sharedName(const std::string& name) {
    std::string s = "/strivalon-" + std::to_string(geteuid());
    if (const char* ns = getenv("STRIVALON_IPC_NS"); ns && *ns) s += "-" + cleanName(ns);
    s += "-" + cleanName(name);
    if (s.size() > 250) s.resize(250);
    return s;
}

// ---- shared memory

SharedBlock::~SharedBlock() { close(); }

bool SharedBlock::open(const std::string& name, size_t size, bool create) {
    close();
    path_ = sharedName(name);
    created_ = false;
    int fd = -1;
    if (create) {
        // O_EXCL tells the creator from a joiner: on success this process must size the object,
        // otherwise the plain open below takes the existing one.
        fd = shm_open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) created_ = true;
    }
    if (fd < 0) fd = shm_open(path_.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) return false;
    struct stat st;
    // An existing object may belong to another user or have wider permissions; it is refused
    // before it is mapped.
    bool ok = fstat(fd, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
    // The bytes ftruncate adds are zero, which SharedEvent reads as not set and SharedMutex as not
    // yet initialised.
    if (ok && created_) ok = ftruncate(fd, off_t(size)) == 0;
    if (ok && !created_) {
        // A creator may still be sizing it.
        for (int i = 0; i < 100 && fstat(fd, &st) == 0 && st.st_size < off_t(size); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Touching pages beyond the end of a mapped object raises SIGBUS, so one that is still too
        // short after about 100 ms is refused. A larger one is accepted.
        ok = st.st_size >= off_t(size);
    }
    void* p = ok ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    ::close(fd);
    if (p == MAP_FAILED) {
        // Left in place, an unsized object would keep later openers waiting for a size that never
        // comes.
        if (created_) shm_unlink(path_.c_str());
        created_ = false;
        return false;
    }
    data_ = static_cast<uint8_t*>(p);
    size_ = size;
    return true;
}

// path_ is kept, so unlink still works after close.
void SharedBlock::close() {
    if (data_) munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

void SharedBlock::unlink() {
    if (!path_.empty()) shm_unlink(path_.c_str());
}

bool SharedEvent::open(const std::string& name, bool create) {
    return block_.open(name, sizeof(uint32_t) * 4, create);
}

std::atomic<uint32_t>* SharedEvent::flag() const {
    return reinterpret_cast<std::atomic<uint32_t>*>(block_.data());
}

void SharedEvent::set() {
    // This wakes nobody; other processes see the change when they next call isSet.
    if (valid()) flag()->store(1);
}

void SharedEvent::reset() {
    if (valid()) flag()->store(0);
}

bool SharedEvent::isSet() const { return valid() && flag()->load() != 0; }

namespace {
struct MutexBlock {
    std::atomic<uint32_t> ready;  // 0 new, 1 initialising, 2 ready
    pthread_mutex_t mutex;
};
}  // namespace

bool SharedMutex::open(const std::string& name, bool create) {
    if (!block_.open(name, sizeof(MutexBlock), create)) return false;
    MutexBlock* m = reinterpret_cast<MutexBlock*>(block_.data());
    uint32_t expected = 0;
    // One process wins the change from 0 to 1 and builds the mutex; the others poll for 2 for
    // about a second, then give up. Storing 2 must come last, or another process could lock a
    // mutex that is still being set up.
    if (m->ready.compare_exchange_strong(expected, 1)) {
        pthread_mutexattr_t a;
        pthread_mutexattr_init(&a);
        pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
        pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
        pthread_mutex_init(&m->mutex, &a);
        pthread_mutexattr_destroy(&a);
        m->ready.store(2);
        return true;
    }
    for (int i = 0; i < 1000 && m->ready.load() != 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (m->ready.load() != 2) {
        block_.close();
        return false;
    }
    return true;
}

bool SharedMutex::lock() {
    if (!valid()) return false;
    MutexBlock* m = reinterpret_cast<MutexBlock*>(block_.data());
    int r = pthread_mutex_lock(&m->mutex);
    // The mutex is already held here. Unlocking it without marking it consistent would make it
    // permanently unusable.
    if (r == EOWNERDEAD) {
        // The holder died: the block's contents are only a flag and a value.
        pthread_mutex_consistent(&m->mutex);
        r = 0;
    }
    return r == 0;
}

void SharedMutex::unlock() {
    if (valid()) pthread_mutex_unlock(&reinterpret_cast<MutexBlock*>(block_.data())->mutex);
}

// ---- pipes

std::string pipePath(const std::string& name) {
    std::string dir = runtimeDir();
    if (dir.empty()) return std::string();
    return dir + "/" + cleanName(name);
}

PipeClient::~PipeClient() { close(); }

bool PipeClient::connect(const std::string& name) {
    close();
    sockaddr_un addr;
    if (!fillAddress(pipePath(name), addr)) return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || !peerIsUs(fd)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void PipeClient::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // Bytes queued for this connection must not reach the next one.
    pending_.clear();
}

// True means the connection is still usable, not that everything was sent: a full socket leaves
// the rest in pending_. Other errors, apart from an interrupted call, close the connection and
// drop the queue.
bool PipeClient::flush() {
    while (!pending_.empty()) {
        ssize_t n = send(fd_, pending_.data(), pending_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            pending_.erase(pending_.begin(), pending_.begin() + n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        close();
        return false;
    }
    return true;
}

bool PipeClient::write(const uint8_t* data, size_t len) {
    if (fd_ < 0) return false;
    // Data is queued whole or refused whole. With 4000 bytes pending, 200 more would make 4200,
    // over 4096, so a flush must first free at least 104 bytes.
    if (pending_.size() + len > kMaxPending) {
        if (!flush()) return false;
        if (pending_.size() + len > kMaxPending) return false;
    }
    pending_.insert(pending_.end(), data, data + len);
    return flush();
}

bool PipeClient::exchange(const uint8_t* out, size_t outLen, uint8_t* in, size_t inLen,
                          int timeoutMs) {
    // Queued bytes must leave first, or the request would overtake them in the stream.
    if (fd_ < 0 || !flush() || !pending_.empty()) return false;
    size_t done = 0;
    while (done < outLen) {
        ssize_t n = send(fd_, out + done, outLen - done, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) return false;
            continue;
        }
        return false;
    }
    done = 0;
    while (done < inLen) {
        pollfd p{fd_, POLLIN, 0};
        // The timeout starts afresh for each wait, so a reply in three pieces can take almost
        // three times timeoutMs.
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        ssize_t n = recv(fd_, in + done, inLen - done, MSG_DONTWAIT);
        if (n == 0) return false;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

PipeServer::~PipeServer() { close(); }

bool PipeServer::listen(const std::string& name) {
    close();
    std::string path = pipePath(name);
    sockaddr_un addr;
    if (!fillAddress(path, addr)) return false;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) {
        // bind fails on an existing path, so an old socket of this user is removed. Anything else
        // found there is left alone and the call fails.
        if (!S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) return false;
        ::unlink(path.c_str());
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        chmod(path.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return false;
    }
    fd_ = fd;
    path_ = path;
    return true;
}

void PipeServer::close() {
    for (int c : clients_) ::close(c);
    clients_.clear();
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    fd_ = -1;
}

size_t PipeServer::poll(std::vector<uint8_t>& out, int timeoutMs) {
    if (fd_ < 0) return 0;
    std::vector<pollfd> fds;
    fds.push_back(pollfd{fd_, POLLIN, 0});
    for (int c : clients_) fds.push_back(pollfd{c, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) return 0;
    size_t got = 0;
    // Walks the snapshot instead of clients_, so erasing a peer does not disturb the loop. Entry 0
    // is the listener and is handled afterwards.
    for (size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        uint8_t buf[256];
        ssize_t n = recv(fds[i].fd, buf, sizeof(buf), MSG_DONTWAIT);
        if (n > 0) {
            out.insert(out.end(), buf, buf + n);
            got += size_t(n);
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            ::close(fds[i].fd);
            clients_.erase(std::find(clients_.begin(), clients_.end(), fds[i].fd));
        }
    }
    if (fds[0].revents & POLLIN) {
        // At most one peer is accepted in a call, and its data is read by a later call because it
        // is not in fds.
        int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (c >= 0) {
            if (peerIsUs(c))
                clients_.push_back(c);
            else
                ::close(c);
        }
    }
    return got;
}

void PipeServer::send(const uint8_t* data, size_t len) {
    for (int c : clients_) {
        size_t done = 0;
        while (done < len) {
            // MSG_NOSIGNAL turns writing to a vanished peer into an error instead of SIGPIPE; poll
            // later removes that peer.
            ssize_t n = ::send(c, data + done, len - done, MSG_NOSIGNAL);
            if (n <= 0) break;
            done += size_t(n);
        }
    }
}

// ---- volatile registry

namespace volatile_registry {

std::string keyFile(const std::string& key) { return registry::keyFile(key); }

bool createKey(const std::string& key) { return registry::createKey(key); }

bool readDword(const std::string& key, const std::string& name, uint32_t& value) {
    registry::Value v;
    if (registry::queryValue(key, name, v) != registry::Ok || v.type != registry::Dword ||
        v.data.size() != 4)
        return false;
    // The lowest byte comes first: hex bytes 10 27 00 00 give 0x2710, which is 10000. The size
    // check above keeps these four reads in range.
    value = uint32_t(v.data[0]) | uint32_t(v.data[1]) << 8 | uint32_t(v.data[2]) << 16 |
            uint32_t(v.data[3]) << 24;
    return true;
}

bool writeDword(const std::string& key, const std::string& name, uint32_t value) {
    return registry::setDword(key, name, value);
}

}  // namespace volatile_registry

}  // namespace cabsvc
}  // namespace platform
