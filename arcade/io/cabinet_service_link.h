// Reports to the cabinet's platform service: one-byte event codes on its
// pipe, a reports-pending event, a 128-byte shared block and volatile
// registry values.
#pragma once
#include <cstdint>
#include <memory>

namespace platform {
namespace cabsvc {
class SharedEvent;
class SharedBlock;
class SharedMutex;
class PipeClient;
}  // namespace cabsvc
}  // namespace platform

enum {
    CABSVC_PLAY_START = 0,
    CABSVC_CONTINUE = 4,
    CABSVC_PLAY_END = 8,
    CABSVC_TEST_MODE = 12,
    CABSVC_GAME_RESULT = 14,
};

class CabinetServiceLink {
public:
    static const char kPendingEvent[];
    static const char kPipeUnavailableEvent[];
    static const char kPipe[];
    static const char kSharedBlock[];
    static const char kSharedMutex[];
    static const char kRegistryKey[];

    CabinetServiceLink();
    ~CabinetServiceLink();
    CabinetServiceLink(const CabinetServiceLink&) = delete;
    CabinetServiceLink& operator=(const CabinetServiceLink&) = delete;

    // Sets the pending event and byte 1 of the shared block from the counters.
    void UpdatePendingState();
    // Ends an open play (event 8): false when none is open.
    bool EndPlay();
    // Reports the game result after a test-mode request (event 14 and
    // "GameResult"): false without one.
    bool SendGameResult();
    bool WriteGameResult(uint32_t value);
    // The service's time value (ms), or -1 when it has none.
    int32_t ReadSharedValue();
    // Writes one event code when the pipe is open.
    void WriteEventByte(uint8_t code);
    bool PipeValid() const;

    // Kept up to date by the coin and credit handling (both written together).
    int32_t coins;
    int32_t credits;
    int32_t openPlays;
    int32_t openTestModeRequests;
    int32_t gameResult;
    int32_t fifthCounter;  // never raised by the game
    // Read at construction.
    uint32_t userSelectEnable;
    uint32_t coinCredit;
    uint32_t resolution;

private:
    bool MapSharedBlock();

    std::unique_ptr<platform::cabsvc::SharedEvent> pending_;
    std::unique_ptr<platform::cabsvc::SharedEvent> pipeUnavailable_;
    std::unique_ptr<platform::cabsvc::PipeClient> pipe_;
    std::unique_ptr<platform::cabsvc::SharedBlock> block_;
    std::unique_ptr<platform::cabsvc::SharedMutex> mutex_;
};
