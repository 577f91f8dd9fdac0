// Bank files ("KESHBIN_"): numbered entries, each an (offset, size) pair into
// the same file.
#pragma once
#include <cstdint>
#include <vector>

struct KBNEntry {
  uint32_t offset = 0;  // from the start of the file
  uint32_t size = 0;
};

class KBNCtrl {
public:
  virtual ~KBNCtrl();

  // Reads the header and the entry table of dir + file (dir may be null); with
  // `loadData` also the entry data that follows the table. A foreign or
  // malformed file (a table or an entry outside the file) leaves the object
  // empty and gives false.
  bool Open(const char* dir, const char* file, bool loadData);
  // (offset, size) of entry `index` and true; (0, 0) and false out of range.
  bool GetEntry(KBNEntry& out, int index) const;
  void Release();

  uint32_t GetEntryCount() const { return static_cast<uint32_t>(entries_.size()); }
  // The bytes after the entry table (file offset 16 + 8n on), when loaded.
  const uint8_t* GetData() const { return loaded_ ? data_.data() : nullptr; }
  uint32_t GetDataSize() const { return static_cast<uint32_t>(data_.size()); }
  bool IsDataLoaded() const { return loaded_; }

private:
  std::vector<KBNEntry> entries_;
  std::vector<uint8_t> data_;
  bool loaded_ = false;
};
