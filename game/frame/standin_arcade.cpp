/*
 * Answers the frame's calls to the network service, the cabinet I/O and the arcade front end with
 * fixed results and small in-memory objects. Many functions write their name to one mutex-guarded
 * list, which reads as a trace of what was called and in which order. Network messages are queued
 * and stay there until the manager is deleted, while the I/O object returns constant codes that
 * send its link down the failure path. Front-end objects sit in file-level pointers, so their
 * getters give null until the object is created. On screen, the logo scene closes at its first
 * update and opens the title panel.
 */
#include "game/frame/standin_arcade.h"

#include <algorithm>
#include <cstdio>

#include <GL/glew.h>

#include "arcade/frontend/operator_settings.h"
#include "kgui/draw.h"
#include "kgui/view.h"

namespace standin {

namespace {

// Guards g_calls, which is reached only through the three functions below; none of them calls
// another while holding the lock.
std::mutex g_callLock;
std::vector<std::string> g_calls;

} // namespace

void recordCall(const std::string& call) {
    std::lock_guard<std::mutex> lock(g_callLock);
    g_calls.push_back(call);
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on
// recording.
std::vector<std::string> standinCalls() {
    std::lock_guard<std::mutex> lock(g_callLock);
    return g_calls;
}

void clearStandinCalls() {
    std::lock_guard<std::mutex> lock(g_callLock);
    g_calls.clear();
}

// ---- network service ----

std::shared_ptr<OrbsysMessage> OrbsysMessage::Create(int kind) {
    return std::make_shared<OrbsysMessage>(kind);
}

std::shared_ptr<OrbsysMessageForUploadConfig> OrbsysMessageForUploadConfig::Create() {
    recordCall("OrbsysMessageForUploadConfig::Create");
    return std::make_shared<OrbsysMessageForUploadConfig>();
}

// A null path or a failed open returns false and keeps the image read before, because the old
// bytes are dropped only once the file is open. An empty file gives true and an empty image.
bool OrbsysMessageForUploadConfig::ReadFile(const char* path) {
    recordCall("OrbsysMessageForUploadConfig::ReadFile");
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return false;
    image_.clear();
    // The file is appended in blocks: 10000 bytes arrive as 4096, 4096 and 1808, and the next read
    // of 0 ends the loop.
    unsigned char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) image_.insert(image_.end(), buf, buf + n);
    std::fclose(f);
    return true;
}

namespace {
OrbsysMessageManager* g_manager = nullptr;
} // namespace

// Logged only when the manager is really made, so the trace shows one entry per manager and not
// one per lookup.
OrbsysMessageManager* OrbsysMessageManager::GetInstance() {
    if (!g_manager) {
        recordCall("OrbsysMessageManager::GetInstance");
        g_manager = new OrbsysMessageManager();
    }
    return g_manager;
}

// Never creates: null before the first GetInstance and again after DeleteInstance.
OrbsysMessageManager* OrbsysMessageManager::Instance() { return g_manager; }

// Deleting the manager drops the queue's references; a message that someone else still holds lives
// on.
void OrbsysMessageManager::DeleteInstance() {
    if (!g_manager) return;
    recordCall("OrbsysMessageManager::DeleteInstance");
    delete g_manager;
    g_manager = nullptr;
}

// Ignores its argument. GetInstance makes the manager when needed, so a first call logs PostInit,
// GetInstance and AddMessage(1) in that order.
void OrbsysMessageManager::PostInit(bool) {
    recordCall("OrbsysMessageManager::PostInit");
    if (OrbsysMessageManager* m = GetInstance()) m->AddMessage(OrbsysMessage::Create(1));
}

// Null messages are turned away here, which lets QueuedKinds dereference each entry unchecked. The
// call is logged before lock_ is taken, so the two mutexes are never held together.
void OrbsysMessageManager::AddMessage(const OrbsysMessagePtr& message) {
    if (!message) return;
    recordCall("OrbsysMessageManager::AddMessage(" + std::to_string(message->kind) + ")");
    std::lock_guard<std::mutex> lock(lock_);
    queue_.push_back(message);
}

// Queues kinds 14, 17 and 20 in that order. AddMessage takes lock_ for each one, so this method
// must not hold it: std::mutex cannot be locked twice by one thread.
void OrbsysMessageManager::PostStatusRequests() {
    recordCall("OrbsysMessageManager::PostStatusRequests");
    for (int kind : {14, 17, 20}) AddMessage(OrbsysMessage::Create(kind));
}

void OrbsysMessageManager::PostIncomeModeRequest() {
    recordCall("OrbsysMessageManager::PostIncomeModeRequest");
    AddMessage(OrbsysMessage::Create(39));
}

int OrbsysMessageManager::GetState() { return 0; }

bool OrbsysMessageManager::IsQueueEmpty() {
    std::lock_guard<std::mutex> lock(lock_);
    return queue_.empty();
}

size_t OrbsysMessageManager::QueueSize() {
    std::lock_guard<std::mutex> lock(lock_);
    return queue_.size();
}

std::vector<int> OrbsysMessageManager::QueuedKinds() {
    std::lock_guard<std::mutex> lock(lock_);
    std::vector<int> kinds;
    for (const OrbsysMessagePtr& m : queue_) kinds.push_back(m->kind);
    return kinds;
}

// ---- cabinet I/O ----

namespace {

// Set by CreateOrbIO and cleared by Release, so GetOrbIO gives null outside that span.
IOrbIO* g_io = nullptr;

// No board and no bus here: opening fails and the game runs without cabinet I/O.
class AbsentOrbIO : public IOrbIO {
public:
    int Open() override {
        recordCall("IOrbIO::Open");
        // Any value but 0 counts as a failed opening in CabinetIOLink::Open.
        return 6;
    }
    int Close() override {
        recordCall("IOrbIO::Close");
        // CabinetIOLink::Close reads only 6 as failure, so this 1 comes out as true there.
        return 1;
    }
    int GetStatus() override { return -1; }
    int Update() override { return 6; }
    // Ends the object's life, so the caller must drop its pointer afterwards. The global is
    // cleared only if it still refers to this object; a newer one stays registered. The trace
    // shows Release followed by Close.
    int Release() override {
        recordCall("IOrbIO::Release");
        Close();
        if (g_io == this) g_io = nullptr;
        delete this;
        return 0;
    }
    int GetCoinCounter(int, int) override { return -1; }
    // Not 0, so ConsumeCoins skips the hand-back and goes straight to closing.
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
    // A null port is logged as empty text; the link's own call appears as CreateOrbIO(COM2,0).
    recordCall(std::string("CreateOrbIO(") + (port ? port : "") + "," + std::to_string(flags) + ")");
    g_io = new AbsentOrbIO();
    return g_io;
}

IOrbIO* GetOrbIO() { return g_io; }

CabinetIOLink::CabinetIOLink() : io(CreateOrbIO("COM2", 0)) {}

// Has nothing to do when a failed Open already released the object. Otherwise the trace shows
// Close, Release and Close, since Release closes once more.
CabinetIOLink::~CabinetIOLink() {
    if (io) {
        io->Close();
        io->Release();
        io = nullptr;
    }
}

bool CabinetIOLink::Open(bool keep) {
    if (!io) return false;
    if (io->Open() != 0) {
        // With keep the object survives a failed opening and Open can be tried again. Without it
        // io becomes null, and the link's later calls find no object to work on.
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
    if (io->GetCoinCondition(0, 0) == 0) {
        io->AddCoinCounter(0, 0, io->GetCoinCounter(0, 0));
        io->Update();
    }
    io->Close();
}

CabinetIOLink& GetCabinetIOLink() {
    // Built at the first call, which is also when the I/O object is created, and destroyed at
    // program exit.
    static CabinetIOLink link;
    return link;
}

// ---- arcade front end ----

LogSystem::LogSystem() { recordCall("LogSystem::LogSystem"); }
LogSystem::~LogSystem() { recordCall("LogSystem::~LogSystem"); }

// Hands out a reference to the pointer itself, so a caller can install or clear the log system
// through it. It starts as null.
LogSystem*& GetLogSystem() {
    static LogSystem* log = nullptr;
    return log;
}

void LoadDemoData() { recordCall("LoadDemoData"); }
void FreeDemoData() { recordCall("FreeDemoData"); }

namespace {
ArcadeInput* g_input = nullptr;
CreditState* g_credits = nullptr;
ArcadeSystem* g_arcade = nullptr;
TestModeLauncher* g_launcher = nullptr;
RankingStore* g_ranking = nullptr;
ArcadeCapture* g_capture = nullptr;
} // namespace

void CreateArcadeInput() {
    recordCall("CreateArcadeInput");
    // A second call is logged but keeps the first object; the other create functions below follow
    // the same pattern.
    if (!g_input) g_input = new ArcadeInput();
}

void DestroyArcadeInput() {
    recordCall("DestroyArcadeInput");
    // Deleting null does nothing, so a repeated destroy only adds a log entry.
    delete g_input;
    g_input = nullptr;
}

ArcadeInput* GetArcadeInput() { return g_input; }

void CreditState::Create() {
    recordCall("CreditState::Create");
    if (!g_credits) g_credits = new CreditState();
}

void CreditState::Destroy() {
    recordCall("CreditState::Destroy");
    delete g_credits;
    g_credits = nullptr;
}

namespace {
// Free play needs coinsPerGroup to be 0, plus either hasCoinCredit or creditsPerGroup of 0. With 0
// coins and 2 credits per group it therefore depends on hasCoinCredit alone; with 1 coin per group
// it is never free play. Without settings the answer is false.
bool isFreePlay() {
    const OperatorSettings* s = GetOperatorSettings();
    if (!s) return false;
    return (s->hasCoinCredit || s->creditsPerGroup == 0) && s->coinsPerGroup == 0;
}
} // namespace

// In free play -1 replaces the count, so the result must not be added up or shown as a number
// unchecked.
int CreditState::GetCredits() { return isFreePlay() ? -1 : credits_; }

// The check for a positive count keeps credits_ from being taken below 0; free play leaves it
// untouched.
void CreditState::TakeCredit() {
    if (isFreePlay() || credits_ <= 0) return;
    --credits_;
}

// False in free play whatever credits_ holds; GetCredits tells the two cases apart, -1 for free
// play against 0 for no credits.
bool CreditState::CanStart() { return !isFreePlay() && credits_ > 0; }

CreditState* GetCreditState() { return g_credits; }

void ArcadeSystem::Create() {
    recordCall("ArcadeSystem::Create");
    if (!g_arcade) g_arcade = new ArcadeSystem();
}

void ArcadeSystem::Destroy() {
    recordCall("ArcadeSystem::Destroy");
    delete g_arcade;
    g_arcade = nullptr;
}

ArcadeSystem* GetArcadeSystem() { return g_arcade; }

void TestModeLauncher::Create() {
    recordCall("TestModeLauncher::Create");
    if (!g_launcher) g_launcher = new TestModeLauncher();
}

void TestModeLauncher::Destroy() {
    recordCall("TestModeLauncher::Destroy");
    delete g_launcher;
    g_launcher = nullptr;
}

// Without cabinet I/O the test switch never reads as on.
void TestModeLauncher::CheckTestSwitch() {}

TestModeLauncher* GetTestModeLauncher() { return g_launcher; }

// startHold keeps both state and duration in its sign: 0 and up while button bit 0x10 is down, -1
// and below while it is up. From -3, three calls with the button down give 0, 1, 2, and two after
// release give -1, -2. The limits of 9999 either way keep the value within int16_t. Missing input
// counts as released.
bool CheckUserExit(TestModeLauncher& launcher) {
    const ArcadeInput* in = GetArcadeInput();
    const bool start = in && (in->buttons & 0x10);
    if (start)
        launcher.startHold = launcher.startHold < 0 ? 0 : static_cast<int16_t>(std::min(launcher.startHold + 1, 9999));
    else
        launcher.startHold = launcher.startHold >= 0 ? -1 : static_cast<int16_t>(std::max(launcher.startHold - 1, -9999));
    // No user-select platform service here: the exit never fires.
    return false;
}

StatusReporter* StatusReporter::GetInstance() {
    static StatusReporter reporter;
    return &reporter;
}

// Closes the I/O object but does not release it, so the link that holds it keeps a valid pointer.
void ShutdownArcadeServices() {
    recordCall("ShutdownArcadeServices");
    if (IOrbIO* io = GetOrbIO()) io->Close();
    OrbsysMessageManager::DeleteInstance();
    ResetGameResult();
}

RankingStore* RankingStore::Create() {
    recordCall("RankingStore::Create");
    if (!g_ranking) g_ranking = new RankingStore();
    return g_ranking;
}

// Logs only when there is a store to delete, unlike the destroy functions above.
void RankingStore::Destroy() {
    if (!g_ranking) return;
    recordCall("RankingStore::Destroy");
    delete g_ranking;
    g_ranking = nullptr;
}

RankingStore* RankingStore::Instance() { return g_ranking; }

int RankingStore::FindRank(int, int) const { return 0; }

// The size counts only for the call that creates the capture; later calls get the existing object
// whatever size they pass.
ArcadeCapture* ArcadeCapture::GetInstance(int width, int height) {
    if (!g_capture) {
        recordCall("ArcadeCapture::GetInstance(" + std::to_string(width) + "x" + std::to_string(height) + ")");
        g_capture = new ArcadeCapture(width, height);
    }
    return g_capture;
}

void ArcadeCapture::DeleteInstance() {
    delete g_capture;
    g_capture = nullptr;
}

ArcadeCapture::~ArcadeCapture() {
    recordCall("ArcadeCapture::~ArcadeCapture");
    // Covers a capture deleted directly instead of through DeleteInstance, which would otherwise
    // leave the global pointing at freed memory.
    if (g_capture == this) g_capture = nullptr;
}

// Marks the slot as filled and reads no pixels; slots outside 0 to 4 are ignored.
void ArcadeCapture::ReadFrontBuffer(int slot) {
    if (slot >= 0 && slot < 5) filled[slot] = true;
}

// ---- screens ----

namespace {

// The first screen until the title panel exists.
class PlaceholderTitle : public kgui::Panel {
public:
    explicit PlaceholderTitle(kgui::Window* parent)
        : kgui::Panel(0, parent, vek::vector2(0, 0), vek::vector2(640, 480), L"STRIVALON") {
        setBackgroundColor(kgui::rgba(0.05f, 0.05f, 0.15f, 1));
        setBorderColor(kgui::rgba(0.3f, 0.3f, 0.6f, 1));
    }
    ~PlaceholderTitle() override {
        // Lets createTitlePanel make a new title after this one is gone.
        if (current == this) current = nullptr;
    }
    void draw() override {
        kgui::Panel::draw();
        glColor4f(1, 1, 1, 1);
        drawText(getText(), vek::Rect(vek::vector2(640, 400)), kgui::ALIGN_CENTER | kgui::ALIGN_MIDDLE);
        drawText(L"PRESS START", vek::Rect(vek::vector2(640, 560)), kgui::ALIGN_CENTER | kgui::ALIGN_MIDDLE);
    }
    static PlaceholderTitle* current;
};
PlaceholderTitle* PlaceholderTitle::current = nullptr;

} // namespace

// Keeps to one title at a time. Without a root view nothing is made or logged, so a later call can
// still succeed.
void createTitlePanel() {
    if (PlaceholderTitle::current) return;
    kgui::View* root = kgui::View::getRoot();
    if (!root) return;
    recordCall("createTitlePanel");
    PlaceholderTitle::current = new PlaceholderTitle(root);
}

SceneCorplogo::SceneCorplogo(kgui::Window* parent)
    : kgui::Panel(0, parent, vek::vector2(0, 0), vek::vector2(640, 480), std::wstring()) {}

SceneCorplogo* SceneCorplogo::Create(kgui::Window* parent) {
    recordCall("SceneCorplogo::Create");
    return new SceneCorplogo(parent);
}

// No logo animation: the title follows at the first update.
void SceneCorplogo::update() {
    if (handedOver_) return;
    // Set before closing and creating, so another update of this scene cannot hand over twice.
    handedOver_ = true;
    close();
    createTitlePanel();
}

SceneCoin::SceneCoin(kgui::Window* parent)
    : kgui::Window(0, parent, vek::vector2(0, 0), vek::vector2(0, 0), std::wstring()) {
    setDepth(100);
}

SceneCoin* SceneCoin::Create(kgui::Window* parent) {
    recordCall("SceneCoin::Create");
    return new SceneCoin(parent);
}

} // namespace standin
