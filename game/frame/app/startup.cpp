/*
 * Carries the program from its process-wide objects to its end. SDL_main needs startUp to have
 * run, since shutDown does nothing without it. It starts the sound, queues the network messages
 * and opens the cabinet I/O, then waits for the two tools to end before their new copies are
 * renamed into place, and runs the App. The flags g_started and g_shutDown let start and end
 * happen once each, whether the end is reached through SDL_main or through exit().
 */
#include "game/frame/app/startup.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <strings.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <IL/il.h>

#include "arcade/frontend/card_message.h"
#include "arcade/frontend/operator_settings.h"
#include "game/frame/app/app.h"
#include "game/frame/app/standin_arcade.h"
#include "game/frame/sound/xactsound.h"
#include "platform/datadir/datadir.h"
#include "platform/pipe/runtime_lock.h"

namespace strivalon {

namespace {

bool g_started = false;
bool g_shutDown = false;

std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Keeps at most the first 4096 bytes. The size is not asked for beforehand, as files under /proc
// report 0.
bool readSmallFile(const std::string& path, std::string& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[4096];
    const size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    out.assign(buf, n);
    return true;
}

// A regular file (not a link) of this user, not writable by group or others.
bool trustedFile(const std::string& path, bool& exists) {
    struct stat st;
    // lstat describes a link itself, so a link fails the regular-file test below. A failed call
    // counts as a missing file: the result is true and the caller has to look at `exists`.
    if (lstat(path.c_str(), &st) != 0) {
        exists = false;
        return true;
    }
    exists = true;
    return S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

bool lockDataDrive() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string dir = platform::dataDir();
    fs::create_directories(dir, ec);   // the real path of a new drive, too
    // Links and relative parts are resolved, so two spellings of one directory give one key and
    // hence one lock. On an error the path is used as configured.
    const fs::path real = fs::weakly_canonical(fs::absolute(dir, ec), ec);
    const std::string key = ec ? dir : real.string();
    uint64_t h = 1469598103934665603ull;   // FNV-1a
    for (const unsigned char c : key) h = (h ^ c) * 1099511628211ull;
    char name[40];
    std::snprintf(name, sizeof name, "strivalon-%016" PRIx64, h);
    // Static, so the lock is held until the process ends; a later call tries the same object
    // again. Its name takes 26 characters, 10 for "strivalon-" and 16 hex digits.
    static platform::pipe::RuntimeLock lock(name);
    int error = 0;
    if (lock.TryLock(&error)) return true;
    if (error != 0)
        std::fprintf(stderr, "strivalon: cannot take the lock %s: %s\n",
                     platform::pipe::RuntimeLock::PathOf(name).c_str(), std::strerror(error));
    else
        std::fprintf(stderr, "strivalon: another copy of the game is running on the data drive %s\n", key.c_str());
    return false;
}

void startUp() {
    if (g_started) return;
    g_started = true;
    // The function-local statics that shutDown uses exist before the hook is
    // registered, so that exit() runs the hook before their destructors.
    c_XactSound::instance();
    GetCabinetIOLink();
    GetLogSystem();
    std::atexit(shutDown);
    GetLogSystem() = new LogSystem();
    LoadDemoData();
    CreditState::Create();
    ArcadeSystem::Create();
    CreateArcadeInput();
    ilInit();
    LoadOperatorSettings();
    TestModeLauncher::Create();
    // The mouse cursor is hidden once the video has started (App).
    GetCabinetIOLink();
}

void shutDown() {
    if (!g_started || g_shutDown) return;
    // Set before the teardown: SDL_main calls this function directly and exit() calls it again,
    // and the second run must not release anything twice.
    g_shutDown = true;
    CabinetIOLink& link = GetCabinetIOLink();
    if (link.io) {
        link.io->Close();
        link.io->Release();
        link.io = nullptr;
    }
    TestModeLauncher::Destroy();
    // The coin thread reads the input record: it ends before the record goes.
    if (CreditState* cs = GetCreditState()) cs->StopCoinThread();
    DestroyArcadeInput();
    ArcadeSystem::Destroy();
    CreditState::Destroy();
    FreeDemoData();
    delete GetLogSystem();
    GetLogSystem() = nullptr;
    c_XactSound::instance().Cleanup();
}

void startSoundEngine() {
    if (const OperatorSettings* s = GetOperatorSettings())
        c_XactSound::instance().setOperatorVolumes(s->bgmVolume, s->seVolume);
    c_XactSound::instance().initialise();
}

void bootArcadeServices() {
    OrbsysCardMessage::InstallUnlockHook();
    if (OrbsysMessageManager* manager = OrbsysMessageManager::GetInstance()) {
        OrbsysMessageManager::PostInit();
        manager->PostStatusRequests();
        manager->PostIncomeModeRequest();
        // The upload is queued only when operator settings exist, name a file and that file could
        // be read; the boot goes on either way.
        std::shared_ptr<OrbsysMessageForUploadConfig> upload = OrbsysMessageForUploadConfig::Create();
        const OperatorSettings* s = GetOperatorSettings();
        if (upload && s && !s->settingsFileName.empty() && upload->ReadFile(s->settingsFileName.c_str()))
            manager->AddMessage(upload);
    }
    GetCabinetIOLink().Open();
}

bool isProcessRunning(const std::string& exeName) {
    DIR* proc = opendir("/proc");
    if (!proc) return false;
    bool found = false;
    while (!found) {
        dirent* e = readdir(proc);
        if (!e) break;
        const char* n = e->d_name;
        if (*n < '0' || *n > '9') continue;
        const std::string dir = std::string("/proc/") + n;
        // The executable's name; the first argument for processes of other
        // users (and for programs run through an interpreter).
        char target[4096];
        // readlink adds no terminating zero, hence the spare byte. It fails for a process that has
        // just ended or may not be inspected; the command line is tried next.
        const ssize_t len = readlink((dir + "/exe").c_str(), target, sizeof target - 1);
        if (len > 0) {
            target[len] = 0;
            std::string exe = target;
            // Linux adds this ending once the file of a running program is removed or replaced;
            // "/game/updater.exe (deleted)" must still match "updater.exe".
            const std::string deleted = " (deleted)";
            if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
                exe.resize(exe.size() - deleted.size());
            if (strcasecmp(baseName(exe).c_str(), exeName.c_str()) == 0) found = true;
        }
        std::string cmdline;
        if (!found && readSmallFile(dir + "/cmdline", cmdline) && !cmdline.empty()) {
            const std::string arg0 = cmdline.substr(0, cmdline.find('\0'));
            if (strcasecmp(baseName(arg0).c_str(), exeName.c_str()) == 0) found = true;
        }
    }
    closedir(proc);
    return found;
}

void waitForUpdater() {
    // Polls every 100 ms without a time limit, so a tool left open holds up the start. The second
    // name is checked after the first has ended.
    for (const char* name : {"updater.exe", "strivalon_config.exe"})
        while (isProcessRunning(name)) usleep(100 * 1000);
}

bool replaceFromTmp(const std::string& dir, const std::string& name) {
    const std::string target = dir + "/" + name;
    const std::string tmp = target + ".tmp";
    bool tmpExists = false, targetExists = false;
    if (!trustedFile(tmp, tmpExists) || !tmpExists) return false;
    // A missing target passes; rename then just gives the new file its name.
    if (!trustedFile(target, targetExists)) return false;
    // rename replaces the old program in one step; a failure is ignored.
    return std::rename(tmp.c_str(), target.c_str()) == 0;
}

void swapUpdatedTools() {
    const std::string dir = platform::programDir();
    if (dir.empty()) return;
    replaceFromTmp(dir, "updater.exe");
    replaceFromTmp(dir, "strivalon_config.exe");
}

} // namespace strivalon

extern "C" int SDL_main(int argc, char** argv) {
    using namespace strivalon;
    startSoundEngine();
    bootArcadeServices();
    waitForUpdater();
    swapUpdatedTools();
    int status = 0;
    try {
        App* app = createApp(argc, argv);
        app->exec();
    } catch (const std::exception& e) {
        // What the message box "error" would show.
        std::fprintf(stderr, "error: %s\n", e.what());
        status = 1;   // a failed run is no success
        // An App left behind by a failed run still closes and saves its settings.
        if (App* app = getApp()) app->release();
    }
    // Both a normal and a failed run come through here. The link is used before shutDown closes
    // and releases its I/O object.
    GetCabinetIOLink().ConsumeCoins();
    ShutdownArcadeServices();
    shutDown();
    return status;
}
