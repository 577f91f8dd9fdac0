#include "game/frame/app/standin_frontend.h"

#include <algorithm>

#include <GL/glew.h>

#include "arcade/frontend/operator_settings.h"
#include "arcade/net/orbsys_message_manager.h"
#include "game/frame/app/app.h"
#include "game/frame/app/standin_calls.h"
#include "game/frame/input/input.h"
#include "game/frame/resource/resource.h"
#include "game/frame/sound/sound.h"
#include "game/frame/app/standin_io.h"
#include "kgui/draw.h"
#include "kgui/view.h"

namespace standin {

void LoadDemoData() { recordCall("LoadDemoData"); }
void FreeDemoData() { recordCall("FreeDemoData"); }

namespace {
RankingStore* g_ranking = nullptr;
ArcadeCapture* g_capture = nullptr;
} // namespace

StatusReporter* StatusReporter::GetInstance() {
    static StatusReporter reporter;
    return &reporter;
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
    if (g_capture == this) g_capture = nullptr;
}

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
        if (current == this) current = nullptr;
    }
    // A start press takes a credit and reports the play.
    void update() override {
        kgui::Panel::update();
        const ArcadeInput* in = GetArcadeInput();
        const bool start = (in && (in->buttons & 0x10)) || (strivalon::getPadInput() & 0x10);
        CreditState* cs = GetCreditState();
        if (start && !startHeld_ && cs && (cs->CanStart() || IsFreePlay())) {
            cs->TakeCredit();
            if (strivalon::App* app = strivalon::getApp()) {
                try {
                    app->getResource()->getSound("se002")->play();
                } catch (const std::exception&) {
                }
            }
            if (ArcadeSystem* sys = GetArcadeSystem()) {
                sys->SetPlaying(true);
                sys->NotifyPlayStart();
            }
            ++plays_;
        }
        startHeld_ = start;
    }
    void draw() override {
        kgui::Panel::draw();
        glColor4f(1, 1, 1, 1);
        drawText(getText(), vek::Rect(vek::vector2(640, 400)), kgui::ALIGN_CENTER | kgui::ALIGN_MIDDLE);
        drawText(plays_ ? L"GAME START" : L"PRESS START", vek::Rect(vek::vector2(640, 560)),
                 kgui::ALIGN_CENTER | kgui::ALIGN_MIDDLE);
        const int credits = GetCreditState() ? GetCreditState()->GetCredits() : 0;
        const std::wstring line = credits < 0 ? L"FREE PLAY" : L"CREDIT " + std::to_wstring(credits);
        drawText(line, vek::Rect(vek::vector2(640, 60), vek::vector2(0, 400)), kgui::ALIGN_CENTER | kgui::ALIGN_MIDDLE);
    }
    bool startHeld_ = false;
    int plays_ = 0;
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
    if (CreditState* cs = GetCreditState()) cs->StartCoinThread();
    if (ArcadeInput* in = GetArcadeInput()) {
        PollCabinetIO(*in);
        UpdateHoldCounters(*in, strivalon::getPadInput());
    }
    if (ArcadeSystem* sys = GetArcadeSystem()) sys->Update();
    kgui::Window::update();
}

} // namespace standin
