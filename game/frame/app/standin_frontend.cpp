#include "game/frame/app/standin_frontend.h"

#include <algorithm>

#include <GL/glew.h>

#include "arcade/frontend/operator_settings.h"
#include "arcade/net/orbsys_message_manager.h"
#include "game/frame/app/standin_calls.h"
#include "game/frame/app/standin_io.h"
#include "kgui/draw.h"
#include "kgui/view.h"

namespace standin {

LogSystem::LogSystem() { recordCall("LogSystem::LogSystem"); }
LogSystem::~LogSystem() { recordCall("LogSystem::~LogSystem"); }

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
} // namespace

void CreateArcadeInput() {
    recordCall("CreateArcadeInput");
    if (!g_input) g_input = new ArcadeInput();
}

void DestroyArcadeInput() {
    recordCall("DestroyArcadeInput");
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
bool isFreePlay() {
    const OperatorSettings* s = GetOperatorSettings();
    if (!s) return false;
    return (s->hasCoinCredit || s->creditsPerGroup == 0) && s->coinsPerGroup == 0;
}
} // namespace

int CreditState::GetCredits() { return isFreePlay() ? -1 : credits_; }

void CreditState::TakeCredit() {
    if (isFreePlay() || credits_ <= 0) return;
    --credits_;
}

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

// The test switch is read by the front end, which is not here yet.
void TestModeLauncher::CheckTestSwitch() {}

TestModeLauncher* GetTestModeLauncher() { return g_launcher; }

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

void RankingStore::Destroy() {
    if (!g_ranking) return;
    recordCall("RankingStore::Destroy");
    delete g_ranking;
    g_ranking = nullptr;
}

RankingStore* RankingStore::Instance() { return g_ranking; }

int RankingStore::FindRank(int, int) const { return 0; }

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

void SceneCoin::update() {
    GetCabinetIOLink().Poll();
    kgui::Window::update();
}

} // namespace standin
