/*
 * Polls the cabinet once per update and paints credits, notices and errors over whatever screen is
 * up. update() reads the I/O state, moves blink counters, fades and pulse angles, lets UpdateInfo
 * pick one notice, and turns I/O or coin trouble into an error. The draw methods paint from that
 * state and from live credit and login values, and change no member. Cell pointers are borrowed
 * from sheets that LookUpSheets keeps looking for, so they can be null. Timing counts update
 * calls, not seconds.
 */
#include "arcade/frontend/screens/scene_coin.h"

#include <GL/glew.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <utility>
#include <string>

#include "arcade/frontend/arcade_system.h"
#include "arcade/frontend/cabinet_input.h"
#include "arcade/frontend/operator_settings.h"
#include "arcade/frontend/playlog.h"
#include "arcade/frontend/screens/screen_base.h"
#include "arcade/frontend/sprites/arcade_texture.h"
#include "arcade/net/orbsys_message_manager.h"

namespace {

std::atomic<bool> g_playStarted{false};

constexpr float kPi = 3.14159265f;
constexpr float kAngleStep = 0.05235988f;   // pi / 60

// Title cells.
enum {
    // These index titleCells_, so they must keep the order of kTitleCells. The ten digits run on
    // from kCellTitleDigit0 (5 to 14) and fill the array of 15; digit 3 is cell 8.
    kCellInsertCoin = 0, kCellPressStart = 1, kCellCredit = 2, kCellFreePlay = 3, kCellSlash = 4, kCellTitleDigit0 = 5
};
// Info cells.
enum {
    // Same rule for infoCells_ and kInfoCells: the digits take 9 to 18, so kCellErrIO follows at
    // 19, and the last index, 25, fits the array of 26.
    kCellMsgOffline = 0, kCellIconOnline = 2, kCellIconOffline = 3, kCellIconOnlineS = 4, kCellIconOfflineS = 5,
    kCellMaintainAt = 6, kCellMaintainSt = 7, kCellMaintain = 8, kCellInfoDigit0 = 9, kCellErrIO = 19,
    kCellErrCoin = 20, kCellErrCount = 21, kCellUploading = 23, kCellUploadOk = 24, kCellUploadNg = 25
};

float width(const ArcadeCell* c) { return c ? static_cast<float>(c->width()) : 0.0f; }
float height(const ArcadeCell* c) { return c ? static_cast<float>(c->height()) : 0.0f; }

// The cell with its rectangle's left and top edges at (left, top).
void drawAtCorner(const ArcadeTexture* sheet, const ArcadeCell* c, float left, float top, float alpha) {
    // DrawSpriteCell places a cell by its origin, so adding the origin's offset turns a corner
    // position into the one it needs.
    if (c) DrawSpriteCell(sheet, c, left + static_cast<float>(c->originX), top + static_cast<float>(c->originY), alpha);
}

// The cell drawn at y with its right edge at x.
void drawRightAligned(const ArcadeTexture* sheet, const ArcadeCell* c, float right, float y, float alpha) {
    // With right 768, width 200 and originX 100 the cell is placed at 668 and covers 568 to 768.
    // Unlike drawAtCorner, y is passed on as the origin's row.
    if (c) DrawSpriteCell(sheet, c, right - width(c) + static_cast<float>(c->originX), y, alpha);
}

// Doubling and capping the sine gives a plateau: full strength from pi/6 to 5pi/6. At kAngleStep
// per update that is 10 updates up, 40 at full and 10 down. The angle must stay within 0 to pi, or
// the alpha turns negative.
float pulse(float angle) { return std::min(1.0f, 2.0f * std::sin(angle)); }

const ArcadeTexture* foundSheet(const char* name) {
    const ArcadeTexture* s = FindArcadeTexture(name);
    // A sheet without cells counts as not found, so the lookup is tried again on the next update.
    return s && s->CellCount() > 0 ? s : nullptr;
}

} // namespace

void SetPlayStarted(bool on) { g_playStarted = on; }
bool IsPlayStarted() { return g_playStarted; }

bool IsPlayInProgress() {
    const ScreenHost& h = GetScreenHost();
    const bool live = h.gameExists && h.gameExists() && h.gameIsLive && h.gameIsLive();
    // The flag bridges the time between the start press and a Game that is live.
    return live || g_playStarted;
}

SceneCoin::SceneCoin(kgui::Window* parent)
    : kgui::Window(0, parent, vek::vector2(0, 0), vek::vector2(0, 0), std::wstring()), CmnSingleton<SceneCoin>(this) {
    setDepth(2);
    SetPlayStarted(false);
}

SceneCoin::~SceneCoin() = default;

// Gives null when the allocation fails, so callers must check the result.
SceneCoin* SceneCoin::Create(kgui::Window* parent) { return new (std::nothrow) SceneCoin(parent); }

void SceneCoin::LookUpSheets() {
    // The pointer is assigned inside the condition, so the cells are bound once, on the update
    // that finds the sheet. After that it is not looked up again and must stay valid while the
    // overlay uses it.
    if (!titleSheet_ && (titleSheet_ = foundSheet("01_title"))) BindSpriteCells(kTitleCells, titleCells_, titleSheet_);
    if (!infoSheet_ && (infoSheet_ = foundSheet("system_infos"))) BindSpriteCells(kInfoCells, infoCells_, infoSheet_);
    if (!gameEndSheet_ && (gameEndSheet_ = foundSheet("game_end_msg")))
        BindSpriteCells(kGameEndCells, gameEndCells_, gameEndSheet_);
    // Missing sheets are reported after the first lookup only, though the search goes on in
    // silence.
    if (sheetsReported_) return;
    sheetsReported_ = true;
    const std::pair<const void*, const char*> sheets[] = {
        {titleSheet_, "01_title"}, {infoSheet_, "system_infos"}, {gameEndSheet_, "game_end_msg"}};
    for (const auto& s : sheets)
        if (!s.first) std::fprintf(stderr, "coin overlay: sprite sheet \"%s\" missing\n", s.second);
}

SceneCoin::CreditDigits SceneCoin::ReadCreditDigits() {
    CreditDigits d;
    if (IsFreePlay()) {
        d.freePlay = true;
        return d;
    }
    CreditState* cs = GetCreditState();
    const OperatorSettings* s = GetOperatorSettings();
    // Clamped to one digit because DrawCredits adds the value straight to a cell index.
    d.credits = cs ? std::clamp(cs->GetCredits(), 0, 9) : 0;
    d.group = s ? s->coinsPerGroup : 1;
    // No fraction without a group size (COIN=0 is no coin play).
    if (cs && d.group > 0) d.remainder = std::min(cs->GetTotalCoins() % d.group, 9);
    // With 3 coins a group and 5 coins in total the remainder is 2, drawn as 2/3. The group itself
    // is left unclamped here; DrawCredits caps it at 9.
    return d;
}

void SceneCoin::update() {
    kgui::Window::update();
    LookUpSheets();

    ++blinkCounter_;
    // Shown for 60 updates, then hidden for 40.
    if (blinkCounter_ >= (blinkShown_ ? 60 : 40)) {
        blinkCounter_ = 0;
        blinkShown_ = !blinkShown_;
    }

    CreditState* cs = GetCreditState();
    // The credit state may not exist yet on early updates, so this is retried until the thread has
    // been started once.
    if (!coinThreadStarted_ && cs) {
        cs->StartCoinThread();
        coinThreadStarted_ = true;
    }

    const ScreenHost& host = GetScreenHost();
    const uint16_t pad = host.padInput ? host.padInput() : 0;
    if (ArcadeInput* in = GetArcadeInput()) {
        // Polling comes first, so the hold counters, the system update and the error check at the
        // end work on input read in this same update.
        PollCabinetIO(*in);
        UpdateHoldCounters(*in, pad);
    }
    if (ArcadeSystem* sys = GetArcadeSystem()) sys->Update();

    if (hideStatus_) {
        if (statusAlpha_ > 0) statusAlpha_ -= 0.1f;
        if (iconAlpha_ > 0) iconAlpha_ -= 0.1f;
    } else {
        if (statusAlpha_ < 1) statusAlpha_ += 0.1f;
        if (iconAlpha_ < 1) iconAlpha_ += 0.1f;
    }
    statusAngle_ += kAngleStep;
    // Subtracting pi rather than setting 0 keeps the overshoot, and the angle stays in the range
    // pulse() needs.
    if (statusAngle_ >= kPi) statusAngle_ -= kPi;

    UpdateInfo();

    if (const ArcadeInput* in = GetArcadeInput()) {
        // A closed I/O outranks a coin error. Once it answers again the error is cleared first,
        // and a coin condition still present is then reported in the same update.
        if (in->ioClosed == 1) {
            ReportError(kIOError);
        } else {
            if (errorKind_ == kIOError) ClearIOError();
            if (in->coinCondition != 0) ReportError(kCoinError);
        }
    }
    if (errorKind_ != kNoError) {
        ++errorFrames_;
        // Repeated on each update while an error stands, so a Game created in the meantime is
        // paused as well.
        if (host.gameExists && host.gameExists() && host.pauseGame) host.pauseGame(true);
    }
}

int MaintenanceCountdown::Step(int minutes) {
    // A new value from the service reloads the counter. With 5 minutes it holds 18000 frames; the
    // next call leaves 17999, which still rounds up to 5, and 4 appears when 14400 are left.
    if (minutes != lastMinutes) {
        frames = minutes * 3600;
        lastMinutes = minutes;
        return minutes;
    }
    --frames;
    return frames > 0 ? (frames + 3599) / 3600 : 0;
}

void SceneCoin::SetInfoMode(int mode, int value) {
    // Leaving kInfoNone forgets the old countdown, so the next Step starts again from the
    // service's minutes instead of resuming a stale count.
    if (infoMode_ == kInfoNone && mode != kInfoNone) maintenance_.Reset();
    infoMode_ = mode;
    infoValue_ = value;
}

void SceneCoin::UpdateInfo() {
    const ArcadeSystem* sys = GetArcadeSystem();
    bool upload = false;
    if (IsPlayInProgress() && sys) {
        // Any other ranking state keeps the notice as it was.
        switch (sys->rankingState) {
        case -1: SetInfoMode(kUploadNg, 0); break;
        case 0: SetInfoMode(kInfoNone, 0); break;
        case 1: SetInfoMode(kUploading, 0); break;
        case 2: SetInfoMode(kUploadOk, 0); break;
        default: break;
        }
        // Relies on the three upload modes being the highest InfoMode values. While one is set,
        // the maintenance branches below leave the mode alone, but the countdown still steps.
        upload = infoMode_ >= kUploading;
    }

    OrbsysMessageManager* mgr = OrbsysMessageManager::Instance();
    if (mgr && mgr->IsMaintenanceAnnounced()) {
        const int shown = maintenance_.Step(mgr->GetMaintenanceMinutes());
        if (!upload) {
            if (sys && sys->cardLoggedIn) SetInfoMode(kMaintainAt, shown);
            else SetInfoMode(kInfoNone, 0);
        }
    } else if (mgr && mgr->IsInMaintenance()) {
        if (!upload) SetInfoMode(kMaintainNow, 0);
    } else if (!upload) {
        SetInfoMode(kInfoNone, 0);
    }

    const int s = GetUserSelectSeconds();
    // -1 means no selection is running. One is added so that the last second, 0, reads as 1.
    countdownShown_ = s != -1;
    if (countdownShown_) countdownSeconds_ = s + 1;

    if (infoMode_ != kInfoNone && !hideInfo_) {
        if (infoAlpha_ < 1) infoAlpha_ += 0.1f;
    } else if (infoAlpha_ > 0) {
        infoAlpha_ -= 0.1f;
    }
    infoAngle_ += kAngleStep;
    if (infoAngle_ >= kPi) infoAngle_ -= kPi;
}

void SceneCoin::ReportError(int kind) {
    // update() reports a standing error again and again; this return makes the muting, blocking
    // and logging below happen once per error and keeps errorFrames_ counting.
    if (kind == errorKind_) return;
    errorFrames_ = 0;
    // A snapshot taken when the error begins: coins counted in total without the service coins.
    // DrawError shows this figure.
    if (CreditState* cs = GetCreditState()) errorCoins_ = cs->GetTotalCoins() - cs->GetServiceCoins();
    if (ArcadeInput* in = GetArcadeInput()) {
        if (kind == kIOError) in->testBlocked = true;
        else in->inputBlocked = true;
    }
    if (GetScreenHost().muteSound) GetScreenHost().muteSound();
    if (OrbsysMessageManager* mgr = OrbsysMessageManager::Instance()) mgr->SetClosing(true);
    if (kind == kIOError)
        if (LogSystem* log = GetLogSystem()) log->WriteIOError();
    errorKind_ = kind;
    SetCoinOverlayErrorKind(kind);
}

// The cabinet I/O answers again (its bus starts again by itself): the error
// screen goes, and what the error stopped runs again.
void SceneCoin::ClearIOError() {
    errorKind_ = kNoError;
    errorFrames_ = 0;
    SetCoinOverlayErrorKind(kNoError);
    if (ArcadeInput* in = GetArcadeInput()) in->testBlocked = false;
    const ScreenHost& host = GetScreenHost();
    if (host.unmuteSound) host.unmuteSound();
    if (OrbsysMessageManager* mgr = OrbsysMessageManager::Instance()) mgr->SetClosing(false);
    if (host.gameExists && host.gameExists() && host.pauseGame) host.pauseGame(false);
    if (LogSystem* log = GetLogSystem()) log->WriteIOReady();
}

// ---- drawing ----

void SceneCoin::draw() {
    // The methods below use the title sheet without checking it, so nothing is drawn before it is
    // found.
    if (!titleSheet_) return;
    Begin2DOverlay();
    const bool play = IsPlayInProgress();
    DrawCentre(play);
    DrawCredits(play);
    DrawStatus(play);
    DrawInfo(play);
    // Drawn last so that its black panel covers everything painted before it.
    DrawError();
    End2DOverlay();
    glEnable(GL_BLEND);
}

void SceneCoin::DrawCentre(bool play) {
    if (play || !blinkShown_ || hideMessage_) return;
    CreditState* cs = GetCreditState();
    if (IsFreePlay() || (cs && cs->GetCredits() > 0)) DrawSpriteCell(titleSheet_, titleCells_[kCellPressStart], 300, 340, 1);
    else DrawSpriteCell(titleSheet_, titleCells_[kCellInsertCoin], 324, 340, 1);
}

void SceneCoin::DrawCredits(bool play) {
    // Outside play the credits blink in step with the invitation; during play they stay lit.
    if (hideCredits_ || (!play && !blinkShown_)) return;
    const CreditDigits d = ReadCreditDigits();
    if (d.freePlay) {
        DrawSpriteCell(titleSheet_, titleCells_[kCellFreePlay], 656, 560, 1);
        return;
    }
    DrawSpriteCell(titleSheet_, titleCells_[kCellCredit], 656, 560, 1);
    DrawSpriteCell(titleSheet_, titleCells_[kCellTitleDigit0 + d.credits], 732, 560, 1);
    if (d.remainder >= 1) {
        DrawSpriteCell(titleSheet_, titleCells_[kCellTitleDigit0 + d.remainder], 748, 560, 1);
        DrawSpriteCell(titleSheet_, titleCells_[kCellSlash], 756, 560, 1);
        DrawSpriteCell(titleSheet_, titleCells_[kCellTitleDigit0 + std::min(d.group, 9)], 764, 560, 1);
    }
}

void SceneCoin::DrawStatus(bool play) {
    const ArcadeSystem* sys = GetArcadeSystem();
    if (hideStatus_ || !sys || !infoSheet_) return;
    const bool offline = !sys->cardLoggedIn;
    OrbsysMessageManager* mgr = OrbsysMessageManager::Instance();
    const bool maintenance = mgr && mgr->IsInMaintenance();
    if (offline && !maintenance && !play)
        drawRightAligned(infoSheet_, infoCells_[kCellMsgOffline], 768, 32, statusAlpha_ * pulse(statusAngle_));
    const OperatorSettings* s = GetOperatorSettings();
    const bool wide = s && s->videoSetting == 2;
    glPushMatrix();
    glTranslatef(400, 574, 0);
    // Maps a 960x720 or 640x480 pixel grid onto the 800x600 overlay. A 96 pixel wide icon covers
    // 80 units, which is 96 pixels again on a 960 wide screen.
    if (wide) glScalef(800.0f / 960.0f, 600.0f / 720.0f, 1);
    else glScalef(800.0f / 640.0f, 600.0f / 480.0f, 1);
    const int icon = wide ? (offline ? kCellIconOffline : kCellIconOnline)
                          : (offline ? kCellIconOfflineS : kCellIconOnlineS);
    DrawSpriteCell(infoSheet_, infoCells_[icon], 0, 0, iconAlpha_);
    glPopMatrix();
}

void SceneCoin::DrawInfo(bool play) {
    if (hideInfo_) return;
    const float a = infoAlpha_ * pulse(infoAngle_);
    const bool uploadMode = infoMode_ >= kUploading;
    // Upload notices are drawn only during play, maintenance notices only outside it.
    if (infoSheet_ && infoMode_ != kInfoNone && uploadMode == play) {
        if (infoMode_ == kMaintainAt) {
            const float digitW = width(infoCells_[kCellInfoDigit0]);
            const float total = width(infoCells_[kCellMaintainAt]) + 3 * digitW + width(infoCells_[kCellMaintainSt]);
            float x = 768 - total;
            drawAtCorner(infoSheet_, infoCells_[kCellMaintainAt], x, 32, a);
            x += width(infoCells_[kCellMaintainAt]);
            // The upper clamp guarantees at most three digits; more would make the unsigned 3 -
            // size() below wrap around.
            const std::string digits = std::to_string(std::clamp(infoValue_, 1, 999));
            // Right-aligned in a field of three digits: 45 leaves one digit width empty, so the
            // text after it does not move as the number shrinks.
            float dx = x + digitW * static_cast<float>(3 - digits.size());
            for (char c : digits) {
                drawAtCorner(infoSheet_, infoCells_[kCellInfoDigit0 + (c - '0')], dx, 32, a);
                dx += digitW;
            }
            drawAtCorner(infoSheet_, infoCells_[kCellMaintainSt], x + 3 * digitW, 32, a);
        } else {
            const int cell = infoMode_ == kMaintainNow ? kCellMaintain
                             : infoMode_ == kUploading  ? kCellUploading
                             : infoMode_ == kUploadOk   ? kCellUploadOk
                                                        : kCellUploadNg;
            drawRightAligned(infoSheet_, infoCells_[cell], 768, 32, a);
        }
    }
    if (countdownShown_ && gameEndSheet_) {
        glPushMatrix();
        glTranslatef(400, 300, 0);
        glScalef(1.25f, 1.25f, 1);
        const ArcadeCell* msg = gameEndCells_[0];
        DrawSpriteCell(gameEndSheet_, msg, 0, 0, 1);
        const std::string digits = std::to_string(std::clamp(countdownSeconds_, 1, 99));
        const int n = static_cast<int>(digits.size());
        // Keeps the number centred on -195: one digit sits at -195, two at -218 and -172.
        for (int i = 0; i < n; ++i)
            DrawSpriteCell(gameEndSheet_, gameEndCells_[1 + (digits[i] - '0')], 46.0f * i - 23.0f * n - 172.0f, -58, 1);
        glPopMatrix();
    }
}

void SceneCoin::DrawError() {
    if (errorKind_ == kNoError) return;
    DrawBlackPanel(816, 616);
    if (!infoSheet_) return;
    const ArcadeCell* msg = infoCells_[errorKind_ == kIOError ? kCellErrIO : kCellErrCoin];
    // Visible for 30 updates, hidden for 30, beginning visible because errorFrames_ starts near 0.
    DrawSpriteCell(infoSheet_, msg, 400, 300, (errorFrames_ / 30) % 2 ? 0.0f : 1.0f);
    const float y = 300 + 2 * height(msg);
    const float digitW = width(infoCells_[kCellInfoDigit0]);
    const ArcadeCell* text = infoCells_[kCellErrCount];
    float x = 400 - (width(text) + 3 * digitW) / 2;
    drawAtCorner(infoSheet_, text, x, y, 1);
    x += width(text);
    const int coins = std::clamp(errorCoins_, 0, 99);
    // No leading zero: 7 coins draw one digit, 42 draw cells for 4 and 2.
    if (coins >= 10) {
        drawAtCorner(infoSheet_, infoCells_[kCellInfoDigit0 + coins / 10], x, y, 1);
        x += digitW;
    }
    drawAtCorner(infoSheet_, infoCells_[kCellInfoDigit0 + coins % 10], x, y, 1);
}
