// A small bank with every category the game uses and a few measurable cues.
#pragma once
#include <sys/stat.h>

#include <string>

#include "tests/platform/audio/wavprobe.h"

namespace soundfixture {

constexpr const char* kCategories =
    "soundbank 1\n"
    "category Global\n"
    "category Default parent=Global\ncategory Music parent=Global\ncategory MasterSe parent=Global\n"
    "category Se parent=Global\ncategory amb parent=Global\ncategory ENEMY parent=Global\n"
    "category ENEMY02 parent=Global\ncategory Expro parent=Global\ncategory SE02 parent=Global\n"
    "category SE03 parent=Global\ncategory SE04 parent=Global\ncategory SE05 parent=Global\n"
    "category SE06 parent=Global\n";

// Tones: title 440 Hz, stage1 660 Hz, se019 500 Hz (kept loop), se031 400 Hz
// (kept loop, rate 1 + 0.1 |Pitch|), se001 1000 Hz one-shot. Every loop holds
// whole cycles.
inline std::string makeBank(const std::string& dir, bool withCues = true) {
    mkdir(dir.c_str(), 0755);
    wavprobe::writeTone(dir + "/title.ogg", 440, 1.0, 0.5);
    wavprobe::writeTone(dir + "/stage1.ogg", 660, 0.5, 0.5);
    wavprobe::writeTone(dir + "/hum.wav", 500, 0.5, 0.5);
    wavprobe::writeTone(dir + "/whine.wav", 400, 0.5, 0.5);
    wavprobe::writeTone(dir + "/shot.wav", 1000, 0.2, 0.5);
    std::string m = kCategories;
    if (withCues)
        m += "music title.ogg file=title.ogg category=Music\n"
             "music stage1.ogg file=stage1.ogg category=Music\n"
             "effect se019 file=hum.wav category=ENEMY loop=0,11025\n"
             "effect se031 file=whine.wav category=amb loop=0,11025 pitch=1.0,0.1,0.5,2.0\n"
             "effect se001 file=shot.wav category=Se\n";
    wavprobe::writeText(dir + "/manifest.txt", m);
    return dir;
}

}  // namespace soundfixture
