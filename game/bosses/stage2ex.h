/*
 * Declares the boss as one BossBase object that keeps plain pointers to its layers, core,
 * generators, bits and shafts. Control runs on two levels: the boss has its own state functions
 * from entry to escape, while each Bit and each Shaft carries a Machine that runs one of its
 * member functions as the current state. perFrame resumes the script, and the script's requests
 * come back through the private methods that take a lua_State. The escape countdown follows a
 * plain flag, escapeRuns_, which the boss answers with whenever the base class asks.
 */
#pragma once
// The boss of the extra stage 02: a spinning lattice around a core, with
// eight generators that fire bouncing lasers and break as the core weakens,
// four bits that leave their docks and fire lasers, and four shafts with
// blaster launchers. Its script ("resource/arcade/script/boss2ex.nut")
// decides the attacks through the natives below; the code keeps the entry,
// the phases, the escape timer, the defeat and the escape.
#include <cstdint>

#include "game/bosses/framework.h"
#include "game/bosses/stage1.h"
#include "game/enemies/loopcue.h"
#include "game/objects/weapons.h"
#include "game/script/scriptvm.h"

namespace strivalon {
namespace stage2ex {

extern const char* const kScriptPath;

// The launchers' shot.
typedef strivalon::Blaster Blaster;

// Fighters on one of two shared turning paths, mirrored on demand.
class Fighter_Turn : public stage1::Fighter_Path {
public:
    // path is clamped to 0 or 1.
    Fighter_Turn(int32_t path, bool mirrorX, bool mirrorY);

protected:
    vek::BezierCurve& path() override;

private:
    int32_t path_;
};

class Boss : public BossBase {
public:
    // Parts with their own state machine: a member function and its frame.
    template <class T>
    struct Machine {
        // Null until the first set, and run does nothing in that time.
        void (T::*state)() = nullptr;
        int32_t frame = 0;
        // Restarts the frame count together with the state, so a state function can time its steps
        // from its own beginning. Setting the state that is already active restarts it as well.
        void set(void (T::*s)()) {
            state = s;
            frame = 0;
        }
        bool in(void (T::*s)()) const { return state == s; }
        // Makes one call to the current state and leaves frame untouched, so the counting has to
        // happen in the state function or its owner. A state may call set on its own machine while
        // it runs: the rest of the old function still finishes, and the new one gets its first
        // call from the next run.
        void run(T* self) {
            if (state) (self->*state)();
        }
    };

    // Hit and crushed as the stage 1 core is.
    class Core : public stage1::Boss::Core {
    public:
        explicit Core(float maxLife);
        // The qualified name makes this a direct call to the HaveInvincibleMode version, so an
        // updateGlow defined in a class between that one and this Core is skipped.
        void updateGlow() override { HaveInvincibleMode<ChildEnemy>::updateGlow(); }
        void draw() override;
        float getMaxLife() const { return maxLife_; }

    private:
        float maxLife_;
    };

    class CoreParts : public ChildGround {
    public:
        // The empty body drops the message before the base class sees it, so hits sent to these
        // parts cost them no life.
        void onDamage(DamageMessage*) override {}
        void draw() override;
    };

    class Generator : public SpinningCube<HaveParent<HavePosition<IEffect>>> {
    public:
        Generator(float threshold, const vek::vector4& direction);
        void onUpdate(UpdateMessage* m) override;
        void draw() override;
        void setFireInterval(int32_t frames) { fireInterval_ = frames; }
        // Breaks below the threshold; true when it broke now.
        bool checkBreak(float ratio);
        // Starts false. checkBreak reports only the moment of breaking, so code that needs the
        // lasting condition asks here.
        bool isBroken() const { return broken_; }
        int32_t getFireInterval() const { return fireInterval_; }
        float getThreshold() const { return threshold_; }

    private:
        vek::vector4 colour_{-1.0f, -1.0f, -1.0f, 1.0f};
        float threshold_;
        bool broken_ = false;
        int32_t fireInterval_ = -1;
        vek::vector4 direction_;
        int32_t frame_ = 0;
    };

    typedef stage1::Boss::BoundLaser BoundLaser;

    // A bit is an Enemy that steers a group of separate objects: four parts, an engine and a
    // laser. Its own onDamage is empty, so damage messages sent to the bit itself have no effect;
    // the JetEngine has a separate onDamage and its own count of hits.
    class Bit : public HaveVelocity<HaveDirection<Enemy>> {
    public:
        class Parts : public ChildGround {
        public:
            void draw() override;
            void show(bool on);
            bool visible = true;
            vek::vector4 emission{0.0f, 0.0f, 0.0f, 1.0f};
        };

        class JetEngine : public HaveDirection<HaveInvincibleMode<ChildEnemy>> {
        public:
            JetEngine();
            void onDamage(DamageMessage* m) override;
            void onUpdate(UpdateMessage* m) override;
            void updateGlow() override;
            void draw() override;
            void show(bool on);
            void reset();
            int32_t getHits() const { return hits_; }
            // Hidden at first, unlike Parts, whose flag starts true.
            bool visible = false;

        private:
            int32_t hits_ = 10;
        };

        explicit Bit(int32_t slot);
        void onUpdate(UpdateMessage* m) override;
        void onDamage(DamageMessage*) override {}
        // The unparented flying body goes with the bit.
        void onDestroy(DestroyMessage* m) override;
        void onKill(KillMessage* m) override;
        void draw() override;
        // Empty, so the bit skips whatever bound check its base class would make here.
        void checkBound() override {}

        void open();
        void openWithShaft();
        void close();
        void closeWithShaft();
        void search();
        void shootLaser();
        void flash();
        void explode();

        bool isDocked() const { return docked_; }
        int32_t getSlot() const { return slot_; }
        JetEngine* getEngine();
        // The index is not checked and must be 0 to 3, in the order A, B, C, D.
        Parts* getPart(int i) const { return parts_[i]; }
        // Compares member function pointers, for example inState(&Bit::searching). The state
        // functions are public, so code outside the class can name them in such a test.
        bool inState(void (Bit::*s)()) const { return machine_.in(s); }

        void follow();
        void opening();
        void openingWithShaft();
        void closing();
        void closingWithShaft();
        void flashing();
        void searching();
        void shooting();
        void exploding();
        // A state that does nothing. It differs from having no state at all, because
        // inState(&Bit::idle) can then be true.
        void idle() {}

    private:
        bool isLive(GameObject* o) const;
        void beginOpen(const char* sound, bool engineShown);
        void beginClose(const char* sound);
        void dock();
        void placeC(const vek::vector4& p);
        void faceC(const vek::vector4& d);
        vek::vector4 axisA();
        vek::vector4 positionA();
        vek::vector4 positionC();
        void openC(float reach, float phase);

        int32_t slot_;
        bool docked_ = true;
        Parts* parts_[4] = {};   // A, B, C, D
        // Has one entry for each pointer in parts_, under the same index. The engine and the laser
        // have their own serials in the same way.
        int32_t serials_[4] = {};
        JetEngine* engine_ = nullptr;
        int32_t engineSerial_ = 0;
        Laser* laser_ = nullptr;
        int32_t laserSerial_ = 0;
        vek::vector4 saved_;
        Machine<Bit> machine_;
    };

    class Shaft : public ChildGround {
    public:
        class Bar : public ChildGround {
        public:
            void draw() override;
            void onCollide(CollideMessage* m) override;
            void show(bool on);
            bool visible = true;
        };
        class Launcher : public HaveDirection<ChildEnemy> {
        public:
            Launcher();
            void draw() override;
            void fire();
            bool visible = true;
        };

        Shaft();
        void onUpdate(UpdateMessage* m) override;
        void draw() override;
        void extend();
        void retract();
        void fire();
        void showBar();
        Bar* getBar() const { return bar_; }
        Launcher* getLauncher(int i) const { return launchers_[i]; }
        // Works as Bit::inState does, so holding, extending, retracting and firing can be told
        // apart from outside.
        bool inState(void (Shaft::*s)()) const { return machine_.in(s); }

        void holding();
        void extending();
        void retracting();
        void firing();
        // An empty state that inState can still recognise, as in Bit.
        void idle() {}

    private:
        Bar* bar_ = nullptr;
        // All eight entries are null until they are filled, and getLauncher returns the entry
        // without checking the index.
        Launcher* launchers_[8] = {};
        vek::vector4 saved_;
        Machine<Shaft> machine_;
    };

    // Builds the boss with the script at scriptPath (none when it cannot be loaded).
    explicit Boss(const char* scriptPath = kScriptPath);
    ~Boss() override;
    void onUpdate(UpdateMessage* m) override;
    void onKill(KillMessage* m) override;
    void draw() override;
    float getDrawPriority() override { return 9.0f; }

    void stateEntry();
    void statePhase1();
    void statePhase2();
    void stateDestroyed();
    void stateEscape();

    // Inspection.
    Core* getStage2exCore() const { return static_cast<Core*>(getCore()); }
    Generator* getGenerator(int i) const { return generators_[i]; }
    Bit* getBit(int i) const { return bits_[i]; }
    Shaft* getShaft(int i) const { return shafts_[i]; }
    CoreParts* getCorePart(int i) const { return coreParts_[i]; }
    RotLayer* getOuterLayer() const { return outer_; }
    ChildRotLayer* getSpinLayer() const { return spin_; }
    ChildLayer* getInnerLayer() const { return inner_; }
    ScriptVM& getScript() { return script_; }
    bool escapeCounterRuns() const { return escapeRuns_; }
    float getSpinSpeed() const { return spinSpeed_; }
    const LoopCue& getCue() const { return cue_; }
    bool inEntry() const { return inState(&Boss::stateEntry); }
    bool inPhase1() const { return inState(&Boss::statePhase1); }
    bool inPhase2() const { return inState(&Boss::statePhase2); }

protected:
    void clearDeadParts() override;
    void countFrame() override;
    // Returns the flag alone, with no look at the core. Code that changes escapeRuns_ therefore
    // decides by itself whether the countdown runs.
    bool escapeCountdownRuns() override { return escapeRuns_; }
    // Gives the script one resume for each perFrame call, so the script's progress is tied to how
    // often the base class calls this.
    void perFrame() override { script_.resume(); }
    bool keepsEnemy(GameObject* o) override;
    bool clearsGround(GameObject* o) override;

private:
    // Static, so it can be called for a base class argument before the members of the boss are
    // constructed.
    static vek::vector4& gaugeColour();
    void bindNatives();
    void readConfig();
    float coreRatio();
    int spawn(lua_State* L, int kind);

    // The natives (see the script contract in game/script/scriptvm.h).
    int nativeFunc(lua_State* L);
    int nativeFunc2(lua_State* L);
    int syncAppear(lua_State* L);
    int mediumBlock(lua_State* L);
    int largeBlock(lua_State* L);
    int fighter(lua_State* L);
    int frand(lua_State* L);
    int irand(lua_State* L);
    int type01(lua_State* L);
    int type02(lua_State* L);
    int type04(lua_State* L);
    int type05(lua_State* L);
    int type09a(lua_State* L);
    int rotateSpeed(lua_State* L);
    int bitOpen(lua_State* L);
    int bitClose(lua_State* L);
    int bitSearch(lua_State* L);
    int bitOpenWithShaft(lua_State* L);
    int bitCloseWithShaft(lua_State* L);
    int bitShootLaser(lua_State* L);
    int bitFlash(lua_State* L);
    int shaftFire(lua_State* L);
    int syncPhase1(lua_State* L);
    int syncPhase2(lua_State* L);
    int setInvincible(lua_State* L);
    int showShaft(lua_State* L);
    int getCoreLife(lua_State* L);
    int genBeginShoot(lua_State* L);
    int genEndShoot(lua_State* L);
    int escaping(lua_State* L);
    int numAliveEngine(lua_State* L);
    int resumeEscapeCounter(lua_State* L);
    int pauseEscapeCounter(lua_State* L);

    // The arrays start out null and their getters check neither index nor pointer. Valid indices
    // are 0 to 7 for generators, 0 to 9 for core parts, and 0 to 3 for bits and shafts.
    Generator* generators_[8] = {};
    CoreParts* coreParts_[10] = {};
    Bit* bits_[4] = {};
    Shaft* shafts_[4] = {};
    RotLayer* outer_ = nullptr;
    ChildRotLayer* spin_ = nullptr;
    ChildLayer* inner_ = nullptr;
    bool outerRetained_ = false;
    // True from construction, so the countdown is allowed to run until something clears the flag.
    bool escapeRuns_ = true;
    bool broke_ = false;
    float spinTarget_ = 1.0f, spinStart_ = 0.0f, spinSpeed_ = 0.0f;
    int32_t rampCounter_ = 0;
    vek::vector4 escapeStart_;
    LoopCue cue_{"se032"};
    // As the last member declared it is destroyed first, once the destructor body has finished,
    // while the other members still exist. Moving it up would change that order.
    ScriptVM script_;
};

} // namespace stage2ex
} // namespace strivalon
