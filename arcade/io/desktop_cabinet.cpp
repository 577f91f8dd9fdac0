/*
 * Turns key and pad input into an input word of the register file and has an in-process JVS
 * simulator answer on COM2. StartIfDefault keeps one instance for the process. Start hooks it into
 * process-wide settings (serial override, node watch, bus clock, register file), and Stop takes
 * those out again. Key bits and pad bits are stored apart and joined in apply, so letting go of a
 * key does not drop the same direction held on the pad.
 */
#include "arcade/io/desktop_cabinet.h"

#include <SDL/SDL_keysym.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <cstring>
#include <mutex>
#include <string>

#include "arcade/io/jvs_bus.h"
#include "platform/serial/serial_line.h"
#include "platform/zelbaio/register_file.h"
#include "platform/zelbaio/zelbaio.h"
#include "sim/jvssim/jvs_sim.h"

namespace {

// Input word 0 bits of the first player (see the switch-record table).
constexpr uint32_t kTest = 0x40, kStart = 0x10, kService = 0x04;
constexpr uint32_t kUp = 0x100, kDown = 0x400, kLeft = 0x1000, kRight = 0x4000;
const uint32_t kButtons[6] = {0x10000, 0x40000, 0x100000, 0x400000, 0x1000000, 0x4000000};
// key6-key9: up, down, right, left.
const uint32_t kDirections[4] = {kUp, kDown, kRight, kLeft};
const int kDefaultKeys[10] = {SDLK_z, SDLK_x, SDLK_v, SDLK_c,     SDLK_a,
                              SDLK_s, SDLK_UP, SDLK_DOWN, SDLK_RIGHT, SDLK_LEFT};

std::mutex gMutex;
DesktopCabinet* gInstance = nullptr;

}  // namespace

uint64_t DesktopCabinet::NodeWatch::bytesTaken() { return sim_.bytesTaken(); }
uint64_t DesktopCabinet::NodeWatch::bytesSent() { return sim_.bytesSent(); }

DesktopCabinet::DesktopCabinet() : registers_(new zelbaio::RegisterFile) {
    std::memcpy(keys_, kDefaultKeys, sizeof(keys_));
    // A made-up card: a fixed test pattern, not a real card's data.
    for (int i = 0; i < 24; ++i) card_[i] = uint8_t(0xA0 + i);
}

DesktopCabinet::~DesktopCabinet() { Stop(); }

bool DesktopCabinet::Enabled() {
    const char* c = getenv("STRIVALON_CABINET");
    if (c && (std::string(c) == "off" || std::string(c) == "0")) return false;
    if (zelbaio::SharedBoardConfigured() || zelbaio::InstalledRegisterFile()) return false;
    // An empty STRIVALON_COM2 counts as not set.
    const char* com = getenv("STRIVALON_COM2");
    return !(com && *com);
}

DesktopCabinet* DesktopCabinet::StartIfDefault() {
    std::lock_guard<std::mutex> g(gMutex);
    // Asked before Enabled, which would answer false here because the running instance has
    // installed its own register file.
    if (gInstance) return gInstance;
    if (!Enabled()) return nullptr;
    DesktopCabinet* d = new DesktopCabinet;
    if (!d->Start()) {
        delete d;
        return nullptr;
    }
    gInstance = d;
    return d;
}

void DesktopCabinet::StopDefault() {
    std::lock_guard<std::mutex> g(gMutex);
    // The destructor runs Stop; pointers handed out earlier are invalid from here on.
    delete gInstance;
    gInstance = nullptr;
}

DesktopCabinet* DesktopCabinet::Instance() {
    std::lock_guard<std::mutex> g(gMutex);
    return gInstance;
}

bool DesktopCabinet::Start() {
    if (running_) return true;
    jvs_.reset(new jvssim::JvsSim({jvssim::NodeKind::Reader}));
    jvs_->setRtsWatch(false);  // nobody here reads the log as the line moves
    // No process-wide setting has been touched yet, so a failure only has to drop the simulator.
    if (!jvs_->start()) {
        jvs_.reset();
        return false;
    }
    platform::setSerialPortOverride("COM2", jvs_->devicePath(), jvs_->linesPath());
    watch_.reset(new NodeWatch(*jvs_));
    JvsSetNodeWatch(watch_.get());
    // A clock that someone else set is kept. The bus copies the clock pointer when it starts, so
    // Start must come before JvsStart for the shortened waits to apply, and the bus must be
    // stopped before this object goes away.
    ownsBusClock_ = &JvsClock() == &platform::systemClock();
    if (ownsBusClock_) JvsSetClock(&clock_);
    registers_->setBoardStatus(0, true);
    zelbaio::InstallRegisterFile(registers_.get());
    running_ = true;
    return true;
}

void DesktopCabinet::Stop() {
    if (!running_) return;
    running_ = false;
    // Removed only if it is still ours; a register file installed later by other code stays.
    if (zelbaio::InstalledRegisterFile() == registers_.get()) zelbaio::InstallRegisterFile(nullptr);
    platform::setSerialPortOverride("COM2", "");
    if (ownsBusClock_ && &JvsClock() == &clock_) JvsSetClock(nullptr);
    ownsBusClock_ = false;
    // The bus lets go of the watch first, then the watch is destroyed, and last the simulator it
    // refers to.
    JvsSetNodeWatch(nullptr);
    watch_.reset();
    if (jvs_) jvs_->stop();
    jvs_.reset();
}

void DesktopCabinet::NodeClock::sleepMs(uint32_t ms) {
    if (ms < kSettleStepMs) {
        platform::Clock::sleepMs(ms);
        return;
    }
    // A 1000 ms sleep takes 20 ms. The bus cuts its reset wait into 10 ms steps, which just reach
    // kSettleStepMs and take 200 microseconds each; a larger limit would leave them at full
    // length.
    std::this_thread::sleep_for(std::chrono::microseconds(uint64_t(ms) * 1000u / kSpeedUp));
}

// A key pressed and released between two polls of the I/O still counts once.
void DesktopCabinet::apply() { registers_->latchInputWord(0, 0, keyBits_ | padBits_); }

void DesktopCabinet::FeedKey(int key, bool down) {
    uint32_t bit = 0;
    switch (key) {
    case SDLK_5:
        // The held flag makes a repeated down event count as one coin until the key is released.
        if (down && !coinHeld_) registers_->addCoins(0, 0, 1);
        coinHeld_ = down;
        return;
    case SDLK_ESCAPE:
        if (down && !escapeHeld_) ++escapePresses_;
        escapeHeld_ = down;
        return;
    case SDLK_F3:
        // Without a simulator the card state stays as it is, so cardPresent_ matches what the
        // reader was told.
        if (down && !cardKeyHeld_ && jvs_) {
            cardPresent_ = !cardPresent_;
            if (cardPresent_)
                jvs_->presentCard(0, card_);
            else
                jvs_->removeCard(0);
        }
        cardKeyHeld_ = down;
        return;
    case SDLK_1: bit = kStart; break;
    case SDLK_9: bit = kService; break;
    case SDLK_F2: bit = kTest; break;
    default:
        // Does not stop at the first match, so a key bound twice sets both bits. Entry 8, for
        // example, takes kDirections[2], which is kRight. The fixed keys above win over these
        // bindings.
        for (int i = 0; i < 10; ++i)
            if (keys_[i] == key) bit |= i < 6 ? kButtons[i] : kDirections[i - 6];
        break;
    }
    if (!bit) return;
    keyBits_ = down ? (keyBits_ | bit) : (keyBits_ & ~bit);
    apply();
}

bool DesktopCabinet::TakeEscapePress() {
    // Presses are counted, so two between calls give true twice.
    if (escapePresses_ == 0) return false;
    --escapePresses_;
    return true;
}

void DesktopCabinet::FeedPad(int x, int y, uint32_t buttons, int threshold) {
    uint32_t bits = 0;
    // The threshold itself still counts as centred: with 3200, y = 3200 gives nothing and 3201
    // gives down.
    if (y < -threshold)
        bits |= kUp;
    else if (y > threshold)
        bits |= kDown;
    if (x > threshold)
        bits |= kRight;
    else if (x < -threshold)
        bits |= kLeft;
    for (int i = 0; i < 6; ++i)
        if (buttons & (1u << i)) bits |= kButtons[i];
    // Replaces the whole pad state, so each call must pass every button still held.
    padBits_ = bits;
    apply();
}

void DesktopCabinet::SetPlayerKeys(const int keys[10]) {
    if (keys) std::memcpy(keys_, keys, sizeof(keys_));
}

void DesktopCabinet::SetCard(const uint8_t block[24]) {
    if (!block) return;
    std::memcpy(card_, block, 24);
    // A card already on the reader is presented again with the new block; otherwise the block
    // waits for the next F3.
    if (cardPresent_ && jvs_) jvs_->presentCard(0, card_);
}
