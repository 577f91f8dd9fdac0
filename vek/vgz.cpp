/*
 * Reads VGZ archives from a bstream. The constructor walks the entries once and records where each
 * one's sizes start, without inflating anything; extract() later seeks back there, checks the
 * sizes again and inflates the data. Extraction moves the get position of the shared stream, and
 * lookups normalise names just as indexing did.
 */
#include "vek/vgz.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/datadir/atomic_file.h"

namespace vek {

namespace {

// Works for both kinds of stream: a biostream reports a short read through
// fail(), a bbuffer through read(), and either leaves the position elsewhere.
bool readExact(bstream& s, void* data, int n)
{
    // The position decides success: with 3 bytes left at position 20, a 4-byte read ends at 23
    // rather than 24 and fails.
    const int before = s.tellg();
    if (before < 0) return false;
    s.read(data, n);
    return s.tellg() == before + n;
}

bool readU32(bstream& s, uint32_t& v)
{
    unsigned char b[4];
    if (!readExact(s, b, 4)) return false;
    // Little-endian on any machine: 2C 01 00 00 gives 300. The top byte is cast first because
    // shifting it as an int could overflow.
    v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

std::string normalise(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// A name that stays below the directory it is written to.
bool isSafeName(const std::string& name)
{
    if (name.empty() || name[0] == '/') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    if (name.find('\0') != std::string::npos) return false;
    size_t start = 0;
    for (;;) {
        // Compares whole components, so "a/../b" is refused but "a..b" passes. Only "/" separates
        // them, so the name must be normalised first.
        size_t end = name.find('/', start);
        if (name.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0)
            return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

} // namespace

VGZExtracter::VGZExtracter(bstream* s) : stream(s)
{
    // With no stream the index stays empty, so extract() returns before it would use the pointer.
    if (!stream) return;
    const long long total = stream->size();
    char header[11] = {};
    int version = 0;
    // Reads from the current get position, so the stream must be at its start. The eleventh header
    // byte stays zero and terminates the text for sscanf.
    if (total < 10 || !readExact(*stream, header, 10) || std::sscanf(header, "VGZ %d", &version) != 1)
        return;

    while (!stream->eof()) {
        const long long here = stream->tellg();
        uint32_t len;
        if (here < 0 || !readU32(*stream, len)) break;
        // Checked before the string is allocated, so a damaged length cannot ask for more than the
        // archive holds.
        if (len > total - here - 4) break;
        std::string name(len, '\0');
        if (!readExact(*stream, &name[0], static_cast<int>(len))) break;
        name = normalise(name);
        const int pos = stream->tellg();
        names.push_back(name);
        // A repeated name overwrites the position here but stays twice in names.
        index[name] = pos;
        uint32_t unpacked, stored;
        if (!readU32(*stream, unpacked) || !readU32(*stream, stored)) break;
        // Stops at the last entry or at one running past the end: with total 100, pos 60 and
        // stored 32, 60 + 8 + 32 reaches 100. Below that, stored fits the int cast.
        if (pos + 8LL + stored >= total) break;
        stream->seekgRelative(static_cast<int>(stored));
        if (stream->fail()) break;
    }
    std::stable_sort(names.begin(), names.end());
}

VGZExtracter::~VGZExtracter() = default;

int VGZExtracter::getFileCount() { return static_cast<int>(names.size()); }

const std::string& VGZExtracter::getFileName(int i)
{
    static const std::string none;
    if (i < 0 || i >= getFileCount()) return none;
    return names[i];
}

bool VGZExtracter::exists(const std::string& name)
{
    return index.count(normalise(name)) != 0;
}

bool VGZExtracter::extract(const std::string& name, bbuffer& buffer)
{
    auto it = index.find(normalise(name));
    if (it == index.end()) return false;
    stream->seekg(it->second);
    uint32_t unpacked, stored;
    if (!readU32(*stream, unpacked) || !readU32(*stream, stored)) return false;
    const long long left = static_cast<long long>(stream->size()) - it->second - 8;
    // zlib cannot inflate more than 1032 bytes from one stored byte.
    if (stored > left || unpacked > maxUnpackedSize || unpacked > 1032ULL * stored) return false;

    std::vector<unsigned char> packed(stored);
    if (!readExact(*stream, packed.data(), static_cast<int>(stored))) return false;

    buffer.resize(unpacked);
    // uncompress wants a non-null destination even for empty data.
    unsigned char dummy;
    // In: the room available; out: the bytes produced. Data that inflates to fewer bytes than
    // declared is rejected below.
    uLongf outLen = unpacked;
    int rc = uncompress(unpacked ? buffer.data() : &dummy, &outLen, packed.data(), stored);
    if (rc != Z_OK || outLen != unpacked) {
        buffer.clear();
        return false;
    }
    return true;
}

bool VGZExtracter::extractToFile(const std::string& rawName, const std::string& directory)
{
    const std::string name = normalise(rawName);
    if (!isSafeName(name)) return false;
    bbuffer data;
    if (!extract(name, data)) return false;
    // Creates parents from the outside in: "a/b/c.txt" makes "a", then "a/b". Results are ignored
    // since a folder may already exist. directory is a plain prefix, so it needs its own trailing
    // "/".
    for (size_t i = name.find('/'); i != std::string::npos; i = name.find('/', i + 1))
        createDirectory(directory + name.substr(0, i));
    // The qualified call gets the vector's size_t size instead of bbuffer's int override.
    return platform::writeFileAtomic(directory + name, data.data(), data.std::vector<unsigned char>::size());
}

int VGZExtracter::extractAll()
{
    int n = 0;
    // Walks the index, so a duplicated name is written once, from its last entry.
    for (const auto& e : index)
        if (extractToFile(e.first, "")) ++n;
    return n;
}

} // namespace vek
