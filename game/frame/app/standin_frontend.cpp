#include "game/frame/app/standin_frontend.h"

#include <algorithm>
#include <ctime>

#include <GL/glew.h>

#include "arcade/frontend/operator_settings.h"
#include "arcade/net/orbsys_message_manager.h"
#include "game/frame/app/app.h"
#include "game/frame/screens/fade.h"
#include "game/frame/screens/panels.h"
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

// ---- screens ----

namespace {

void drawCaption(kgui::Window* w, const std::wstring& text, float y) {
    glColor4f(1, 1, 1, 1);
    w->drawText(text, vek::Rect(vek::vector2(w->getSize().x, 40), vek::vector2(0, y)), kgui::ALIGN_CENTER | kgui::ALIGN_MIDDLE);
}

bool startPressed(bool& held) {
    const ArcadeInput* in = GetArcadeInput();
    const bool start = in && (in->buttons & 0x10);
    const bool edge = start && !held;
    held = start;
    return edge;
}

} // namespace

SceneModeSelect::SceneModeSelect(kgui::Window* parent)
    : kgui::Panel(0, parent, vek::vector2(0, 0), parent->getSize(), L"MODE SELECT") {
    setBackgroundColor(kgui::rgba(0.05f, 0.1f, 0.05f, 1));
}

SceneModeSelect* SceneModeSelect::Create(kgui::Window* parent) {
    recordCall("SceneModeSelect::Create");
    return parent ? new SceneModeSelect(parent) : nullptr;
}

void SceneModeSelect::update() {
    kgui::Panel::update();
    if (++frames_ != 30) return;
    OperatorSettings* s = GetOperatorSettings();
    if (s) s->course = 1;
    if (LogSystem* log = GetLogSystem())
        log->WriteGameStart(s ? s->course : 1, s ? s->difficulty : 1, s ? s->inputType : 0);
    if (ArcadeSystem* sys = GetArcadeSystem()) sys->NotifyGameStart(MakeModeStatusText());
    strivalon::GameStartRecord r;
    r.level = s ? std::clamp(s->difficulty, 0, 4) : 1;
    r.startStage = 0;
    r.startScene = 1;
    r.seed = static_cast<int32_t>(std::time(nullptr));
    strivalon::createFadeToGameWindow(r, this);
}

void SceneModeSelect::draw() {
    kgui::Panel::draw();
    drawCaption(this, getText(), 200);
}

SceneRanking::SceneRanking(kgui::Window* parent, int value)
    : kgui::Panel(0, parent, vek::vector2(0, 0), parent->getSize(), L"RANKING"), value_(value) {
    setBackgroundColor(kgui::rgba(0.05f, 0.05f, 0.1f, 1));
    if (ArcadeSystem* sys = GetArcadeSystem()) sys->ReportPlayEnd();
}

SceneRanking* SceneRanking::Create(kgui::Window* parent, const strivalon::RankingEntry& entry) {
    recordCall("SceneRanking::Create");
    return parent ? new SceneRanking(parent, entry.qualifies ? entry.value : 0) : nullptr;
}

void SceneRanking::update() {
    kgui::Panel::update();
    const int c = GetCreditState() ? GetCreditState()->GetCredits() : 0;
    const bool creditWaits = !IsFreePlay() && (c >= 1 || c == -1);
    if (++frames_ == 300 || (creditWaits && frames_ > 1)) {
        frames_ = 301;
        strivalon::createFadeToTitleWindow(this);
    }
}

void SceneRanking::draw() {
    kgui::Panel::draw();
    drawCaption(this, getText(), 200);
    if (value_) drawCaption(this, std::to_wstring(value_), 260);
}

SceneContinue::SceneContinue() {}

void SceneContinue::Update() {
    if (state == 6) return;
    CreditState* cs = GetCreditState();
    if (startPressed(startHeld_) && cs && (cs->CanStart() || IsFreePlay())) {
        cs->TakeCredit();
        if (LogSystem* log = GetLogSystem()) log->WriteGameContinue();
        if (ArcadeSystem* sys = GetArcadeSystem()) sys->NotifyContinue(MakeStageStatusText());
        result = 1;
        state = 6;
        return;
    }
    if (++frames_ >= 600) {
        if (LogSystem* log = GetLogSystem()) log->WriteGameOver();
        if (ArcadeSystem* sys = GetArcadeSystem()) sys->NotifyGameEnd(MakeStageStatusText());
        result = 0;
        state = 6;
    }
}

void SceneContinue::Draw() {
    kgui::Window* panel = strivalon::ContinuePanel::current();
    if (!panel) return;
    drawCaption(panel, L"CONTINUE " + std::to_wstring(std::max(0, 9 - frames_ / 60)), 200);
}

} // namespace standin
