#pragma once
// The boss of the extra stage 04: a revolving drum (the core) with four
// launchers, each with its own attack. The player's weapons cannot hurt the
// core; the homing sub-cores that the script makes wear it down when they
// are rammed into it. The script ("resource/arcade/script/boss4ex.nut")
// picks the drum's motion, the attacks, the spawns and the sub-cores; the
// code keeps the entry, the phases, the escape timer, the defeat, the
// escape and the ring of lock blocks.
#include <cstdint>

#include "game/bosses/framework.h"
#include "game/bosses/stage1.h"
#include "game/enemies/fighter.h"
#include "game/enemies/mines.h"
#include "game/enemies/shell.h"
#include "game/objects/spin.h"
#include "game/objects/weapons.h"
#include "game/script/scriptvm.h"

namespace strivalon {
namespace stage4ex {

extern const char* const kScriptPath;

// Launcher 0's mine: thrown, slowing down, bursting hard after 6 seconds.
class BurstMine : public strivalon::BurstMine {
public:
    BurstMine();
    void chase() override;
};

// The launchers' and the shells' shot.
typedef strivalon::Blaster Blaster;

// One turning path, mirrored on demand.
class Fighter_Turn : public stage1::Fighter_Path {
public:
    using Fighter_Path::Fighter_Path;

protected:
    vek::BezierCurve& path() override;
};

// Waits, turns 45 degrees away from the side it came from, waits, turns
// again, flies on.
class Fighter_Turn2 : public Fighter_Controler {
public:
    explicit Fighter_Turn2(float speed) : speed_(speed) {}
    void onConstruct(ConstructMessage* m) override;
    void onUpdate(UpdateMessage* m) override;
    int32_t getPhase() const { return phase_; }

protected:
    // Turns the heading by degrees and flies along it.
    void turn(float degrees);
    float speed_;
    float sign_ = 1.0f;
    int32_t phase_ = 0;
    int32_t frame_ = 0;
};

// Waits, turns toward the player for half a second, then speeds up.
class Fighter_Turn3 : public Fighter_Turn2 {
public:
    using Fighter_Turn2::Fighter_Turn2;
    void onUpdate(UpdateMessage* m) override;
};

// The shell's blaster run on a shorter clock.
class Shell_BlasterCustom : public Shell_Blaster {
public:
    using Shell_Blaster::Shell_Blaster;
};

class Boss : public BossBase {
public:
    class ICore {
    public:
        virtual ~ICore() = default;
        virtual float getCharge() = 0;
        virtual void createSubCore(float x, float y) = 0;
    };

    class Core;
    class CoreLauncher;

    // Boxes of the drum and of the launchers; solid once the core is charged.
    class CoreParts : public ChildGround {
    public:
        explicit CoreParts(Core* core);
        void onUpdate(UpdateMessage* m) override;
        void onCollide(CollideMessage* m) override;
        void onDamage(DamageMessage*) override {}
        void draw() override;

    private:
        Core* core_;
        int32_t coreSerial_;
    };

    // The drum with the boss's life. Its matrix is its own (in world
    // coordinates); its layer only ends its life.
    class Core : public ICore, public BossCore<HaveSpinAttrib<HavePosition<HaveInvincibleMode<Enemy>>>> {
        typedef BossCore<HaveSpinAttrib<HavePosition<HaveInvincibleMode<Enemy>>>> Base;

    public:
        typedef void (Core::*State)();

        explicit Core(float maxLife);
        void onUpdate(UpdateMessage* m) override;
        void onDamage(DamageMessage* m) override;
        void draw() override;
        float getCharge() override { return charge_; }
        void createSubCore(float x, float y) override;

        // Turns the drum to launcher i's angle (0, 90, 180, 270) the short
        // way, following the player; other indexes are ignored.
        void faceLauncher(int64_t i);
        void setSpinSpeed(float degrees);
        void setMovement(State s);
        void setShooting(State s);
        bool inMovement(State s) const { return movement_ == s; }
        bool inShooting(State s) const { return shooting_ == s; }
        // Collision and invincibility together, with the glow flash.
        void setVulnerable(bool on);

        float getMaxLife() const { return maxLife_; }
        CoreLauncher* getLauncher(int i) const { return launchers_[i]; }
        CoreParts* getPart(int i) const { return parts_[i]; }
        int32_t getTargetAngle() const { return targetAngle_; }
        int32_t getStartAngle() const { return startAngle_; }

        void initialSpin();
        void holdAngle();
        void freeSpin() {}
        void trackPlayer();
        void sweepUpDown();
        void turnToLauncher();
        void shootColumn();
        void shootRow();
        void shootFan();

    private:
        void forgetDeadParts();
        void approach(float x, float y, float step);
        bool shotFrame() const { return shootFrame_ >= 3 && shootFrame_ <= 12; }

        float maxLife_;
        float charge_ = 0.0f;
        CoreParts* parts_[2] = {};
        CoreLauncher* launchers_[4] = {};
        int32_t targetAngle_ = 0, startAngle_ = 0;
        float spinTarget_ = 1.0f, spinStart_ = 0.0f;
        int32_t ramp_ = 0;
        State movement_ = &Core::initialSpin;
        int32_t moveFrame_ = 0;
        State shooting_ = nullptr;
        int32_t shootFrame_ = 0;
    };

    class CoreLauncher : public HaveSpinAttrib<ChildEnemy> {
    public:
        typedef void (CoreLauncher::*State)();

        // Launcher 1's laser: fades out after a second.
        class TimerLaser : public Laser {
        public:
            explicit TimerLaser(GameObject* owner) : Laser(owner) {}
            void onUpdate(UpdateMessage* m) override;
            int32_t getCountdown() const { return countdown_; }

        private:
            int32_t countdown_ = 60;
        };

        CoreLauncher(Core* core, int32_t index);
        void setPosition(const vek::vector4& p) override;
        void onUpdate(UpdateMessage* m) override;
        void onDamage(DamageMessage*) override {}
        void draw() override;

        void raiseBarrel(float seconds);
        void lowerBarrel(float seconds);
        void startShooting(float seconds);
        void breakDown();
        void repair();

        int32_t getIndex() const { return index_; }
        bool isBroken() const { return broken_; }
        bool inState(State s) const { return state_ == s; }
        CoreParts* getBarrel(int i) const { return barrels_[i]; }

        void idle() {}
        void turningBarrel();
        void shooting();

    private:
        void turnBarrel(float target, float seconds);
        vek::vector4 shake(float size);
        vek::vector4 worldXAxis();

        Core* core_;
        int32_t coreSerial_;
        int32_t index_;
        CoreParts* barrels_[2] = {};
        vek::vector4 home_;
        float startAngle_ = 0.0f, targetAngle_ = 0.0f;
        int32_t duration_ = 1;
        int32_t frame_ = 0;
        int32_t shots_ = 0;
        State state_ = &CoreLauncher::idle;
        bool broken_ = false;
        TimerLaser* laser_ = nullptr;
    };

    // A homing block; rammed fast into a solid it deals 250, and into the
    // core it breaks.
    class SubCore : public SpinningBlockAttrib<HaveInvincibleMode<Ground>> {
        typedef SpinningBlockAttrib<HaveInvincibleMode<Ground>> Base;

    public:
        explicit SubCore(Core* core);
        void onUpdate(UpdateMessage* m) override;
        void onCollide(CollideMessage* m) override;
        void onKill(KillMessage* m) override;
        void updateGlow() override;
        int32_t getFractionCount() override;
        void draw() override;
        Core* getOwner() const;

    private:
        Core* core_;
        int32_t coreSerial_;
        vek::vector4 target_;
        int32_t frame_ = 0;
        bool counted_ = true;
    };

    class LockBlockManager;

    class LockBlock : public HaveDirection<HaveVelocity<ChildEnemy>> {
    public:
        LockBlock(LockBlockManager* manager, const vek::vector4& target);
        void onUpdate(UpdateMessage* m) override;
        void onDestroy(DestroyMessage* m) override;
        void draw() override;
        void startMoving() { move_ = 1; }
        int32_t getMove() const { return move_; }
        void leaveManager() { manager_ = nullptr; }

    private:
        vek::vector4 target_;
        LockBlockManager* manager_;
        int32_t move_ = 0;
        int32_t frame_ = 0;
        float alpha_ = 0.0f;
    };

    // The ring of up to eight lock blocks around the player. The boss's end
    // clears it (its blocks then forget it).
    class LockBlockManager {
    public:
        static constexpr int kSlots = 8;
        // A new ring of n blocks around p; the old one goes first. n below 0
        // or above the slots is ignored.
        void lockPlayer(int64_t n, const vek::vector4& p);
        void updateRing();
        void clearRing();
        void forget(LockBlock* b);
        int32_t getPhase() const { return phase_; }
        int32_t getFrame() const { return frame_; }
        int32_t liveBlocks() const;
        LockBlock* getBlock(int i) const { return blocks_[i]; }

    private:
        int32_t phase_ = 0;
        int32_t n_ = 0;
        int32_t frame_ = 0;
        LockBlock* blocks_[kSlots] = {};
    };

    // Builds the boss with the script at scriptPath (none when it cannot be loaded).
    explicit Boss(const char* scriptPath = kScriptPath);
    ~Boss() override;
    void onDestroy(DestroyMessage* m) override;
    void onKill(KillMessage* m) override;
    void draw() override;

    void stateEntry();
    void statePhase1();
    void statePhase2() {}
    void stateDestroyed();
    void stateEscape();

    // Inspection.
    Core* getStage4exCore() const { return static_cast<Core*>(getCore()); }
    Layer* getTopLayer() const { return top_; }
    ChildRotLayer* getRotLayer() const { return rot_; }
    LockBlockManager& getRing() { return ring_; }
    ScriptVM& getScript() { return script_; }
    bool inEntry() const { return inState(&Boss::stateEntry); }
    bool inPhase1() const { return inState(&Boss::statePhase1); }
    bool inPhase2() const { return inState(&Boss::statePhase2); }
    // Live sub-cores in the program.
    static int32_t subCoreCount();

protected:
    void clearDeadParts() override;
    bool escapeCountdownRuns() override;
    void perFrame() override;
    bool keepsEnemy(GameObject* o) override;
    bool clearsGround(GameObject* o) override;

private:
    static vek::vector4& gaugeColour();
    void bindNatives();
    void cleanUp(int32_t invincibleFrames);
    CoreLauncher* launcher(lua_State* L);
    float coreRatio();

    // The natives (see the script contract in game/script/scriptvm.h).
    int test(lua_State* L);
    int rand(lua_State* L);
    int setInvincible(lua_State* L);
    int setRotateSpeed(lua_State* L);
    int moveStop(lua_State* L);
    int moveRotate(lua_State* L);
    int bodyUp(lua_State* L);
    int moveTracing(lua_State* L);
    int moveUpdown(lua_State* L);
    int launcherUp(lua_State* L);
    int launcherDown(lua_State* L);
    int launcherShoot(lua_State* L);
    int lockPlayer(lua_State* L);
    int launcherExpload(lua_State* L);
    int launcherRepaire(lua_State* L);
    int coreShootX(lua_State* L);
    int coreShootY(lua_State* L);
    int coreShootRadiant(lua_State* L);
    int type01(lua_State* L);
    int type02(lua_State* L);
    int type03(lua_State* L);
    int type04(lua_State* L);
    int type05(lua_State* L);
    int type08(lua_State* L);
    int type09(lua_State* L);
    int syncAppear(lua_State* L);
    int syncPhase1(lua_State* L);
    int syncPhase2(lua_State* L);
    int getCoreLife(lua_State* L);
    int escaping(lua_State* L);
    int createSubCore(lua_State* L);
    int numSubCore(lua_State* L);

    Layer* top_ = nullptr;
    ChildRotLayer* rot_ = nullptr;
    bool topRetained_ = false;
    LockBlockManager ring_;
    vek::vector4 escapeStart_;
    ScriptVM script_;
};

} // namespace stage4ex
} // namespace strivalon
