// A cabinet on the desk: the I/O board's register file fed from the game
// window's keyboard and pad, and "COM2" served in this process by a JVS node
// chain (control node and one card reader). Keys: 5 coin, 1 start, 9 service,
// F2 test, F3 card on/off; the lever and buttons on the game's own keys.
#pragma once
#include <cstdint>
#include <memory>

#include "arcade/io/jvs_bus.h"
#include "platform/serial/clock.h"

namespace zelbaio {
class RegisterFile;
}
namespace jvssim {
class JvsSim;
}

class DesktopCabinet {
public:
    DesktopCabinet();
    ~DesktopCabinet();
    DesktopCabinet(const DesktopCabinet&) = delete;
    DesktopCabinet& operator=(const DesktopCabinet&) = delete;

    // True unless STRIVALON_CABINET is "off", a board (STRIVALON_ZELBAIO) or
    // a "COM2" device (STRIVALON_COM2) is set up, or a register file is
    // already installed.
    static bool Enabled();
    // Starts the process's desktop cabinet when enabled; null otherwise.
    static DesktopCabinet* StartIfDefault();
    static void StopDefault();
    // The running desktop cabinet of the process, or null.
    static DesktopCabinet* Instance();

    // Installs the register file and serves "COM2". Unless a clock is set
    // for the bus, the bus's settling waits then run on the node's clock.
    // The bus waits for the node by its progress, never by a board's time-out
    // (a busy machine only makes the answers late).
    bool Start();
    void Stop();

    // An SDL 1.2 key code went down or up.
    void FeedKey(int sdlKey, bool down);
    // True once for each press of Escape since the last call.
    bool TakeEscapePress();
    // Pad state: stick position (SDL axis range) and the game's buttons 0-5 (bits 0-5).
    void FeedPad(int x, int y, uint32_t buttons, int threshold = 3200);
    // The game's key settings key0-key9 (buttons 0-5, up, down, right, left).
    void SetPlayerKeys(const int keys[10]);
    // ID block of the card that F3 presents (24 bytes as the reader sends them).
    void SetCard(const uint8_t block[24]);
    bool CardPresent() const { return cardPresent_; }

    zelbaio::RegisterFile& Registers() { return *registers_; }
    jvssim::JvsSim* Jvs() { return jvs_.get(); }

    // Time of the in-process node: it answers at once, so waits meant for
    // hardware to settle (bus reset, timed commands: sleeps of 10 ms and
    // more) take a fiftieth of their length. Shorter sleeps (the bus's polls)
    // and time itself run at the real rate, so time-outs stay real.
    class NodeClock : public platform::Clock {
    public:
        static constexpr uint32_t kSpeedUp = 50;
        static constexpr uint32_t kSettleStepMs = 10;
        void sleepMs(uint32_t ms) override;
    };

    // A node simulator's progress, for the bus: a simulator that a busy
    // machine keeps waiting is still answering.
    class NodeWatch : public JvsNodeWatch {
    public:
        explicit NodeWatch(jvssim::JvsSim& sim) : sim_(sim) {}
        uint64_t bytesTaken() override;
        uint64_t bytesSent() override;

    private:
        jvssim::JvsSim& sim_;
    };

private:
    void apply();

    NodeClock clock_;
    std::unique_ptr<NodeWatch> watch_;
    bool ownsBusClock_ = false;
    std::unique_ptr<zelbaio::RegisterFile> registers_;
    std::unique_ptr<jvssim::JvsSim> jvs_;
    int keys_[10];
    uint32_t keyBits_ = 0, padBits_ = 0;
    bool coinHeld_ = false, cardKeyHeld_ = false, cardPresent_ = false;
    bool escapeHeld_ = false;
    int escapePresses_ = 0;
    uint8_t card_[24];
    bool running_ = false;
};
