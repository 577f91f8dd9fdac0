/*
 * Offers binary reads and writes with int positions over two backings, standard iostreams and a
 * growing byte array, and adds a few directory helpers. The iostream wrapper holds an input and an
 * output pointer, either of which may be null, and leaves error state in the streams themselves.
 * The byte array keeps separate read and write positions, so reading does not disturb where the
 * next write lands.
 */
#include "vek/stream.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <istream>
#include <ostream>

namespace vek {

void bstream::writeBytes(const void* data, int n) { write(data, n); }
bool bstream::readBytes(void* data, int n) { return read(data, n); }

// --- biostream -------------------------------------------------------------

biostream::biostream(std::iostream* s) : in(s), out(s) {}
biostream::biostream(std::istream* s) : in(s) {}
biostream::biostream(std::ostream* s) : out(s) {}

void biostream::write(const void* data, int n)
{
    if (!out) return;
    if (n < 0) {
        out->setstate(std::ios::failbit);
        return;
    }
    out->write(static_cast<const char*>(data), n);
}

// A short read shows in the stream's state, not in the result, which is true on each path.
bool biostream::read(void* data, int n)
{
    if (!in) return true;
    if (n < 0) {
        in->setstate(std::ios::failbit);
        return true;
    }
    in->read(static_cast<char*>(data), n);
    return true;
}

int biostream::tellp()
{
    if (!out || out->fail()) return -1;
    return static_cast<int>(out->rdbuf()->pubseekoff(0, std::ios::cur, std::ios::out));
}

void biostream::seekp(int pos)
{
    if (!out) return;
    // Seeking does nothing on a failed stream, so the state is cleared first. The relative seek
    // does not clear and leaves a failed stream where it is.
    out->clear();
    out->seekp(pos);
}

void biostream::seekpRelative(int offset)
{
    if (out) out->seekp(offset, std::ios::cur);
}

int biostream::tellg()
{
    // Straight to the buffer: istream::tellg would set failbit at eof.
    if (!in || in->fail()) return -1;
    return static_cast<int>(in->rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in));
}

void biostream::seekg(int pos)
{
    if (!in) return;
    in->clear();
    in->seekg(pos);
}

void biostream::seekgRelative(int offset)
{
    if (in) in->seekg(offset, std::ios::cur);
}

int biostream::size()
{
    std::streambuf* buf = in ? in->rdbuf() : out ? out->rdbuf() : nullptr;
    if (!buf) return -1;
    std::ios::openmode which = in ? std::ios::in : std::ios::out;
    // Measuring moves the buffer's position to the end, so the old one is saved here and put back
    // afterwards.
    std::streampos saved = buf->pubseekoff(0, std::ios::cur, which);
    std::streampos end = buf->pubseekoff(0, std::ios::end, which);
    if (saved != std::streampos(-1))
        buf->pubseekpos(saved, which);
    if (end == std::streampos(-1) || std::streamoff(end) > INT_MAX) return -1;
    return static_cast<int>(end);
}

bool biostream::eof()
{
    return in ? in->eof() : false;
}

bool biostream::fail()
{
    if (in && in->fail()) return true;
    if (out && out->fail()) return true;
    return !in && !out;
}

// --- bbuffer ---------------------------------------------------------------

bbuffer::bbuffer() { reserve(128); }

int bbuffer::offsetBy(int pos, int offset)
{
    // The sum is widened, then clamped: 2147483640 plus 10 gives 2147483647 instead of overflowing
    // an int.
    long long p = static_cast<long long>(pos) + offset;
    return p > INT_MAX ? INT_MAX : p < INT_MIN ? INT_MIN : static_cast<int>(p);
}

void bbuffer::write(const void* data, int n)
{
    if (n <= 0 || writePos < 0) return;
    // With 4 bytes stored and writePos 2, writing 5 gives end 7 and grows the array to 7; writing
    // 2 gives end 4 and only overwrites.
    long long end = static_cast<long long>(writePos) + n;
    if (end > INT_MAX) return;
    if (end > size())
        resize(static_cast<size_t>(end));
    std::memcpy(std::vector<unsigned char>::data() + writePos, data, n);
    writePos = static_cast<int>(end);
}

bool bbuffer::read(void* data, int n)
{
    long long end = static_cast<long long>(readPos) + n;
    if (n < 0 || readPos < 0 || end > size()) {
        // All or nothing: with 3 bytes left, a request for 4 copies none and skips to the end.
        readPos = size();
        return false;
    }
    if (n > 0)
        std::memcpy(data, std::vector<unsigned char>::data() + readPos, n);
    readPos = static_cast<int>(end);
    return true;
}

// --- directories -----------------------------------------------------------

bool Dir::open(const std::string& p)
{
    entries.clear();
    path = p;
    if (!path.empty() && path.back() != '/')
        path += '/';
    DIR* d = opendir(path.empty() ? "." : path.c_str());
    if (!d) return false;
    while (dirent* e = readdir(d))
        entries.push_back(e->d_name);
    closedir(d);
    // readdir() promises no order, so sorting makes the listing repeatable. It includes "." and
    // ".." where the system reports them.
    std::sort(entries.begin(), entries.end());
    return true;
}

bool isDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool createDirectory(const std::string& path)
{
    return mkdir(path.c_str(), 0755) == 0;
}

bool removeDirectory(const std::string& path)
{
    return rmdir(path.c_str()) == 0;
}

bool removePath(const std::string& path)
{
    struct stat st;
    // lstat() does not follow links, so a symbolic link to a directory is itself unlinked and its
    // target stays.
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return removeDirectory(path);
    return unlink(path.c_str()) == 0;
}

} // namespace vek
