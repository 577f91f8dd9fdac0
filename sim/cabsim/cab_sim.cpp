/*
 * Plays the service side of the game's pipe, shared block, mutex and events. A started instance
 * runs a thread that polls the pipe and appends the bytes to a list, which readers copy under
 * lock_. The shared block is guarded separately, by the named shared mutex. The registry helpers
 * are static and need no started instance.
 */
#include "sim/cabsim/cab_sim.h"

#include <chrono>
#include <cstring>

namespace cabsim {

namespace {
const char kPending[] = "OrbLEvent_132DEB27-291E-40e0-AFD7-B2C7FFA647FE";
const char kUnavailable[] = "OrbLEvent_84FADEF4-1F43-4c66-B219-883B1C0D6F90";
const char kPipe[] = "OrbLPipe9EA63591-AF42-4ce9-8CE1-F61D24A2C40C";
const char kBlock[] = "OrbLMMF_a864b357682e48f8b37c9d1acd833041";
const char kMutex[] = "OrbLMTX_a864b357682e48f8b37c9d1acd833041";
const char kKey[] = "SOFTWARE\\vemka\\Orbitanet";
namespace vreg = platform::cabsvc::volatile_registry;
}  // namespace

CabSim::~CabSim() { stop(); }

bool CabSim::start() {
    if (!server_.listen(kPipe)) return false;
    // If one of the objects fails to open, the pipe server is closed again, so a failed start does
    // not keep listening.
    if (!block_.open(kBlock, 128) || !mutex_.open(kMutex) || !pending_.open(kPending) ||
        !unavailable_.open(kUnavailable)) {
        server_.close();
        return false;
    }
    stop_ = false;
    thread_ = std::thread([this] { run(); });
    return true;
}

void CabSim::stop() {
    stop_ = true;
    // The thread polls server_, so it must have ended before the server is closed.
    if (thread_.joinable()) thread_.join();
    server_.close();
}

void CabSim::run() {
    std::vector<uint8_t> got;
    while (!stop_) {
        got.clear();
        if (server_.poll(got, 5) > 0) {
            // Taken only once bytes are in hand, so readers are not held up while the pipe is
            // polled.
            std::lock_guard<std::mutex> g(lock_);
            received_.insert(received_.end(), got.begin(), got.end());
        }
    }
}

std::vector<uint8_t> CabSim::received() const {
    std::lock_guard<std::mutex> g(lock_);
    return received_;
}

bool CabSim::waitFor(size_t n, int timeoutMs) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (received().size() >= n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A last look after the deadline catches bytes that came during the final sleep; with a
    // timeout of 0 it is the only look.
    return received().size() >= n;
}

void CabSim::setSharedValue(bool valid, int32_t ms) {
    if (!mutex_.lock()) return;
    // Byte 0 is the valid flag and bytes 4 to 7 hold the value in host byte order. Both change
    // under one lock, so a reader holding the mutex sees a matching pair.
    block_.data()[0] = valid ? 1 : 0;
    std::memcpy(block_.data() + 4, &ms, 4);
    mutex_.unlock();
}

uint8_t CabSim::pendingByte() const {
    // 0xFF reports that the mutex could not be taken.
    if (!const_cast<platform::cabsvc::SharedMutex&>(mutex_).lock()) return 0xFF;
    uint8_t v = block_.data()[1];
    const_cast<platform::cabsvc::SharedMutex&>(mutex_).unlock();
    return v;
}

bool CabSim::pendingEvent() { return pending_.isSet(); }
bool CabSim::pipeUnavailableEvent() { return unavailable_.isSet(); }

bool CabSim::seedRegistry(uint32_t coinCredit, uint32_t resolution, uint32_t userSelect) {
    return vreg::writeDword(kKey, "CoinCredit", coinCredit) &&
           vreg::writeDword(kKey, "Resolution", resolution) &&
           vreg::writeDword(kKey, "UserSelectEnable", userSelect);
}

bool CabSim::gameResult(uint32_t& value) { return vreg::readDword(kKey, "GameResult", value); }

void CabSim::removeObjects() {
    for (const char* name : {kPending, kUnavailable, kBlock, kMutex}) {
        platform::cabsvc::SharedBlock b;
        if (b.open(name, 1, false)) b.unlink();
    }
}

}  // namespace cabsim
