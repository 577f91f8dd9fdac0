/*
 * Keeps network messages in a mutex-guarded queue owned by a single manager that is made on first
 * use. Posts append to the queue and the query methods look at it under the same lock; nothing
 * here sends or removes a message, so the queue empties only with the manager's deletion.
 */
#include "game/frame/standin_net.h"

#include <cstdio>

#include "game/frame/standin_calls.h"

namespace standin {

std::shared_ptr<OrbsysMessage> OrbsysMessage::Create(int kind) {
    return std::make_shared<OrbsysMessage>(kind);
}

std::shared_ptr<OrbsysMessageForUploadConfig> OrbsysMessageForUploadConfig::Create() {
    recordCall("OrbsysMessageForUploadConfig::Create");
    return std::make_shared<OrbsysMessageForUploadConfig>();
}

bool OrbsysMessageForUploadConfig::ReadFile(const char* path) {
    recordCall("OrbsysMessageForUploadConfig::ReadFile");
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return false;
    // Cleared only after the open succeeded, so a failed read keeps the earlier image.
    image_.clear();
    unsigned char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) image_.insert(image_.end(), buf, buf + n);
    std::fclose(f);
    return true;
}

namespace {
OrbsysMessageManager* g_manager = nullptr;
} // namespace

OrbsysMessageManager* OrbsysMessageManager::GetInstance() {
    if (!g_manager) {
        recordCall("OrbsysMessageManager::GetInstance");
        g_manager = new OrbsysMessageManager();
    }
    return g_manager;
}

// A plain lookup that may give null, for callers that must not bring the manager to life.
OrbsysMessageManager* OrbsysMessageManager::Instance() { return g_manager; }

void OrbsysMessageManager::DeleteInstance() {
    if (!g_manager) return;
    recordCall("OrbsysMessageManager::DeleteInstance");
    delete g_manager;
    g_manager = nullptr;
}

void OrbsysMessageManager::PostInit(bool) {
    recordCall("OrbsysMessageManager::PostInit");
    if (OrbsysMessageManager* m = GetInstance()) m->AddMessage(OrbsysMessage::Create(1));
}

// Rejecting null here is what allows QueuedKinds to read each kind without a check.
void OrbsysMessageManager::AddMessage(const OrbsysMessagePtr& message) {
    if (!message) return;
    recordCall("OrbsysMessageManager::AddMessage(" + std::to_string(message->kind) + ")");
    std::lock_guard<std::mutex> lock(lock_);
    queue_.push_back(message);
}

void OrbsysMessageManager::PostStatusRequests() {
    recordCall("OrbsysMessageManager::PostStatusRequests");
    // Each message takes and frees lock_ by itself, so a post from another thread may land between
    // two of these.
    for (int kind : {14, 17, 20}) AddMessage(OrbsysMessage::Create(kind));
}

void OrbsysMessageManager::PostIncomeModeRequest() {
    recordCall("OrbsysMessageManager::PostIncomeModeRequest");
    AddMessage(OrbsysMessage::Create(39));
}

int OrbsysMessageManager::GetState() { return 0; }

bool OrbsysMessageManager::IsQueueEmpty() {
    std::lock_guard<std::mutex> lock(lock_);
    return queue_.empty();
}

size_t OrbsysMessageManager::QueueSize() {
    std::lock_guard<std::mutex> lock(lock_);
    return queue_.size();
}

// Copies the kinds in posting order; after PostInit and PostStatusRequests on a new manager the
// result is 1, 14, 17, 20.
std::vector<int> OrbsysMessageManager::QueuedKinds() {
    std::lock_guard<std::mutex> lock(lock_);
    std::vector<int> kinds;
    for (const OrbsysMessagePtr& m : queue_) kinds.push_back(m->kind);
    return kinds;
}

} // namespace standin
