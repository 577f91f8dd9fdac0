/*
 * Checks loading, lookup, release and playback of KANI animation banks against byte blocks built
 * by hand. A small builder appends the fields in file order, a request points the loader at those
 * bytes, and the bank found by name then supplies entries, hit records and timed sequences. The
 * player tests feed such a bank to a player and follow its counter, step index and current entry
 * from update to update. The last test covers taken names, group release and blocks that must be
 * refused without being filed.
 */
#include "kesh/data/anim.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A "KANI" file written field by field.
struct Kani {
  std::vector<uint8_t> b;
  // Writes little-endian whatever the host order, and returns the builder so that calls chain in
  // file order.
  Kani& i(int32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(uint32_t(v) >> (8 * k)));
    return *this;
  }
  // Takes exactly four bytes with no length or terminator, so a three-letter tag has to be padded,
  // as in "ATK\0".
  Kani& s(const char* four) {
    b.insert(b.end(), four, four + 4);
    return *this;
  }
  Kani& rect(int l, int t, int r, int bt) { return i(l).i(t).i(r).i(bt); }
};

// Kind 2, three 32x48 cells, one sequence (entry 0 for 5 frames, entry 1 for 3).
Kani cells(bool loop) {
  Kani k;
  k.s("KANI").i(2).i(32).i(48).i(3);
  k.i(2).i(1).s("BODY").rect(1, 2, 3, 4).i(0);  // entry 0: "BODY" and an unnamed empty record
  k.i(0);                                       // entry 1: no hits
  k.i(2).i(1).s("ATK\0").rect(5, 6, 7, 8).i(1).s("ATK\0").rect(0, 0, 1, 1);
  // One sequence of two steps, its loop flag, then (entry, duration) pairs: (0, 5) and (1, 3), 8
  // frames in total.
  k.i(1).i(2).i(loop).i(0).i(5).i(1).i(3);
  return k;
}

KAniLoadRequest request(const char* name, const Kani& k, int group = 0) {
  // The request points into k.b, so the builder must outlive the load and must not grow before it.
  return {group, name, k.b.data(), k.b.size()};
}

TEST(KAni, UniformCellsAndHitRecords) {
  KAniCtrl ctrl;
  ASSERT_TRUE(ctrl.Init());
  Kani k = cells(true);
  ASSERT_TRUE(ctrl.LoadBank(request("walk", k, 3)));
  KAniBankCtrlType* b = ctrl.Find("walk");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->group, 3);
  ASSERT_EQ(b->entries.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const KRect& r = b->entries[i].rect;
    EXPECT_EQ(b->entries[i].frame, i);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 32);
    EXPECT_EQ(r.bottom, 48);
  }
  EXPECT_EQ(b->entries[0].hits.size(), 2u);
  EXPECT_EQ(b->entries[0].hits.at("BODY").rects[0].bottom, 4);
  EXPECT_TRUE(b->entries[0].hits.at("").rects.empty());
  ASSERT_EQ(b->entries[2].hits.size(), 1u);  // the second "ATK" is not filed
  EXPECT_EQ(b->entries[2].hits.at("ATK").rects[0].left, 5);
  ASSERT_EQ(b->banks.size(), 1u);
  EXPECT_EQ(b->banks[0].total, 8);
  EXPECT_TRUE(b->banks[0].loop);
}

TEST(KAni, FramedEntriesOfKindOne) {
  Kani k;
  // Kind 1 has no shared cell size: each entry brings its own frame number, rectangle and hit
  // count. The last 0 is the sequence count.
  k.s("KANI").i(1).i(2).i(4).rect(10, 20, 30, 40).i(0).i(7).rect(1, 1, 2, 2).i(0).i(0);
  KAniCtrl ctrl;
  ctrl.Init();
  ASSERT_TRUE(ctrl.LoadBank(request("a", k)));
  const auto& e = ctrl.Find("a")->entries;
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].frame, 4);
  EXPECT_EQ(e[0].rect.right, 30);
  EXPECT_EQ(e[1].frame, 7);
  EXPECT_TRUE(ctrl.Find("a")->banks.empty());
}

TEST(KAni, PlayerForwardBackwardAndRewind) {
  for (bool loop : {true, false}) {
    SCOPED_TRACE(loop ? "looping" : "once");
    KAniCtrl ctrl;
    ctrl.Init();
    Kani k = cells(loop);
    ASSERT_TRUE(ctrl.LoadBank(request("walk", k)));
    KAniBankCtrlType* b = ctrl.Find("walk");
    KAniPlayerCtrl p;
    ASSERT_TRUE(p.Set("walk", b, 0, KAniPlayerCtrl::Forward));
    EXPECT_EQ(p.entry, &b->entries[0]);
    std::vector<int> shown;
    // Set leaves the counter at 0 and each update advances it before choosing the entry, so the
    // eighth update reaches the total of 8 and must wrap or stop.
    for (int f = 1; f <= 8; ++f) {
      p.Update();
      shown.push_back(static_cast<int>(p.entry - b->entries.data()));
    }
    // counters 1-4 entry 0, 5-7 entry 1, then 0 again or held at 7
    EXPECT_EQ(shown, (std::vector<int>{0, 0, 0, 0, 1, 1, 1, loop ? 0 : 1}));
    EXPECT_EQ(p.counter, loop ? 0 : 7);
    EXPECT_EQ(p.state, loop ? KAniPlayerCtrl::Forward : KAniPlayerCtrl::Ended);

    // Set also puts the counter back to 0, so a single backward step already crosses the start: a
    // loop goes to 7, in the second step, while a single pass stays at 0 and ends.
    ASSERT_TRUE(p.Set("walk", b, 0, KAniPlayerCtrl::Backward));
    EXPECT_EQ(p.Update(), loop ? KAniPlayerCtrl::Backward : KAniPlayerCtrl::Ended);
    EXPECT_EQ(p.counter, loop ? 7 : 0);
    EXPECT_EQ(p.index, loop ? 1 : 0);
  }
  KAniCtrl ctrl;
  ctrl.Init();
  Kani k = cells(true);
  ctrl.LoadBank(request("walk", k));
  KAniPlayerCtrl p;
  p.Set("walk", ctrl.Find("walk"), 0, KAniPlayerCtrl::Hold);
  // The counter is set by hand; the update must derive the step from it, and 6 falls in the second
  // step's range of 5 to 7.
  p.counter = 6;
  EXPECT_EQ(p.Update(), KAniPlayerCtrl::Hold);
  EXPECT_EQ(p.index, 1);
  p.state = KAniPlayerCtrl::Rewind;
  EXPECT_EQ(p.Update(), KAniPlayerCtrl::Ended);
  EXPECT_EQ(p.counter, 0);
  EXPECT_EQ(p.entry, &ctrl.Find("walk")->entries[0]);
  p.Reset();
  EXPECT_EQ(p.Update(), KAniPlayerCtrl::None);
}

TEST(KAni, NamesGroupsAndRefusals) {
  KAniCtrl ctrl;
  EXPECT_FALSE(ctrl.ReleaseBank("x"));  // never opened
  ctrl.Init();
  Kani a = cells(true), b = cells(false);
  ASSERT_TRUE(ctrl.LoadBank(request("a", a, 1)));
  EXPECT_FALSE(ctrl.LoadBank(request("a", b, 2)));  // name taken: the first stays
  EXPECT_TRUE(ctrl.Find("a")->banks[0].loop);
  ASSERT_TRUE(ctrl.LoadBank(request("b", b, 2)));
  ASSERT_TRUE(ctrl.LoadBank(request("c", b, 1)));
  EXPECT_TRUE(ctrl.ReleaseGroup(1));
  EXPECT_EQ(ctrl.Find("a"), nullptr);
  EXPECT_EQ(ctrl.Find("c"), nullptr);
  EXPECT_NE(ctrl.Find("b"), nullptr);
  // Once the controller is open, releasing an unknown name succeeds; only a null name is refused.
  EXPECT_TRUE(ctrl.ReleaseBank("missing"));
  EXPECT_FALSE(ctrl.ReleaseBank(nullptr));

  Kani good = cells(true);
  std::vector<std::pair<const char*, std::vector<uint8_t>>> bad;
  Kani magic = good;
  magic.b[0] = 'X';
  bad.push_back({"magic", magic.b});
  Kani kind = good;
  kind.b[4] = 3;
  bad.push_back({"kind", kind.b});
  // The cuts fall inside the magic, right after the 20-byte header where the first entry is due,
  // and one byte before the end.
  for (size_t cut : {size_t(3), size_t(20), good.b.size() - 1}) bad.push_back({"cut", {good.b.begin(), good.b.begin() + cut}});
  Kani count;
  count.s("KANI").i(1).i(0x7FFFFFFF);
  bad.push_back({"count past the data", count.b});
  Kani entry;
  entry.s("KANI").i(2).i(8).i(8).i(1).i(0).i(1).i(1).i(0).i(1).i(1);
  bad.push_back({"entry index past the table", entry.b});
  Kani dur;
  // The two durations add up to 0x7FFFFFFF + 1, one more than a signed 32-bit total can hold.
  dur.s("KANI").i(2).i(8).i(8).i(1).i(0).i(1).i(2).i(0).i(0).i(0x7FFFFFFF).i(0).i(1);
  bad.push_back({"durations overflowing", dur.b});
  for (auto& c : bad) {
    SCOPED_TRACE(c.first);
    EXPECT_FALSE(ctrl.LoadBank({0, "z", c.second.data(), c.second.size()}));
    EXPECT_EQ(ctrl.Find("z"), nullptr);
  }
  EXPECT_FALSE(ctrl.LoadBank({0, "z", nullptr, 100}));
}

}  // namespace
