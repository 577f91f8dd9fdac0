// vgzpack: packs directory trees into a VGZ archive, lists or extracts one.
//
//   vgzpack OUT.vgz DIR [DIR...]   pack every file below the DIRs, names
//                                  relative to their DIR, sorted; files of a
//                                  later DIR come later, so they win
//   vgzpack -l ARCHIVE.vgz         list the entries
//   vgzpack -x ARCHIVE.vgz DIR     extract every entry below DIR

#include <sys/stat.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/datadir/atomic_file.h"
#include "vek/stream.h"
#include "vek/vgz.h"

namespace {

// Command-line tool that writes archives itself with zlib and reads them back through
// vek::VGZExtracter. main picks one of three jobs from the argument count and the first argument.
// Packing runs packInto as a callback inside platform::writeFileAtomic: collect gathers the names
// below one directory, then each file is read, compressed and written as one record before the
// next is opened. Listing and extracting walk the extracter by index over a binary file stream.
const char* const usage =
    "usage: vgzpack OUT.vgz DIR [DIR...]\n"
    "       vgzpack -l ARCHIVE.vgz\n"
    "       vgzpack -x ARCHIVE.vgz DIR\n";

// Relative names of the regular files below root + prefix, in name order.
bool collect(const std::string& root, const std::string& prefix, std::vector<std::string>& out)
{
    vek::Dir dir;
    if (!dir.open(root + prefix)) {
        std::cerr << "vgzpack: cannot list " << root + prefix << "\n";
        return false;
    }
    for (const std::string& e : dir.getEntries()) {
        if (e == "." || e == "..") continue;
        const std::string rel = prefix + e;
        struct stat st;
        // stat follows symbolic links, so a link counts as the file or directory it points to. An
        // entry that cannot be examined, such as a dangling link, is left out without failing the
        // run.
        if (stat((root + rel).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (!collect(root, rel + "/", out)) return false;
        } else if (S_ISREG(st.st_mode)) {
            out.push_back(rel);
        }
    }
    return true;
}

bool put(FILE* out, const void* data, size_t n)
{
    return n == 0 || std::fwrite(data, 1, n, out) == n;
}

bool putU32(FILE* out, uint32_t v)
{
    // Shifting puts the low byte first on every host: 258 is written as 2, 1, 0, 0.
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    return put(out, b, 4);
}

// Writes the archive; false (with the reason on stderr) at the first failure.
bool packInto(FILE* out, const std::vector<std::string>& dirs)
{
    // Zero-filled and written whole, so the five characters of "VGZ 1" are followed by five zero
    // bytes.
    char header[10] = {};
    std::snprintf(header, sizeof header, "VGZ %d", 1);
    if (!put(out, header, sizeof header)) return false;

    for (std::string root : dirs) {
        if (!root.empty() && root.back() != '/') root += '/';
        std::vector<std::string> files;
        if (!collect(root, "", files)) return false;
        for (const std::string& name : files) {
            std::ifstream in(root + name, std::ios::binary);
            std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // A failed open sets failbit without eofbit, and the buffer iterators then yield no
            // data; this test keeps such a file from being packed as an empty one.
            if (!in.eof() && in.fail()) {
                std::cerr << "vgzpack: cannot read " << root + name << "\n";
                return false;
            }
            if (data.size() > vek::VGZExtracter::maxUnpackedSize) {
                std::cerr << "vgzpack: " << root + name << " is too large\n";
                return false;
            }
            // compress2 takes packedLen as the room available and replaces it with the bytes used.
            // The vector keeps its worst-case size, so only its first packedLen bytes belong in
            // the archive.
            uLongf packedLen = compressBound(data.size());
            std::vector<unsigned char> packed(packedLen);
            if (compress2(packed.data(), &packedLen, data.data(), data.size(), Z_BEST_COMPRESSION) != Z_OK) {
                std::cerr << "vgzpack: cannot compress " << root + name << "\n";
                return false;
            }
            // A record is name length, name, unpacked size, packed size and packed bytes. With a
            // 7-byte name that is 19 bytes plus the packed data; the || chain keeps this order and
            // stops at the first failed write.
            if (!putU32(out, name.size()) || !put(out, name.data(), name.size()) || !putU32(out, data.size()) ||
                !putU32(out, packedLen) || !put(out, packed.data(), packedLen))
                return false;
        }
    }
    return true;
}

int pack(const std::string& outName, const std::vector<std::string>& dirs)
{
    // A cut-off run leaves the old archive (or none), never a torn one.
    if (!platform::writeFileAtomic(outName, [&](FILE* out) { return packInto(out, dirs); })) {
        std::cerr << "vgzpack: cannot write " << outName << "\n";
        return 1;
    }
    return 0;
}

int list(const std::string& archive)
{
    std::ifstream in(archive, std::ios::binary);
    if (!in) {
        std::cerr << "vgzpack: cannot open " << archive << "\n";
        return 1;
    }
    vek::biostream s(&in);
    vek::VGZExtracter vgz(&s);
    for (int i = 0; i < vgz.getFileCount(); ++i)
        std::cout << vgz.getFileName(i) << "\n";
    return 0;
}

int extract(const std::string& archive, std::string dir)
{
    std::ifstream in(archive, std::ios::binary);
    if (!in) {
        std::cerr << "vgzpack: cannot open " << archive << "\n";
        return 1;
    }
    if (!dir.empty() && dir.back() != '/') dir += '/';
    if (!vek::isDirectory(dir) && !vek::createDirectory(dir)) {
        std::cerr << "vgzpack: cannot create " << dir << "\n";
        return 1;
    }
    vek::biostream s(&in);
    vek::VGZExtracter vgz(&s);
    int failed = 0;
    std::string last;
    for (int i = 0; i < vgz.getFileCount(); ++i) {
        const std::string& name = vgz.getFileName(i);
        // Extraction goes by name, not index, so a run of equal names needs one call: a, a, b
        // leads to two. Only neighbours are compared.
        if (name == last) continue;
        last = name;
        if (!vgz.extractToFile(name, dir)) {
            std::cerr << "vgzpack: cannot extract " << name << "\n";
            ++failed;
        }
    }
    return failed ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "-l") == 0) return list(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "-x") == 0) return extract(argv[2], argv[3]);
    // The dash test keeps a mistyped option from becoming an output file: -l with two archives
    // falls through to the usage text and status 2.
    if (argc >= 3 && argv[1][0] != '-') return pack(argv[1], std::vector<std::string>(argv + 2, argv + argc));
    std::cerr << usage;
    return 2;
}
