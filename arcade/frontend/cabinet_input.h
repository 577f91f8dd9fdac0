// The cabinet input state (mapped buttons, test and service switches, coin
// counter and decrease, hold counters) and the coins-and-credits record with
// its coin thread.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class IOrbIO;
class TestModeLauncher;

struct ArcadeInput {
    ArcadeInput();

    std::atomic<uint32_t> buttons{0};         // mapped bits 0..10 of button word 0
    std::atomic<int32_t> coinCounter{0};      // coin counter 0 of board 0
    std::atomic<bool> serviceSwitch{false};
    std::atomic<bool> testSwitch{false};
    std::atomic<int32_t> ioClosed{0};         // 1 when the I/O reported -1
    std::atomic<int32_t> coinCondition{0};    // 0 normal, 1 or 2 as reported
    int16_t holdCounters[10];                 // press/release counters of pad bits 0..9
    uint16_t padWord = 0;                     // last pad word given to the hold counters
    bool inputBlocked = false;                // coin mechanism error: buttons stay 0
    bool testBlocked = false;                 // cabinet I/O error: buttons 0, test switch off

    std::mutex lock;                          // guards the two below
    bool coinDecreasePending = false;
    int32_t coinDecrease = 0;
};

void CreateArcadeInput();
void DestroyArcadeInput();
ArcadeInput* GetArcadeInput();

// True when neither coins nor credits count (operator settings).
bool IsFreePlay();

// Arcade mode (the "target_config" cabinet): the menu mask comes from the
// cabinet's buttons instead of the pad word.
void SetArcadeMode(bool on);
bool IsArcadeMode();

// Once a frame: the I/O's update, the card-read poll and the input read.
void PollCabinetIO(ArcadeInput& in);
void ReadCabinetInput(ArcadeInput& in, IOrbIO& io);
void UpdateHoldCounters(ArcadeInput& in, uint16_t padWord);
// One step of a hold counter: 0 on the press, then up to 9999; -1 on the
// release, then down to -9999.
int16_t StepHoldCounter(int16_t counter, bool held);
// The 6-bit menu mask (up 0x01, down 0x02, left 0x04, right 0x08, button 1
// 0x10, button 2 0x20).
uint32_t ReadMenuButtons();

bool OpenCabinetIO();
void CloseCabinetIO();

class CreditState {
public:
    // Makes the record; the coin thread waits until StartCoinThread.
    static void Create();
    // Stops and joins the coin thread, then deletes the record.
    static void Destroy();

    void StartCoinThread();
    // Ends and joins the coin thread (Destroy does it too); it cannot be started again.
    void StopCoinThread();
    // One pass of the coin thread (tests drive it by hand).
    void CoinPass();

    void AddCredits(int n);
    void AddServiceCoin();
    void SetServiceCoins(int n);
    int GetServiceCoins();
    int GetTotalCoins();
    // Credits available; -1 in free play.
    int GetCredits();
    bool CanStart();
    bool HasCredit();
    void TakeCredit();
    void PayForPlay();

    // Sound of a new coin ("se001"); set by the game frame.
    static void SetCoinSound(std::function<void()> play);

private:
    CreditState() = default;
    void threadMain();

    std::mutex lock_;
    int serviceCoins_ = 0;
    int credits_ = 0;

    // coin thread
    std::thread thread_;
    std::mutex wakeLock_;
    std::condition_variable wake_;
    bool started_ = false;
    bool stop_ = false;
    int lastService_ = 0;
    int lastCounter_ = 0;
    int pendingService_ = 0;
    int pendingCounter_ = 0;
    bool serviceEdge_ = false;
};
CreditState* GetCreditState();

// The user-select exit of a multi-title cabinet.
bool CheckUserExit(TestModeLauncher& launcher);
bool IsUserSelectActive();
bool IsUserSelectTimeUp();
int GetUserSelectSeconds();
// Error kind the coin overlay reports (0 none, 1 I/O, 2 coin mechanism).
void SetCoinOverlayErrorKind(int kind);
int GetCoinOverlayErrorKind();
