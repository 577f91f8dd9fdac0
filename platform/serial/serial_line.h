// Serial line for the cabinet's JVS port: raw 115200 8N1, no flow control,
// exclusive, RTS driven by hand, sense line from CTS.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/serial/clock.h"
#include "platform/serial/modem_lines.h"

namespace platform {

// Port names ("COM2") map to a device path through the setting STRIVALON_<name>
// (environment) or an override set here; a name starting with '/' is a path.
// A device without modem lines (a pseudo-terminal) may name a modem-line side
// channel through STRIVALON_<name>_LINES.
struct SerialPortPaths {
    std::string device;
    std::string lines;
};
SerialPortPaths resolveSerialPort(const std::string& name);
// Overrides the mapping of a port name; an empty device removes the override.
void setSerialPortOverride(const std::string& name, const std::string& device,
                           const std::string& lines = std::string());

class SerialLine {
public:
    static constexpr size_t kBufferSize = 516;
    static constexpr int kReadTimeoutMs = 20;

    explicit SerialLine(Clock* clock = nullptr);
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // Opens a port name or device path; false on any failure or when already open.
    bool open(const std::string& port);
    void close();
    bool isOpen() const { return fd_ >= 0; }

    // Writes all bytes; false on failure.
    bool write(const uint8_t* data, size_t len);
    // With bytes waiting, reads them all (up to max). Otherwise clears RTS, waits
    // for one byte at most the read time-out, and sets RTS again.
    // Returns the count (0 on time-out), -1 on failure.
    int read(uint8_t* buf, size_t max);
    // Discards unread input.
    void flushInput();

    bool setRts(bool on);
    // CTS: 1 set, 0 clear, -1 when it cannot be read.
    int sense();

    bool usesSideChannel() const { return lines_.attached(); }
    Clock& clock() { return *clock_; }

private:
    Clock* clock_;
    int fd_ = -1;
    bool modemIoctl_ = false;
    ModemLines lines_;
};

}  // namespace platform
