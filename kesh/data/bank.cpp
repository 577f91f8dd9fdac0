/*
 * Loads a bank file into a table of (offset, size) pairs and, on request, the bytes behind it.
 * Open empties the object first, then checks the magic, the counts and the entries against the
 * size the header states before filling the rest. GetEntry hands out copies from that table by
 * index.
 */
#include "kesh/data/bank.h"

#include "kesh/data/reader.h"
#include "platform/datadir/datadir.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <sys/stat.h>

KBNCtrl::~KBNCtrl() { Release(); }

void KBNCtrl::Release() {
  entries_.clear();
  entries_.shrink_to_fit();
  data_.clear();
  data_.shrink_to_fit();
  loaded_ = false;
}

bool KBNCtrl::Open(const char* dir, const char* file, bool loadData) {
  Release();
  if (!file) return false;
  std::string path = platform::mapDataPath(std::string(dir ? dir : "") + file);
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bool ok = true;
  try {
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) throw false;
    const uint64_t actual = static_cast<uint64_t>(st.st_size);
    uint8_t head[16];
    if (std::fread(head, 1, 16, f) != 16 || std::memcmp(head, "KESHBIN_", 8)) throw false;
    kesh::ByteReader hr(head + 8, 8);
    uint32_t size = 0, count = 0;
    hr.u32(size);
    hr.u32(count);
    const uint64_t dataAt = 16 + uint64_t(count) * 8;
    // Runs before the table is allocated, so a huge count cannot ask for more memory than the file
    // has bytes. With 3 entries the data starts at 16 + 3 * 8 = 40, so a stated size of 39 is
    // refused.
    if (dataAt > size || size > actual) throw false;
    std::vector<uint8_t> table(size_t(count) * 8);
    if (count && std::fread(table.data(), 1, table.size(), f) != table.size()) throw false;
    kesh::ByteReader tr(table.data(), table.size());
    entries_.resize(count);
    for (auto& e : entries_) {
      tr.u32(e.offset);
      tr.u32(e.size);
      if (uint64_t(e.offset) + e.size > size) throw false;
    }
    if (loadData) {
      data_.resize(size - dataAt);
      if (!data_.empty() && std::fread(data_.data(), 1, data_.size(), f) != data_.size()) throw false;
      loaded_ = true;
    }
  } catch (bool) {
    ok = false;
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  std::fclose(f);
  // A throw can leave the table half filled; this brings the object back to empty.
  if (!ok) Release();
  return ok;
}

bool KBNCtrl::GetEntry(KBNEntry& out, int index) const {
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) {
    out = KBNEntry();
    return false;
  }
  out = entries_[index];
  return true;
}
