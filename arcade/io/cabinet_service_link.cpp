/*
 * Opens the named events, pipe, shared block and mutex, and mirrors the public counters to them.
 * Other code changes those counters directly, so it has to call UpdatePendingState afterwards;
 * EndPlay and SendGameResult do that themselves. One-byte codes go out through WriteEventByte,
 * which drops them while the pipe is not valid. The block's contents are read and written only
 * under the mutex.
 */
#include "arcade/io/cabinet_service_link.h"

#include <cstring>

#include "platform/cabsvc/cabsvc.h"

using platform::cabsvc::PipeClient;
using platform::cabsvc::SharedBlock;
using platform::cabsvc::SharedEvent;
using platform::cabsvc::SharedMutex;
namespace vreg = platform::cabsvc::volatile_registry;

const char CabinetServiceLink::kPendingEvent[] = "OrbLEvent_132DEB27-291E-40e0-AFD7-B2C7FFA647FE";
const char CabinetServiceLink::kPipeUnavailableEvent[] =
    "OrbLEvent_84FADEF4-1F43-4c66-B219-883B1C0D6F90";
const char CabinetServiceLink::kPipe[] = "OrbLPipe9EA63591-AF42-4ce9-8CE1-F61D24A2C40C";
const char CabinetServiceLink::kSharedBlock[] = "OrbLMMF_a864b357682e48f8b37c9d1acd833041";
const char CabinetServiceLink::kSharedMutex[] = "OrbLMTX_a864b357682e48f8b37c9d1acd833041";
const char CabinetServiceLink::kRegistryKey[] = "SOFTWARE\\vemka\\Orbitanet";

namespace {
constexpr size_t kBlockSize = 128;
}

CabinetServiceLink::CabinetServiceLink()
    : coins(0),
      credits(0),
      openPlays(0),
      openTestModeRequests(0),
      gameResult(0),
      fifthCounter(0),
      userSelectEnable(0),
      coinCredit(1),
      resolution(0),
      pending_(new SharedEvent),
      pipeUnavailable_(new SharedEvent),
      pipe_(new PipeClient),
      block_(new SharedBlock),
      mutex_(new SharedMutex) {
    // A named event may already exist and still be set, so both are cleared before use.
    if (pending_->open(kPendingEvent)) pending_->reset();
    if (pipeUnavailable_->open(kPipeUnavailableEvent)) pipeUnavailable_->reset();
    MapSharedBlock();
    if (!pipe_->connect(kPipe)) pipeUnavailable_->set();
    if (vreg::createKey(kRegistryKey)) {
        vreg::readDword(kRegistryKey, "CoinCredit", coinCredit);
        vreg::readDword(kRegistryKey, "Resolution", resolution);
        vreg::readDword(kRegistryKey, "UserSelectEnable", userSelectEnable);
    }
    UpdatePendingState();
}

CabinetServiceLink::~CabinetServiceLink() = default;

// Tries the mutex even when the block failed. The constructor ignores the result, because later
// uses test data() and lock() themselves.
bool CabinetServiceLink::MapSharedBlock() {
    bool ok = block_->open(kSharedBlock, kBlockSize);
    return mutex_->open(kSharedMutex) && ok;
}

bool CabinetServiceLink::PipeValid() const { return pipe_->valid(); }

void CabinetServiceLink::WriteEventByte(uint8_t code) {
    if (pipe_->valid()) pipe_->write(&code, 1);
}

void CabinetServiceLink::UpdatePendingState() {
    bool pending = coins != 0 || credits != 0 || openPlays != 0 || openTestModeRequests != 0 ||
                   fifthCounter != 0;
    if (pending)
        pending_->set();
    else
        pending_->reset();
    // Without the block or the lock only the event changes; byte 1 keeps its old value.
    if (block_->data() && mutex_->lock()) {
        block_->data()[1] = pending ? 1 : 0;
        mutex_->unlock();
    }
}

bool CabinetServiceLink::EndPlay() {
    if (openPlays <= 0) return false;
    // Lowered before the update, so that ending the last play can clear the pending state:
    // openPlays 1 with the other counters at 0 becomes 0, and the event is reset.
    --openPlays;
    WriteEventByte(CABSVC_PLAY_END);
    UpdatePendingState();
    return true;
}

bool CabinetServiceLink::SendGameResult() {
    if (openTestModeRequests <= 0) return false;
    WriteEventByte(CABSVC_GAME_RESULT);
    UpdatePendingState();
    WriteGameResult(uint32_t(gameResult));
    return true;
}

bool CabinetServiceLink::WriteGameResult(uint32_t value) {
    return vreg::writeDword(kRegistryKey, "GameResult", value);
}

int32_t CabinetServiceLink::ReadSharedValue() {
    if (!block_->data() || !mutex_->lock()) return -1;
    // Byte 0 says whether bytes 4 to 7 hold a value. Both are copied under one lock so that they
    // belong together.
    uint8_t valid = block_->data()[0];
    int32_t value;
    std::memcpy(&value, block_->data() + 4, 4);
    mutex_->unlock();
    return valid ? value : -1;
}
