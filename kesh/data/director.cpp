#include "kesh/data/director.h"

#include "kesh/data/reader.h"
#include "kesh/error.h"

#include <cstring>
#include <memory>
#include <new>

nsKDMD::KDmdType* KDmdCtrl::Parse(const void* data, size_t size) {
  kesh::ByteReader r(data, size);
  std::unique_ptr<nsKDMD::KDmdType> d;
  try {
    d.reset(new nsKDMD::KDmdType);
    for (auto& w : d->header)
      if (!r.u32(w)) throw new VornError<bool>(false);
    if (std::memcmp(data, "KDMD", 4)) throw new VornError<bool>(false);
    size_t a = size_t(d->countA()) * 24, b = size_t(d->countB()) * 44;
    if (d->countB() > r.left() / 44 || a > r.left() || a + b > r.left()) throw new VornError<bool>(false);
    d->tableA.assign(r.here(), r.here() + a);
    r.skip(a);
    d->tableB.assign(r.here(), r.here() + b);
    r.skip(b);
    // Each string runs to its zero byte; zeros between strings are skipped.
    unsigned count = d->stringCount();
    d->strings.reserve(count < r.left() ? count : r.left());
    for (unsigned i = 0; i < count; ++i) {
      if (i > 0)
        while (r.left() && *r.here() == 0) r.skip(1);
      const uint8_t* s = r.here();
      const void* end = std::memchr(s, 0, r.left());
      if (!end) throw new VornError<bool>(false);
      size_t n = static_cast<const uint8_t*>(end) - s;
      d->strings.emplace_back(reinterpret_cast<const char*>(s), n);
      r.skip(n + 1);
    }
  } catch (VornError<bool>* e) {
    delete e;
    return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return d.release();
}

KDmdCtrl::~KDmdCtrl() { Release(); }

bool KDmdCtrl::Init() {
  Release();
  open_ = true;
  return true;
}

void KDmdCtrl::Release() {
  data_.clear();
  open_ = false;
}

bool KDmdCtrl::LoadData(int group, const char* name, const void* data, size_t size) {
  if (!open_ || !name || !data || size == 0 || data_.has(name)) return false;
  nsKDMD::KDmdType* d = Parse(data, size);
  if (!d) return false;
  d->group = group;
  return data_.add(name, d);
}

bool KDmdCtrl::ReleaseData(const char* name) {
  if (!open_ || !name) return false;
  data_.remove(name);
  return true;
}

bool KDmdCtrl::ReleaseGroup(int group) {
  data_.removeGroup(group);
  return true;
}

nsKDMD::KDmdType* KDmdCtrl::Find(const char* name) { return data_.find(name); }
