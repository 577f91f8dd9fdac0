// Arcade front end: records, hooks, ranking store, capture and the first screens.
//
// Stands in until its owner exists, with the owner's names and signatures. It
// lives in namespace `standin` and reaches the frame's names through
// using-declarations, so it never collides with the owner's library. To swap:
// make this header include the owner's header (and nothing else), delete the
// matching .cpp. The title panel's `strivalon::createTitlePanel` goes with
// the panels.
#pragma once
#include <cstdint>
#include <string>

#include "arcade/frontend/arcade_system.h"
#include "arcade/frontend/cabinet_input.h"
#include "arcade/frontend/playlog.h"
#include "arcade/frontend/testmode_launch.h"
#include "kgui/window.h"

namespace standin {

void LoadDemoData();
void FreeDemoData();

class StatusReporter {
public:
    static StatusReporter* GetInstance();
    void Step() { ++frames_; }

private:
    uint32_t frames_ = 0;
};

class RankingStore {
public:
    // Creates the folder "d:/ranking" and the store.
    static RankingStore* Create();
    // Deletes the store and clears the pointers to it.
    static void Destroy();
    static RankingStore* Instance();
    int FindRank(int level, int value) const;
};

class ArcadeCapture {
public:
    static ArcadeCapture* GetInstance(int width, int height);
    // Deletes the store (the application's end).
    static void DeleteInstance();
    ~ArcadeCapture();
    void ReadFrontBuffer(int slot);

    int width, height;
    bool enabled = false;
    bool filled[5] = {};

private:
    ArcadeCapture(int w, int h) : width(w), height(h) {}
};

class SceneCorplogo : public kgui::Panel {
public:
    static SceneCorplogo* Create(kgui::Window* parent);
    void update() override;
    void draw() override {}

private:
    explicit SceneCorplogo(kgui::Window* parent);
    bool handedOver_ = false;
};

class SceneCoin : public kgui::Window {
public:
    static SceneCoin* Create(kgui::Window* parent);
    // Polls the cabinet I/O once a frame.
    void update() override;
    void close() override {}

private:
    explicit SceneCoin(kgui::Window* parent);
};

// Opens the first screen (a placeholder title) on the root view unless one exists.
void createTitlePanel();

} // namespace standin

using standin::ArcadeCapture;
using standin::FreeDemoData;
using standin::LoadDemoData;
using standin::RankingStore;
using standin::SceneCoin;
using standin::SceneCorplogo;
using standin::StatusReporter;

namespace strivalon {
using standin::createTitlePanel;
} // namespace strivalon
