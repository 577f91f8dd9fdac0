/*
 * Checks the spawn functions against objects built directly, against given vectors and against
 * expected bound boxes. The SpawnKit fixture installs a recorder that notes each spawned object
 * with its function's name, so a test can also check which functions ran and in what order. The
 * null-vector and bound-box tests are tables of callables, each run inside the loop under the
 * row's name. Two further tests cover the mapping from a heavy fighter's kind to its controller
 * class, and the order in which a random axis uses its draws.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "game/stages/spawn_kit.h"
#include "game/stages/stage04/scenes.h"
#include "tests/game/enemies/bench.h"

using namespace strivalon;
using test::Bench;

namespace {

struct SpawnKit : ::testing::Test, Bench {
    // Every object the kit makes, by spawn function.
    std::vector<std::pair<std::string, GameObject*>> made;
    SpawnKit() {
        recorded() = &made;
        // The lambda captures nothing and reaches the current fixture's vector through the static
        // recorded(), which the constructor has just pointed at it.
        seam::spawnRecorder = [](const char* f, GameObject* o) { recorded()->emplace_back(f, o); };
    }
    // recorded() still holds the address of this fixture's vector after the fixture is gone, so
    // the recorder must be removed here; a later spawn would otherwise write into a destroyed
    // vector.
    ~SpawnKit() override { seam::spawnRecorder = nullptr; }
    static std::vector<std::pair<std::string, GameObject*>>*& recorded() {
        static std::vector<std::pair<std::string, GameObject*>>* r = nullptr;
        return r;
    }
};

// Builds points, with w = 1, even where a test passes the result as a velocity or an axis.
vek::vector4 v(float x, float y, float z = 0.0f) { return vek::vector4(x, y, z, 1.0f); }

// Compares x, y and z of both corners exactly and leaves w out.
bool sameBox(const vek::Box& a, const vek::Box& b) {
    return a.min.x == b.min.x && a.min.y == b.min.y && a.min.z == b.min.z && a.max.x == b.max.x &&
           a.max.y == b.max.y && a.max.z == b.max.z;
}

template <class T>
const vek::Box& boundOf(GameObject* o) {
    // T must match the object's type: a failed cast gives null, which is dereferenced here without
    // a check.
    return dynamic_cast<T*>(o)->getBound();
}

struct NullRow {
    const char* name;
    std::function<GameObject*()> spawn;     // every vector null
    std::function<GameObject*()> plain;     // the class as its constructor leaves it
};

// A null vector leaves that attribute at the class default: the object reads
// as one built without the kit (the Game's draws are all 0.5 here).
TEST_F(SpawnKit, NullVectorsLeaveTheClassDefaults) {
    RefPtr<IControler> none;
    // The plain side spells out the controller and arguments expected from the kit where the call
    // does not show them: spawnFighterRushAccel is held against Fighter_Rush(90, true),
    // spawnTurtle against Turtle_Wait(0, true), and spawnPress(nullptr, 30, 1) against Press(30,
    // true, false, true).
    const std::vector<NullRow> rows = {
        {"spawnMediumBlock", [] { return spawnMediumBlock(nullptr, nullptr, nullptr, nullptr); },
         [] { return new MediumBlock(); }},
        {"spawnLongBlock", [] { return spawnLongBlock(nullptr, nullptr, nullptr, nullptr); },
         [] { return new LongBlock(); }},
        {"spawnLargeBlock", [] { return spawnLargeBlock(nullptr, nullptr, nullptr, nullptr); },
         [] { return new LargeBlock(); }},
        {"spawnFighterStraight", [] { return spawnFighterStraight(1.6f, nullptr, nullptr, nullptr); },
         [] { return new Fighter(RefPtr<IControler>(new Fighter_Straight(1.6f, true))); }},
        {"spawnFighterRushAccel", [] { return spawnFighterRushAccel(nullptr, nullptr, nullptr); },
         [] { return new Fighter(RefPtr<IControler>(new Fighter_Rush(90.0f, true))); }},
        {"spawnShellBlaster", [] { return spawnShellBlaster(nullptr, nullptr, nullptr, nullptr); },
         [] { return new Shell(RefPtr<IControler>(new Shell_Blaster())); }},
        {"spawnShellBurstMissileFollow", [] { return spawnShellBurstMissileFollow(nullptr, nullptr, nullptr, nullptr); },
         [] { return new Shell(RefPtr<IControler>(new Shell_BurstMissile(true))); }},
        {"spawnLargeCarrier", [] { return spawnLargeCarrier(nullptr, nullptr); },
         [] { return new LargeCarrier(RefPtr<IControler>(new LargeCarrier_GenFighter())); }},
        {"spawnStaticGround", [] { return spawnStaticGround(nullptr, nullptr); }, [] { return new StaticGround(); }},
        {"spawnDynamicGround", [] { return spawnDynamicGround(nullptr, nullptr); }, [] { return new DynamicGround(); }},
        {"spawnDynamicBlockLife", [] { return spawnDynamicBlockLife(nullptr, nullptr, 0.0f); },
         [] { return new DynamicBlock(); }},
        {"spawnEggLaser", [] { return spawnEggLaser(nullptr, nullptr, nullptr); },
         [] { return new Egg(RefPtr<IControler>(new Egg_Laser())); }},
        {"spawnTurtle", [] { return spawnTurtle(nullptr, nullptr); },
         [] { return new Turtle(RefPtr<IControler>(new Turtle_Wait(0.0f, true))); }},
        {"spawnHeavyFighterMissiles", [] { return spawnHeavyFighterMissiles(nullptr, nullptr); },
         [] { return new HeavyFighter(RefPtr<IControler>(new HeavyFighter_Missiles())); }},
        {"spawnSmallHatch", [none] { return spawnSmallHatch(nullptr, nullptr, nullptr, none); },
         [] { return new SmallHatch(); }},
        {"spawnFilter", [] { return spawnFilter(nullptr); }, [] { return new Filter(); }},
        {"spawnPress", [] { return spawnPress(nullptr, 30, 1); }, [] { return new Press(30, true, false, true); }},
        {"spawnPressTypeB", [] { return spawnPressTypeB(nullptr); }, [] { return new PressTypeB(90); }},
        {"spawnExband", [] { return spawnExband(nullptr, nullptr); }, [] { return new Exband(); }},
        {"spawnWheel", [] { return spawnWheel(nullptr); }, [] { return new Wheel(); }},
        {"spawnDoor", [] { return spawnDoor(nullptr, 60); }, [] { return new Door(60); }},
        {"spawnZabTrigger", [] { return spawnZabTrigger(nullptr, nullptr); }, [] { return new Zab_EnemyTrigger(nullptr); }},
    };
    for (const NullRow& row : rows) {
        SCOPED_TRACE(row.name);
        GameObject* o = row.spawn();
        ASSERT_NE(o, nullptr);
        GameObject* p = row.plain();
        EXPECT_EQ(o->dump(), p->dump());
        // Life is compared on its own besides the dump. The spawnDynamicBlockLife row passes a
        // life of 0 and must still end with the life a plainly built block has.
        if (auto* life = dynamic_cast<DynamicBlock*>(o)) {
            EXPECT_EQ(life->getLife(), dynamic_cast<DynamicBlock*>(p)->getLife());
        }
    }
    run(1);
}

// Given vectors reach their setters (velocity, acceleration and axis as directions).
TEST_F(SpawnKit, GivenVectorsAreApplied) {
    const vek::vector4 p = v(10, 20), vel = v(-0.5, 0.25), acc = v(-0.01, 0.02), axis = v(0, 0, 1);
    MediumBlock* b = spawnMediumBlock(&p, &vel, &acc, &axis);
    EXPECT_EQ(b->getPosition().x, 10.0f);
    EXPECT_EQ(b->getVel().x, -0.5f);
    // The vector passed in has w = 1, so a stored w of 0 shows that the setter turned it into a
    // direction.
    EXPECT_EQ(b->getVel().w, 0.0f);
    EXPECT_EQ(b->getAccel().y, 0.02f);
    EXPECT_EQ(b->getAxis().z, 1.0f);
    const vek::vector4 up = v(0, 1);
    Fighter* f = spawnFighterStraight(1.6f, &p, &acc, &up);
    EXPECT_EQ(f->getDirection().y, 1.0f);
    EXPECT_EQ(f->getAccel().x, -0.01f);
    const vek::Box box = makeBox(v(0, -40, -20), v(40, 0, 20));
    DynamicBlock* d = spawnDynamicBlockLife(&p, &box, 7.0f);
    EXPECT_EQ(d->getLife(), 7.0f);
    EXPECT_EQ(d->getBox().max.x, 40.0f);
    EXPECT_EQ(d->getBox().min.y, -40.0f);
    // A hatch on a ground sits relative to it, in the ground's group.
    StaticGround* g = spawnStaticGround(&p, &box);
    // The ground stands at (10, 20). The hatch must keep y = -570 as its relative position; adding
    // the ground's y would give -550.
    const vek::vector4 at = v(40, -570), down = v(0, -1);
    SmallHatch* h = spawnSmallHatch(g, &at, &down, RefPtr<IControler>(new Hatch_Laser(60)));
    EXPECT_EQ(h->getParent(), g);
    EXPECT_EQ(h->getGroup(), g->getGroup());
    EXPECT_EQ(h->getRelativePosition().y, -570.0f);
    EXPECT_EQ(h->getDirection().y, -1.0f);
    // Five kit calls, five entries in call order: makeBox and the hatch's controller add none. The
    // size is asserted first because the loop below indexes made by the length of this list.
    const std::vector<std::string> names = {"spawnMediumBlock", "spawnFighterStraight", "spawnDynamicBlockLife",
                                            "spawnStaticGround", "spawnSmallHatch"};
    ASSERT_EQ(made.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(made[i].first, names[i]);
    run(1);
}

// Each kind gets the kit's box or keeps its class's own; the dynamic ground's
// box is stored after its setters.
TEST_F(SpawnKit, BoundBoxesByKind) {
    // The boxes are deliberately unequal, so a kind given the wrong one fails. The enemy box
    // reaches 1500 towards positive x but only 600 the other way, and the falling box reaches
    // further down than up.
    const vek::Box enemy(v(-600, -1000, -1000), v(1500, 1000, 1000));
    const vek::Box ground(v(-2000, -2000, -1000), v(2000, 2000, 1000));
    const vek::Box falling(v(-1000, -1500, -1000), v(1000, 1000, 1000));
    const vek::Box turtle(v(-1000, -1000, -1000), v(1000, 1000, 1000));
    const vek::vector4 p = v(0, 0);
    struct Row {
        const char* name;
        std::function<vek::Box()> bound;
        vek::Box want;
    };
    // The spawns wait inside lambdas until the loop calls them, but the two rows marked (own)
    // build their comparison object at once, while the table is being filled. The lambdas hold p
    // by reference, so p must outlive the table.
    const std::vector<Row> rows = {
        {"medium", [&] { return boundOf<MediumBlock>(spawnMediumBlock(&p, nullptr, nullptr, nullptr)); }, enemy},
        {"long", [&] { return boundOf<LongBlock>(spawnLongBlock(&p, nullptr, nullptr, nullptr)); }, enemy},
        {"fighter", [&] { return boundOf<Fighter>(spawnFighterRush(&p, nullptr)); }, enemy},
        {"shell", [&] { return boundOf<Shell>(spawnShellBurstMissile(&p, nullptr, nullptr, nullptr)); }, enemy},
        {"carrier", [&] { return boundOf<LargeCarrier>(spawnLargeCarrier(&p, nullptr)); }, enemy},
        {"static ground", [&] { return boundOf<StaticGround>(spawnStaticGround(&p, nullptr)); }, ground},
        {"dynamic ground", [&] { return boundOf<DynamicGround>(spawnDynamicGround(&p, nullptr)); }, falling},
        {"dynamic block", [&] { return boundOf<DynamicBlock>(spawnDynamicBlock(&p, nullptr)); }, falling},
        {"turtle", [&] { return boundOf<Turtle>(spawnTurtle(&p, nullptr)); }, turtle},
        {"egg (own)", [&] { return boundOf<Egg>(spawnEggMine(&p, nullptr, true, nullptr)); },
         (new Egg(RefPtr<IControler>()))->getBound()},
        {"heavy fighter (own)", [&] { return boundOf<HeavyFighter>(spawnHeavyFighterTurns(0, 0, &p, 0)); },
         (new HeavyFighter(RefPtr<IControler>()))->getBound()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(sameBox(row.bound(), row.want));
    }
    run(1);
}

TEST_F(SpawnKit, HeavyFighterTurnsKindsMapToTheirProgramsWithTheirLegs) {
    typedef stage04::SceneEx S;
    struct Row {
        int32_t kind;
        // type_info cannot be copied, so the row keeps a reference; typeid results live until the
        // program ends.
        const std::type_info& type;
    };
    // Kinds 1 to 4 select the class numbered one higher, so kind 2 gives Turns3. Anything else
    // falls back to Turns1, tested just below the range, just above it and with a negative value.
    const std::vector<Row> rows = {{1, typeid(S::HeavyFighter_Turns2)}, {2, typeid(S::HeavyFighter_Turns3)},
                                   {3, typeid(S::HeavyFighter_Turns4)}, {4, typeid(S::HeavyFighter_Turns5)},
                                   {0, typeid(S::HeavyFighter_Turns1)}, {5, typeid(S::HeavyFighter_Turns1)},
                                   {-1, typeid(S::HeavyFighter_Turns1)}};
    const vek::vector4 p = v(100, 50);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        HeavyFighter* f = spawnHeavyFighterTurns(450, 4000, &p, row.kind);
        IControler* c = f->getControler().get();
        // typeid on the dereferenced pointer gives the exact dynamic type, where a dynamic_cast
        // would also accept a derived class.
        EXPECT_EQ(typeid(*c), row.type);
        EXPECT_EQ(f->getPosition().x, 100.0f);
        // Both legs are passed for every kind but read back only from Turns3, where 450 must
        // arrive as the first and 4000 as the second.
        if (auto* t = dynamic_cast<S::HeavyFighter_Turns3*>(c)) {
            EXPECT_EQ(t->firstLeg, 450);
            EXPECT_EQ(t->secondLeg, 4000);
            EXPECT_EQ(t->getProgram().end, 2315);
        }
        if (auto* t = dynamic_cast<S::HeavyFighter_Turns5*>(c)) {
            EXPECT_EQ(t->getProgram().end, 2315);
        }
    }
    run(1);
}

// Three draws r1, r2, r3 of the stage source, in this order; r3 becomes x.
TEST_F(SpawnKit, RandomAxisTakesThreeDrawsAndPutsTheThirdInX) {
    // Two sources set up alike yield the same sequence: twin supplies the expected draws while
    // source is consumed by the kit. Each round must advance both equally, or the following rounds
    // fail too.
    StageRandom source, twin;
    setupStageRandom(source);
    setupStageRandom(twin);
    for (int i = 0; i < 3; ++i) {
        // Declarators in one declaration are evaluated from left to right, so r1 really is the
        // first draw. Calls placed directly in the constructor's argument list would have no
        // guaranteed order.
        const float r1 = stageSigned(twin), r2 = stageSigned(twin), r3 = stageSigned(twin);
        vek::vector4 want(r3, r2, r1, 1.0f);
        want.normalize();
        vek::vector4 axis;
        randomAxis(axis, source);
        EXPECT_EQ(axis.x, want.x) << i;
        EXPECT_EQ(axis.y, want.y) << i;
        EXPECT_EQ(axis.z, want.z) << i;
        EXPECT_EQ(axis.w, 1.0f);
        // With w at 1, a length of 1 also shows that length() leaves w out; counting it would give
        // about 1.41.
        EXPECT_NEAR(axis.length(), 1.0f, 1e-6f);
        // Guards the order check: if the first and third draws were equal, swapping x and z would
        // go unnoticed.
        EXPECT_NE(axis.x, axis.z);
    }
    // The next draw still agrees after three rounds, so randomAxis consumed as many draws as the
    // twin, nine in all, and no extra one.
    EXPECT_EQ(stageRandom(source), stageRandom(twin));
}

} // namespace
