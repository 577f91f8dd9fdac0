// Stand-ins for the network-service manager, the cabinet I/O and the arcade
// front end, with the names and signatures of their owners, until those exist.
//
// Everything lives in namespace `standin` and is brought into the names the
// frame uses (global, or strivalon:: for the title panel) by using-declarations,
// so that nothing here collides with the owners' libraries at link time.
// Replacing a block by the owner's header is a change of this file (and of
// standin_arcade.cpp) only.
//
// Behaviour: the message manager accepts and records posts; the cabinet I/O
// fails to open (6); the company-logo screen hands over at once to a
// placeholder first screen; every other hook answers "nothing to do".
// Each call the start-up and shutdown make is recorded (standinCalls()).
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kgui/window.h"

namespace standin {

// The recorded calls, in order ("OrbsysMessageManager::PostInit", ...).
void recordCall(const std::string& call);
std::vector<std::string> standinCalls();
void clearStandinCalls();

// ---- network-service messages and their manager ----

class OrbsysMessage {
public:
    explicit OrbsysMessage(int kind = 0) : kind(kind), sent(0) {}
    virtual ~OrbsysMessage() = default;
    static std::shared_ptr<OrbsysMessage> Create(int kind);

    int kind;
    uint8_t sent;
};
typedef std::shared_ptr<OrbsysMessage> OrbsysMessagePtr;

class OrbsysMessageForUploadConfig : public OrbsysMessage {
public:
    OrbsysMessageForUploadConfig() : OrbsysMessage(37) {}
    static std::shared_ptr<OrbsysMessageForUploadConfig> Create();
    // Reads the whole file; false when it cannot be opened.
    bool ReadFile(const char* path);
    size_t Size() const { return image_.size(); }

private:
    std::vector<uint8_t> image_;
};

class OrbsysMessageManager {
public:
    // Created on first use.
    static OrbsysMessageManager* GetInstance();
    // The existing manager or null.
    static OrbsysMessageManager* Instance();
    static void DeleteInstance();
    static void PostInit(bool restart = false);

    void AddMessage(const OrbsysMessagePtr& message);
    void PostStatusRequests();
    void PostIncomeModeRequest();
    int GetState();
    bool IsQueueEmpty();
    size_t QueueSize();
    // Kinds of the queued messages, head first.
    std::vector<int> QueuedKinds();

private:
    OrbsysMessageManager() = default;
    std::mutex lock_;
    std::vector<OrbsysMessagePtr> queue_;
};

// ---- cabinet I/O ----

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

// ---- arcade front end ----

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

class ArcadeCapture {
public:
    static ArcadeCapture* GetInstance(int width, int height);
    // Deletes the store (the application's end).
    static void DeleteInstance();
    ~ArcadeCapture();
    void ReadFrontBuffer(int slot);

    int width, height;
    bool enabled = false;
    bool filled[5] = {};

private:
    ArcadeCapture(int w, int h) : width(w), height(h) {}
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
    void close() override {}

private:
    explicit SceneCoin(kgui::Window* parent);
};

// Opens the first screen (a placeholder title) on the root view unless one exists.
void createTitlePanel();

} // namespace standin

using standin::ArcadeCapture;
using standin::ArcadeInput;
using standin::ArcadeSystem;
using standin::CabinetIOLink;
using standin::CheckUserExit;
using standin::CreateArcadeInput;
using standin::CreateOrbIO;
using standin::CreditState;
using standin::DestroyArcadeInput;
using standin::FreeDemoData;
using standin::GetArcadeInput;
using standin::GetArcadeSystem;
using standin::GetCabinetIOLink;
using standin::GetCreditState;
using standin::GetLogSystem;
using standin::GetOrbIO;
using standin::GetTestModeLauncher;
using standin::IOrbIO;
using standin::LoadDemoData;
using standin::LogSystem;
using standin::OrbsysMessage;
using standin::OrbsysMessageForUploadConfig;
using standin::OrbsysMessageManager;
using standin::OrbsysMessagePtr;
using standin::RankingStore;
using standin::SceneCoin;
using standin::SceneCorplogo;
using standin::ShutdownArcadeServices;
using standin::StatusReporter;
using standin::TestModeLauncher;

namespace strivalon {
using standin::createTitlePanel;
} // namespace strivalon
