#pragma once
// Our readable text form of a layout, its model, and the ".ldt" bytes.
//
//   ldt version 7
//   texture "logo.png"
//   scene length 240 number 0 fps 60 {
//     node head "root" {
//       label SUCCESS 120
//       node textured "logo" {
//         range 0 240
//         form rect                  # or quad (four free corners)
//         rect -128 -32 128 32       # corners at frame 0
//         uvrect 0 0 1 1
//         colour 0 255 255 255 0     # all corners: frame R G B A
//         translate 0 linear 0 0
//         rotate 0 curve 0           # degrees about Z; quat F I X Y Z W
//         scale 0 step 1 1
//         corner 0 colour 60 linear 255 255 255 255
//         sprite 0 show 3 tex 0 blend 0
//       }
//       node events { event 200 jump 120 }
//     }
//   }
//
// Key statements take optional "tin T", "tout T" (three values for corner
// positions), "w W" (transforms) and "interp A B C" (corner positions).

#include <cstdint>
#include <string>
#include <vector>

namespace ldt {

struct TransformKey {
    int frame = 0;
    int interp = 0;
    float tin = 0, tout = 0;
    float x = 0, y = 0, z = 0, w = 1;
};

struct PosKey {
    int frame = 0;
    int interp[3] = {1, 1, 1};
    float tin[3] = {0, 0, 0}, tout[3] = {0, 0, 0};
    float x = 0, y = 0, z = 0;
};

struct UvKey {
    int frame = 0;
    float u = 0, v = 0;
};

struct ColourKey {
    int frame = 0;
    int interp = 1;
    float tin = 0, tout = 0;
    int r = 255, g = 255, b = 255, a = 255;
};

struct SpriteKey {
    int frame = 0;
    int tex = 0;
    int blend = 0;
    int show = 3;
    bool hasText = false;
    std::string text;
};

struct Event {
    int frame = 0;
    int type = 4;     // 1 start, 2 jump/stop, 3 branch, 4 nothing, 5 data
    int sub = 0;      // type 2: 0 jump, 1 stop
    int a = 0, b = 0, c = 0;  // start: scene; jump: frame; branch: condition, scene number, frame
    std::vector<uint8_t> data;
};

struct Label {
    std::string name;
    int value = 0;
};

struct Corner {
    std::vector<PosKey> pos;
    std::vector<UvKey> uv;
    std::vector<ColourKey> colour;
};

struct Node {
    int type = 1;
    bool named = false;
    std::string name;
    int first = 0, last = 0;
    uint32_t extraFlags = 0;   // flag bits beyond the ones the compiler sets
    int form = 0;              // 0 quad, 1 rect
    bool uvTracks = true, colourTracks = true, sameColour = false;
    int tex = 0, blend = 0, corners = 4;
    bool hasRef = false;
    std::string ref;
    int rotForm = 0;
    std::vector<TransformKey> xf[4];  // translate, rotate, scale, pivot
    Corner corner[4];
    std::vector<SpriteKey> sprites;
    std::vector<Event> events;
    std::vector<Label> labels;
    std::vector<Node> children;
};

struct Scene {
    int length = 0;
    int number = 0;
    int fps = 60;
    std::vector<Node> nodes;   // top level, siblings in order
};

struct Layout {
    int version = 7;
    std::vector<std::string> textures;
    std::vector<Scene> scenes;
};

// Text -> model; false with "line N: reason".
bool parseText(const std::string& text, Layout& out, std::string& error);
// Model -> text that parses back to the same model.
std::string printText(const Layout& layout);
// Model -> bytes; false when the layout breaks a limit of the player.
bool compile(const Layout& layout, std::vector<uint8_t>& out, std::string& error);
// Bytes -> model (files of any maker that the player accepts).
bool decompile(const std::vector<uint8_t>& bytes, Layout& out, std::string& error);

const char* typeName(int type);

}  // namespace ldt
