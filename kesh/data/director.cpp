/*
 * Turns a KDMD block into an object in one forward pass: five header words, table A, table B, then
 * the strings. A failed need() unwinds to buildOrNull, which drops the half-built object and gives
 * null, so LoadData files only complete ones.
 */
#include "kesh/data/director.h"

#include "kesh/data/reader.h"

#include <cstring>

nsKDMD::KDmdType* KDmdCtrl::Parse(const void* data, size_t size) {
  using kesh::need;
  kesh::ByteReader r(data, size);
  return kesh::buildOrNull<nsKDMD::KDmdType>([&](nsKDMD::KDmdType& d) {
    for (auto& w : d.header) need(r.u32(w));
    need(!std::memcmp(data, "KDMD", 4));
    size_t a = size_t(d.countA()) * 24;
    need(a <= r.left() && d.countB() <= (r.left() - a) / 44);
    size_t b = size_t(d.countB()) * 44;
    d.tableA.assign(r.here(), r.here() + a);
    r.skip(a);
    d.tableB.assign(r.here(), r.here() + b);
    r.skip(b);
    // Each string runs to its zero byte; zeros between strings are skipped.
    for (unsigned i = 0; i < d.stringCount(); ++i) {
      // An empty string can therefore only come first: the bytes a, 0, 0, b, 0 give "a" and "b".
      if (i > 0)
        while (r.left() && *r.here() == 0) r.skip(1);
      const void* end = std::memchr(r.here(), 0, r.left());
      need(end != nullptr);
      size_t n = static_cast<const uint8_t*>(end) - r.here();
      d.strings.emplace_back(reinterpret_cast<const char*>(r.here()), n);
      r.skip(n + 1);
    }
  });
}

bool KDmdCtrl::LoadData(int group, const char* name, const void* data, size_t size) {
  if (!open_ || !name || !data || size == 0 || has(name)) return false;
  nsKDMD::KDmdType* d = Parse(data, size);
  if (!d) return false;
  d->group = group;
  return file(name, d);
}
