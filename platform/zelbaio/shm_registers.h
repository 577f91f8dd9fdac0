// A register file in shared memory (mode 0600): the owner process serves each
// access with its RegisterFile, so the board's behaviour stays with the owner.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace zelbaio {

class RegisterFile;
struct ShmBlock;

class ShmRegisterServer {
public:
    ShmRegisterServer() = default;
    ~ShmRegisterServer();
    // Creates the shared object (name: letters, digits, '-' and '_') and serves it.
    bool start(const std::string& name, RegisterFile* file);
    void stop();

private:
    void run();
    std::string name_;
    ShmBlock* block_ = nullptr;
    RegisterFile* file_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class ShmRegisterClient {
public:
    ShmRegisterClient() = default;
    ~ShmRegisterClient();
    // Maps an existing object owned by this user. An access finding its owner
    // gone (ended or killed) fails at once and the next ones map the object of
    // that name again, so a restarted owner is found.
    bool attach(const std::string& name);
    void detach();
    bool read(uint32_t reg, uint32_t& value);
    bool write(uint32_t reg, uint32_t value);
    // Tells the owner that a driver opened the board (RegisterFile::opened).
    bool opened();
    bool attached() const { return block_ != nullptr; }
    // How long an access waits for a live owner's reply (500 ms); an access
    // not taken by then is withdrawn and fails.
    static void SetReplyBudgetMs(int ms);

private:
    bool call(uint32_t op, uint32_t reg, uint32_t& value);
    ShmBlock* block_ = nullptr;
    std::string name_;
};

bool ValidSharedName(const std::string& name);

}  // namespace zelbaio
