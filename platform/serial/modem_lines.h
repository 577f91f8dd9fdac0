// Modem-line side channel for serial devices that have none (pseudo-terminals):
// a small shared file in which the device end sets CTS and the line end sets RTS.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

namespace platform {

class ModemLines {
public:
    ModemLines() = default;
    ~ModemLines();
    ModemLines(const ModemLines&) = delete;
    ModemLines& operator=(const ModemLines&) = delete;

    // Device end: creates a new file (mode 0600, must not exist yet).
    bool create(const std::string& path);
    // Line end: maps an existing file owned by this user and closed to others.
    bool attach(const std::string& path);
    void detach();
    bool attached() const { return block_ != nullptr; }

    void setCts(bool on);
    bool cts() const;
    void setRts(bool on);
    bool rts() const;
    // Number of RTS changes so far.
    uint32_t rtsChanges() const;
    // Blocks until the count differs from seen or wakeRtsWaiters is called
    // (any process that maps the file); may also return early.
    void waitRtsChange(uint32_t seen) const;
    void wakeRtsWaiters() const;

private:
    struct Block {
        uint32_t magic;
        std::atomic<uint32_t> cts;
        std::atomic<uint32_t> rts;
        std::atomic<uint32_t> rtsChanges;
    };
    Block* block_ = nullptr;
};

}  // namespace platform
