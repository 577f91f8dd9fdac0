// A fake cabinet I/O and a private data and runtime directory with loaded
// operator settings and the front end's records.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "arcade/frontend/arcade_system.h"
#include "arcade/frontend/cabinet_input.h"
#include "arcade/frontend/operator_settings.h"
#include "arcade/frontend/playlog.h"
#include "arcade/frontend/testmode_launch.h"
#include "arcade/io/cabinet_io_link.h"
#include "arcade/io/cabinet_service_link.h"
#include "arcade/io/orb_io.h"
#include "platform/datadir/datadir.h"

// Input values are plain fields that a test changes between frames. Calls that are not needed here
// answer 0, and the only thing recorded is the coin decreases.
class FakeIO : public IOrbIO {
public:
    int status = 1, players = 1, slots = 1;
    uint8_t switch0 = 0;
    uint32_t words[4] = {};
    int coinCounter = 0, coinCondition = 0, counterState = 0;
    std::vector<int> added;   // AddCoinCounter deltas

    int Open() override { return 0; }
    int Close() override { return 0; }
    int GetStatus() override { return status; }
    int GetPlayerCount() override { return players; }
    int GetInputFeatures(int, int32_t f[5]) override {
        f[0] = players;
        f[1] = slots;
        return 0;
    }
    int Update() override { return 0; }
    int Release() override { return 0; }
    int GetSwitchState(int, uint8_t r[16]) override {
        // Only the first of the 16 bytes is written; the others stay as the caller left them.
        r[0] = switch0;
        return 0;
    }
    uint32_t GetButtonWord(int i) override { return i >= 0 && i < 4 ? words[i] : 0; }
    int GetBoardStatus() override { return 0; }
    int GetCoinCounter(int, int) override { return coinCounter; }
    int GetCoinCondition(int, int) override { return coinCondition; }
    int AddCoinCounter(int, int, int d) override {
        // The counter itself is left alone, so a test that wants the board to pay down has to
        // lower coinCounter.
        added.push_back(d);
        return 0;
    }
    int GetCoinCounterState(int, int) override { return counterState; }
    void SetSwapPlayers(bool) override {}
    bool GetSwapPlayers() override { return false; }
    void SetSideDetectMode(int) override {}
    int GetSideDetectMode() override { return 0; }
    void RestartSideDetect() override {}
    int SetTimeout(uint16_t) override { return 0; }
    int IsCardReaderBusy(int) override { return 0; }
    int GetCardReaderResult(int) override { return 0; }
    int StartCardSerialRead(int, uint32_t) override { return 0; }
    int GetCardSerial(int, uint8_t[16]) override { return 0; }
    int StartCardIdRead(int, const uint8_t[8], uint32_t) override { return 0; }
    int GetCardId(int, uint8_t[16]) override { return 0; }
    int StartCardRead(int, uint32_t) override { return 0; }
    int ResetCardReader(int) override { return 0; }
    int CancelCardRead(int) override { return 0; }
};

class FrontEndTest : public ::testing::Test {
protected:
    // The directories and environment come first, because the settings and records created below
    // are to find the private folder and not a real one. The process id in the IPC name keeps test
    // programs that run side by side apart.
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array.
        char tmpl[] = "/tmp/frontend-XXXXXX";
        dir = mkdtemp(tmpl);
        data = dir + "/data";
        std::filesystem::create_directories(data);
        setenv("STRIVALON_RUNTIME_DIR", dir.c_str(), 1);
        setenv("STRIVALON_IPC_NS", ("t" + std::to_string(getpid())).c_str(), 1);
        setenv("STRIVALON_DATA_DIR", data.c_str(), 1);
        platform::setDataDir(data);
        // Points at the loaded record itself, so a test's change to a setting needs no further
        // call.
        settings = &LoadOperatorSettings();
        CreditState::Create();
        ArcadeSystem::Create();
        CreateArcadeInput();
        // The fake stands in for the link's own driver, which goes.
        CabinetIOLink& link = GetCabinetIOLink();
        if (link.io && link.io != &io) link.io->Release();
        link.io = &io;
    }
    // The link lets go of the fake first, since io is a member and dies with the fixture. The log
    // is deleted before the folder, because it still writes a line on destruction.
    void TearDown() override {
        GetCabinetIOLink().io = nullptr;
        CreditState::Destroy();  // its coin thread reads the input record
        DestroyArcadeInput();
        ArcadeSystem::Destroy();
        delete GetLogSystem();
        GetLogSystem() = nullptr;
        platform::setDataDir("");
        std::error_code ec;
        // The overload with an error code does not throw for file system errors, so a failed
        // removal does not fail the test.
        std::filesystem::remove_all(dir, ec);
    }
    // One frame of the coin overlay and one pass of the coin thread.
    void frame(uint16_t pad = 0) {
        // The order matters: polling fills the input record, the hold counters step from it, and
        // the coin pass reads it last. A change to io therefore shows in buttons and credits after
        // one call.
        PollCabinetIO(*GetArcadeInput());
        UpdateHoldCounters(*GetArcadeInput(), pad);
        GetCreditState()->CoinPass();
    }
    // Sets how many coins make a group and how many credits a group gives: (2, 1) is two coins for
    // one credit, (0, 0) is free play.
    void coinGroups(int coins, int credits) {
        settings->coinsPerGroup = coins;
        settings->creditsPerGroup = credits;
        settings->hasCoinCredit = false;
    }

    std::string dir, data;
    FakeIO io;
    OperatorSettings* settings = nullptr;
};
