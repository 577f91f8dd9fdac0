/*
 * Maps integer handles to register accesses on a board that is either a RegisterFile installed in
 * this process or one reached through shared memory. Open picks the backend once and stores it in
 * the handle table; reads and writes look the handle up and go to that backend. One mutex guards
 * the installed pointer, the table and the handle counter. It stays held during a register access,
 * so reads and writes run one at a time across handles.
 */
#include "platform/zelbaio/zelbaio.h"

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "platform/zelbaio/register_file.h"
#include "platform/zelbaio/shm_registers.h"

namespace zelbaio {

namespace {

struct Connection {
    RegisterFile* file = nullptr;
    std::unique_ptr<ShmRegisterClient> shm;
    bool openedPending = false;  // the owner's reply to the opening came late
};

// The opening's notice goes out before the first access once it came late.
bool deliverOpened(Connection& c) {
    if (!c.openedPending) return true;
    // On failure the flag stays set: this access fails and the next one sends the notice again.
    if (!c.shm->opened()) return false;
    c.openedPending = false;
    return true;
}

std::mutex gMutex;
RegisterFile* gInstalled = nullptr;
// Never destroyed: the I/O object may close its handle from a static destructor.
std::map<uintptr_t, Connection>& connections() {
    static auto* m = new std::map<uintptr_t, Connection>;
    return *m;
}
// Starts at 1, so the 0 that Open stores on failure does not name a connection.
uintptr_t gNextHandle = 1;

int done(uint32_t* error, uint32_t e) {
    if (error) *error = e;
    return e == ERR_NONE ? 0 : 1;
}

// "shm" gives the per-user default, "shm:abc" gives "abc"; "shm:" and other settings give an empty
// string, which callers take as no shared board.
std::string sharedSetting() {
    const char* v = getenv("STRIVALON_ZELBAIO");
    if (!v) return std::string();
    std::string s(v);
    if (s == "shm") return DefaultSharedName();
    if (s.compare(0, 4, "shm:") == 0) return s.substr(4);
    return std::string();
}

}  // namespace

std::string DefaultSharedName() { return "strivalon-zelbaio-" + std::to_string(geteuid()); }

bool SharedBoardConfigured() { return !sharedSetting().empty(); }

void InstallRegisterFile(RegisterFile* file) {
    std::lock_guard<std::mutex> g(gMutex);
    gInstalled = file;
}

RegisterFile* InstalledRegisterFile() {
    std::lock_guard<std::mutex> g(gMutex);
    return gInstalled;
}

int Open(uint32_t device, uintptr_t* handle, uint32_t* error) {
    if (!handle) return done(error, ERR_BAD_HANDLE);
    *handle = 0;
    if (device != kDeviceId) return done(error, ERR_BAD_DEVICE);
    Connection c;
    {
        // Only the pointer is copied under the lock. Attaching and the opening notice run without
        // it, so a slow owner does not hold up accesses on other handles.
        std::lock_guard<std::mutex> g(gMutex);
        c.file = gInstalled;
    }
    // An installed file takes precedence; the setting is looked at only without one.
    if (!c.file) {
        std::string name = sharedSetting();
        if (name.empty()) return done(error, ERR_NO_DEVICE);
        c.shm.reset(new ShmRegisterClient);
        if (!c.shm->attach(name)) return done(error, ERR_NO_DEVICE);
        // A live owner that answers late (a loaded machine) is still the board.
        if (!c.shm->opened()) {
            if (!c.shm->attached()) return done(error, ERR_NO_DEVICE);
            c.openedPending = true;
        }
    } else {
        c.file->opened();
    }
    std::lock_guard<std::mutex> g(gMutex);
    uintptr_t h = gNextHandle++;
    connections()[h] = std::move(c);
    *handle = h;
    return done(error, ERR_NONE);
}

int Close(uintptr_t handle, uint32_t* error) {
    std::lock_guard<std::mutex> g(gMutex);
    if (!connections().erase(handle)) return done(error, ERR_BAD_HANDLE);
    return done(error, ERR_NONE);
}

int ReadRegister(uintptr_t handle, uint32_t reg, uint32_t* value, uint32_t* error) {
    if (!value) return done(error, ERR_ACCESS);
    std::unique_lock<std::mutex> g(gMutex);
    auto it = connections().find(handle);
    if (it == connections().end()) return done(error, ERR_BAD_HANDLE);
    Connection& c = it->second;
    // The file bound at Open is used even if another was installed since. On the shared path a
    // pending notice must get through before the register is touched.
    bool ok = c.file ? c.file->read(reg, *value) : deliverOpened(c) && c.shm->read(reg, *value);
    return done(error, ok ? ERR_NONE : ERR_ACCESS);
}

int WriteRegister(uintptr_t handle, uint32_t reg, uint32_t value, uint32_t* error) {
    std::unique_lock<std::mutex> g(gMutex);
    auto it = connections().find(handle);
    if (it == connections().end()) return done(error, ERR_BAD_HANDLE);
    Connection& c = it->second;
    bool ok = c.file ? c.file->write(reg, value) : deliverOpened(c) && c.shm->write(reg, value);
    return done(error, ok ? ERR_NONE : ERR_ACCESS);
}

}  // namespace zelbaio
