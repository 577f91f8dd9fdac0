/*
 * Turns cabinet readings into a shared input record and coins into credits. PollCabinetIO fills
 * ArcadeInput, and a separate coin thread runs CoinPass, which compares the coin counts with the
 * last ones it saw and adds credits for full groups. Starting a play goes the other way:
 * TakeCredit lowers the credits and PayForPlay queues a coin decrease, which a later idle poll
 * hands to the I/O. lock_ guards credits and service coins, ArcadeInput's lock the queued
 * decrease, and wakeLock_ the stop flag.
 */
#include "arcade/frontend/cabinet_input.h"

#include <algorithm>
#include <chrono>

#include "arcade/frontend/arcade_system.h"
#include "arcade/frontend/operator_settings.h"
#include "arcade/frontend/playlog.h"
#include "arcade/frontend/testmode_launch.h"
#include "arcade/io/cabinet_io_link.h"
#include "arcade/io/cabinet_service_link.h"
#include "arcade/io/orb_io.h"

namespace {

ArcadeInput* g_input = nullptr;
CreditState* g_credits = nullptr;
std::atomic<bool> g_arcadeMode{false};
std::atomic<int> g_errorKind{0};

// Held while the coin sound runs, so SetCoinSound returns only once a running call is over; the
// sound function must not call SetCoinSound itself.
std::mutex g_soundLock;
std::function<void()> g_coinSound;

// Switch-word mask of each mapped button bit.
const uint32_t kButtonMasks[11] = {0x2000, 0x1000, 0x0800, 0x0400, 0x8000, 0x0200,
                                   0x0100, 0x0080, 0x0040, 0x0020, 0x0010};


} // namespace

ArcadeInput::ArcadeInput() { std::fill(std::begin(holdCounters), std::end(holdCounters), int16_t(-1)); }

void CreateArcadeInput() {
    if (!g_input) g_input = new ArcadeInput();
}

void DestroyArcadeInput() {
    delete g_input;
    g_input = nullptr;
}

ArcadeInput* GetArcadeInput() { return g_input; }

bool IsFreePlay() {
    const OperatorSettings& s = OperatorSettingsOrDefaults();
    // Zero coins per group alone isn't enough: with coinsPerGroup 0, creditsPerGroup 1 and
    // hasCoinCredit false this is no free play.
    return (s.hasCoinCredit || s.creditsPerGroup == 0) && s.coinsPerGroup == 0;
}

void SetArcadeMode(bool on) { g_arcadeMode = on; }
bool IsArcadeMode() { return g_arcadeMode; }

void SetCoinOverlayErrorKind(int kind) { g_errorKind = kind; }
int GetCoinOverlayErrorKind() { return g_errorKind; }

// The sign tells held from released and the size tells for how long: three held calls after a
// release give 0, 1, 2, then released calls give -1, -2. Limits at 9999 and -9999 keep the value
// from overflowing.
int16_t StepHoldCounter(int16_t c, bool held) {
    if (held) return c < 0 ? 0 : static_cast<int16_t>(std::min<int>(c + 1, 9999));
    return c >= 0 ? -1 : static_cast<int16_t>(std::max<int>(c - 1, -9999));
}

void UpdateHoldCounters(ArcadeInput& in, uint16_t padWord) {
    in.padWord = padWord;
    for (int i = 0; i < 10; ++i) in.holdCounters[i] = StepHoldCounter(in.holdCounters[i], (padWord >> i) & 1);
}

uint32_t ReadMenuButtons() {
    const ArcadeInput* in = GetArcadeInput();
    if (!in) return 0;
    if (!IsArcadeMode()) return in->padWord & 0x3f;
    const uint32_t b = in->buttons;
    uint32_t m = 0;
    // Of bits 0 and 1, and of bits 2 and 3, only the lower passes when both are set. Bit 4, the
    // one CanStart tests, is left out, so bits 5 and 6 move down to 4 and 5.
    if (b & 0x01) m |= 0x01;
    else if (b & 0x02) m |= 0x02;
    if (b & 0x04) m |= 0x04;
    else if (b & 0x08) m |= 0x08;
    if (b & 0x20) m |= 0x10;
    if (b & 0x40) m |= 0x20;
    return m;
}

bool OpenCabinetIO() { return GetCabinetIOLink().Open(); }

void CloseCabinetIO() { GetCabinetIOLink().Close(); }

void PollCabinetIO(ArcadeInput& in) {
    CabinetIOLink& link = GetCabinetIOLink();
    if (!link.io) return;
    link.Poll();   // update, status, card-read results
    in.ioClosed = 0;
    const int status = link.io->GetStatus();
    if (status == -1) {
        in.ioClosed = 1;
        return;
    }
    if (status == 1) ReadCabinetInput(in, *link.io);
}

void ReadCabinetInput(ArcadeInput& in, IOrbIO& io) {
    if (io.GetPlayerCount() > 0) {
        uint8_t sw[16] = {};
        io.GetSwitchState(0, sw);
        in.testSwitch = !in.testBlocked && (sw[0] & 0x80);
        int32_t features[5] = {};
        if (io.GetInputFeatures(0, features) == 0) {
            const int players = features[0], slots = features[1];
            bool service = false;
            for (int p = 0; p < players && p < 4; ++p) service = service || (io.GetButtonWord(p) & 0x4000);
            in.serviceSwitch = service;
            if (slots > 0) {
                const int cond = io.GetCoinCondition(0, 0);
                in.coinCondition = (cond == 1 || cond == 2) ? cond : 0;
                // The counter is read only while the condition is 0, so otherwise the coin thread
                // keeps seeing the last value read.
                if (cond == 0) {
                    in.coinCounter = io.GetCoinCounter(0, 0);
                    std::lock_guard<std::mutex> l(in.lock);
                    const bool idle = io.GetCoinCounterState(0, 0) == 0;
                    // A queued decrease takes two idle polls: the first passes it on and clears
                    // the pending flag, the next sets the amount to 0. A PayForPlay in between
                    // starts a new decrease.
                    if (in.coinDecreasePending && idle) {
                        if (in.coinDecrease > 0) io.AddCoinCounter(0, 0, in.coinDecrease);
                        in.coinDecreasePending = false;
                    } else if (!in.coinDecreasePending && idle) {
                        in.coinDecrease = 0;
                    }
                }
            }
            if (players > 0) {
                uint32_t b = 0;
                if (!in.inputBlocked && !in.testBlocked) {
                    const uint32_t word = io.GetButtonWord(0);
                    // Entry i of the mask table sets bit i: a word of 0x8000 matches entry 4 and
                    // gives 0x10, the bit the start checks test.
                    for (int i = 0; i < 11; ++i)
                        if (word & kButtonMasks[i]) b |= 1u << i;
                }
                in.buttons = b;
            }
        }
    }
    // publish to the cabinet service
    CreditState* cs = GetCreditState();
    ArcadeSystem* sys = GetArcadeSystem();
    if (!cs || !sys || !sys->serviceLink) return;
    const int credits = cs->GetCredits();
    const int coins = cs->GetTotalCoins();
    CabinetServiceLink& svc = *sys->serviceLink;
    if (svc.coins != coins || svc.credits != credits) {
        svc.coins = coins;
        svc.credits = credits;
        svc.UpdatePendingState();
    }
}

// ---- credits ----

void CreditState::Create() {
    if (!g_credits) g_credits = new CreditState();
}

void CreditState::StopCoinThread() {
    {
        std::lock_guard<std::mutex> l(wakeLock_);
        // Set under the lock that the wait uses, so the thread can't miss the wake-up between
        // testing the flag and going to sleep.
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void CreditState::Destroy() {
    CreditState* cs = g_credits;
    if (!cs) return;
    // Joined first, since the thread still uses the object.
    cs->StopCoinThread();
    g_credits = nullptr;
    delete cs;
}

CreditState* GetCreditState() { return g_credits; }

void CreditState::SetCoinSound(std::function<void()> play) {
    std::lock_guard<std::mutex> l(g_soundLock);
    g_coinSound = std::move(play);
}

void CreditState::StartCoinThread() {
    std::lock_guard<std::mutex> l(wakeLock_);
    if (started_ || stop_) return;
    started_ = true;
    thread_ = std::thread([this] { threadMain(); });
}

void CreditState::threadMain() {
    std::unique_lock<std::mutex> l(wakeLock_);
    while (!stop_) {
        // CoinPass locks wakeLock_ itself, and std::mutex can't be locked twice by one thread.
        l.unlock();
        CoinPass();
        l.lock();
        wake_.wait_for(l, std::chrono::milliseconds(15), [this] { return stop_; });
    }
}

void CreditState::CoinPass() {
    ArcadeInput* in = GetArcadeInput();
    if (!in) return;
    {
        std::lock_guard<std::mutex> l(wakeLock_);
        if (stop_) return;
    }
    const bool sw = in->serviceSwitch;
    if (sw && !serviceEdge_) {
        std::lock_guard<std::mutex> l(lock_);
        ++serviceCoins_;
    }
    serviceEdge_ = sw;

    bool arrived = false;
    const int c = in->coinCounter;
    // Last 3 and now 5 adds 2 coins to the pending ones. A fall only moves the mark, so the next
    // rise counts from the lower value.
    if (c > lastCounter_) {
        pendingCounter_ += c - lastCounter_;
        lastCounter_ = c;
        if (LogSystem* log = GetLogSystem()) log->WriteInsertCoin();
        arrived = true;
    } else if (c < lastCounter_) {
        lastCounter_ = c;
    }
    int s;
    {
        std::lock_guard<std::mutex> l(lock_);
        s = serviceCoins_;
    }
    if (s > lastService_) {
        pendingService_ += s - lastService_;
        lastService_ = s;
        if (LogSystem* log = GetLogSystem()) log->WriteInsertCoin();
        arrived = true;
    } else if (s < lastService_) {
        lastService_ = s;
    }
    if (arrived) {
        std::lock_guard<std::mutex> l(g_soundLock);
        bool stopping;
        {
            std::lock_guard<std::mutex> w(wakeLock_);
            stopping = stop_;
        }
        if (g_coinSound && !stopping) g_coinSound();
    }

    const OperatorSettings& st = OperatorSettingsOrDefaults();
    const int G = st.coinsPerGroup, K = st.creditsPerGroup;
    // Service coins are used up first: with a group of 3, 1 service and 4 counted coins pending, 1
    // and 2 are taken, 2 counted ones stay and one group's credits are added. A pass turns in one
    // group at most; the rest waits for later passes.
    if (G > 0 && pendingService_ + pendingCounter_ >= G) {
        const int fromService = std::min(G, pendingService_);
        pendingService_ -= fromService;
        pendingCounter_ -= G - fromService;
        AddCredits(K);
    }
}

void CreditState::AddCredits(int n) {
    {
        std::lock_guard<std::mutex> w(wakeLock_);
        if (stop_) return;
    }
    std::lock_guard<std::mutex> l(lock_);
    credits_ += n;
}

void CreditState::AddServiceCoin() {
    std::lock_guard<std::mutex> l(lock_);
    ++serviceCoins_;
}

void CreditState::SetServiceCoins(int n) {
    std::lock_guard<std::mutex> l(lock_);
    serviceCoins_ = n;
}

int CreditState::GetServiceCoins() {
    std::lock_guard<std::mutex> l(lock_);
    return serviceCoins_;
}

// Coins already turned into credits still count here until PayForPlay takes them off.
int CreditState::GetTotalCoins() {
    const ArcadeInput* in = GetArcadeInput();
    std::lock_guard<std::mutex> l(lock_);
    return (in ? in->coinCounter.load() : 0) + serviceCoins_;
}

int CreditState::GetCredits() {
    if (IsFreePlay()) return -1;
    std::lock_guard<std::mutex> l(lock_);
    return credits_;
}

bool CreditState::CanStart() {
    if (IsFreePlay()) {
        const ArcadeInput* in = GetArcadeInput();
        return in && (in->buttons & 0x10);
    }
    std::lock_guard<std::mutex> l(lock_);
    return credits_ > 0;
}

bool CreditState::HasCredit() {
    if (IsFreePlay()) return true;
    std::lock_guard<std::mutex> l(lock_);
    return credits_ >= 1 || credits_ == -1;
}

void CreditState::TakeCredit() {
    if (IsFreePlay()) return;
    {
        std::lock_guard<std::mutex> l(lock_);
        if (credits_ <= 0) return;
        --credits_;
    }
    // Called after the lock is released, because PayForPlay takes lock_ too.
    PayForPlay();
}

void CreditState::PayForPlay() {
    if (IsFreePlay()) return;
    const int G = OperatorSettingsOrDefaults().coinsPerGroup;
    int shortfall;
    {
        // read and written in one go: a coin counted meanwhile is not lost
        std::lock_guard<std::mutex> l(lock_);
        // With a group of 3 and 1 service coin, that coin is used and a shortfall of 2 is queued
        // for the I/O.
        if (serviceCoins_ >= G) {
            serviceCoins_ -= G;
            shortfall = 0;
        } else {
            shortfall = G - serviceCoins_;
            serviceCoins_ = 0;
        }
    }
    if (ArcadeInput* in = GetArcadeInput()) {
        std::lock_guard<std::mutex> l(in->lock);
        // a decrease not yet sent takes the new coins too, so none is lost;
        // one in flight is already with the I/O
        if (in->coinDecreasePending) {
            in->coinDecrease += shortfall;
        } else {
            in->coinDecrease = shortfall;
            in->coinDecreasePending = true;
        }
    }
}

// ---- user-select exit ----

bool IsUserSelectActive() {
    return !IsFreePlay() && OperatorSettingsOrDefaults().userSelectEnable && GetCoinOverlayErrorKind() == 0;
}

static int32_t sharedValue() {
    ArcadeSystem* sys = GetArcadeSystem();
    return sys && sys->serviceLink ? sys->serviceLink->ReadSharedValue() : -1;
}

bool IsUserSelectTimeUp() { return IsUserSelectActive() && sharedValue() == 0; }

int GetUserSelectSeconds() {
    if (!IsUserSelectActive()) return -1;
    const int32_t v = sharedValue();
    // Tested before the unsigned division, which would turn -1 into 4294967. Partial seconds are
    // cut off, so 999 gives 0 here while IsUserSelectTimeUp still waits for the value 0 itself.
    if (v == -1) return -1;
    return static_cast<int>(static_cast<uint32_t>(v) / 1000u);
}

bool CheckUserExit(TestModeLauncher& launcher) {
    const ArcadeInput* in = GetArcadeInput();
    // Stepped before the early returns, so the hold is tracked even in calls that can't exit.
    launcher.startHold = StepHoldCounter(launcher.startHold, in && (in->buttons & 0x10));
    const ArcadeSystem* sys = GetArcadeSystem();
    if (!OperatorSettingsOrDefaults().userSelectEnable || (sys && sys->playing) || IsFreePlay()) return false;
    CreditState* cs = GetCreditState();
    if (cs && cs->GetTotalCoins() > 0) return false;
    // The counters are 0 on the first held step, so both the start button and pad bit 4 must be
    // held for at least two steps.
    if (in && launcher.startHold > 0 && in->holdCounters[4] > 0) return true;
    return IsUserSelectTimeUp();
}
