// The settings dialog: one control per setting of the game's "config",
// each change written straight into the settings record.
#pragma once
#include "kgui/dialog.h"

namespace kgui {
class Label;
class Edit;
class List;
} // namespace kgui

namespace strivalon {

class IConfig;

class ConfigDialog : public kgui::Dialog {
public:
    explicit ConfigDialog(kgui::Window* parent);
    ~ConfigDialog() override;
    bool handleEvent(kgui::Event* event) override;
    static ConfigDialog* current();
    kgui::Label* bloomLabel() const { return bloom_; }
    kgui::Label* threadLabel() const { return thread_; }
    kgui::Label* bgmLabel() const { return bgm_; }
    kgui::Label* seLabel() const { return se_; }
    kgui::Edit* nameEdit() const { return name_; }
    kgui::List* resolutionList() const { return resolutions_; }

private:
    IConfig* config() const;
    kgui::Label* bloom_ = nullptr;
    kgui::Label* thread_ = nullptr;
    kgui::Label* bgm_ = nullptr;
    kgui::Label* se_ = nullptr;
    kgui::Edit* name_ = nullptr;
    kgui::List* resolutions_ = nullptr;
};

} // namespace strivalon
