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

StatusReporter* StatusReporter::GetInstance() {
    static StatusReporter reporter;
    return &reporter;
}

// ---- screens ----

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
    strivalon::createTitlePanel();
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
