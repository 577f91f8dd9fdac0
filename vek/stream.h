#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "vek/object.h"

namespace vek {

// Minimal binary stream. Positions and sizes are 32-bit byte counts; raw
// values are in the machine's byte order.
class bstream {
public:
    virtual ~bstream() = default;

    virtual void write(const void* data, int n) = 0;
    virtual bool read(void* data, int n) = 0;
    virtual int tellp() = 0;
    virtual void seekp(int pos) = 0;
    virtual void seekpRelative(int offset) = 0;
    virtual int tellg() = 0;
    virtual void seekg(int pos) = 0;
    virtual void seekgRelative(int offset) = 0;
    virtual int size() = 0;
    virtual bool eof() = 0;
    virtual bool fail() = 0;
    virtual void writeBytes(const void* data, int n);
    virtual bool readBytes(void* data, int n);
};

// A bstream over a standard stream it does not own. A wrapper made from an
// istream (ostream) only reads (writes); the other direction fails.
class biostream : public bstream {
public:
    explicit biostream(std::iostream* stream);
    explicit biostream(std::istream* stream);
    explicit biostream(std::ostream* stream);

    // read() returns true whatever was read: check eof()/fail().
    void write(const void* data, int n) override;
    bool read(void* data, int n) override;
    int tellp() override;
    // Absolute seeks clear the stream's error state first.
    void seekp(int pos) override;
    void seekpRelative(int offset) override;
    int tellg() override;
    void seekg(int pos) override;
    void seekgRelative(int offset) override;
    // Keeps the get position.
    int size() override;
    bool eof() override;
    bool fail() override;

private:
    std::istream* in = nullptr;
    std::ostream* out = nullptr;
};

// A growable byte buffer with separate read and write positions.
class bbuffer : public bstream, public std::vector<unsigned char> {
public:
    bbuffer();

    // Grows the buffer (zero-filled) to reach the write position + n.
    void write(const void* data, int n) override;
    // Past the end: the read position moves to the end, false.
    bool read(void* data, int n) override;
    int tellp() override { return writePos; }
    void seekp(int pos) override { writePos = pos; }
    // A position past the int range stops at its end (and fails later reads and writes).
    void seekpRelative(int offset) override { writePos = offsetBy(writePos, offset); }
    int tellg() override { return readPos; }
    void seekg(int pos) override { readPos = pos; }
    void seekgRelative(int offset) override { readPos = offsetBy(readPos, offset); }
    int size() override { return static_cast<int>(std::vector<unsigned char>::size()); }
    bool eof() override { return readPos >= size(); }
    bool fail() override { return eof(); }

private:
    static int offsetBy(int pos, int offset);

    int readPos = 0;
    int writePos = 0;
};

// Directory listing, sorted by name ("." and ".." included).
class Dir : public Object {
public:
    // Lists `path`; the stored path ends in "/". False when it cannot be listed.
    bool open(const std::string& path);

    const std::string& getPath() const { return path; }
    const std::vector<std::string>& getEntries() const { return entries; }

private:
    std::string path;
    std::vector<std::string> entries;
};

bool isDirectory(const std::string& path);
// One directory, no parents.
bool createDirectory(const std::string& path);
// An empty directory only.
bool removeDirectory(const std::string& path);
// A directory (when empty) or a file.
bool removePath(const std::string& path);

} // namespace vek
