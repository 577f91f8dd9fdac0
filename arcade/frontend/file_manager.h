// Small file-access layer of the front end: a manager that opens files for
// reading (exclusively) and a handle that reads at an offset.
#pragma once
#include <cstdint>

#include "arcade/frontend/cmn_singleton.h"

class CmnFileHandleBase {
public:
    virtual ~CmnFileHandleBase() = default;
    virtual void Close() {}
    virtual void Release() { delete this; }
    virtual uint32_t GetSize() { return 0; }
    virtual int64_t Seek(int64_t, bool) { return 0; }
    virtual bool Read(void*, uint32_t, uint32_t) { return false; }
    virtual bool Write(const void*, uint32_t, uint32_t) { return false; }
    virtual bool Wait(bool) { return false; }
};

class CmnFileMngrBase : public CmnSingleton<CmnFileMngrBase> {
public:
    CmnFileMngrBase() : CmnSingleton<CmnFileMngrBase>(this) {}
    ~CmnFileMngrBase() override = default;
    virtual void Release() { delete this; }
    virtual CmnFileHandleBase* Open(const char*) { return nullptr; }
    virtual bool Exists(const char*) { return false; }
};

class CmnFileHandle : public CmnFileHandleBase {
public:
    explicit CmnFileHandle(int fd) : fd_(fd) {}
    ~CmnFileHandle() override { Close(); }
    void Close() override;
    uint32_t GetSize() override;
    // From the start, or from the current position when fromCurrent.
    int64_t Seek(int64_t distance, bool fromCurrent) override;
    // At most one request a handle: a second is refused until Close.
    bool Read(void* buffer, uint32_t count, uint32_t offset) override;
    bool Write(const void* buffer, uint32_t count, uint32_t offset) override;
    // Requests complete before Read returns: false (finished) or no request.
    bool Wait(bool poll) override;
    uint32_t LastRead() const { return lastRead_; }

private:
    int fd_;
    bool request_ = false;
    uint32_t lastRead_ = 0;
    uint32_t lastWritten_ = 0;
};

class CmnFileMngr : public CmnFileMngrBase {
public:
    static CmnFileMngr* Create();
    // A handle, or null for a null name, a missing file or one held by another.
    CmnFileHandleBase* Open(const char* name) override;
    bool Exists(const char* name) override;
};
