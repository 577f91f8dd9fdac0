// The cabinet I/O object: the I/O board through the driver library, the
// control node and card readers on the JVS bus.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "arcade/io/rfid_reader.h"

class IOrbIO {
public:
    virtual ~IOrbIO() = default;
    virtual int Open() = 0;
    virtual int Close() = 0;
    virtual int GetStatus() = 0;
    virtual int GetPlayerCount() = 0;
    virtual int GetInputFeatures(int player, int32_t features[5]) = 0;
    virtual int Update() = 0;
    virtual int Release() = 0;
    virtual int GetSwitchState(int player, uint8_t record[16]) = 0;
    virtual uint32_t GetButtonWord(int index) = 0;
    virtual int GetBoardStatus() = 0;
    virtual int GetCoinCounter(int board, int slot) = 0;
    virtual int GetCoinCondition(int board, int slot) = 0;
    virtual int AddCoinCounter(int board, int slot, int delta) = 0;
    virtual int GetCoinCounterState(int board, int slot) = 0;
    virtual void SetSwapPlayers(bool swap) = 0;
    virtual bool GetSwapPlayers() = 0;
    virtual void SetSideDetectMode(int mode) = 0;
    virtual int GetSideDetectMode() = 0;
    virtual void RestartSideDetect() = 0;
    virtual int SetTimeout(uint16_t value) = 0;
    virtual int IsCardReaderBusy(int reader) = 0;
    virtual int GetCardReaderResult(int reader) = 0;
    virtual int StartCardSerialRead(int reader, uint32_t timeoutMs) = 0;
    virtual int GetCardSerial(int reader, uint8_t block[16]) = 0;
    virtual int StartCardIdRead(int reader, const uint8_t serial[8], uint32_t timeoutMs) = 0;
    virtual int GetCardId(int reader, uint8_t block[16]) = 0;
    virtual int StartCardRead(int reader, uint32_t timeoutMs) = 0;
    virtual int ResetCardReader(int reader) = 0;
    virtual int CancelCardRead(int reader) = 0;
};

enum { ORBIO_FLAG_NO_BUS = 1, ORBIO_FLAG_SOFTWARE_READER = 2 };

// One board's half of the board block.
struct OrbIOBoardHalf {
    uint32_t input[4];
    uint32_t output[4];
    uint16_t coin[2];
    int16_t coinDelta[2];
    uint32_t status;
};
struct OrbIOBoardBlock {
    OrbIOBoardHalf board[2];
};
static_assert(sizeof(OrbIOBoardBlock) == 88, "board block layout");

class OrbIO : public IOrbIO {
public:
    OrbIO();
    ~OrbIO() override;

    int Update() override;
    int GetSwitchState(int player, uint8_t record[16]) override;
    uint32_t GetButtonWord(int index) override;
    int GetBoardStatus() override;
    int GetCoinCounter(int board, int slot) override;
    int GetCoinCondition(int board, int slot) override;
    int AddCoinCounter(int board, int slot, int delta) override;
    int GetCoinCounterState(int board, int slot) override;
    void SetSwapPlayers(bool swap) override;
    bool GetSwapPlayers() override;
    void SetSideDetectMode(int mode) override;
    int GetSideDetectMode() override;
    void RestartSideDetect() override;
    int IsCardReaderBusy(int reader) override;
    int GetCardReaderResult(int reader) override;
    int StartCardSerialRead(int reader, uint32_t timeoutMs) override;
    int GetCardSerial(int reader, uint8_t block[16]) override;
    int StartCardIdRead(int reader, const uint8_t serial[8], uint32_t timeoutMs) override;
    int GetCardId(int reader, uint8_t block[16]) override;
    int StartCardRead(int reader, uint32_t timeoutMs) override;
    int ResetCardReader(int reader) override;
    int CancelCardRead(int reader) override;

    RFIDReader* cardReader() const { return reader_.get(); }

protected:
    // Player or reader index after the swap; -1 when out of range.
    int mapPlayer(int index);
    RFIDReadRecord* record(int reader);

    uint8_t switches_[2][16];
    uint32_t buttons_[4];
    int boardStatus_;
    std::unique_ptr<RFIDReader> reader_;
    RFIDReadRecord records_[2];
    int sideDetectMode_;
    bool sideDetectActive_;
    bool swapped_;
};

class OrbIO_FastIO : public OrbIO {
public:
    OrbIO_FastIO(const char* port, int flags);
    ~OrbIO_FastIO() override;

    int Open() override;
    int Close() override;
    int GetStatus() override;
    int GetPlayerCount() override;
    int GetInputFeatures(int player, int32_t features[5]) override;
    int Release() override;
    int SetTimeout(uint16_t value) override;

    virtual int Poll();
    virtual int ReadCoinCounter(int board, int slot);
    virtual int ReadCoinCondition(int board, int slot);
    virtual int AddCoinCounterDelta(int board, int slot, int delta);
    virtual int CheckCoinArguments(int board, int slot);
    virtual void SetOutputWord(int board, uint32_t value);

    // Reply hook of the bus (bus thread).
    static int ReplyHook(int node, const uint8_t* request, int requestLen, const uint8_t* reply,
                         int replyLen);

    const OrbIOBoardBlock& currentBlock() const { return current_; }

private:
    bool boardReady(int board) const;
    int onControlReply(const uint8_t* request, int requestLen, const uint8_t* reply, int replyLen);

    OrbIOBoardBlock current_;
    OrbIOBoardBlock staged_;
    bool busStarted_ = false;
    bool driverOpened_ = false;
    int flags_;
    std::string port_;
    bool firstStatusPending_ = false;
    bool polled_ = false;
    int firstPlayerCount_ = -1;
    bool configChanged_ = false;
    int stablePolls_ = 0;  // polls the changed player count has held
    int lastPlayerCount_ = -1;
    int controlStatus_ = -1;  // written by the bus thread in state 3
    bool exchangeFailed_ = false;  // the last register exchange failed
};

// Makes the process's I/O object (nothing opened) and keeps it as the global
// I/O object; null when memory runs out.
IOrbIO* CreateOrbIO(const char* port, int flags);
// The global I/O object (null when there is none).
IOrbIO* GetOrbIO();

// Button bits of input word 0 per switch-record bit (tests and the desktop cabinet).
uint32_t OrbIOInputBit(int recordByte, int bit);
