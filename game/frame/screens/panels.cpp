/*
 * Runs the title, the game and the two panels laid over it, pause and continue. The title starts a
 * play or, left alone, a demo replay; the game panel updates and draws the Game it holds a
 * reference to; the overlays pause that Game and release it when they end. Pause, resume and the
 * pause panel's exit are posted to the input client, and the actions set by installActions() lead
 * back to functions here. The g_ pointers name the live panels and are cleared on closing, so late
 * updates and events can be ignored.
 */
#include "game/frame/screens/panels.h"

#include <GL/glew.h>
#include <SDL/SDL.h>

#include <algorithm>
#include <ctime>
#include <stdexcept>

#include "arcade/frontend/arcade_system.h"
#include "arcade/frontend/cabinet_input.h"
#include "arcade/frontend/operator_settings.h"
#include "arcade/frontend/playlog.h"
#include "arcade/frontend/screens/how_to_play.h"
#include "arcade/frontend/screens/title_background.h"
#include "game/frame/app/app.h"
#include "game/frame/app/standin_arcade.h"
#include "game/frame/app/window_loss.h"
#include "game/frame/input/inputclient.h"
#include "game/frame/play/player.h"
#include "game/frame/resource/resource.h"
#include "game/frame/screens/configdialog.h"
#include "game/frame/screens/dialogs.h"
#include "game/frame/screens/fade.h"
#include "game/frame/sound/music.h"
#include "game/frame/sound/sound.h"
#include "game/frame/sound/xactsound.h"
#include "kgui/app.h"
#include "kgui/draw.h"
#include "kgui/button.h"
#include "kgui/dialog.h"
#include "kgui/view.h"
#include "vek/glstate.h"
#include "vek/texture.h"

namespace strivalon {

// Set when a start with keepMusic fails, as the demo's may; the title then starts no more demos,
// so the error does not come back in a loop.
bool attractDemoBroken = false;

namespace {

uint32_t sdlTicks() { return SDL_GetTicks(); }

// Each pointer is set by its panel's constructor and cleared when the panel ends; null means that
// a new one may be created.
TitlePanel* g_title = nullptr;
GamePanel* g_game = nullptr;
PausePanel* g_pause = nullptr;
ContinuePanel* g_continue = nullptr;
// Taken by the first start, from the start button or the demo timer, and given back by the next
// TitlePanel.
bool g_startRequested = false;

enum { kKeyEscape = 27, kKeyEnter = 13, kKeyF10 = 291 };

bool freePlay() { return IsFreePlay(); }

// The callers treat -1 as enough for a play, like any positive count. A missing credit state reads
// as 0.
int credits() {
    CreditState* cs = GetCreditState();
    return cs ? cs->GetCredits() : 0;
}

bool startButton() {
    const ArcadeInput* in = GetArcadeInput();
    return in && (in->buttons & 0x10);
}

// Hands the code to the input client instead of acting at once; ControlActions turns it back into
// a call. Without a client the message is dropped.
void postControl(int32_t code) {
    if (std::shared_ptr<IInputClient> c = getInputClient()) {
        ControlMessage m;
        m.code = code;
        c->postMessage(m);
    }
}

// The panels answer the input client's control codes and the Game's end of play.
void installActions() {
    // Both the title and the game panel install these, so they are in place whichever comes first.
    // Assigning them again does no harm.
    ControlActions& a = controlActions();
    a.returnToTitle = [] { returnToTitle(); };
    a.pause = [] { openPausePanel(); };
    a.resetPanelTimers = [] { resetPanelTimers(); };
    PlayEndActions& p = playEndActions();
    p.openContinuePanel = [] { createContinuePanel(); };
    p.openEnding = [] { createEndingWindow(); };
}

kgui::Window* root() { return kgui::View::getRoot(); }


float openCloseAlpha(uint32_t now, uint32_t openTime, uint32_t openEnd, uint32_t closeEnd, float openRate) {
    float a = 0.4f;
    if (now < openEnd) a = std::min(openRate * static_cast<float>(now - openTime), 0.4f);
    if (closeEnd != 0) a = now >= closeEnd ? 0.0f : std::min(0.008f * static_cast<float>(closeEnd - now), 0.4f);
    return a;
}

// The overlay panels' dimming: the whole panel in its background colour.
void fillWithBackground(kgui::Window* w) {
    const vek::vector4& c = w->getBackgroundColor();
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glColor4f(c.x, c.y, c.z, c.w);
    kgui::fillRect(vek::Rect(w->getSize(), vek::vector2(0, 0)));
    // Back to white, or the next drawing would be tinted by the dimming colour.
    glColor4f(1, 1, 1, 1);
}

} // namespace

// Clock of the overlay panels, in milliseconds by default. It is a pointer, so another time source
// can be put in its place.
uint32_t (*panelClock)() = &sdlTicks;

// ---- title ----

TitlePanel::TitlePanel(kgui::Window* parent)
    : kgui::Panel(0, parent, vek::vector2(0, 0), parent ? parent->getSize() : vek::vector2(640, 480),
                  std::wstring()) {
    if (g_title) throw std::runtime_error("TitlePanel::TitlePanel()");
    g_title = this;
    background_.reset(title::createBackground());
    installActions();
    if (!titleMusicPlaying) {
        const OperatorSettings* s = GetOperatorSettings();
        App* app = getApp();
        if ((!s || s->demoPlaySound) && app && app->getResource()) {
            // A music file that cannot be loaded is reported but does not keep the title from
            // opening.
            try {
                app->getResource()->getMusic("title.ogg");
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
            }
        }
        // Set even when the demo sound is off or the load failed, so it is not tried again on each
        // return from the demo.
        titleMusicPlaying = true;
    }
    listen(kgui::EV_KEY_UP);
    listen(kgui::EV_BUTTON_UP);
    frames_ = 0;
    g_startRequested = false;
    if (SceneCoin* coin = SceneCoin::GetInstance()) {
        coin->SetStatusHidden(false);
        coin->SetInfoHidden(false);
    }
    setBackgroundColor(vek::vector4(0, 0, 0, 1));
    // Runs the first update at once, so frames_ and g_startRequested have to be reset before it.
    update();
}

TitlePanel::~TitlePanel() {
    if (g_title == this) g_title = nullptr;
}

TitlePanel* TitlePanel::current() { return g_title; }

void TitlePanel::close() {
    // Cleared here and not left to the destructor, so the creators see the title gone as soon as
    // close() is called.
    if (g_title == this) g_title = nullptr;
    kgui::Window::close();
}

void TitlePanel::update() {
    kgui::Panel::update();
    if (background_) background_->update();
    // A closed title may still get an update; beyond this point it must not start anything.
    if (g_title != this) return;
    const bool start = startButton();
    // Reacts to the change from released to held, so a button kept down gives one start and not
    // one per frame.
    if (start && !startHeld_) {
        if (!freePlay()) {
            const int c = credits();
            if (c > 0 || c == -1) startGameFromTitle();
        } else {
            startGameFromTitle();
        }
    }
    startHeld_ = start;

    const int c = credits();
    // The demo timer runs in free play or without credit. With 1 credit, or -1, it goes back to 0
    // and the title waits for the player.
    const bool counting = freePlay() || (c < 1 && c != -1);
    if (!counting) {
        frames_ = 0;
        return;
    }
    // The equality makes this a single try: if a fade is up at count 420, no demo starts until the
    // counter has begun again from 0.
    if (++frames_ == 420 && !g_startRequested && !attractDemoBroken && !FadeoutWindow::current()) {
        GameStartRecord r = defaultStartRecord();
        // The name makes FadeToGameWindow open a replay, whose header replaces the default level,
        // stage, scene and seed.
        r.name = "record/demo_stg1.dat";
        r.keepMusic = true;
        createFadeToGameWindowFromTitle(r);
        const OperatorSettings* s = GetOperatorSettings();
        // Mutes the effects during the demo; startGameFromTitle() sets the volume anew for a real
        // play.
        if (s && !s->demoPlaySound) c_XactSound::instance().setSeVolume(0);
        g_startRequested = true;
        if (LogSystem* log = GetLogSystem()) log->WritePlayDemo();
    }
}

void TitlePanel::draw() {
    const float shade = 0.2f;
    // The background clears the whole frame: the panel's fill would not show;
    // it lays the shade on its blocks itself where it can.
    bool shaded = false;
    if (background_)
        shaded = title::drawBackground3D(*background_, *this, 1 - shade);
    else
        kgui::Panel::draw();
    {
        // setupProjection() changes the view state; the saver puts it back when this block ends.
        vek::ViewStateSaver saver;
        setupProjection();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        if (!shaded) {
            glColor4f(0, 0, 0, shade);
            kgui::fillRect(vek::Rect(getSize(), vek::vector2(0, 0)));
        }
        App* app = getApp();
        vek::Ref<vek::Texture> tex;
        if (app && app->getResource()) {
            try {
                tex = app->getResource()->getTexture("title.png");
            } catch (const std::exception&) {
            }
        }
        // The title picture is laid over the scene without writing depth. If its texture could not
        // be loaded, the same rectangle is drawn in plain white.
        glDepthMask(GL_FALSE);
        glColor4f(1, 1, 1, 1);
        if (tex) {
            glEnable(GL_TEXTURE_2D);
            tex->bind();
        }
        kgui::fillRect(vek::Rect(vek::vector2(445, 75), vek::vector2(80, 125)));
        if (tex) {
            tex->unbind();
            glDisable(GL_TEXTURE_2D);
        }
        glDepthMask(GL_TRUE);
    }
}

bool TitlePanel::handleEvent(kgui::Event* e) {
    if (g_title != this) return false;
    if (e->code == kgui::EV_BUTTON_UP && e->source) {
        // The dialogs open only when none of their kind exists, so repeated presses do not stack
        // them.
        switch (e->source->getID()) {
        case 100: createFadeToExitPanel(); return true;
        case 101: if (!StartDialog::current()) new StartDialog(this); return true;
        case 103: if (!ConfigDialog::current()) new ConfigDialog(this); return true;
        case 130: if (!RecordDialog::current()) new RecordDialog(this); return true;
        default: break;
        }
    }
    if (e->code == kgui::EV_KEY_UP) {
        const auto* k = static_cast<kgui::KeyboardEvent*>(e);
        if (k->sym == kKeyEscape) {
            createFadeToExitPanel();
            return true;
        }
        if (k->sym == kKeyF10) {
            // F10 works as a switch: the next release closes the open dialog.
            if (ConfigDialog* d = ConfigDialog::current()) d->close();
            else new ConfigDialog(this);
            return true;
        }
    }
    return kgui::Panel::handleEvent(e);
}

void createTitlePanel() {
    if (g_title || !root()) return;
    new TitlePanel(root());
    if (ChatDialog* chat = ChatDialog::current()) chat->setParent(g_title);
}

void createTitlePanelAfterError() {
    // With a game panel up there is already a screen, so no title is laid over it.
    if (!g_title && !g_game) createTitlePanel();
}

void startGameFromTitle() {
    // Refuses a second start while the first is under way. The caller has to check the credit,
    // since nothing below looks at the count before taking one.
    if (g_startRequested || FadeoutWindow::current() || !g_title) return;
    playSound("se002", true);
    g_startRequested = true;
    if (CreditState* cs = GetCreditState()) cs->TakeCredit();
    if (ArcadeSystem* sys = GetArcadeSystem()) sys->SetPlaying(true);
    SetPlayStarted(true);
    c_XactSound::instance().setSeVolume(-1);
    if (ArcadeSystem* sys = GetArcadeSystem()) sys->NotifyPlayStart();
    // The Game is not built yet: the mode selection comes first.
    createFadeToModeSelectWindow(g_title);
}

// ---- game ----

GamePanel::GamePanel(kgui::Window* parent, Game* game)
    : kgui::Panel(0, parent, vek::vector2(0, 0), parent ? parent->getSize() : vek::vector2(640, 480),
                  std::wstring()),
      game_(game) {
    if (g_game) throw std::runtime_error("GamePanel::GamePanel()");
    g_game = this;
    // This reference is given back in releaseGame(). The throw above comes before it, so a refused
    // panel leaves the count alone and FadeToGameWindow can still delete the Game.
    if (game_) game_->retain();
    installActions();
    if (ChatDialog* chat = ChatDialog::current()) chat->bringToFront();
    for (int code : {kgui::EV_APP_MINIMIZED, kgui::EV_INPUT_BLUR, kgui::EV_MOUSE_DOWN, kgui::EV_MOUSE_UP,
                     kgui::EV_MOUSE_MOVE, kgui::EV_KEY_UP, kgui::EV_JOY_UP})
        listen(code);
    setBackgroundColor(vek::vector4(0, 0, 0, 0));
    setBorderColor(vek::vector4(0, 0, 0, 0));
    // Marks the capture slots as empty, so pictures of an earlier play do not count for this one.
    if (ArcadeCapture* cap = ArcadeCapture::GetInstance(640, 480))
        std::fill(std::begin(cap->filled), std::end(cap->filled), false);
}

GamePanel::~GamePanel() {
    releaseGame();
    if (g_game == this) g_game = nullptr;
}

GamePanel* GamePanel::current() { return g_game; }

// Runs from close() and again from the destructor; the null game_ ends the second call early. The
// objects are destroyed before the reference is dropped, so they go even if another holder keeps
// the Game. The input client is reset as well, so a replay's input does not carry over into the
// next play.
void GamePanel::releaseGame() {
    howToPlay_.reset();
    if (!game_) return;
    game_->destroyAllObjects();
    game_->release();
    game_ = nullptr;
    resetInputClient();
}

void GamePanel::close() {
    releaseGame();
    // createGamePanel() puts an open chat dialog on this panel, so it is closed along with it.
    if (ChatDialog* chat = ChatDialog::current()) chat->close();
    if (g_game == this) g_game = nullptr;
    kgui::Window::close();
}

void GamePanel::update() {
    kgui::Panel::update();
    if (g_game != this || !game_) return;
    {
        vek::ViewStateSaver saver;
        setupProjection();
        game_->update();
    }
    // The game's update may lead to this panel being closed, which sets game_ to null, so both are
    // tested again.
    if (g_game != this || !game_) return;
    if (game_->isReplay()) {
        // Made on the first replay frame. The number HowToPlay passes to the callback becomes the
        // frame limit tested below.
        if (!howToPlay_) howToPlay_.reset(new HowToPlay([this](int32_t n) { replayLimit_ = n; }));
        if (!game_->isPaused()) {
            howToPlay_->Update();
            ++replayFrames_;
        }
        // This holds on each frame until the fade has closed the panel; the creators ignore the
        // repeats because a fade exists. The entry skips checkRankingEntry(), so qualifies stays 0
        // and a replay's score is not ranked.
        if (replayFrames_ >= replayLimit_) {
            if (shouldLeaveDemo() == 1) returnToTitle();
            else createFadeToRankingWindow(this, makeRankingEntry());
        } else if (shouldLeaveDemo() == 1) {
            returnToTitle();
        }
    } else if (!game_->isPaused()) {
        // In a live play a picture is taken every 7200 unpaused frames, into slots 0 to 4 in turn,
        // and after slot 4 comes 0 again. If the window is not there at that moment, the counter
        // is not reset and the read is tried again on the next update.
        ArcadeCapture* cap = ArcadeCapture::GetInstance(640, 480);
        // The read is the frame's first look at the window after the swap:
        // the same check as before a draw.
        if (cap && cap->valid && ++captureFrames_ >= 7200 && windowStillThere()) {
            cap->ReadFrontBuffer(captureSlot_);
            captureSlot_ = (captureSlot_ + 1) % 5;
            captureFrames_ = 0;
        }
    }
}

void GamePanel::draw() {
    if (!game_) return;
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The stage's load frame also takes the draw's first-use work.
    if (!warmedUp_) {
        warmedUp_ = true;
        game_->warmUpDraw();
    }
    game_->draw();
    // The help is drawn flat over the scene, so depth test and lighting go off first.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    if (howToPlay_) howToPlay_->Draw();
    kgui::Window::draw();
}

bool GamePanel::handleEvent(kgui::Event* e) {
    if (g_game != this) return false;
    switch (e->code) {
    case kgui::EV_APP_MINIMIZED:
    case kgui::EV_INPUT_BLUR:
        // Losing the focus asks for a pause just as Escape does; the panel is opened by the pause
        // action, not from here.
        postControl(ControlMessage::Pause);
        return true;
    case kgui::EV_MOUSE_MOVE:
        return true;
    case kgui::EV_KEY_UP: {
        const auto* k = static_cast<kgui::KeyboardEvent*>(e);
        if (k->sym == kKeyEscape) {
            postControl(ControlMessage::Pause);
            return true;
        }
        if (k->sym == kKeyEnter) {
            openChatDialog();
            if (ChatDialog* chat = ChatDialog::current()) chat->focusEdit();
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

void createGamePanel(Game* game) {
    if (g_game || !root()) return;
    new GamePanel(root(), game);
    if (ChatDialog* chat = ChatDialog::current()) chat->setParent(g_game);
}

// Tells whether a player wants the machine: with coins a credit is enough to end the replay, in
// free play it takes the start button.
int shouldLeaveDemo() {
    if (!freePlay()) {
        const int c = credits();
        return (c >= 1 || c == -1) ? 1 : 0;
    }
    return startButton() ? 1 : 0;
}

// ---- pause ----

PausePanel::PausePanel(kgui::Window* parent)
    : kgui::Panel(0, parent, vek::vector2(0, 0), vek::vector2(640, 480), L"pause") {
    if (g_pause) throw std::runtime_error("PauseDialog::PauseDialog()");
    g_pause = this;
    c_XactSound& snd = c_XactSound::instance();
    // Music that is already fading is left to run on; the destructor tests the same condition
    // before it resumes.
    if (snd.isReady() && !snd.isMusicFading()) snd.pauseAll();
    for (int code : {kgui::EV_JOY_UP, kgui::EV_BUTTON_UP, kgui::EV_KEY_UP, kgui::EV_DIALOG_ANSWER, kgui::EV_KEY_DOWN})
        listen(code);
    setBackgroundColor(vek::vector4(0, 0, 0, 0));
    setBorderColor(vek::vector4(0, 0, 0, 0));
    openTime_ = panelClock();
    openEnd_ = openTime_ + 50;
    // The ids 174 to 176 are answered in overlayEvent().
    new kgui::Button(174, this, vek::vector2(270, 320), vek::vector2(100, 20), L"resume");
    new kgui::Button(175, this, vek::vector2(270, 370), vek::vector2(100, 20), L"config");
    new kgui::Button(176, this, vek::vector2(270, 420), vek::vector2(100, 20), L"exit");
    if (GamePanel* gp = GamePanel::current())
        if (gp->getGame()) gp->getGame()->setPause(true);
}

PausePanel::~PausePanel() {
    if (g_pause == this) g_pause = nullptr;
    c_XactSound& snd = c_XactSound::instance();
    if (snd.isReady() && !snd.isMusicFading()) snd.resumeAll();
}

PausePanel* PausePanel::current() { return g_pause; }

// Begins the 50 ms of closing, which update() completes. Another call starts the 50 ms again.
void PausePanel::startClosing() {
    closeTime_ = panelClock();
    closeEnd_ = closeTime_ + 50;
}

void PausePanel::update() {
    kgui::Panel::update();
    const uint32_t now = panelClock();
    const float a = openCloseAlpha(now, openTime_, openEnd_, closeEnd_, 0.008f);
    setBackgroundColor(vek::vector4(0, 0, 0, a));
    setBorderColor(vek::vector4(0, 0, 0, a));
    // The game stays paused until the dimming has gone. g_pause is cleared before close(), so this
    // runs once and a new pause can be opened.
    if (closeEnd_ != 0 && now >= closeEnd_ && g_pause == this) {
        if (GamePanel* gp = GamePanel::current())
            if (gp->getGame()) gp->getGame()->setPause(false);
        g_pause = nullptr;
        close();
    }
}

void PausePanel::draw() {
    fillWithBackground(this);
    kgui::Window::draw();
}

namespace {

// What the pause and continue panels share: resume, configuration, quit.
bool overlayEvent(kgui::Window* panel, kgui::Event* e, bool resumeByKey, void (*onQuit)()) {
    if (e->code == kgui::EV_BUTTON_UP && e->source) {
        switch (e->source->getID()) {
        // Resuming takes the way through the input client: the code leads to resetPanelTimers(),
        // which starts the closing.
        case 174: postControl(ControlMessage::ResetTimers); return true;
        case 175:
            if (!ConfigDialog::current()) new ConfigDialog(panel);
            return true;
        case 176:
            new kgui::ConfirmDialog(177, L"exit", L"タイトル画面に戻ります。\nよろしいですか？", panel,
                                    vek::vector2(200, 200), vek::vector2(240, 160));
            return true;
        default: break;
        }
    }
    // The continue panel passes false here, so neither Escape nor joystick button 9 resumes from
    // it.
    if (resumeByKey && e->code == kgui::EV_KEY_UP && static_cast<kgui::KeyboardEvent*>(e)->sym == kKeyEscape) {
        postControl(ControlMessage::ResetTimers);
        return true;
    }
    if (resumeByKey && e->code == kgui::EV_JOY_UP && static_cast<kgui::JoyEvent*>(e)->button == 9) {
        postControl(ControlMessage::ResetTimers);
        return true;
    }
    // 177 is the id given to the confirm dialog above. Answer 1 quits; another answer is taken
    // without effect.
    if (e->code == kgui::EV_DIALOG_ANSWER && e->source && e->source->getID() == 177) {
        if (static_cast<kgui::DialogEvent*>(e)->answer == 1) onQuit();
        return true;
    }
    return false;
}

} // namespace

bool PausePanel::handleEvent(kgui::Event* e) {
    if (g_pause != this) return false;
    // Escape resumes only when pressed while the panel is open: the release of
    // the press that paused the game reaches this panel too.
    if ((e->code == kgui::EV_KEY_DOWN || e->code == kgui::EV_KEY_UP) &&
        static_cast<kgui::KeyboardEvent*>(e)->sym == kKeyEscape) {
        // With escapePressed_ false, the release left over from pausing goes to the base class.
        // The next press sets the flag, and the release after it finds pressedHere true and
        // resumes. A repeated press while the key is held reaches overlayEvent(), which does not
        // react to key-down.
        const bool pressedHere = escapePressed_;
        escapePressed_ = e->code == kgui::EV_KEY_DOWN;
        if (!pressedHere) return kgui::Panel::handleEvent(e);
    }
    return overlayEvent(this, e, true, [] { postControl(ControlMessage::ToTitle); }) || kgui::Panel::handleEvent(e);
}

void openPausePanel() {
    // No pause opens over the continue panel: both set the same pause flag on the Game, and the
    // first to end would let it run under the other.
    if (g_pause || g_continue || !g_game) return;
    new PausePanel(g_game);
}

void resetPanelTimers() {
    if (g_pause) g_pause->startClosing();
    if (g_continue) g_continue->startClosing();
}

// ---- continue ----

ContinuePanel::ContinuePanel(kgui::Window* parent)
    : kgui::Panel(0, parent, vek::vector2(0, 0), vek::vector2(640, 480), L"pause") {
    if (g_continue) throw std::runtime_error("ContinuePanel::ContinuePanel()");
    g_continue = this;
    // Owned by this panel and deleted in its destructor.
    scene_ = new SceneContinue();
    setBackgroundColor(vek::vector4(0, 0, 0, 0));
    setBorderColor(vek::vector4(0, 0, 0, 0));
    openTime_ = panelClock();
    openEnd_ = openTime_ + 120;
    if (GamePanel* gp = GamePanel::current())
        if (gp->getGame()) gp->getGame()->setPause(true);
}

ContinuePanel::~ContinuePanel() {
    if (g_continue == this) g_continue = nullptr;
    delete scene_;
}

ContinuePanel* ContinuePanel::current() { return g_continue; }

// Here the closing time changes the dimming alone; the panel stays until its scene reaches state 6
// in update().
void ContinuePanel::startClosing() {
    closeTime_ = panelClock();
    closeEnd_ = closeTime_ + 50;
}

void ContinuePanel::update() {
    kgui::Panel::update();
    const uint32_t now = panelClock();
    const float a = openCloseAlpha(now, openTime_, openEnd_, closeEnd_, 1.0f / 300.0f);
    setBackgroundColor(vek::vector4(0, 0, 0, a));
    setBorderColor(vek::vector4(0, 0, 0, a));
    if (finished_) return;
    scene_->Update();
    if (scene_->state != 6) return;
    // Keeps the outcome below from running twice if update() is called again after close().
    finished_ = true;
    GamePanel* gp = GamePanel::current();
    Game* game = gp ? gp->getGame() : nullptr;
    // Result 1 carries on the same Game with a new player. Any other result ends the play and goes
    // on to the ranking.
    if (scene_->result == 1) {
        playSound("se002", true);
        if (game) {
            game->setPause(false);
            game->spawnPlayer(0);
            game->addContinue();
        }
    } else {
        if (game) game->setPause(false);
        // The score is read from the Game now, before the fade closes the game panel and releases
        // it.
        RankingEntry entry = makeRankingEntry();
        checkRankingEntry(entry);
        createFadeToRankingWindow(gp, entry);
    }
    // Cleared before close(), so a later end of play can open a new continue panel.
    g_continue = nullptr;
    close();
}

void ContinuePanel::draw() {
    fillWithBackground(this);
    scene_->Draw();
}

bool ContinuePanel::handleEvent(kgui::Event* e) {
    if (g_continue != this) return false;
    // Quitting calls returnToTitle() directly, where the pause panel posts ToTitle to the input
    // client.
    return overlayEvent(this, e, false, [] { returnToTitle(); }) || kgui::Panel::handleEvent(e);
}

void createContinuePanel() {
    // Needs a game panel to lie on; a request while a continue panel is open is ignored.
    if (g_continue || !g_game) return;
    new ContinuePanel(g_game);
}

} // namespace strivalon
