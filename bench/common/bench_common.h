// What the benchmark programs share: the load average for their reports, and
// a scratch run directory for those that open the game's App and window.
#pragma once

#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "game/frame/app/app.h"
#include "game/frame/app/startup.h"
#include "platform/datadir/datadir.h"

namespace bench {

// /proc/loadavg's line, or empty.
inline std::string loadAverage() {
    char buf[128] = {0};
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(buf, sizeof buf, f)) buf[0] = 0;
        std::fclose(f);
    }
    std::string s(buf);
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// The processors' time from /proc/stat, in its ticks, summed over the
// processors of `cpus`: all of it, the part the host took (steal) and the
// idle part (idle and iowait). All zero when it cannot be read.
struct ProcessorTicks {
    uint64_t total = 0, stolen = 0, idle = 0;
};

inline ProcessorTicks processorTicks(const cpu_set_t& cpus) {
    ProcessorTicks t;
    FILE* f = std::fopen("/proc/stat", "r");
    if (!f) return t;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        // "cpuN user nice system idle iowait irq softirq steal ..."; not the sum line
        if (std::strncmp(line, "cpu", 3) != 0 || !std::isdigit(static_cast<unsigned char>(line[3]))) continue;
        int cpu = -1;
        unsigned long long v[8] = {};
        if (std::sscanf(line + 3, "%d %llu %llu %llu %llu %llu %llu %llu %llu", &cpu, &v[0], &v[1], &v[2], &v[3],
                        &v[4], &v[5], &v[6], &v[7]) != 9)
            continue;
        if (cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &cpus)) continue;
        for (unsigned long long x : v) t.total += x;
        t.stolen += v[7];
        t.idle += v[3] + v[4];
    }
    std::fclose(f);
    return t;
}

// Moves into a new directory under /tmp with the built resources linked, a
// settings file with no vertical sync and `threads` task threads, and the data
// drive inside it, and opens the App there (no sound device; no cabinet, or
// the desk's with deskCabinet). Null, said on stderr, when that fails.
inline strivalon::App* openScratchApp(const char* program, const char* resourceDir, int threads,
                                      bool deskCabinet = false) {
    std::string tmpl = std::string("/tmp/") + program + "-XXXXXX";
    if (!mkdtemp(&tmpl[0])) {
        std::fprintf(stderr, "%s: no run directory under /tmp\n", program);
        return nullptr;
    }
    const std::string dir = tmpl;
    std::error_code ec;
    std::filesystem::create_directories(dir + "/data", ec);
    std::filesystem::create_directories(dir + "/record", ec);
    if (chdir(dir.c_str()) != 0 || symlink(resourceDir, "resource") != 0) {
        std::fprintf(stderr, "%s: no run directory in %s\n", program, dir.c_str());
        return nullptr;
    }
    if (FILE* f = std::fopen("config", "w")) {
        std::fprintf(f, "vsync=0\nthread=%d\n", threads);
        std::fclose(f);
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (deskCabinet) {
        for (const char* v : {"STRIVALON_CABINET", "STRIVALON_ZELBAIO", "STRIVALON_COM2"}) unsetenv(v);
    } else {
        setenv("STRIVALON_CABINET", "off", 1);
    }
    setenv("STRIVALON_RUNTIME_DIR", dir.c_str(), 1);
    platform::setDataDir(dir + "/data");
    strivalon::startUp();
    strivalon::App* app = strivalon::createApp(0, nullptr);
    if (!app) std::fprintf(stderr, "%s: the program did not start\n", program);
    return app;
}

} // namespace bench
