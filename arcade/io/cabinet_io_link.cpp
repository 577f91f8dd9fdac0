/*
 * Puts the cabinet's I/O board behind one shared link that opens, polls and closes it.
 * StartRFIDRead marks a serial and an id as pending; repeated Poll calls update the board and pass
 * both to the listener once the reader is idle. ConsumeCoins closes the board when done. While io
 * is null, the calls that use it do nothing or return false.
 */
#include "arcade/io/cabinet_io_link.h"

#include <cstring>

#include "arcade/io/desktop_cabinet.h"
#include "arcade/io/jvs_bus.h"
#include "arcade/io/orb_io.h"
#include "platform/serial/clock.h"

namespace {
// How long the coins' hand-back at the exit tries a board that does not answer.
constexpr uint32_t kConsumeBudgetMs = 3000;

int mapResult(int result, int okValue, int current) {
    switch (result) {
    case RFID_RESULT_OK: return okValue;
    case RFID_RESULT_NOT_CONNECTED: return CARD_READ_NOT_CONNECTED;
    case RFID_RESULT_ERROR: return CARD_READ_ERROR;
    case RFID_RESULT_TIMEOUT: return CARD_READ_TIMEOUT;
    // Keeps the result held before, which is CARD_READ_PENDING after StartRFIDRead.
    default: return current;  // cancelled
    }
}
}  // namespace

CabinetIOLink::CabinetIOLink()
    : io(CreateOrbIO("COM2", 0)),
      listener(nullptr),
      serialPending(false),
      idPending(false),
      serialResult(0),
      idResult(0) {}

CabinetIOLink::~CabinetIOLink() {
    if (io) {
        io->Close();
        io->Release();
        io = nullptr;
    }
    DesktopCabinet::StopDefault();
}

// With keep, a failed open leaves the object for another try; without it the board is released and
// later calls return false at once.
bool CabinetIOLink::Open(bool keep) {
    if (!io) return false;
    DesktopCabinet::StartIfDefault();
    if (io->Open() != 0) {
        if (keep) {
            io->Close();
        } else {
            io->Release();
            io = nullptr;
        }
        return false;
    }
    io->SetTimeout(1500);
    return true;
}

bool CabinetIOLink::Close() {
    if (!io) return false;
    int r = io->Close();
    return r == 0 || r == 1;
}

void CabinetIOLink::Poll() {
    if (!io) return;
    io->Update();
    io->GetStatus();
    PollRFIDRead();
}

void CabinetIOLink::SetRFIDCallback(RFIDCallback* l) {
    // The first listener stays until it is removed; a second one is ignored meanwhile.
    if (!listener) listener = l;
}

void CabinetIOLink::RemoveRFIDCallback(RFIDCallback* l) {
    if (listener == l) listener = nullptr;
}

bool CabinetIOLink::StartRFIDRead(uint32_t timeoutMs) {
    if (!io || io->IsCardReaderBusy(0)) return false;
    serialPending = idPending = true;
    io->StartCardRead(0, timeoutMs);
    serialResult = idResult = CARD_READ_PENDING;
    if (listener) listener->OnReadStart(this);
    return true;
}

void CabinetIOLink::PollRFIDRead() {
    if (!io) return;
    // Zeroed so that a failed read gives the listener zeros. Both arrays live only for the
    // callback, which must copy what it keeps.
    uint8_t serial[16] = {}, id[16] = {};
    bool ran = false;
    if (serialPending && !io->IsCardReaderBusy(0)) {
        int r = io->GetCardReaderResult(0);
        if (r == RFID_RESULT_OK) {
            io->GetCardSerial(0, serial);
            int32_t count;
            // A read can succeed with no card there: a zero in bytes 8 to 11 gives
            // CARD_READ_NO_CARD, while idResult still becomes CARD_READ_OK.
            std::memcpy(&count, serial + 8, 4);
            serialResult = count != 0 ? CARD_READ_OK : CARD_READ_NO_CARD;
        } else {
            serialResult = mapResult(r, CARD_READ_OK, serialResult);
        }
        serialPending = false;
        ran = true;
    }
    if (idPending && !io->IsCardReaderBusy(0)) {
        int r = io->GetCardReaderResult(0);
        if (r == RFID_RESULT_OK) io->GetCardId(0, id);
        idResult = mapResult(r, CARD_READ_OK, idResult);
        idPending = false;
        ran = true;
    }
    if (ran && listener) listener->OnReadResult(this, serial, id);
}

void CabinetIOLink::ConsumeCoins() {
    if (!io) return;
    if (io->GetCoinCondition(0, 0) == 0) {
        int count = io->GetCoinCounter(0, 0);
        if (count > 0) io->AddCoinCounter(0, 0, count);
        // A failed exchange keeps the decrease for the next one: a board that
        // answers late (a held-up owner) still takes it, one gone is let be.
        platform::Clock& clock = JvsClock();
        const uint32_t start = clock.nowMs();
        int r;
        // Updates at least once, then about 300 times at most, given the 10 ms sleep and the 3000
        // ms budget.
        do {
            r = io->Update();
            clock.sleepMs(10);
        } while ((io->GetCoinCounterState(0, 0) == 3 || r == 6) && clock.nowMs() - start < kConsumeBudgetMs);
    }
    io->Close();
}

CabinetIOLink& GetCabinetIOLink() {
    // Built on the first call and destroyed at normal process exit, where the destructor closes
    // the board.
    static CabinetIOLink link;
    return link;
}
