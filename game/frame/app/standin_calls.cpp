/*
 * Keeps one process-wide list of recorded strings behind a mutex, so threads may record at once;
 * readers get a copy that later calls do not change.
 */
#include "game/frame/app/standin_calls.h"

#include <mutex>

namespace standin {

namespace {

std::mutex g_callLock;
std::vector<std::string> g_calls;

} // namespace

void recordCall(const std::string& call) {
    std::lock_guard<std::mutex> lock(g_callLock);
    g_calls.push_back(call);
}

std::vector<std::string> standinCalls() {
    std::lock_guard<std::mutex> lock(g_callLock);
    return g_calls;
}

void clearStandinCalls() {
    std::lock_guard<std::mutex> lock(g_callLock);
    g_calls.clear();
}

} // namespace standin
