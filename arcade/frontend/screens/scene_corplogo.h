// The company logo at power-on: plays "corplogo.ldt" with the coin overlay
// hidden until its "SUCCESS" label, then hands over to the title panel.
#pragma once
#include <cstdint>

#include "arcade/frontend/cmn_singleton.h"
#include "arcade/frontend/screens/screen_base.h"
#include "kgui/window.h"

class SceneCorplogo : public kgui::Panel, public CmnSingleton<SceneCorplogo>, public SceneJllayoutBase {
public:
    static constexpr const char* kFolder = "resource/arcade/corplogo";
    static constexpr const char* kFile = "resource/arcade/corplogo/corplogo.ldt";

    static SceneCorplogo* Create(kgui::Window* parent);
    ~SceneCorplogo() override;

    void update() override;
    void draw() override;
    void close() override;

    int State() const { return state_; }
    int32_t SuccessFrame() const { return successFrame_; }
    JlLayoutObj* Instance() const { return instance_; }

private:
    explicit SceneCorplogo(kgui::Window* parent);
    void HandOver();

    JlLayoutObj* instance_ = nullptr;
    int32_t state_ = 1;
    int32_t successFrame_ = -1;
    bool successReached_ = false;
    bool closed_ = false;
};
