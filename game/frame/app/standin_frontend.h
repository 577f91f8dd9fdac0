// Arcade front end: records, hooks, ranking store and the first screens.
//
// Stands in until its owner exists, with the owner's names and signatures. It
// lives in namespace `standin` and reaches the frame's names through
// using-declarations, so it never collides with the owner's library. To swap:
// make this header include the owner's header (and nothing else), delete the
// matching .cpp. The title panel's `strivalon::createTitlePanel` goes with
// the panels.
#pragma once
#include <cstdint>
#include <string>

#include "arcade/frontend/sprites/capture.h"
#include "kgui/window.h"

namespace standin {

class LogSystem {
public:
    LogSystem();
    ~LogSystem();
    void WritePlayDemo() {}
};
// The play log (null before start-up and after shutdown).
LogSystem*& GetLogSystem();

void LoadDemoData();
void FreeDemoData();

struct ArcadeInput {
    uint32_t buttons = 0;
    bool testSwitch = false;
    bool serviceSwitch = false;
};
void CreateArcadeInput();
void DestroyArcadeInput();
ArcadeInput* GetArcadeInput();

class CreditState {
public:
    static void Create();
    static void Destroy();
    // Credits available; -1 in free play.
    int GetCredits();
    void TakeCredit();
    bool CanStart();

private:
    int credits_ = 0;
};
CreditState* GetCreditState();

class ArcadeSystem {
public:
    static void Create();
    static void Destroy();
    bool playing = false;
};
ArcadeSystem* GetArcadeSystem();

class TestModeLauncher {
public:
    static void Create();
    static void Destroy();
    // Starts the operator menu when the test switch is on (and ends the
    // process); returns at once otherwise.
    void CheckTestSwitch();

    std::string directory = "testmode";
    std::string program = "VnQTestModeOrbitaR.exe";
    int16_t startHold = -1;
};
TestModeLauncher* GetTestModeLauncher();

// The user-select exit; true when the program should end.
bool CheckUserExit(TestModeLauncher& launcher);

class StatusReporter {
public:
    static StatusReporter* GetInstance();
    void Step() { ++frames_; }

private:
    uint32_t frames_ = 0;
};

// Closes the cabinet I/O, deletes the message manager, writes GameResult.
void ShutdownArcadeServices();

class RankingStore {
public:
    // Creates the folder "d:/ranking" and the store.
    static RankingStore* Create();
    // Deletes the store and clears the pointers to it.
    static void Destroy();
    static RankingStore* Instance();
    int FindRank(int level, int value) const;
};

class SceneCorplogo : public kgui::Panel {
public:
    static SceneCorplogo* Create(kgui::Window* parent);
    void update() override;
    void draw() override {}

private:
    explicit SceneCorplogo(kgui::Window* parent);
    bool handedOver_ = false;
};

class SceneCoin : public kgui::Window {
public:
    static SceneCoin* Create(kgui::Window* parent);
    // Polls the cabinet I/O once a frame.
    void update() override;
    void close() override {}

private:
    explicit SceneCoin(kgui::Window* parent);
};

// Opens the first screen (a placeholder title) on the root view unless one exists.
void createTitlePanel();

} // namespace standin

using standin::ArcadeInput;
using standin::ArcadeSystem;
using standin::CheckUserExit;
using standin::CreateArcadeInput;
using standin::CreditState;
using standin::DestroyArcadeInput;
using standin::FreeDemoData;
using standin::GetArcadeInput;
using standin::GetArcadeSystem;
using standin::GetCreditState;
using standin::GetLogSystem;
using standin::GetTestModeLauncher;
using standin::LoadDemoData;
using standin::LogSystem;
using standin::RankingStore;
using standin::SceneCoin;
using standin::SceneCorplogo;
using standin::ShutdownArcadeServices;
using standin::StatusReporter;
using standin::TestModeLauncher;

namespace strivalon {
using standin::createTitlePanel;
} // namespace strivalon
