// The game's sound engine: two banks (music streamed, effects in memory), the
// sound categories with the operator's volumes, a sound thread that steps the
// music fade and the engine's housekeeping every 100 ms, and cue handles.
//
// The operator volumes (BGMVolume, SEVolume of the operator settings, in
// percent) are given before the start; the game's start-up passes them from
// the operator-settings record (GetOperatorSettings(), arcade/frontend):
//   c_XactSound::instance().setOperatorVolumes(s->bgmVolume, s->seVolume);
//   c_XactSound::instance().initialise();
// The banks are described by "manifest.txt" in the sound directory. Callers
// that wait for the music fade use waitForMusicFade, which is bounded.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/audio/engine.h"

// One started cue that a caller keeps; releasing the last handle destroys it.
struct s_xactCueData {
    s_xactCueData(std::weak_ptr<platform::audio::Engine> e, platform::audio::CueId id) : engine(std::move(e)), cue(id) {}
    ~s_xactCueData();
    s_xactCueData(const s_xactCueData&) = delete;
    s_xactCueData& operator=(const s_xactCueData&) = delete;

    std::weak_ptr<platform::audio::Engine> engine;
    std::atomic<platform::audio::CueId> cue;
};
// An empty handle stands for a sound that nobody keeps.
typedef std::shared_ptr<s_xactCueData> XactCueHandle;

class c_XactSound {
public:
    // Result codes of initialise.
    static constexpr long kOk = 0;
    static constexpr long kAlreadyInitialised = 1;
    static constexpr long kFileNotFound = static_cast<long>(static_cast<std::int32_t>(0x80070002u));
    static constexpr long kFail = static_cast<long>(static_cast<std::int32_t>(0x80004005u));
    static constexpr int kCategoryCount = 14;

    c_XactSound();
    virtual ~c_XactSound();
    c_XactSound(const c_XactSound&) = delete;
    c_XactSound& operator=(const c_XactSound&) = delete;

    // The process-wide instance.
    static c_XactSound& instance();

    // Directory of the banks; "resource/arcade/sound/" unless changed.
    void setSoundDirectory(const std::string& dir);
    // Operator volumes in percent (100 = full), used by the next initialise.
    void setOperatorVolumes(int BGMVolume, int SEVolume);

    long initialise();
    void Cleanup();
    // True after a complete start; every request below does nothing otherwise.
    bool isReady() const { return ready_.load(); }

    void playBgm(const std::string& cueName);
    void fadeOutMusic(int lengthMs);
    bool isMusicFading() const { return fadeCounter_.load() > 0; }
    int getFadeCounter() const { return fadeCounter_.load(); }
    // Waits while the music fades, at most the fade's remaining length plus a
    // margin; false when the wait was cut short.
    bool waitForMusicFade();

    bool setSeVolume(float factor);
    void pauseAll();
    void resumeAll();
    bool isMusicPaused() const;
    XactCueHandle playSe(std::uint16_t cueIndex, bool looping);

    // Effects bank lookups.
    std::uint16_t findSeCue(const std::string& name) const;
    bool getSeWaveInfo(std::uint16_t cueIndex, platform::audio::WaveInfo& out) const;

    // Base volumes (0..1); the coin overlay sets both to 0 on a cabinet error.
    float getBgmVolume() const { return bgmVolume_.load(); }
    float getSeVolume() const { return seVolume_.load(); }
    void setBgmVolume(float v) { bgmVolume_.store(v); }
    void setSeBaseVolume(float v) { seVolume_.store(v); }

    long muteAll();
    // The operator's volumes again, after muteAll and zero base volumes.
    void restoreVolumes();
    bool setCuePitch(const XactCueHandle& h, float value);
    bool isCuePlaying(const XactCueHandle& h) const;
    bool destroyCue(const XactCueHandle& h);

private:
    enum Category {
        Music, MasterSe, Se, Default, Global, amb, ENEMY, ENEMY02, Expro, SE02, SE03, SE04, SE05, SE06
    };
    bool setCategory(int c, float v);
    bool applyOperatorVolumes();  // under lock_
    void step();  // one fade step, then the engine's housekeeping
    void threadMain();

    std::shared_ptr<platform::audio::Engine> engine_;
    std::string dir_ = "resource/arcade/sound/";
    int operatorBgm_ = 100, operatorSe_ = 100;

    std::uint16_t currentBgmIndex_ = platform::audio::kInvalidIndex;
    platform::audio::CueId currentBgmCue_ = 0;
    std::atomic<std::uint16_t> categories_[kCategoryCount];
    std::atomic<float> bgmVolume_{1.0f}, seVolume_{1.0f};

    // Fade fields: written under fadeLock_, the counter also read without it.
    mutable std::mutex fadeLock_;
    int fadeLength_ = 0;
    std::atomic<int> fadeCounter_{0};
    bool fadeRestart_ = false;
    bool fadeLocked_ = false;
    std::uint64_t lastTick_ = 0;

    std::mutex lock_;  // start, shutdown and the bank-ready flag
    std::thread thread_;
    std::mutex wakeLock_;
    std::condition_variable wake_;
    std::atomic<bool> closing_{false};
    std::atomic<bool> finished_{false};
    bool initialised_ = false;
    std::atomic<bool> bankPrepared_{false};
    std::atomic<bool> ready_{false};
    mutable std::mutex bgmLock_;  // current music
};

long XactMuteAll();
bool XactSetCuePitch(const XactCueHandle& h, float value);
bool XactIsCuePlaying(const XactCueHandle& h);
bool XactDestroyCue(const XactCueHandle& h);
