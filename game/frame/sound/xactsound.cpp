/*
 * Wraps one audio engine for the whole process and keeps the music cue, the category volumes and
 * the music fade. initialise() opens the engine, resolves the categories and starts a worker
 * thread; until it succeeds, and again after Cleanup(), the play calls return without a sound. The
 * worker runs step() about every 100 ms to advance the fade and let the engine work. Separate
 * locks guard start and shutdown, the current music and the fade. Looping effects are handed out
 * as shared handles that destroy their cue when the last copy goes.
 */
#include "game/frame/sound/xactsound.h"

#include <chrono>
#include <cstdio>

using platform::audio::Bank;
using platform::audio::CueId;
using platform::audio::Engine;
using platform::audio::kInvalidIndex;
using platform::audio::Status;

namespace {

// A steady clock, so changes to the system time cannot stretch or cut a fade.
std::uint64_t tickMs() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The order must match the category enumerators, because initialise() stores the index found for
// entry i in categories_[i].
const char* const kCategoryNames[c_XactSound::kCategoryCount] = {
    "Music", "MasterSe", "Se", "Default", "Global", "amb", "ENEMY",
    "ENEMY02", "Expro", "SE02", "SE03", "SE04", "SE05", "SE06"};

// Extra time a wait for the music fade grants beyond the fade's own length.
constexpr std::uint64_t kFadeWaitMarginMs = 400;
constexpr int kStepMs = 100;

}  // namespace

// Taking the id by exchange means the cue is destroyed once, even if destroyCue() ran before. The
// engine may already be gone, and then nothing is left to do.
s_xactCueData::~s_xactCueData() {
    CueId id = cue.exchange(0);
    if (id == 0) return;
    if (auto e = engine.lock()) e->destroyCue(id);
}

// Invalid indices make setCategory() refuse until initialise() has filled them in.
c_XactSound::c_XactSound() : engine_(std::make_shared<Engine>()) {
    for (auto& c : categories_) c.store(kInvalidIndex);
}

c_XactSound::~c_XactSound() { Cleanup(); }

c_XactSound& c_XactSound::instance() {
    static c_XactSound sound;
    return sound;
}

void c_XactSound::setSoundDirectory(const std::string& dir) {
    std::lock_guard<std::mutex> lock(lock_);
    dir_ = dir;
}

void c_XactSound::setOperatorVolumes(int BGMVolume, int SEVolume) {
    std::lock_guard<std::mutex> lock(lock_);
    operatorBgm_ = BGMVolume;
    operatorSe_ = SEVolume;
}

bool c_XactSound::setCategory(int c, float v) {
    std::uint16_t idx = categories_[c].load();
    return idx != kInvalidIndex && engine_->setCategoryVolume(idx, v);
}

// Both callers hold lock_. Percentages become factors, so 80 gives 0.8, and the stored factors are
// the base for later fades and effect volumes. After the first refusal the remaining categories
// are not set.
bool c_XactSound::applyOperatorVolumes() {
    bgmVolume_.store(operatorBgm_ * 0.01f);
    seVolume_.store(operatorSe_ * 0.01f);
    bool ok = setCategory(Music, bgmVolume_.load());
    for (int c : {MasterSe, Se, amb, ENEMY, ENEMY02, Expro, SE02, SE03, SE04, SE05, SE06})
        ok = ok && setCategory(c, seVolume_.load());
    return ok;
}

void c_XactSound::restoreVolumes() {
    std::lock_guard<std::mutex> lock(lock_);
    if (ready_.load()) applyOperatorVolumes();
}

long c_XactSound::initialise() {
    std::lock_guard<std::mutex> lock(lock_);
    if (initialised_) return kAlreadyInitialised;

    Status s = engine_->open(dir_);
    if (s != Status::Ok) {
        std::fprintf(stderr, "sound: %s (%s); the game runs silent\n", engine_->lastError().c_str(),
                     platform::audio::statusText(s));
        return s == Status::NotFound ? kFileNotFound : kFail;
    }
    {
        std::lock_guard<std::mutex> bgm(bgmLock_);
        currentBgmIndex_ = kInvalidIndex;
        currentBgmCue_ = 0;
    }
    {
        std::lock_guard<std::mutex> fade(fadeLock_);
        fadeLength_ = 0;
        fadeCounter_.store(0);
        fadeRestart_ = false;
        fadeLocked_ = false;
        lastTick_ = tickMs();
    }
    // The music bank streams from files that exist once the engine is open.
    bankPrepared_.store(true);

    bool ok = true;
    for (int i = 0; i < kCategoryCount; ++i) {
        categories_[i].store(engine_->findCategory(kCategoryNames[i]));
        if (categories_[i].load() == kInvalidIndex) ok = false;
    }
    ok = ok && applyOperatorVolumes();
    if (!ok) {
        std::fprintf(stderr, "sound: the bank lacks a category or refuses a volume; the game runs silent\n");
        // Closing the engine and leaving initialised_ false lets a later call try again from the
        // start; the thread has not been started yet.
        engine_->close();
        bankPrepared_.store(false);
        return kFail;
    }

    closing_.store(false);
    finished_.store(false);
    thread_ = std::thread(&c_XactSound::threadMain, this);
    initialised_ = true;
    // Set last, so calls from other threads are turned away until everything above is in place.
    ready_.store(true);
    return kOk;
}

void c_XactSound::Cleanup() {
    std::lock_guard<std::mutex> lock(lock_);
    // Cleared first so that new calls turn back while the shutdown proceeds.
    ready_.store(false);
    if (thread_.joinable()) {
        {
            // Setting the flag under the wake lock keeps it from falling between the worker's test
            // and its wait, where the notification would be lost.
            std::lock_guard<std::mutex> w(wakeLock_);
            closing_.store(true);
        }
        wake_.notify_all();
        // The worker must be finished before the engine closes, since step() calls into it.
        // Joining with lock_ held cannot deadlock because the worker never takes that lock.
        thread_.join();
    }
    engine_->close();
    initialised_ = false;
    bankPrepared_.store(false);
    {
        std::lock_guard<std::mutex> bgm(bgmLock_);
        currentBgmIndex_ = kInvalidIndex;
        currentBgmCue_ = 0;
    }
    std::lock_guard<std::mutex> fade(fadeLock_);
    fadeLength_ = 0;
    fadeCounter_.store(0);
    fadeLocked_ = false;
}

void c_XactSound::threadMain() {
    std::unique_lock<std::mutex> w(wakeLock_);
    // The first loop waits for the music bank; both end on a shutdown request.
    while (!bankPrepared_.load() && !closing_.load()) {
        w.unlock();
        step();
        w.lock();
        wake_.wait_for(w, std::chrono::milliseconds(kStepMs), [this] { return closing_.load(); });
    }
    while (!closing_.load()) {
        w.unlock();
        step();
        w.lock();
        wake_.wait_for(w, std::chrono::milliseconds(kStepMs), [this] { return closing_.load(); });
    }
    finished_.store(true);
}

void c_XactSound::step() {
    // Negative means no fade is running. The final step of a fade yields 0, which is still
    // applied.
    float musicVolume = -1.0f;
    {
        std::lock_guard<std::mutex> fade(fadeLock_);
        if (fadeLength_ > 0) {
            std::uint64_t now = tickMs();
            // lastTick_ stands still between fades. Without this reset the first step would
            // subtract all the idle time and end the fade at once.
            if (fadeRestart_) {
                lastTick_ = now;
                fadeRestart_ = false;
            }
            // With a length of 1000 and 900 left, 100 ms more gives 800, a ratio of 0.8; at a
            // music volume of 0.5 the category is set to 0.4.
            long long counter = static_cast<long long>(fadeCounter_.load()) - static_cast<long long>(now - lastTick_);
            if (counter < 0) counter = 0;
            fadeCounter_.store(static_cast<int>(counter));
            float ratio = static_cast<float>(counter) / static_cast<float>(fadeLength_);
            if (ratio <= 0.0f) {
                fadeLength_ = 0;
                // Blocks further fades until playBgm() starts another cue.
                fadeLocked_ = true;
            }
            lastTick_ = now;
            musicVolume = ratio * bgmVolume_.load();
        }
    }
    // Done after the fade lock is released, so callers asking for a fade do not wait on the
    // engine.
    if (musicVolume >= 0.0f) setCategory(Music, musicVolume);
    engine_->doWork();
}

// The old cue is destroyed before the new name is looked up, so an unknown name leaves silence. A
// fade still in progress is not cancelled and goes on to lower the new cue.
void c_XactSound::playBgm(const std::string& cueName) {
    if (!ready_.load()) return;
    std::lock_guard<std::mutex> bgm(bgmLock_);
    if (currentBgmCue_) engine_->destroyCue(currentBgmCue_);
    currentBgmCue_ = 0;
    currentBgmIndex_ = kInvalidIndex;
    std::uint16_t idx = engine_->findCue(Bank::Music, cueName);
    if (idx == kInvalidIndex) {
        std::fprintf(stderr, "sound: no music cue \"%s\"\n", cueName.c_str());
        return;
    }
    currentBgmCue_ = engine_->play(Bank::Music, idx, true);
    if (!currentBgmCue_) {
        std::fprintf(stderr, "sound: music cue \"%s\" does not start\n", cueName.c_str());
        return;
    }
    currentBgmIndex_ = idx;
    {
        std::lock_guard<std::mutex> fade(fadeLock_);
        fadeLocked_ = false;
    }
    // A finished fade left the category at 0, and the new cue would be inaudible without this.
    setCategory(Music, bgmVolume_.load());
}

void c_XactSound::fadeOutMusic(int lengthMs) {
    if (!ready_.load() || lengthMs <= 0) return;
    std::lock_guard<std::mutex> fade(fadeLock_);
    if (fadeCounter_.load() > 0 || fadeLocked_) return;
    fadeRestart_ = true;
    fadeLength_ = lengthMs;
    fadeCounter_.store(lengthMs);
}

// Polls the counter that step() lowers. That happens only about every 100 ms, so zero can come
// late; with 500 left the wait gives up after 900 ms and returns false.
bool c_XactSound::waitForMusicFade() {
    int remaining = fadeCounter_.load();
    if (remaining <= 0) return true;
    std::uint64_t deadline = tickMs() + static_cast<std::uint64_t>(remaining) + kFadeWaitMarginMs;
    while (fadeCounter_.load() > 0) {
        if (tickMs() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Scales the operator's effect volume: 0.5 on 0.8 gives 0.4, and a negative factor restores 0.8.
// The stored volume does not change, so repeated calls do not add up.
bool c_XactSound::setSeVolume(float factor) {
    if (!ready_.load()) return false;
    float v = factor < 0.0f ? seVolume_.load() : factor * seVolume_.load();
    bool ok = true;
    // Calling setCategory() before testing ok sets every listed category even after one fails.
    for (int c : {Se, amb, ENEMY, ENEMY02, Expro, SE02, SE03, SE04, SE05, SE06}) ok = setCategory(c, v) && ok;
    return ok;
}

// The stored volumes stay as they are, so restoreVolumes() can bring the sound back.
long c_XactSound::muteAll() {
    if (!ready_.load()) return kFail;
    for (int c : {Music, MasterSe, Se, amb, ENEMY, ENEMY02, Expro, SE02, SE03, SE04, SE05, SE06})
        if (!setCategory(c, 0.0f)) return kFail;
    return kOk;
}

void c_XactSound::pauseAll() {
    if (ready_.load()) engine_->pauseCategory(categories_[Global].load(), true);
}

void c_XactSound::resumeAll() {
    if (ready_.load()) engine_->pauseCategory(categories_[Global].load(), false);
}

bool c_XactSound::isMusicPaused() const {
    if (!ready_.load()) return false;
    std::lock_guard<std::mutex> bgm(bgmLock_);
    return currentBgmCue_ && (engine_->getCueState(currentBgmCue_) & platform::audio::kCuePaused) != 0;
}

XactCueHandle c_XactSound::playSe(std::uint16_t cueIndex, bool looping) {
    if (!ready_.load() || cueIndex == kInvalidIndex) return XactCueHandle();
    if (!looping) {
        engine_->play(Bank::Effects, cueIndex, false);
        return XactCueHandle();
    }
    CueId id = engine_->play(Bank::Effects, cueIndex, true);
    // If the cue did not start, the handle is not null but holds id 0, which the other cue calls
    // treat as no cue.
    return std::make_shared<s_xactCueData>(engine_, id);
}

std::uint16_t c_XactSound::findSeCue(const std::string& name) const {
    if (!ready_.load()) return kInvalidIndex;
    return engine_->findCue(Bank::Effects, name);
}

bool c_XactSound::getSeWaveInfo(std::uint16_t cueIndex, platform::audio::WaveInfo& out) const {
    return ready_.load() && engine_->getWaveInfo(Bank::Effects, cueIndex, out);
}

bool c_XactSound::setCuePitch(const XactCueHandle& h, float value) {
    if (!h) return false;
    CueId id = h->cue.load();
    auto e = h->engine.lock();
    return id != 0 && e && e->setCueVariable(id, "Pitch", value);
}

bool c_XactSound::isCuePlaying(const XactCueHandle& h) const {
    if (!h) return false;
    CueId id = h->cue.load();
    auto e = h->engine.lock();
    return id != 0 && e &&
           (e->getCueState(id) & (platform::audio::kCuePreparing | platform::audio::kCuePlaying)) != 0;
}

// The exchange lets only one of several callers get the id, and the others receive false. The
// result is true even if the engine has gone.
bool c_XactSound::destroyCue(const XactCueHandle& h) {
    if (!h) return false;
    CueId id = h->cue.exchange(0);
    if (id == 0) return false;
    if (auto e = h->engine.lock()) e->destroyCue(id);
    return true;
}

long XactMuteAll() { return c_XactSound::instance().muteAll(); }
bool XactSetCuePitch(const XactCueHandle& h, float value) { return c_XactSound::instance().setCuePitch(h, value); }
bool XactIsCuePlaying(const XactCueHandle& h) { return c_XactSound::instance().isCuePlaying(h); }
bool XactDestroyCue(const XactCueHandle& h) { return c_XactSound::instance().destroyCue(h); }
