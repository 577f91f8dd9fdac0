/*
 * Opens a terminal device as a raw exclusive line and moves bytes through it without blocking in
 * read or write calls; waiting is done by poll. A port name is first resolved to a device path and
 * perhaps a side-channel file. open decides once whether RTS and CTS go through the device's own
 * modem ioctls or through that file, and setRts and sense follow the choice. read also drives RTS,
 * lowering it while it waits for a first byte.
 */
#include "platform/serial/serial_line.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

namespace platform {

namespace {
std::mutex gOverrideMutex;
// Never destroyed: static destructors may still remove an override.
std::map<std::string, SerialPortPaths>& overrides() {
    static auto* m = new std::map<std::string, SerialPortPaths>;
    return *m;
}
}  // namespace

SerialPortPaths resolveSerialPort(const std::string& name) {
    {
        std::lock_guard<std::mutex> lock(gOverrideMutex);
        // An override comes first, even for a name that is itself a path.
        auto it = overrides().find(name);
        if (it != overrides().end()) return it->second;
    }
    SerialPortPaths p;
    if (!name.empty() && name[0] == '/') {
        p.device = name;
        return p;
    }
    // Setting names are letters and digits only.
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        }))
        return p;
    // COM2 reads STRIVALON_COM2 and STRIVALON_COM2_LINES. If the first is not set, the device
    // stays empty and open fails.
    if (const char* d = getenv(("STRIVALON_" + name).c_str())) p.device = d;
    if (const char* l = getenv(("STRIVALON_" + name + "_LINES").c_str())) p.lines = l;
    return p;
}

void setSerialPortOverride(const std::string& name, const std::string& device,
                           const std::string& lines) {
    std::lock_guard<std::mutex> lock(gOverrideMutex);
    if (device.empty())
        overrides().erase(name);
    else
        overrides()[name] = SerialPortPaths{device, lines};
}

SerialLine::SerialLine(Clock* clock) : clock_(clock ? clock : &systemClock()) {}

SerialLine::~SerialLine() { close(); }

bool SerialLine::open(const std::string& port) {
    if (fd_ >= 0) return false;
    SerialPortPaths paths = resolveSerialPort(port);
    if (paths.device.empty()) return false;
    // O_NOCTTY keeps the device from becoming the controlling terminal. O_NONBLOCK keeps open from
    // waiting for a carrier and makes later calls return EAGAIN instead of blocking.
    int fd = ::open(paths.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    auto fail = [&] {
        ::close(fd);
        lines_.detach();
        return false;
    };
    if (!isatty(fd)) return fail();
    // Exclusive: no second opener, not even within this user.
    if (ioctl(fd, TIOCEXCL) != 0) return fail();
    // TIOCEXCL turns away later opens only, and not those of privileged processes. The lock also
    // detects an earlier opener, provided that one takes the same lock.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail();
    termios tio;
    if (tcgetattr(fd, &tio) != 0) return fail();
    cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (cfsetispeed(&tio, B115200) != 0 || cfsetospeed(&tio, B115200) != 0) return fail();
    if (tcsetattr(fd, TCSANOW, &tio) != 0) return fail();
    tcflush(fd, TCIOFLUSH);
    int st = 0;
    // A device that answers TIOCMGET uses its own lines and ignores the side channel. If it does
    // not answer, a named side channel must attach or open fails; with none named, open succeeds
    // but setRts returns false and sense -1.
    modemIoctl_ = ioctl(fd, TIOCMGET, &st) == 0;
    if (!modemIoctl_ && !paths.lines.empty() && !lines_.attach(paths.lines)) return fail();
    fd_ = fd;
    return true;
}

void SerialLine::close() {
    if (fd_ >= 0) {
        // The exclusive mark belongs to the terminal, not to this descriptor, so it is lifted in
        // case something else keeps the terminal open.
        ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        fd_ = -1;
    }
    lines_.detach();
    modemIoctl_ = false;
}

bool SerialLine::write(const uint8_t* data, size_t len) {
    if (fd_ < 0) return false;
    size_t done = 0;
    while (done < len) {
        ssize_t n = ::write(fd_, data + done, len - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd_, POLLOUT, 0};
            // The 1000 ms are real time and start anew for each wait. On false, part of the data
            // may already have been sent.
            if (poll(&p, 1, 1000) <= 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

int SerialLine::read(uint8_t* buf, size_t max) {
    if (fd_ < 0 || max == 0) return -1;
    int avail = 0;
    if (ioctl(fd_, FIONREAD, &avail) != 0) avail = 0;
    if (avail > 0) {
        // With 600 bytes waiting and max 1024, 516 are read and 84 stay for the next call.
        size_t want = std::min(max, std::min(size_t(avail), kBufferSize));
        ssize_t n = ::read(fd_, buf, want);
        if (n < 0) return (errno == EAGAIN || errno == EINTR) ? 0 : -1;
        return int(n);
    }
    // From here on there is no early return, so RTS is set again however the wait ends. The result
    // is ignored, which lets a device without modem lines be read too.
    setRts(false);
    pollfd p{fd_, POLLIN, 0};
    int r;
    do {
        r = poll(&p, 1, clock_->readTimeoutMs(kReadTimeoutMs));
    } while (r < 0 && errno == EINTR);
    int result = 0;
    if (r < 0) {
        result = -1;
    } else if (r > 0) {
        if (p.revents & POLLIN) {
            // One byte ends the wait; whatever follows it is found by FIONREAD on the next call,
            // which then leaves RTS alone.
            ssize_t n = ::read(fd_, buf, 1);
            if (n < 0)
                result = (errno == EAGAIN || errno == EINTR) ? 0 : -1;
            else
                result = int(n);
        } else if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
            // The far end went away: the line stays silent for the time-out.
            poll(nullptr, 0, clock_->readTimeoutMs(kReadTimeoutMs));
            result = 0;
        }
    }
    setRts(true);
    return result;
}

void SerialLine::flushInput() {
    if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
}

bool SerialLine::setRts(bool on) {
    if (fd_ < 0) return false;
    if (modemIoctl_) {
        int bit = TIOCM_RTS;
        // These requests touch just the bits given, so the other modem lines keep their state.
        return ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0;
    }
    if (lines_.attached()) {
        lines_.setRts(on);
        return true;
    }
    return false;
}

int SerialLine::sense() {
    if (fd_ < 0) return -1;
    if (modemIoctl_) {
        int st = 0;
        if (ioctl(fd_, TIOCMGET, &st) != 0) return -1;
        return (st & TIOCM_CTS) ? 1 : 0;
    }
    if (lines_.attached()) return lines_.cts() ? 1 : 0;
    return -1;
}

}  // namespace platform
