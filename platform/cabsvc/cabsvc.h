// Objects shared with the cabinet's platform service: named events and
// memory blocks (POSIX shared memory, mode 0600, per user), a robust
// process-shared mutex, local sockets in the per-user runtime directory, and
// the registry values the service shares with the game.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace cabsvc {

// Per-user runtime directory (mode 0700): $STRIVALON_RUNTIME_DIR, else
// $XDG_RUNTIME_DIR/strivalon, else /tmp/strivalon-<uid>. Created when missing;
// empty when it is not a private directory of this user.
std::string runtimeDir();

// Shared-memory object name for a service object name: the user id and the
// setting STRIVALON_IPC_NS keep users and test runs apart.
std::string sharedName(const std::string& name);

// A named block of shared memory of a fixed size, zeroed when created.
class SharedBlock {
public:
    SharedBlock() = default;
    ~SharedBlock();
    SharedBlock(const SharedBlock&) = delete;
    SharedBlock& operator=(const SharedBlock&) = delete;
    // Opens the block, creating it when absent (create = true).
    bool open(const std::string& name, size_t size, bool create = true);
    void close();
    // Removes the name (the mapping stays valid).
    void unlink();
    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    bool created() const { return created_; }

private:
    std::string path_;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    bool created_ = false;
};

// A manual-reset event: one flag in its own shared block.
class SharedEvent {
public:
    bool open(const std::string& name, bool create = true);
    void close() { block_.close(); }
    void unlink() { block_.unlink(); }
    void set();
    void reset();
    bool isSet() const;
    bool valid() const { return block_.data() != nullptr; }

private:
    std::atomic<uint32_t>* flag() const;
    SharedBlock block_;
};

// A process-shared mutex that survives the death of its holder.
class SharedMutex {
public:
    bool open(const std::string& name, bool create = true);
    void close() { block_.close(); }
    void unlink() { block_.unlink(); }
    bool valid() const { return block_.data() != nullptr; }
    // Waits without limit; a holder that died leaves the mutex usable.
    bool lock();
    void unlock();

private:
    SharedBlock block_;
};

// Socket path of a service pipe name in the runtime directory.
std::string pipePath(const std::string& name);

// Client end of a service pipe (stream socket). Writes never block: what the
// socket cannot take at once waits in a bounded buffer for the next write.
class PipeClient {
public:
    PipeClient() = default;
    ~PipeClient();
    PipeClient(const PipeClient&) = delete;
    PipeClient& operator=(const PipeClient&) = delete;
    // Connects to a listener run by this same user; false otherwise.
    bool connect(const std::string& name);
    void close();
    bool valid() const { return fd_ >= 0; }
    bool write(const uint8_t* data, size_t len);
    // Blocking exchange for request/reply services: writes all, then reads
    // exactly inLen bytes, each wait at most timeoutMs.
    bool exchange(const uint8_t* out, size_t outLen, uint8_t* in, size_t inLen, int timeoutMs);

private:
    bool flush();
    int fd_ = -1;
    std::vector<uint8_t> pending_;
};

// Listening end (for the service's side and its simulators). Accepts only
// peers of this user.
class PipeServer {
public:
    PipeServer() = default;
    ~PipeServer();
    bool listen(const std::string& name);
    void close();
    // Waits up to timeoutMs for a peer or data; returns bytes received from
    // connected peers (appended to out).
    size_t poll(std::vector<uint8_t>& out, int timeoutMs);
    // Writes to every connected peer.
    void send(const uint8_t* data, size_t len);
    int peers() const { return int(clients_.size()); }

private:
    int fd_ = -1;
    std::string path_;
    std::vector<int> clients_;
};

// The service's registry values, kept in the one registry store
// (platform/registry, under the data directory) that the game's settings read.
namespace volatile_registry {
bool readDword(const std::string& key, const std::string& name, uint32_t& value);
bool writeDword(const std::string& key, const std::string& name, uint32_t value);
// Creates the key when absent; false when it cannot.
bool createKey(const std::string& key);
std::string keyFile(const std::string& key);
}  // namespace volatile_registry

}  // namespace cabsvc
}  // namespace platform
