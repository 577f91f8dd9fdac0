#pragma once

#include <map>
#include <string>
#include <vector>

#include "vek/object.h"
#include "vek/stream.h"

namespace vek {

// Reader of VGZ archives: a 10-byte "VGZ <version>" header, then entries of
// {u32 name length, name, u32 unpacked size, u32 stored size, zlib data}.
// Entry names use "/" ("\\" in the file is read as "/"); a later entry of
// the same name wins.
class VGZExtracter : public Object {
public:
    // Indexes the archive. The stream must outlive the extracter.
    explicit VGZExtracter(bstream* stream);
    ~VGZExtracter() override;

    // Entry count, duplicates included.
    virtual int getFileCount();
    // The i-th name in byte order; empty when out of range.
    virtual const std::string& getFileName(int i);
    virtual bool exists(const std::string& name);
    // Inflates the entry into `buffer` (resized to the unpacked size). False
    // when the entry is missing, short or damaged.
    virtual bool extract(const std::string& name, bbuffer& buffer);
    // Writes the entry to directory + name, creating the name's folders.
    // Names with "..", a leading "/" or a drive prefix are refused.
    virtual bool extractToFile(const std::string& name, const std::string& directory);
    // extractToFile(name, "") for every name; returns how many succeeded.
    virtual int extractAll();

    // Unpacked sizes above this are refused.
    static constexpr unsigned maxUnpackedSize = 256u << 20;

private:
    std::map<std::string, int> index; // name -> position of its unpacked size
    std::vector<std::string> names;
    bstream* stream;
};

} // namespace vek
