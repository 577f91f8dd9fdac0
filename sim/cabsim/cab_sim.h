// The cabinet's platform service as far as the game sees it: takes the event
// bytes from its pipe, keeps the time value in the shared block, seeds the
// registry values (in the registry store of the data directory, which the game
// shares) and reads back the game result.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/cabsvc/cabsvc.h"

namespace cabsim {

class CabSim {
public:
    CabSim() = default;
    ~CabSim();
    bool start();
    void stop();

    // Event bytes received so far.
    std::vector<uint8_t> received() const;
    // Waits (real time) until n bytes have come in.
    bool waitFor(size_t n, int timeoutMs = 2000) const;

    void setSharedValue(bool valid, int32_t ms);
    uint8_t pendingByte() const;
    bool pendingEvent();
    bool pipeUnavailableEvent();

    static bool seedRegistry(uint32_t coinCredit, uint32_t resolution, uint32_t userSelect);
    static bool gameResult(uint32_t& value);
    // Removes the shared objects' names (the game creates them).
    static void removeObjects();

private:
    void run();
    platform::cabsvc::PipeServer server_;
    platform::cabsvc::SharedBlock block_;
    platform::cabsvc::SharedMutex mutex_;
    platform::cabsvc::SharedEvent pending_, unavailable_;
    mutable std::mutex lock_;
    std::vector<uint8_t> received_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace cabsim
