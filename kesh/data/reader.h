// Little-endian reads bounded by the data size: every read past the end fails.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kesh {

class ByteReader {
public:
  ByteReader(const void* data, size_t size)
      : p_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}

  size_t pos() const { return pos_; }
  size_t left() const { return size_ - pos_; }
  const uint8_t* here() const { return p_ + pos_; }

  bool skip(size_t n) {
    if (n > left()) return false;
    pos_ += n;
    return true;
  }
  bool bytes(void* out, size_t n) {
    if (n > left()) return false;
    if (n) std::memcpy(out, p_ + pos_, n);
    pos_ += n;
    return true;
  }
  bool u8(uint8_t& v) { return bytes(&v, 1); }
  bool u16(uint16_t& v) {
    uint8_t b[2];
    if (!bytes(b, 2)) return false;
    v = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
  }
  bool u32(uint32_t& v) {
    uint8_t b[4];
    if (!bytes(b, 4)) return false;
    v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
  }
  bool i32(int32_t& v) {
    uint32_t u;
    if (!u32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }

private:
  const uint8_t* p_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace kesh

#include "kesh/error.h"

#include <memory>
#include <new>

namespace kesh {

// Runs `build` on a new T; a VornError<bool> it throws (or a failed
// allocation) gives null.
template <class T, class F>
T* buildOrNull(F&& build) {
  try {
    std::unique_ptr<T> p(new T);
    build(*p);
    return p.release();
  } catch (VornError<bool>* e) {
    delete e;
  } catch (const std::bad_alloc&) {
  }
  return nullptr;
}

// Throws the parsers' failure when `ok` is false.
inline void need(bool ok) {
  if (!ok) throw new VornError<bool>(false);
}

}  // namespace kesh
