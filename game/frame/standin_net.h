// Network-service messages and their manager: accepts and records posts.
//
// Stands in until its owner exists, with the owner's names and signatures. It
// lives in namespace `standin` and reaches the frame's names through
// using-declarations, so it never collides with the owner's library. To swap:
// make this header include the owner's header (and nothing else), delete the
// matching .cpp.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace standin {

class OrbsysMessage {
public:
    explicit OrbsysMessage(int kind = 0) : kind(kind), sent(0) {}
    virtual ~OrbsysMessage() = default;
    static std::shared_ptr<OrbsysMessage> Create(int kind);

    int kind;
    uint8_t sent;
};
typedef std::shared_ptr<OrbsysMessage> OrbsysMessagePtr;

class OrbsysMessageForUploadConfig : public OrbsysMessage {
public:
    OrbsysMessageForUploadConfig() : OrbsysMessage(37) {}
    static std::shared_ptr<OrbsysMessageForUploadConfig> Create();
    // Reads the whole file; false when it cannot be opened.
    bool ReadFile(const char* path);
    size_t Size() const { return image_.size(); }

private:
    std::vector<uint8_t> image_;
};

class OrbsysMessageManager {
public:
    // Created on first use.
    static OrbsysMessageManager* GetInstance();
    // The existing manager or null.
    static OrbsysMessageManager* Instance();
    static void DeleteInstance();
    static void PostInit(bool restart = false);

    void AddMessage(const OrbsysMessagePtr& message);
    void PostStatusRequests();
    void PostIncomeModeRequest();
    int GetState();
    bool IsQueueEmpty();
    size_t QueueSize();
    // Kinds of the queued messages, head first.
    std::vector<int> QueuedKinds();

private:
    OrbsysMessageManager() = default;
    std::mutex lock_;
    std::vector<OrbsysMessagePtr> queue_;
};

} // namespace standin

using standin::OrbsysMessage;
using standin::OrbsysMessageForUploadConfig;
using standin::OrbsysMessageManager;
using standin::OrbsysMessagePtr;
