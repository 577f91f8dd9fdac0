// Cabinet I/O object and its link: the board is absent, opening fails (6).
//
// Stands in until its owner exists, with the owner's names and signatures. It
// lives in namespace `standin` and reaches the frame's names through
// using-declarations, so it never collides with the owner's library. To swap:
// make this header include the owner's header (and nothing else), delete the
// matching .cpp.
#pragma once
#include <cstdint>

namespace standin {

class IOrbIO {
public:
    virtual ~IOrbIO() = default;
    virtual int Open() = 0;
    virtual int Close() = 0;
    virtual int GetStatus() = 0;
    virtual int Update() = 0;
    virtual int Release() = 0;
    virtual int GetCoinCounter(int board, int slot) = 0;
    virtual int GetCoinCondition(int board, int slot) = 0;
    virtual int AddCoinCounter(int board, int slot, int delta) = 0;
    virtual int GetCoinCounterState(int board, int slot) = 0;
    virtual int SetTimeout(uint16_t value) = 0;
};

// Makes the process's I/O object (nothing opened) and keeps it as the global one.
IOrbIO* CreateOrbIO(const char* port, int flags);
// The global I/O object (null when there is none).
IOrbIO* GetOrbIO();

class CabinetIOLink {
public:
    // Makes the I/O object for port "COM2" with no flags.
    CabinetIOLink();
    ~CabinetIOLink();
    CabinetIOLink(const CabinetIOLink&) = delete;
    CabinetIOLink& operator=(const CabinetIOLink&) = delete;

    // Opens the I/O; on success sets the time-out 1500, on failure releases
    // the object (the program then runs without cabinet I/O).
    bool Open(bool keep = false);
    bool Close();
    void Poll();
    // Hands the counted coins of board 0 slot 0 back to the board, then closes.
    void ConsumeCoins();

    IOrbIO* io;
};
CabinetIOLink& GetCabinetIOLink();

} // namespace standin

using standin::CabinetIOLink;
using standin::CreateOrbIO;
using standin::GetCabinetIOLink;
using standin::GetOrbIO;
using standin::IOrbIO;
