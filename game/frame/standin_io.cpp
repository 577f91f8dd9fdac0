/*
 * Provides an I/O object whose opening fails with 6 and a link that owns a pointer to it. The link
 * creates the object, tries to open it and, unless told to keep it, releases it on failure; after
 * that its methods run without an object. File-level g_io follows the newest object until that one
 * is released.
 */
#include "game/frame/standin_io.h"

#include <string>

#include "game/frame/standin_calls.h"

namespace standin {

namespace {

IOrbIO* g_io = nullptr;

// No board and no bus here: opening fails and the game runs without cabinet I/O.
class AbsentOrbIO : public IOrbIO {
public:
    int Open() override {
        recordCall("IOrbIO::Open");
        return 6;
    }
    int Close() override {
        recordCall("IOrbIO::Close");
        return 1;
    }
    int GetStatus() override { return -1; }
    int Update() override { return 6; }
    // Deletes the object, so pointers to it are dead after this call; g_io is cleared only when it
    // still names this one.
    int Release() override {
        recordCall("IOrbIO::Release");
        Close();
        if (g_io == this) g_io = nullptr;
        delete this;
        return 0;
    }
    int GetCoinCounter(int, int) override { return -1; }
    int GetCoinCondition(int, int) override { return 4; }
    int AddCoinCounter(int, int, int) override { return 2; }
    int GetCoinCounterState(int, int) override { return 2; }
    int SetTimeout(uint16_t) override {
        recordCall("IOrbIO::SetTimeout");
        return 0;
    }
};

} // namespace

IOrbIO* CreateOrbIO(const char* port, int flags) {
    recordCall(std::string("CreateOrbIO(") + (port ? port : "") + "," + std::to_string(flags) + ")");
    g_io = new AbsentOrbIO();
    return g_io;
}

IOrbIO* GetOrbIO() { return g_io; }

CabinetIOLink::CabinetIOLink() : io(CreateOrbIO("COM2", 0)) {}

CabinetIOLink::~CabinetIOLink() {
    if (io) {
        io->Close();
        io->Release();
        io = nullptr;
    }
}

// Once a failed opening has released the object, every further call returns false at the first
// test.
bool CabinetIOLink::Open(bool keep) {
    if (!io) return false;
    if (io->Open() != 0) {
        if (!keep) {
            io->Release();
            io = nullptr;
        }
        return false;
    }
    io->SetTimeout(1500);
    return true;
}

bool CabinetIOLink::Close() { return io && io->Close() != 6; }

void CabinetIOLink::Poll() {
    if (io) io->Update();
}

void CabinetIOLink::ConsumeCoins() {
    recordCall("CabinetIOLink::ConsumeCoins");
    if (!io) return;
    // Only condition 0 hands coins back; the 4 given above leaves just the closing.
    if (io->GetCoinCondition(0, 0) == 0) {
        io->AddCoinCounter(0, 0, io->GetCoinCounter(0, 0));
        io->Update();
    }
    io->Close();
}

CabinetIOLink& GetCabinetIOLink() {
    static CabinetIOLink link;
    return link;
}

} // namespace standin
