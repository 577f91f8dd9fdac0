// scriptcheck FILE: a boss script loads as text, its first two steps run
// without a native and suspend, and its Config gives the escape time and
// the five lives. Says what is wrong on stderr and exits with 1.
#include <cstdio>
#include <string>

#include "game/script/scriptvm.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: scriptcheck FILE\n");
        return 2;
    }
    strivalon::ScriptVM vm;
    std::string report;
    vm.setDebugSink([&](const std::string& s) { report += s + "\n"; });
    if (!vm.loadFile(argv[1])) {
        std::fprintf(stderr, "scriptcheck: %s does not load: %s", argv[1], report.c_str());
        return 1;
    }
    vm.run();
    vm.resume();
    if (vm.status() != strivalon::ScriptVM::Status::Suspended) {
        std::fprintf(stderr, "scriptcheck: %s does not suspend in its first two steps: %s", argv[1], report.c_str());
        return 1;
    }
    std::string missing;
    if (!vm.exists("Config.auto_destroy_time")) missing += " Config.auto_destroy_time";
    for (int level = 0; level < 5; ++level) {
        const std::string path = "Config.max_life." + std::to_string(level);
        if (!vm.exists(path.c_str())) missing += " " + path;
    }
    if (!missing.empty()) {
        std::fprintf(stderr, "scriptcheck: %s lacks%s\n", argv[1], missing.c_str());
        return 1;
    }
    return 0;
}
