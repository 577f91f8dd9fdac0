// Which stages of which game modes the player has cleared: one 32-bit word per
// mode 0-4, kept in the gzip file "flag" (five little-endian words).
#pragma once
#include <cstdint>

namespace strivalon {

class IClearFlag {
public:
  virtual ~IClearFlag() = default;
  // The flag word of a mode 0-4; null for any other mode.
  virtual uint32_t* getFlag(int mode) = 0;
  // Writes "flag"; false when it cannot be written.
  virtual bool save() = 0;
  // Reads "flag"; words a missing or short file cannot supply keep their values.
  virtual void load() = 0;
};

class ClearFlag : public IClearFlag {
public:
  uint32_t* getFlag(int mode) override;
  bool save() override;
  void load() override;

private:
  uint32_t flags[5] = {0, 0, 0, 0, 0};
};

}  // namespace strivalon
