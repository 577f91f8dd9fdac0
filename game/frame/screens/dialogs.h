// The title's game-start and record dialogs and the chat dialog.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/frame/input/inputclient.h"
#include "game/frame/input/replay.h"
#include "game/frame/play/game.h"
#include "kgui/dialog.h"
#include "kgui/scroll.h"

namespace kgui {
class Edit;
class ToggleButton;
} // namespace kgui

namespace strivalon {

class StartDialog : public kgui::Dialog {
public:
    explicit StartDialog(kgui::Window* parent);
    ~StartDialog() override;
    bool handleEvent(kgui::Event* event) override;
    void close() override;
    static StartDialog* current();
    const GameStartRecord& getRecord() const { return record_; }
    // The stage toggle of stage k (1-5), null while hidden.
    kgui::ToggleButton* stageToggle(int k) const { return stages_[k]; }
    kgui::ToggleButton* modeToggle(int mode) const { return modes_[mode]; }

private:
    void refreshStages();
    kgui::Window* modePane_ = nullptr;
    kgui::Window* stagePane_ = nullptr;
    kgui::ToggleButton* modes_[5] = {};
    kgui::ToggleButton* stages_[6] = {};   // 0 "all stage", 1-5
    GameStartRecord record_;
};

class RecordItem : public kgui::ListItem {
public:
    RecordItem(const std::string& file, const ReplayInfo& info);
    std::string fileName, playerName;
    int32_t mode, stage, scene, averageFps, sessionCount, playFrames, score;
};

class RecordDialog : public kgui::Dialog {
public:
    explicit RecordDialog(kgui::Window* parent);
    ~RecordDialog() override;
    bool handleEvent(kgui::Event* event) override;
    static RecordDialog* current();
    kgui::List* getList() const { return list_; }
    void fill();

private:
    void playSelected();
    kgui::List* list_ = nullptr;
};

class ChatDialog : public kgui::Dialog {
public:
    explicit ChatDialog(kgui::Window* parent);
    ~ChatDialog() override;
    bool handleEvent(kgui::Event* event) override;
    void draw() override;
    static ChatDialog* current();
    void focusEdit();
    kgui::Edit* getEdit() const { return edit_; }

private:
    std::vector<std::string> lines_;
    kgui::Edit* edit_ = nullptr;
};

void openChatDialog();
// Level 1, the whole course from scene 1, seeded by the time; no replay.
GameStartRecord defaultStartRecord();
// Control code 13 with the text cut to 63 characters, apostrophes as double quotes.
ControlMessage makeChatMessage(const std::string& text);

} // namespace strivalon
