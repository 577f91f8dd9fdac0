/*
 * Gives tests a temporary directory tied to the life of an object, and helpers that read or write
 * a whole file as bytes.
 */
#pragma once

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// A fresh directory below the system temp dir, removed with its contents.
class TempDir {
public:
    TempDir()
    {
        const char* base = getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/vekrt.XXXXXX";
        // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated
        // copy. If it fails, path stays empty and the destructor removes nothing.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data())) path = buf.data();
    }
    ~TempDir()
    {
        if (!path.empty())
            (void)system(("rm -rf '" + path + "'").c_str());
    }
    // path + "/" + name
    std::string operator/(const std::string& name) const { return path + "/" + name; }

    std::string path;
};

inline std::vector<unsigned char> readBytes(const std::string& file)
{
    // A file that cannot be opened yields an empty vector, just like an empty file.
    std::ifstream in(file, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& file, const std::vector<unsigned char>& data)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), data.size());
}
