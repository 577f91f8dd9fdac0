#pragma once
// Compiles a layout text and plays it on a bare player.
#include <memory>
#include <string>
#include <vector>

#include "arcade/frontend/layout/runtime/ly_main.h"

std::vector<uint8_t> compileLayout(const std::string& text);

struct PlayedLayout {
    std::vector<uint8_t> bytes;
    std::unique_ptr<ly::LYMAIN> m = std::make_unique<ly::LYMAIN>();
    int root = -1;

    explicit PlayedLayout(const std::string& text, int scene = 0);
    // Evaluates the tree at frame f without stepping.
    void at(float f);
    // One step of dt frames; false once the scene has ended.
    bool step(float dt = 1.0f);
    ly::LYPLAYSTATE& play() { return m->items[root].play; }
    // Primitive of the named node's first item, or null.
    const ly::LYPRIM* prim(const char* name);
    bool visible(const char* name);
};

// A one-node scene: "node TYPE "n" { BODY }" of the given length.
std::string oneNode(const std::string& body, int length = 100, const std::string& type = "untextured");
