/*
 * Moves the program from one screen to the next behind a darkening window. A creator function
 * checks that no fade is running and lays a window on the current panel; its update() raises the
 * alpha, waits for the music and calls onFadeEnd(), which swaps the panel for the next screen or
 * ends the program. g_fade is the lock the creators share: it stays set while onFadeEnd() runs, so
 * a fade asked for in there is refused. checkRankingEntry() reads the running Game, so it must be
 * called before the game panel is closed.
 */
#include "game/frame/screens/fade.h"

#include <GL/glew.h>

#include <cstdio>
#include <stdexcept>

#include "arcade/frontend/arcade_system.h"
#include "arcade/frontend/operator_settings.h"
#include "game/frame/app/standin_arcade.h"
#include "game/frame/input/inputclient.h"
#include "game/frame/input/replay.h"
#include "game/frame/screens/panels.h"
#include "game/frame/screens/text.h"
#include "game/frame/sound/music.h"
#include "game/frame/sound/xactsound.h"
#include "kgui/app.h"
#include "kgui/draw.h"
#include "kgui/dialog.h"
#include "kgui/view.h"

namespace strivalon {

// Decides whether some fades stop the music: windows built with !titleMusicPlaying leave it
// running, which carries the title music through the demo and back.
bool titleMusicPlaying = false;

namespace {

FadeoutWindow* g_fade = nullptr;

void waitForMusicFade() {
    // bounded: the sound layer gives up after the fade's length plus a margin
    c_XactSound::instance().waitForMusicFade();
}

} // namespace

// Without operator settings the level stays 0. qualifies is 0 as well until checkRankingEntry()
// finds a rank.
RankingEntry makeRankingEntry() {
    RankingEntry e;
    if (const OperatorSettings* s = GetOperatorSettings()) e.level = s->difficulty;
    return e;
}

int32_t rankingValue(double score, int32_t continues) {
    PlayStatus st;
    st.score = score;
    st.continues = continues;
    return PlayResultValue(st);
}

void checkRankingEntry(RankingEntry& entry) {
    IGame* game = getGame();
    const int32_t value = game ? rankingValue(game->getScore(), game->getContinueCount()) : 0;
    const OperatorSettings* s = GetOperatorSettings();
    // The local rankings take plays of the normal course.
    const bool rankingEnabled = s && s->course != 0;
    if (!rankingEnabled) {
        entry.qualifies = 0;
        return;
    }
    const RankingStore* store = RankingStore::Instance();
    const int rank = store ? store->FindRank(s->difficulty, value) : 0;
    // Rank 0 means the value found no place. Other ranks are capped at 10, so 12 becomes 10.
    if (rank == 0) {
        entry.qualifies = 0;
    } else {
        entry.qualifies = 1;
        entry.value = value;
        entry.rank = std::min(rank, 10);
    }
    const ArcadeSystem* sys = GetArcadeSystem();
    // The card's name is filled in even when the value did not qualify, but not when the rankings
    // are off, because of the return above.
    if (sys && sys->card.valid && !sys->card.name.empty()) entry.name = sys->card.name;
}

// ---- fade windows ----

FadeoutWindow::FadeoutWindow(kgui::Window* parent, bool fadeMusic)
    : kgui::Window(0, parent, vek::vector2(0, 0), parent ? parent->getSize() : vek::vector2(640, 480),
                   std::wstring()) {
    // The creators test g_fade first; this throw catches a window built past them.
    if (g_fade) throw std::runtime_error("FadeWindow::FadeWindow()");
    g_fade = this;
    setBackgroundColor(vek::vector4(0, 0, 0, 0));
    setDepth(1.5f);
    // Paused sound is resumed before the fade-out starts, since update() later waits for that fade
    // to finish.
    if (c_XactSound::instance().isMusicPaused()) c_XactSound::instance().resumeAll();
    if (fadeMusic) fadeOutMusic(900);
}

FadeoutWindow::~FadeoutWindow() {
    if (g_fade == this) g_fade = nullptr;
}

FadeoutWindow* FadeoutWindow::current() { return g_fade; }

void FadeoutWindow::update() {
    kgui::Window::update();
    if (acted_) return;
    vek::vector4 c = getBackgroundColor();
    c.w += 1.0f / static_cast<float>(fadeLength_);
    setBackgroundColor(c);
    // Steps of 1/60 add up to about 1.0 after 60 updates, and the test asks for more than 1, so
    // the action comes at about the 60th or 61st.
    if (c.w > 1.0f) {
        // Set before the action, so that it runs once however often update() is called afterwards.
        acted_ = true;
        waitForMusicFade();
        // The object's members are used after this call, so onFadeEnd() must leave the window
        // alive.
        onFadeEnd();
        // the panel it lay on is closed: the next screen change may start
        if (g_fade == this && !keepsBlocking()) g_fade = nullptr;
    }
}

void FadeoutWindow::draw() {
    glDisable(GL_LIGHTING);
    const vek::vector4& c = getBackgroundColor();
    glColor4f(c.x, c.y, c.z, std::min(c.w, 1.0f));
    // Reaches one unit past each edge: a 640x480 panel gets 642x482 starting at (-1, -1).
    kgui::fillRect(vek::Rect(getSize() + vek::vector2(2, 2), vek::vector2(-1, -1)));
    glColor4f(1, 1, 1, 1);   // the toolkit draws the rest without lighting
}

void FadeoutWindow::closeUnderlyingPanel() {
    if (kgui::Window* p = getParent()) p->close();
}

FadeToGameWindow::FadeToGameWindow(kgui::Window* parent, const GameStartRecord& record)
    : FadeoutWindow(parent, !record.keepMusic), record_(record) {
    // Cleared as the fade starts, so the title panel built later, also after a failed start, sets
    // up its music again.
    if (!record.keepMusic) titleMusicPlaying = false;
}

void FadeToGameWindow::onFadeEnd() {
    Game* game = nullptr;
    try {
        if (!record_.name.empty()) {
            ReplayHeader header;
            std::shared_ptr<InputClientReplay> client = openReplay(record_.name, header);
            // The replay has to begin as it was recorded, so its header replaces the level, stage,
            // scene and seed of the record.
            record_.level = header.mode;
            record_.startStage = header.stage;
            record_.startScene = header.scene;
            record_.seed = header.seed;
            setInputClient(client);
            if (record_.name == "record/ranking.tmp") std::remove(record_.name.c_str());
        } else if (!getInputClient()) {
            // A client that is already set is kept.
            setInputClient(std::make_shared<InputClientLocal>(std::string()));
        }
        game = new Game(record_);
        createGamePanel(game);
        closeUnderlyingPanel();
    } catch (const std::exception& e) {
        if (game && game->getRefCount() == 0) delete game;   // no panel took it
        resetInputClient();
        closeUnderlyingPanel();
        showErrorDialog(e.what());
        if (record_.keepMusic) attractDemoBroken = true;   // the title stops trying the demo
        // the machine never stays on an error without a screen behind it
        createTitlePanelAfterError();
    }
}

FadeToTitleWindow::FadeToTitleWindow(kgui::Window* parent) : FadeoutWindow(parent, !titleMusicPlaying) {}

void FadeToTitleWindow::onFadeEnd() {
    // The old panel goes first: closing a game panel releases its Game before the title is set up.
    closeUnderlyingPanel();
    createTitlePanel();
}

FadeToExitPanel::FadeToExitPanel(kgui::Window* parent) : FadeoutWindow(parent, true) {}

// g_fade stays set, so no other screen change can begin while the application ends.
bool FadeToExitPanel::keepsBlocking() const { return true; }

void FadeToExitPanel::onFadeEnd() {
    if (kgui::App* app = kgui::App::getInstance()) app->exit();
}

FadeToRankingWindow::FadeToRankingWindow(kgui::Window* parent, const RankingEntry& entry)
    : FadeoutWindow(parent, !titleMusicPlaying), entry_(entry) {}

void FadeToRankingWindow::onFadeEnd() {
    closeUnderlyingPanel();
    SceneRanking::Create(kgui::View::getRoot(), entry_);
}

FadeToModeSelectWindow::FadeToModeSelectWindow(kgui::Window* parent) : FadeoutWindow(parent, false) {}

void FadeToModeSelectWindow::onFadeEnd() {
    closeUnderlyingPanel();
    SceneModeSelect::Create(kgui::View::getRoot());
}

EndingWindow::EndingWindow(kgui::Window* parent)
    : kgui::Window(0, parent, vek::vector2(0, 0), parent ? parent->getSize() : vek::vector2(640, 480),
                   std::wstring()) {}

void EndingWindow::update() {
    kgui::Window::update();
    if (done_) return;
    alpha_ += 1.0f / static_cast<float>(fadeLength_);
    if (alpha_ > 1.0f) {
        done_ = true;
        // The entry is filled while the Game still exists; the fade created next will close the
        // game panel and release it.
        RankingEntry entry = makeRankingEntry();
        checkRankingEntry(entry);
        createFadeToRankingWindow(GamePanel::current(), entry);
        close();
    }
}

// ---- creators ----

void createFadeToGameWindow(const GameStartRecord& record, kgui::Window* parent) {
    // A play in progress blocks this too, so no second Game is started over it.
    if (g_fade || GamePanel::current() || !parent) return;
    new FadeToGameWindow(parent, record);
}

void createFadeToGameWindowFromTitle(const GameStartRecord& record) {
    // Without a title panel the parent is null and nothing is created.
    createFadeToGameWindow(record, TitlePanel::current());
}

void returnToTitle() {
    if (g_fade || TitlePanel::current() || !GamePanel::current()) return;
    new FadeToTitleWindow(GamePanel::current());
}

void createFadeToTitleWindow(kgui::Window* panel) {
    if (g_fade || TitlePanel::current() || !panel) return;
    new FadeToTitleWindow(panel);
}

void createFadeToExitPanel() {
    if (g_fade || !TitlePanel::current()) return;
    new FadeToExitPanel(TitlePanel::current());
}

void createFadeToRankingWindow(kgui::Window* parent, const RankingEntry& entry) {
    if (g_fade || !parent) return;
    new FadeToRankingWindow(parent, entry);
}

void createFadeToModeSelectWindow(kgui::Window* parent) {
    if (g_fade || !parent) return;
    new FadeToModeSelectWindow(parent);
}

void createEndingWindow() {
    if (GamePanel* p = GamePanel::current()) new EndingWindow(p);
}

void showErrorDialog(const std::string& text) {
    // Written first, so the text is not lost when there is no root view to hold a dialog.
    std::fprintf(stderr, "%s\n", text.c_str());
    kgui::View* root = kgui::View::getRoot();
    if (!root) return;
    new kgui::MessageDialog(vek::vector2(400, 300), L"strivalon caught", toWide(text), root, vek::vector2(120, 90));
}

} // namespace strivalon
