/*
 * Runs the start, record and chat windows. The start dialog gathers mode and stage in a
 * GameStartRecord, and the record dialog fills one with a replay's path; both hand it to
 * createFadeToGameWindowFromTitle. The chat dialog posts typed lines to the input client and draws
 * the sessions' pings above the message lines. Each window has a global pointer that its
 * constructor sets and its destructor clears, which limits it to one current instance.
 */
#include "game/frame/screens/dialogs.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "game/frame/app/app.h"
#include "game/frame/config/clearflag.h"
#include "game/frame/config/config.h"
#include "game/frame/screens/fade.h"
#include "game/frame/screens/panels.h"
#include "game/frame/screens/selecter.h"
#include "game/frame/screens/text.h"
#include "game/frame/input/inputclient.h"
#include "kgui/button.h"
#include "kgui/edit.h"
#include "kgui/label.h"
#include "kgui/tooltip.h"
#include "vek/stream.h"

namespace strivalon {

namespace {

// The current windows, null when there is none. Each destructor compares before clearing, so an
// old window cannot wipe out the pointer to its successor.
StartDialog* g_start = nullptr;
RecordDialog* g_record = nullptr;
ChatDialog* g_chat = nullptr;

} // namespace

// Level 1 is "normal" in kModeNames and stage 0 is "all stage". The seed is the time in whole
// seconds, so two records made within one second share it.
GameStartRecord defaultStartRecord() {
    GameStartRecord r;
    r.level = 1;
    r.startStage = 0;
    r.startScene = 1;
    r.seed = static_cast<int32_t>(std::time(nullptr));
    r.extra = 7;
    r.keepMusic = false;
    return r;
}

namespace {

// Returns 0 when the App, its clear flags or the mode's word is absent, which leaves the extra
// modes and single stages hidden.
uint32_t clearFlags(int mode) {
    App* app = getApp();
    IClearFlag* f = app ? app->getClearFlag() : nullptr;
    const uint32_t* w = f ? f->getFlag(mode) : nullptr;
    return w ? *w : 0;
}

// Indexed by level, which is also the toggle id minus 114; the tips below use the same order.
const wchar_t* const kModeNames[5] = {L"light", L"normal", L"heavy", L"excess", L"future"};
const wchar_t* const kModeTips[5] = {
    L"破片倍率1.0\n少々画面が寂しいモードです。",
    L"破片倍率1.8\nそこそこ画面が賑やかなモードです。",
    L"破片倍率3.2\n適度に画面が賑やかなモードです。",
    L"破片倍率4.8\n必要以上に画面が賑やかなモードです。",
    L"破片倍率9.0\n2年後くらいの最新マシンで快適に遊べると思います。",
};

// Declared apart from its body to carry the format attribute, which lets the compiler check the
// arguments against the format string.
std::string formatf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string formatf(const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    // Longer results are cut to 511 characters plus the terminator.
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

} // namespace

// ---- start dialog ----

StartDialog::StartDialog(kgui::Window* parent)
    : kgui::Dialog(105, parent, vek::vector2(20, 20), vek::vector2(360, 290), L"start", kgui::DS_MOVABLE | kgui::DS_CLOSE),
      record_(defaultStartRecord()) {
    if (g_start) throw std::runtime_error("StartDialog::StartDialog()");
    g_start = this;
    listen(kgui::EV_CREATED);
    listen(kgui::EV_BUTTON_DOWN);
    listen(kgui::EV_BUTTON_UP);
    listen(kgui::EV_COMBO_SELECT);

    // network pane: shown, not used by this game
    kgui::Window* net = new kgui::Panel(0, this, vek::vector2(5, 28), vek::vector2(110, 230), std::wstring());
    new kgui::Label(net, vek::vector2(5, 5), vek::vector2(100, 16), L"address");
    new kgui::Edit(109, net, vek::vector2(5, 22), vek::vector2(100, 16), L"");
    new kgui::Label(net, vek::vector2(5, 42), vek::vector2(100, 16), L"port");
    new kgui::Edit(110, net, vek::vector2(5, 59), vek::vector2(100, 16), L"");
    new kgui::Button(111, net, vek::vector2(5, 80), vek::vector2(100, 20), L"connect");
    new kgui::Label(net, vek::vector2(5, 110), vek::vector2(100, 16), L"server list");
    new kgui::Button(113, net, vek::vector2(5, 130), vek::vector2(100, 20), L"connect");

    modePane_ = new kgui::Panel(0, this, vek::vector2(120, 28), vek::vector2(110, 230), L"mode");
    new kgui::Label(modePane_, vek::vector2(5, 5), vek::vector2(100, 16), L"mode");
    // Bits 0 to 4 stand for stages 1 to 5, as in refreshStages. "excess" needs all five bits of
    // "heavy", and "future" all five of "excess": 0x1F opens the mode, 0x0F does not.
    const uint32_t heavy = clearFlags(2), excess = clearFlags(3);
    for (int m = 0; m < 5; ++m) {
        if (m == 3 && (heavy & 0x1F) != 0x1F) continue;
        if (m == 4 && (excess & 0x1F) != 0x1F) continue;
        // The position follows m, so a skipped mode leaves a gap and does not shift the others.
        // Skipped modes get no button, which is why later code tests modes_[m] first.
        modes_[m] = new kgui::ToggleButton(114 + m, modePane_, vek::vector2(5, 25.0f + 25 * m), vek::vector2(100, 20),
                                           kModeNames[m]);
        new kgui::ToolTip(kModeTips[m], modes_[m]);
    }
    if (modes_[record_.level]) modes_[record_.level]->setState(1);

    stagePane_ = new kgui::Panel(0, this, vek::vector2(235, 28), vek::vector2(110, 230), L"stage");
    new kgui::Label(stagePane_, vek::vector2(5, 5), vek::vector2(100, 16), L"stage");
    // Must exist before refreshStages runs, since that may set its state.
    stages_[0] = new kgui::ToggleButton(119, stagePane_, vek::vector2(5, 25), vek::vector2(100, 20), L"all stage");
    stages_[0]->setState(1);
    refreshStages();
    new kgui::Button(127, this, vek::vector2(235, 262), vek::vector2(110, 20), L"start");
    parent->raiseChild(this);
    raiseEventOrder();
}

StartDialog::~StartDialog() {
    if (g_start == this) g_start = nullptr;
}

StartDialog* StartDialog::current() { return g_start; }

void StartDialog::close() {
    resetInputClient();
    // Cleared before the base class closes the window, so from here on handleEvent leaves events
    // to the base class and a new start dialog can be made even if this one is not yet destroyed.
    if (g_start == this) g_start = nullptr;
    kgui::Dialog::close();
}

// Brings the single-stage toggles into line with the clear flags of the chosen level, adding and
// closing only those that differ. Called once while building and again on each change of mode.
void StartDialog::refreshStages() {
    const uint32_t flags = clearFlags(record_.level);
    bool any = false;
    for (int k = 1; k <= 5; ++k) {
        // Stage k uses bit k - 1, so flags of 0x05 show stages 1 and 3.
        const bool shown = flags & (1u << (k - 1));
        if (shown && !stages_[k]) {
            stages_[k] = new kgui::ToggleButton(119 + k, stagePane_, vek::vector2(5, 25.0f + 25 * k),
                                                vek::vector2(100, 20), L"stage " + std::to_wstring(k));
        } else if (!shown && stages_[k]) {
            // The choice goes back to "all stage" before its toggle disappears, so the record
            // cannot name a stage that is no longer offered.
            if (record_.startStage == k) record_.startStage = 0;
            stages_[k]->close();
            // The radio loop in handleEvent skips null entries, so a closed toggle must not stay
            // in the array.
            stages_[k] = nullptr;
        }
        any = any || stages_[k];
    }
    // A chosen stage that the new level also offers is kept; otherwise "all stage" is lit.
    if (!any || record_.startStage == 0) {
        stages_[0]->setState(1);
        record_.startStage = 0;
    }
}

bool StartDialog::handleEvent(kgui::Event* e) {
    if (g_start != this) return kgui::Dialog::handleEvent(e);
    // When the start button reports its creation it becomes the selecter's current item. This is
    // matched by id alone, ahead of the ancestor test below.
    if (e->code == kgui::EV_CREATED && e->source && e->source->getID() == 127) {
        if (Selecter* s = getSelecter()) s->setCurrent(e->source);
        return true;
    }
    const int id = e->source && isAncestorOf(e->source) ? e->source->getID() : 0;
    // radio toggles: an active one pressed again stays on
    if (e->code == kgui::EV_BUTTON_UP && id >= 114 && id <= 124) {
        static_cast<kgui::Button*>(e->source)->setState(1);
        return true;
    }
    if (e->code == kgui::EV_BUTTON_DOWN) {
        if (id >= 114 && id <= 118) {
            // Ids 114 to 118 give levels 0 to 4, so 116 is "heavy". The stages are refreshed
            // afterwards because their flags depend on the level.
            record_.level = id - 114;
            for (int m = 0; m < 5; ++m)
                if (modes_[m]) modes_[m]->setState(m == record_.level ? 1 : 0);
            refreshStages();
            return true;
        }
        if (id >= 119 && id <= 124) {
            // Ids 119 to 124 give stages 0 to 5; the loop then releases every toggle but the
            // chosen one.
            record_.startStage = id - 119;
            for (int k = 0; k <= 5; ++k)
                if (stages_[k]) stages_[k]->setState(k == record_.startStage ? 1 : 0);
            return true;
        }
    }
    if (e->code == kgui::EV_BUTTON_UP && id == 127) {
        // The seed in record_ was taken when the dialog was built, not at this press.
        createFadeToGameWindowFromTitle(record_);
        return true;
    }
    return kgui::Dialog::handleEvent(e);
}

// ---- record dialog ----

RecordItem::RecordItem(const std::string& file, const ReplayInfo& info)
    : kgui::ListItem(std::wstring()), fileName(file), playerName(info.firstName), mode(info.header.mode),
      stage(info.header.stage), scene(info.header.scene), averageFps(info.header.averageFps),
      sessionCount(info.sessionCount), playFrames(info.firstWords), score(info.header.score) {
    // The base starts with an empty text because the fields used here are only initialised after
    // it.
    setText(toWide(formatf("%s %s %s %d", playerName.c_str(), replayModeName(mode), replayStageName(stage), score)));
    // The time counts 60 frames to a second: 5430 frames are 5430 / 3600 = 1 minute and 1830 / 60
    // = 30 seconds, shown as "1m30s".
    new kgui::ToolTip(toWide(formatf("name: %s\nmode: %s\nstage: %s\nscore: %d\ntime: %dm%02ds\navg fps:%d",
                                     playerName.c_str(), replayModeName(mode), replayStageName(stage), score,
                                     playFrames / 3600, playFrames % 3600 / 60, averageFps)),
                      this);
}

RecordDialog::RecordDialog(kgui::Window* parent)
    : kgui::Dialog(128, parent, vek::vector2(15, 15), vek::vector2(530, 325), L"record", kgui::DS_MOVABLE | kgui::DS_CLOSE) {
    if (g_record) throw std::runtime_error("RecordDialog::RecordDialog()");
    g_record = this;
    listen(kgui::EV_BUTTON_UP);
    listen(kgui::EV_LIST_DOUBLE_CLICK);
    listen(kgui::EV_DIALOG_ANSWER);
    kgui::Window* pane = new kgui::Panel(0, this, vek::vector2(5, 28), vek::vector2(520, 290), std::wstring());
    new kgui::Label(pane, vek::vector2(5, 5), vek::vector2(200, 16), L"local data");
    new kgui::Button(131, pane, vek::vector2(410, 5), vek::vector2(50, 20), L"play");
    new kgui::Button(133, pane, vek::vector2(465, 5), vek::vector2(50, 20), L"delete");
    list_ = new kgui::List(pane, vek::vector2(5, 30), vek::vector2(510, 255), 129);
    // Needs list_, so it follows the list's creation.
    fill();
    parent->raiseChild(this);
    raiseEventOrder();
}

RecordDialog::~RecordDialog() {
    if (g_record == this) g_record = nullptr;
}

RecordDialog* RecordDialog::current() { return g_record; }

// Starts from an empty list, so it can be run again. Without a "record" directory the list stays
// empty.
void RecordDialog::fill() {
    list_->clear();
    vek::Dir dir;
    if (!dir.open("record")) return;
    for (const std::string& name : dir.getEntries()) {
        ReplayInfo info;
        // a file that is not a well-formed replay is not listed
        if (!readReplayInfo("record/" + name, info)) continue;
        list_->addItem(new RecordItem(name, info));
    }
}

void RecordDialog::playSelected() {
    // With nothing selected the cast gives null and no game is started.
    auto* item = dynamic_cast<RecordItem*>(list_->getSelectedItem(0));
    if (!item) return;
    GameStartRecord r = defaultStartRecord();
    // The path is the only field changed from the defaults of a normal start.
    r.name = "record/" + item->fileName;
    createFadeToGameWindowFromTitle(r);
}

bool RecordDialog::handleEvent(kgui::Event* e) {
    if (g_record != this) return kgui::Dialog::handleEvent(e);
    if (e->code == kgui::EV_BUTTON_UP && e->source && isAncestorOf(e->source)) {
        switch (e->source->getID()) {
        case 131: playSelected(); return true;
        case 133:
            // Only asks the question; the file is removed when the answer arrives under id 134.
            if (list_->getSelectedItem(0))
                new kgui::ConfirmDialog(134, L"delete", L"選択されたデータを消去します。\nよろしいですか？", this,
                                        vek::vector2(20, 50), vek::vector2(240, 160));
            return true;
        default: break;
        }
    }
    if (e->code == kgui::EV_LIST_DOUBLE_CLICK && e->source == list_) {
        playSelected();
        return true;
    }
    if (e->code == kgui::EV_DIALOG_ANSWER && e->source && e->source->getID() == 134) {
        // The selection is read again at this point, so what gets deleted is the item selected at
        // the time of the answer.
        auto* item = dynamic_cast<RecordItem*>(list_->getSelectedItem(0));
        if (static_cast<kgui::DialogEvent*>(e)->answer == 1 && item) {
            // The file name is taken from the item before removeItem, after which the item must
            // not be used.
            std::remove(("record/" + item->fileName).c_str());
            list_->removeItem(item);
        }
        return true;
    }
    return kgui::Dialog::handleEvent(e);
}

// ---- chat ----

ControlMessage makeChatMessage(const std::string& text) {
    ControlMessage m;
    m.code = ControlMessage::Chat;
    // Keeps at most 63 chars of the narrow text. Single quotes then become double quotes, so it's
    // is sent as it"s.
    m.text = text.substr(0, 63);
    for (char& c : m.text)
        if (c == '\'') c = '"';
    return m;
}

ChatDialog::ChatDialog(kgui::Window* parent)
    : kgui::Dialog(0, parent, vek::vector2(0, 60), vek::vector2(240, 360), L"chat", kgui::DS_MOVABLE) {
    if (g_chat) throw std::runtime_error("ChatDialog::ChatDialog()");
    g_chat = this;
    listen(kgui::EV_EDIT_ENTERED);
    const vek::vector4 bg(0, 0, 0, 0.1f), border(1, 1, 1, 0.5f);
    setBackgroundColor(bg);
    setBorderColor(border);
    // Stays empty without an App or config, and the label then shows just ":".
    std::string name;
    if (App* app = getApp())
        if (app->getConfig()) name = app->getConfig()->scoreName;
    new kgui::Label(this, vek::vector2(5, 340), vek::vector2(90, 16), toWide(name + ":"));
    edit_ = new kgui::Edit(0, this, vek::vector2(95, 340), vek::vector2(140, 16), L"");
    edit_->setBackgroundColor(bg);
    edit_->setBorderColor(border);
    if (getCloseButton()) {
        getCloseButton()->setBackgroundColor(bg);
        getCloseButton()->setBorderColor(border);
    }
    // The predicate outlives this dialog, since the destructor does not take it back. It reads
    // g_chat at each call, and the null test keeps a null window from matching once g_chat is
    // null.
    Selecter::excludedPanel() = [](const kgui::Window* w) { return w != nullptr && w == g_chat; };
}

ChatDialog::~ChatDialog() {
    if (g_chat == this) g_chat = nullptr;
}

ChatDialog* ChatDialog::current() { return g_chat; }

void ChatDialog::focusEdit() { edit_->focus(); }

void ChatDialog::draw() {
    kgui::Dialog::draw();
    float y = 30;
    // The shared pointer keeps the client alive through the loop. Sessions are listed downwards
    // from y = 30, and an empty slot takes up no row.
    if (std::shared_ptr<IInputClient> c = getInputClient()) {
        for (int32_t i = 0; i < c->getSessionCount(); ++i) {
            IInputClient::Session* s = c->getSession(i);
            if (!s) continue;
            drawText(toWide(formatf("%s: ping %d", s->name.c_str(), static_cast<int>(s->ping))),
                     vek::Rect(vek::vector2(230, 16), vek::vector2(5, y)), 0);
            y += 16;
        }
    }
    y = 320;
    // Walks back from the newest line, drawn at y = 320, moving up 16 each time. The last row that
    // fits is at 32, so at most 19 lines show.
    for (auto it = lines_.rbegin(); it != lines_.rend() && y > 30; ++it, y -= 16)
        drawText(toWide(*it), vek::Rect(vek::vector2(230, 16), vek::vector2(5, y)), 0);
}

bool ChatDialog::handleEvent(kgui::Event* e) {
    if (e->code == kgui::EV_EDIT_ENTERED && e->source == edit_) {
        const std::wstring text = edit_->getText();
        // An empty entry sends nothing but still counts as handled. Other text is cleared from the
        // edit even when there is no client to post it to.
        if (!text.empty()) {
            if (std::shared_ptr<IInputClient> c = getInputClient()) c->postMessage(makeChatMessage(toNarrow(text)));
            edit_->setText(L"");
        }
        return true;
    }
    return kgui::Dialog::handleEvent(e);
}

void openChatDialog() {
    // The title panel is preferred, then the game panel. An open chat is moved to the panel found
    // and keeps its lines; with no panel nothing changes.
    kgui::Window* parent = TitlePanel::current();
    if (!parent) parent = GamePanel::current();
    if (!g_chat) {
        if (!parent) return;
        // The constructor stores the new dialog in g_chat, so the pointer is not needed here.
        new ChatDialog(parent);
    } else if (parent) {
        g_chat->setParent(parent);
    }
}

} // namespace strivalon
