// The program's link to its cabinet I/O object: start-up and shut-down, the
// card read on reader 0 with its listener, and the coin flush at exit.
#pragma once
#include <cstdint>

class IOrbIO;
class RFIDCallback;

enum {
    CARD_READ_OK = 1,
    CARD_READ_NO_CARD = -1,
    CARD_READ_NOT_CONNECTED = -2,
    CARD_READ_ERROR = -3,
    CARD_READ_TIMEOUT = -4,
    CARD_READ_PENDING = 2,
};

class CabinetIOLink {
public:
    // Makes the I/O object for port "COM2" with no flags.
    CabinetIOLink();
    // Closes and releases the I/O object when it still exists.
    ~CabinetIOLink();
    CabinetIOLink(const CabinetIOLink&) = delete;
    CabinetIOLink& operator=(const CabinetIOLink&) = delete;

    // Opens the I/O (starting the desktop cabinet when no board is set up);
    // on success sets the bus time-out (1500). On failure the object is
    // released and the program runs without cabinet I/O, unless keep is set
    // (the next call tries again).
    bool Open(bool keep = false);
    // Closes the I/O before another program starts; false without I/O or
    // when the close was refused.
    bool Close();
    // Once a frame: update, status, read results.
    void Poll();

    void SetRFIDCallback(RFIDCallback* listener);
    void RemoveRFIDCallback(RFIDCallback* listener);
    // Starts a serial-then-ID read on reader 0; false without I/O or while busy.
    bool StartRFIDRead(uint32_t timeoutMs);
    // Takes the results of an ended read and tells the listener.
    void PollRFIDRead();
    // Hands the counted coins of board 0 slot 0 back to the board, then closes.
    void ConsumeCoins();

    IOrbIO* io;
    RFIDCallback* listener;
    bool serialPending;
    bool idPending;
    int serialResult;
    int idResult;
};

// The program's link record (made on first use).
CabinetIOLink& GetCabinetIOLink();
