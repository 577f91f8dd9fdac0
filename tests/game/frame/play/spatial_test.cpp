// The grid and the fraction set against plain reference models, over random
// moves: what the parallel phase reads must not depend on how they are kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "game/frame/play/fraction_set.h"
#include "game/frame/play/gametask.h"
#include "game/frame/play/grid.h"
#include "game/objects/object.h"
#include "vek/collision.h"

using namespace strivalon;

namespace {

// An object without a Game: the structures only keep its pointer, serial and position.
struct Bare : GameObject {
    // Hands out the stored vector itself, so the tests move an object by writing pos and whatever
    // calls getPosition sees the new value at once.
    vek::vector4& getPosition() override { return pos; }
    vek::matrix44& getMatrix() override { return mat; }
    bool isDead() override { return dead; }
    vek::vector4 pos;
    vek::matrix44 mat;
    // Set by the tests to report a death. The object itself stays allocated until the test ends,
    // so pointers to it hold until a compaction drops its entry.
    bool dead = false;
};

// A cube of half-size r centred on z = 0, so each box straddles that plane: boxAt(10, 20, 2) spans
// 8..12, 18..22 and -2..2.
vek::Box boxAt(float x, float y, float r) {
    vek::Box b;
    b.min = vek::vector4(x - r, y - r, -r, 1);
    b.max = vek::vector4(x + r, y + r, r, 1);
    return b;
}

// Compares cell ranges, not boxes. The hi end is exclusive: 3..5 and 5..6 give a largest lo of 5
// and a smallest hi of 5, so they share no cell.
bool overlaps(const CollisionGrid::CellRange& a, const CollisionGrid::CellRange& b) {
    for (int k = 0; k < 3; ++k)
        if (std::max(a.lo[k], b.lo[k]) >= std::min(a.hi[k], b.hi[k])) return false;
    return true;
}

// Applies the same random operation to the grid and to a map from object to cell range, then
// compares queries at intervals. The model takes its ranges from the grid's own cellsOf, so this
// checks the bookkeeping and the gathering, not how a box is turned into cells.
TEST(CollisionGrid, QueriesMatchAPlainModelOverRandomMoves) {
    CollisionGrid grid;
    // Positions are drawn out to 1600, past these bounds, so boxes at the edge and wholly beyond
    // it come up too.
    grid.setBounds(vek::vector4(-1500, -1500, -1500, 1), vek::vector4(1500, 1500, 1500, 1));
    std::vector<std::unique_ptr<Bare>> objects;
    for (int i = 0; i < 400; ++i) objects.emplace_back(new Bare);
    std::map<GameObject*, CollisionGrid::CellRange> model;   // object -> its cells
    // The fixed seed makes a failing step number come back on the next run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> where(-1600.0f, 1600.0f), size(0.5f, 70.0f);
    // Mirrors one operation in the model. The old range goes first, so filing an object that is
    // already in replaces its cells. A null box or an empty range leaves the object out, which is
    // what trackedCount is held to.
    auto place = [&](GameObject* o, const vek::Box* box) {
        model.erase(o);
        if (box && !grid.cellsOf(*box).empty()) model[o] = grid.cellsOf(*box);
    };
    for (int step = 0; step < 6000; ++step) {
        GameObject* o = objects[rng() % objects.size()].get();
        const vek::Box box = boxAt(where(rng), where(rng), size(rng));
        switch (rng() % 5) {
        case 0: grid.insert(o, box); place(o, &box); break;
        // The box is a fresh random one, not the one the object was filed with, and the object may
        // not be filed at all. Either way the model expects it to be gone afterwards.
        case 1: grid.remove(o, box); place(o, nullptr); break;
        case 2: grid.refile(o, nullptr); place(o, nullptr); break;
        default: {
            // Mostly a small move that keeps the cells, as in a frame.
            auto it = model.find(o);
            if (it != model.end() && rng() % 2) {
                const auto& r = it->second;
                // Takes cells as 30 wide counted from -1500. A lo of 10 gives a centre of -1500 +
                // 300 + 0.5 = -1199.5, and the half-size of 0.25 keeps the box within
                // -1200..-1170. A wider object shrinks to its lowest x and y cell here, so the
                // model is placed again as well.
                const vek::Box same = boxAt(-1500 + 30.0f * r.lo[0] + 0.5f, -1500 + 30.0f * r.lo[1] + 0.5f, 0.25f);
                grid.refile(o, &same);
                place(o, &same);
            } else {
                grid.refile(o, &box);
                place(o, &box);
            }
        }
        }
        // Comparing is far dearer than moving, so it happens on 120 of the 6000 steps, with up to
        // 50 operations piling up in between.
        if (step % 50 != 0) continue;
        ASSERT_EQ(grid.trackedCount(), model.size()) << step;
        // The excluded object may not be filed at the moment; the expected lists are then simply
        // unchanged. It stays counted as tracked either way, since the count above is taken
        // without regard to it.
        GameObject* excluded = rng() % 3 == 0 ? objects[rng() % objects.size()].get() : nullptr;
        grid.exclude(excluded);
        for (int q = 0; q < 20; ++q) {
            // The last five queries are 800 wide, about 27 cells a side, so objects spanning
            // several cells are met many times within one query.
            const vek::Box query = boxAt(where(rng), where(rng), q < 15 ? size(rng) : 400.0f);
            std::vector<GameObject*> expect;
            // An object is expected as soon as its cells meet the query's cells, even where the
            // two boxes themselves do not touch.
            for (const auto& m : model)
                if (m.first != excluded && overlaps(m.second, grid.cellsOf(query))) expect.push_back(m.first);
            // The map runs in pointer order, which differs from run to run, so the expected list
            // is put in serial order before comparing.
            std::sort(expect.begin(), expect.end(),
                      [](GameObject* a, GameObject* b) { return a->getSerial() < b->getSerial(); });
            std::vector<GameObject*> sorted, plain;
            grid.gatherSorted(query, sorted);
            // Compared as it comes: gatherSorted must itself deliver serial order with no object
            // twice.
            ASSERT_EQ(sorted, expect) << "step " << step << " query " << q;
            grid.gather(query, plain);
            std::sort(plain.begin(), plain.end(),
                      [](GameObject* a, GameObject* b) { return a->getSerial() < b->getSerial(); });
            // gather is allowed any order and repeats. Sorting by serial puts repeats side by
            // side, which unique needs in order to drop them.
            plain.erase(std::unique(plain.begin(), plain.end()), plain.end());
            ASSERT_EQ(plain, expect);
        }
        grid.exclude(nullptr);
    }
}

// The orders' total order, written out plainly.
bool before(const FractionSet::Entry* a, const FractionSet::Entry* b, bool x) {
    const float va = x ? a->position->x : a->position->y, vb = x ? b->position->x : b->position->y;
    // NaN goes after every number, and NaNs among themselves go by serial. With a plain < a NaN
    // would seem equal to everything, which is no valid order for std::sort.
    const bool na = std::isnan(va), nb = std::isnan(vb);
    if (na || nb) return na != nb ? nb : a->serial < b->serial;
    // Equal values fall through to the serial. That includes -0.0 against 0.0, which compare
    // equal, so the sign of a zero must not decide the order.
    if (va != vb) return va < vb;
    return a->serial < b->serial;
}

// Each frame moves objects, kills and spawns some, compacts, sorts, and then compares with a full
// sort. The frame number picks the path by several different remainders, so whole and piecewise
// compactions meet whole and piecewise sorts in changing combinations.
TEST(FractionSet, OrdersMatchAFullSortAndCopiesMatchLivePositions) {
    FractionSet set;
    std::vector<std::unique_ptr<Bare>> all;
    std::vector<Bare*> live;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> where(-300.0f, 300.0f), step(-4.0f, 4.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Keeps three lists in step. The first owns each object to the end, live holds the expected
    // survivors in the order they were added, and the set must keep its entries in that same
    // order.
    auto spawn = [&](float x, float y) {
        all.emplace_back(new Bare);
        all.back()->pos = vek::vector4(x, y, 0, 1);
        live.push_back(all.back().get());
        set.add(all.back().get());
    };
    // Rounding down leaves about 600 possible x values for 2000 objects, so ties that only the
    // serial can break are common.
    for (int i = 0; i < 2000; ++i) spawn(std::floor(where(rng)), where(rng));   // many equal x
    for (int i = 0; i < 600; ++i) spawn(where(rng) * 0.1f, where(rng) * 0.1f);   // a pile
    for (int frame = 0; frame < 60; ++frame) {
        for (Bare* b : live) {
            const unsigned r = rng() % 100;
            // A NaN x stays NaN through the small steps, as NaN plus anything is NaN, until one of
            // the jumps below assigns a new value.
            if (r == 0) b->pos.x = nan;
            else if (r == 1) b->pos.y = -0.0f;
            else if (r == 2) b->pos.y = 0.0f;
            else if (r == 3) b->pos.x = where(rng);   // a jump across the order
            else if (frame % 20 == 19) b->pos.x = where(rng);   // everything moved: the full sort
            else b->pos.x += step(rng), b->pos.y += step(rng);
        }
        for (int k = 0; k < 40; ++k) {
            if (!live.empty() && rng() % 2) {
                const size_t i = rng() % live.size();
                live[i]->dead = true;
                // Erasing in place rather than swapping with the last keeps the survivors in
                // order, which is what the slot checks after the compaction compare against.
                live.erase(live.begin() + static_cast<long>(i));
            } else {
                spawn(where(rng), where(rng));
            }
        }
        if (frame % 2) {
            set.compact();
        } else {
            // In pieces, as the parallel phase drops them: the marks, then
            // the orders and the entries' pieces in any order.
            const size_t piece = frame % 4 ? 97 : 1024, n = set.size();
            std::vector<size_t> dropped, before;
            size_t sum = 0;
            for (size_t first = 0; first < n; first += piece) {
                // Holds how many entries the earlier pieces drop, which is how far this piece's
                // survivors move down. Drops of 3, 0 and 2 give 0, 3 and 3, with a sum of 5.
                before.push_back(sum);
                dropped.push_back(set.markDropped(first, std::min(n, first + piece)));
                sum += dropped.back();
            }
            if (set.beginCompact(sum)) {
                // Runs the last piece first, so a piece must not count on the ones before it
                // having moved already. Testing k before lowering it lets the unsigned counter
                // reach 0 without wrapping.
                for (size_t k = dropped.size(); k-- > 0;)
                    set.compactEntries(k * piece, std::min(n, k * piece + piece), before[k]);
                set.compactOrder(false);
                set.compactOrder(true);
                set.endCompact();
            }
        }
        ASSERT_EQ(set.size(), live.size());
        for (size_t i = 0; i < live.size(); ++i) {
            ASSERT_EQ(set.getEntries()[i]->object, live[i]) << "frame " << frame;
            // The slot must follow the entry to its new index, or later lookups by slot would land
            // on another object.
            ASSERT_EQ(set.getEntries()[i]->slot, static_cast<int32_t>(i));
        }
        if (frame % 5 == 2) {   // a second compaction before the sorts: the orders are no longer the sorted ones
            for (int k = 0; k < 6 && !live.empty(); ++k) {
                const size_t i = rng() % live.size();
                live[i]->dead = true;
                live.erase(live.begin() + static_cast<long>(i));
            }
            spawn(where(rng), where(rng));
            set.compact();
            ASSERT_EQ(set.size(), live.size());
        }
        if (frame % 7 == 3) {   // a second round of sorts, as after a frame without deaths
            // The second pair of sorts below then starts from orders that are already right and
            // must leave them so.
            set.sortByX();
            set.sortByY();
        }
        if (frame % 3 == 0) {
            set.sortByX();
            set.sortByY();
        } else {
            // In runs made piece by piece and merged part by part, as the
            // parallel phase sorts: runs of one key, and parts up to one a key.
            static const size_t runs[] = {1, 7, 97, 1024}, parts[] = {2, 5, 64, 100000};
            // The run length changes each frame and the part count every four, so 16 frames go
            // through every pairing. The frames divisible by 3 take the other branch, but over 60
            // frames each pairing still gets its turn.
            const size_t run = runs[frame % 4], wanted = parts[(frame / 4) % 4];
            for (bool x : {true, false}) {
                const size_t n = set.beginSort(x, run);
                // Pieces are whole multiples of the run length, so no run is split between two
                // calls: with runs of 97 they start at 0, 291, 582 and so on.
                for (size_t first = 0; first < n; first += 3 * run) set.makeKeys(x, first, std::min(n, first + 3 * run));
                const size_t got = set.beginMerge(x, wanted);
                // Fewer parts than wanted may come back, never more than there are keys, and one
                // part is allowed even for an empty set.
                ASSERT_LE(got, std::max<size_t>(1, std::min(wanted, n)));
                // Merged last part first, to show that no part relies on an earlier one being
                // finished.
                for (size_t k = got; k-- > 0;) set.mergePart(x, k);
                set.endSort(x);
            }
        }
        ASSERT_EQ(set.size(), live.size());
        for (bool x : {true, false}) {
            std::vector<FractionSet::Entry*> expect = set.getEntries();
            std::sort(expect.begin(), expect.end(),
                      [x](const FractionSet::Entry* a, const FractionSet::Entry* b) { return before(a, b, x); });
            const auto& order = x ? set.getXOrder() : set.getYOrder();
            ASSERT_EQ(order, expect) << "frame " << frame << (x ? " x" : " y");
            // The index lookups must be the exact inverse of the order, as the searches below
            // start from an entry's own place in it.
            for (size_t i = 0; i < order.size(); ++i)
                ASSERT_EQ(x ? set.xIndexOf(order[i]) : set.yIndexOf(order[i]), static_cast<int32_t>(i));
        }
        // Positions move after the sort, as in the serial update: the copies
        // must give what the live positions give.
        for (Bare* b : live) b->pos.x += step(rng), b->pos.y += step(rng);
        for (int q = 0; q < 30; ++q) {
            const float x = where(rng), y = where(rng), w = q % 3 ? 12.0f : 150.0f;
            std::vector<GameObject*> fromLive, fromCopies;
            // This query has to come before the snapshot, since once one is taken the same call is
            // meant to answer from the copies.
            set.queryBox(x - w, y - w, x + w, y + w, fromLive);
            set.snapshot();
            ASSERT_TRUE(set.hasSnapshot());
            set.queryBox(x - w, y - w, x + w, y + w, fromCopies);
            set.dropSnapshot();
            ASSERT_EQ(fromCopies, fromLive);
            const size_t n = set.size();
            set.snapshot();
            // The moves above may have left the order unsorted, so the index found depends on
            // which places a binary search probes. Both versions must probe alike to agree, from
            // the front as well as from the middle.
            for (size_t first : {size_t(0), n / 2})
                ASSERT_EQ(FractionSet::lowerX(set.getXItems(), first, n, x),
                          FractionSet::lowerX(set.getXOrder(), first, n, x));
            ASSERT_EQ(FractionSet::lowerY(set.getYValues(), 0, n, y), FractionSet::lowerY(set.getYOrder(), 0, n, y));
            set.dropSnapshot();
        }
        // The column search finds what a scan of the X strip keeps, in its
        // order, also where the moves left the orders unsorted.
        set.snapshot();
        const auto& xs = set.getXItems();
        const auto& ys = set.getYValues();
        std::vector<uint32_t> found, scanned;
        for (const FractionSet::Entry* p : set.getEntries()) {
            const vek::vector4& pos = *p->position;
            const size_t n = xs.size(), px = static_cast<size_t>(set.xIndexOf(p)), py = static_cast<size_t>(set.yIndexOf(p));
            // Each edge is searched on its own side of the entry: the lower one in 0..px, the
            // upper one from px on. One search over the whole order could end elsewhere when the
            // order is stale.
            const size_t ix0 = FractionSet::lowerX(xs, 0, px, pos.x - 12.0f), ix1 = FractionSet::lowerX(xs, px, n, pos.x + 12.0f);
            const size_t iy0 = FractionSet::lowerY(ys, 0, py, pos.y - 12.0f), iy1 = FractionSet::lowerY(ys, py, n, pos.y + 12.0f);
            scanned.clear();
            // The X end is exclusive while a yIndex equal to iy1 still passes. findNear is
            // compared element by element, so the scan and the search have to agree on both ends.
            for (size_t k = ix0; k < ix1; ++k)
                if (static_cast<size_t>(xs[k].yIndex) >= iy0 && static_cast<size_t>(xs[k].yIndex) <= iy1)
                    scanned.push_back(static_cast<uint32_t>(k));
            // The same vector is passed for every entry, so findNear must replace its contents
            // rather than append to them.
            set.findNear(p, 12.0f, found);
            ASSERT_EQ(found, scanned) << "frame " << frame << " serial " << p->serial;
        }
        set.dropSnapshot();
    }
}

// A solid for the touch search: a sphere, a box or no model at all.
struct Shape : Solid {
    vek::vector4& getPosition() override { return pos; }
    vek::matrix44& getMatrix() override { return mat; }
    vek::ICollisionModel* getCollisionModel() override { return model; }
    float getVolume() override { return 1.0f; }
    // Moves the position, the sphere and the box together, whichever of them model points to. The
    // radius has to be set beforehand, because the sphere takes it over here.
    void place(const vek::vector4& p) {
        pos = p;
        sphere.set(p, radius);
        vek::matrix44 m, inv;
        // The inverse of a shift is the opposite shift, so the two matrices differ in the sign of
        // these three numbers: 3, 4, 0 against -3, -4, 0.
        m.m[12] = p.x, m.m[13] = p.y, m.m[14] = p.z;
        inv.m[12] = -p.x, inv.m[13] = -p.y, inv.m[14] = -p.z;
        vek::Box local;
        local.min = vek::vector4(-5, -5, -5, 1);
        local.max = vek::vector4(5, 5, 5, 1);
        box.set(local, m, inv);
    }
    vek::vector4 pos;
    vek::matrix44 mat;
    float radius = 6.0f;
    vek::SimplePointCollisionModel sphere;
    vek::BoxCollisionModel box;
    // Points at this object's own sphere or box, so a Shape must not be copied or moved in memory;
    // the tests hold each one by unique_ptr.
    vek::ICollisionModel* model = nullptr;
};

// Compares findTouchingAt with a plain pass over findNear that asks the collision detector about
// each pair. It then checks that the contact computed from the copied bounds equals the detector's
// own.
TEST(FractionSet, TouchSearchKeepsWhatTheDetectorFinds) {
    FractionSet set;
    std::vector<std::unique_ptr<Shape>> all;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> where(-70.0f, 70.0f), depth(-3.0f, 3.0f), step(-3.0f, 3.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < 1600; ++i) {
        all.emplace_back(new Shape);
        Shape& s = *all.back();
        const unsigned kind = rng() % 20;
        // Of 20 draws one gives no model, one a box and eighteen a sphere, so pairs of spheres
        // dominate and the other cases still turn up.
        s.model = kind == 0 ? nullptr : kind == 1 ? static_cast<vek::ICollisionModel*>(&s.box) : &s.sphere;
        s.radius = rng() % 10 == 0 ? 0.0f : rng() % 10 == 0 ? 9.0f : 6.0f;
        vek::vector4 p(where(rng), where(rng), rng() % 4 ? depth(rng) : 5.0f * depth(rng), 1);
        if (i % 2 == 0) {
            // On a unit lattice, some a step of a float off it: spheres of 5
            // (6, 8) apart touch at exactly their radii's sum.
            const float unit[] = {1.0f, std::nextafter(1.0f, 0.0f), std::nextafter(1.0f, 2.0f)};
            s.radius = 5.0f;
            // Whole coordinates from -20 to 20. An offset of (6, 8) is a distance of sqrt(36 + 64)
            // = 10, equal to 5 + 5, and the scaled x puts some pairs a rounding step to either
            // side of that limit.
            p = vek::vector4(unit[rng() % 3] * static_cast<float>(static_cast<int>(rng() % 41) - 20),
                             static_cast<float>(static_cast<int>(rng() % 41) - 20), 0, 1);
        }
        // Gives 17 of the 1600 objects a NaN x, which also stays NaN through the later moves.
        if (i % 97 == 0) p.x = nan;
        s.place(p);
        set.add(&s);
    }
    vek::CollisionDetector detector;
    size_t touching = 0, pointPairs = 0;
    for (int frame = 0; frame < 6; ++frame) {
        set.sortByX();
        set.sortByY();
        const bool moved = frame % 2 == 1;
        // Moved after the sort, the orders no longer stand sorted: the searches must follow the probes.
        if (moved)
            for (auto& s : all) s->place(vek::vector4(s->pos.x + step(rng), s->pos.y + step(rng), s->pos.z, 1));
        if (frame % 3 == 2) {
            // In pieces, as the phase copies: columns run on into pieces not copied yet.
            const size_t count = set.beginSnapshot();
            for (size_t first = 0; first < count; first += 97) set.copyPositions(first, std::min(count, first + 97));
            set.endSnapshot(count);
        } else {
            set.snapshot();
        }
        // Besides the search results, the snapshot must report truthfully whether its copies stand
        // sorted, and after the moves they no longer do.
        ASSERT_EQ(set.isXSorted(), !moved);
        ASSERT_EQ(set.isYSorted(), !moved);
        const auto& xs = set.getXItems();
        const auto& ys = set.getYValues();
        const size_t n = xs.size();
        std::vector<uint32_t> near, got, expect, scanned;
        for (const FractionSet::Entry* p : set.getEntries()) {
            const size_t px = static_cast<size_t>(set.xIndexOf(p)), py = static_cast<size_t>(set.yIndexOf(p));
            const float x = xs[px].x, y = ys[py];
            const size_t ix0 = FractionSet::lowerX(xs, 0, px, x - 12.0f), ix1 = FractionSet::lowerX(xs, px, n, x + 12.0f);
            const size_t iy0 = FractionSet::lowerY(ys, 0, py, y - 12.0f), iy1 = FractionSet::lowerY(ys, py, n, y + 12.0f);
            scanned.clear();
            for (size_t k = ix0; k < ix1; ++k)
                if (static_cast<size_t>(xs[k].yIndex) >= iy0 && static_cast<size_t>(xs[k].yIndex) <= iy1)
                    scanned.push_back(static_cast<uint32_t>(k));
            set.findNear(p, 12.0f, near);
            ASSERT_EQ(near, scanned) << "frame " << frame << " serial " << p->serial;
            const FractionSet::XItem& self = xs[px];
            expect.clear();
            for (uint32_t k : near) {
                const FractionSet::XItem& e = xs[k];
                // Only the partner with the higher serial is kept, so a pair is reported from one
                // side, and the object itself drops out because its serial is equal.
                if (e.serial <= self.serial || !e.model || !self.model) continue;
                const bool points = self.model->getType() == vek::ICollisionModel::TYPE_POINT &&
                                    e.model->getType() == vek::ICollisionModel::TYPE_POINT;
                const bool touch = detector.detect(self.model, e.model);
                pointPairs += points;
                touching += points && touch;
                // Sphere pairs are settled here, while a pair with a box is passed on whether it
                // touches or not: the search must leave that decision to its caller.
                if (!points || touch) expect.push_back(k);
            }
            set.findTouchingAt(px, 12.0f, got);
            // The search above is still run for an object without a model, but its result is not
            // compared.
            if (!self.model) continue;
            ASSERT_EQ(got, expect) << "frame " << frame << " serial " << p->serial;
            // The contact from the copies is the detector's, bit for bit.
            const FractionSet::XBounds& a = set.getXBounds()[px];
            for (uint32_t k : got) {
                const FractionSet::XBounds& b = set.getXBounds()[k];
                if (a.kind != FractionSet::POINT_MODEL || b.kind != FractionSet::POINT_MODEL) continue;
                vek::CollisionDetector copied;
                ASSERT_TRUE(vek::touchSpheres(copied, vek::vector4(a.x, a.y, a.z), a.radius, vek::vector4(b.x, b.y, b.z),
                                              b.radius));
                // The detector keeps just its latest contact, and the loop over near left it at
                // some other pair, so this pair is run again before its fields are read.
                ASSERT_TRUE(detector.detect(self.model, xs[k].model));
                for (const auto& v : {std::make_pair(copied.point, detector.point), std::make_pair(copied.normal, detector.normal)})
                    for (int c = 0; c < 3; ++c) ASSERT_EQ((&v.first.x)[c], (&v.second.x)[c]);
                ASSERT_EQ(copied.normal.w, detector.normal.w);
                ASSERT_EQ(copied.depth, detector.depth);
            }
        }
        // Searches in X order that carry their window on find the same,
        // from any start.
        for (size_t start : {size_t(0), n / 3}) {
            // A fresh window for each start, then px goes up by one at a time. Starting at n / 3
            // shows that a window need not have seen the beginning of the order.
            FractionSet::XWindow window;
            for (size_t px = start; px < n; ++px) {
                set.findTouchingAt(px, 12.0f, got, &window);
                set.findTouchingAt(px, 12.0f, expect);
                ASSERT_EQ(got, expect) << "frame " << frame << " px " << px;
            }
        }
        set.dropSnapshot();
    }
    // Both outcomes were seen often.
    EXPECT_GT(touching, 1000u);
    EXPECT_GT(pointPairs - touching, 1000u);
}


// The contacts found by pieces of the X order and posted by slot slices come
// to every receiver in the order of slices that search for themselves.
TEST(FractionSet, ContactsFoundInXOrderArePostedInSlotOrder) {
    FractionSet set;
    std::vector<std::unique_ptr<Shape>> all;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> where(-60.0f, 60.0f), step(-3.0f, 3.0f);
    for (int i = 0; i < 2000; ++i) {
        all.emplace_back(new Shape);
        Shape& s = *all.back();
        s.model = rng() % 25 == 0 ? static_cast<vek::ICollisionModel*>(&s.box) : &s.sphere;
        s.place(vek::vector4(where(rng), where(rng), step(rng), 1));
        set.add(&s);
    }
    using Contact = std::vector<float>;
    // Collects what each object received, in order of arrival, then has the queue processed so
    // that the next pass starts with it empty. The cast holds because only collision messages are
    // posted in this test.
    auto received = [&] {
        std::map<const GameObject*, std::vector<std::pair<const GameObject*, Contact>>> got;
        for (auto& s : all) {
            for (Message* m : s->getQueue()) {
                auto* c = static_cast<CollideMessage*>(m);
                got[s.get()].emplace_back(c->from, Contact{c->point.x, c->point.y, c->point.z, c->point.w, c->normal.x,
                                                           c->normal.y, c->normal.z, c->normal.w, c->distance});
            }
            s->processMessages();
        }
        return got;
    };
    for (bool moved : {false, true}) {
        set.sortByX();
        set.sortByY();
        if (moved)
            for (auto& s : all) s->place(vek::vector4(s->pos.x + step(rng), s->pos.y + step(rng), s->pos.z, 1));
        set.snapshot();
        const size_t n = set.size();
        // One place per object, shared by all the search pieces and read by the slices later, so
        // every piece must have run before the first slice starts.
        std::vector<FractionHitRef> refs(n);
        std::vector<std::unique_ptr<FractionSearchTask>> pieces;
        for (size_t first = 0; first < n; first += FractionSearchTask::PIECE) {
            pieces.emplace_back(new FractionSearchTask(&set));
            pieces.back()->first = first;
            pieces.back()->last = std::min(n, first + FractionSearchTask::PIECE);
            pieces.back()->refs = &refs;
        }
        // Out of order, as runners take them.
        for (size_t k = pieces.size(); k-- > 0;) pieces[k]->exec();
        std::map<const GameObject*, std::vector<std::pair<const GameObject*, Contact>>> byPieces, bySlices;
        // The first pass hands the slices the contacts already found, the second gives them null
        // so that they search for themselves. Both use the same snapshot, so any difference comes
        // from the route.
        for (bool found : {true, false}) {
            std::vector<std::unique_ptr<FractionCollideTask>> slices;
            for (uint32_t first = 0; first < n; first += 150) {
                slices.emplace_back(new FractionCollideTask(&set, nullptr));
                // The last slice is given 1950..2100 with 2000 objects, so setRange has to accept
                // an end beyond the set.
                slices.back()->setRange(first, first + 150);
                slices.back()->setHits(found ? &refs : nullptr);
                slices.back()->exec();
            }
            // Flushed after all slices have run and in slot order, which fixes the order in which
            // each receiver gets its messages.
            for (auto& t : slices) t->messenger.flush();
            (found ? byPieces : bySlices) = received();
        }
        set.dropSnapshot();
        size_t messages = 0;
        for (auto& r : bySlices) messages += r.second.size();
        EXPECT_GT(messages, 2000u);
        // Compares senders, arrival order and every contact float exactly, with no tolerance.
        EXPECT_TRUE(byPieces == bySlices) << "moved " << moved;
    }
}

} // namespace
