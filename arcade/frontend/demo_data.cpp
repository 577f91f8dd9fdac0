/*
 * Keeps one block of command records in memory and decodes them by index. LoadDemoData reads the
 * file and hands the bytes to SetDemoData, which accepts them only with the right magic. Both drop
 * the old data first, so a failed load leaves the store empty and GetDemoCommand answers with the
 * end command.
 */
#include "arcade/frontend/demo_data.h"

#include <cstring>
#include <memory>

#include "arcade/frontend/file_manager.h"

namespace {

constexpr char kMagic[8] = {'K', 'V', 'R', 'W', 'Q', 'Z', 'L', 'A'};
constexpr size_t kCommandsOffset = 32;
// The file is a short list of commands; anything this large is not ours.
constexpr uint32_t kMaxSize = 1u << 20;

// Never destroyed: FreeDemoData runs from an exit handler.
std::vector<uint8_t>& data() {
    static std::vector<uint8_t>* bytes = new std::vector<uint8_t>();
    return *bytes;
}

int32_t get32(const uint8_t* p) {
    return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
}

} // namespace

void SetDemoData(const uint8_t* bytes, size_t size) {
    // The old bytes are freed before the new ones are looked at, so the argument must not point
    // into DemoData().
    FreeDemoData();
    if (bytes && size >= sizeof kMagic && std::memcmp(bytes, kMagic, sizeof kMagic) == 0)
        data().assign(bytes, bytes + size);
}

void LoadDemoData() {
    FreeDemoData();
    std::unique_ptr<CmnFileMngr> own;
    CmnFileMngrBase* mngr = CmnFileMngrBase::GetInstance();
    if (!mngr) {
        // This manager registers itself as the instance while it lives; its deletion on return
        // clears that pointer again.
        own.reset(CmnFileMngr::Create());
        mngr = own.get();
    }
    if (!mngr) return;
    CmnFileHandleBase* h = mngr->Open(kDemoDataFile);
    if (!h) return;
    const uint32_t size = h->GetSize();
    std::vector<uint8_t> bytes(size);
    bool ok = size > 0 && size <= kMaxSize && h->Read(bytes.data(), size, 0);
    while (ok && h->Wait(false)) {}
    if (auto* plain = dynamic_cast<CmnFileHandle*>(h)) ok = ok && plain->LastRead() == size;
    h->Close();
    h->Release();
    if (ok) SetDemoData(bytes.data(), bytes.size());
}

void FreeDemoData() { std::vector<uint8_t>().swap(data()); }

DemoCommand GetDemoCommand(int index) {
    DemoCommand c;
    const std::vector<uint8_t>& d = data();
    if (index < 0) return c;
    // Index 2 starts at 32 + 16 = 48 and needs at least 56 bytes of data.
    const size_t at = kCommandsOffset + 8 * static_cast<size_t>(index);
    if (at + 8 > d.size()) return c;
    c.command = get32(d.data() + at);
    c.value = get32(d.data() + at + 4);
    return c;
}

const std::vector<uint8_t>& DemoData() { return data(); }
