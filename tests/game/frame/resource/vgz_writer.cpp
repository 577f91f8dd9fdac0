/*
 * Writes small archives for the tests and lists what a directory tree contains. An archive is a
 * 10-byte header followed by the entries, each made of name length, name, unpacked size, packed
 * size and zlib data.
 */
#include "vgz_writer.h"

#include <dirent.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {
// Stores the lowest byte first whatever the host's byte order: 258 becomes 2, 1, 0, 0.
void putU32(std::ofstream& out, uint32_t v)
{
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    out.write(reinterpret_cast<const char*>(b), 4);
}

// rel is empty or ends in "/", so names can be appended directly. stat follows links: a linked
// directory is entered and a dangling link skipped.
void walk(const std::string& root, const std::string& rel, std::vector<std::string>& out)
{
    DIR* d = opendir((root + rel).c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        struct stat st;
        if (stat((root + rel + n).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) walk(root, rel + n + "/", out);
        else out.push_back(rel + n);
    }
    closedir(d);
}
} // namespace

bool writeArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    char header[10] = {};
    std::snprintf(header, sizeof header, "VGZ %d", 1);
    out.write(header, sizeof header);
    for (const auto& e : entries) {
        // Starts as the worst-case size for the buffer; compress2 replaces it with the real one,
        // which is what gets written.
        uLongf len = compressBound(e.second.size());
        std::string packed(len, '\0');
        compress2(reinterpret_cast<Bytef*>(&packed[0]), &len, reinterpret_cast<const Bytef*>(e.second.data()),
                  e.second.size(), 6);
        putU32(out, e.first.size());
        out.write(e.first.data(), e.first.size());
        putU32(out, e.second.size());
        putU32(out, len);
        out.write(packed.data(), len);
    }
    return static_cast<bool>(out.flush());
}

std::string makeTempDir()
{
    // mkdtemp fills in the X characters in place, so this must be a writable array.
    char pattern[] = "/tmp/restest-XXXXXX";
    const char* d = mkdtemp(pattern);
    return d ? std::string(d) + "/" : std::string("/tmp/");
}

std::vector<std::string> listFiles(const std::string& dir)
{
    std::vector<std::string> out;
    walk(dir, "", out);
    std::sort(out.begin(), out.end());
    return out;
}
