// The JVS bus on a stand-in line whose replies are the input: the start-up
// survey and one frame of control and card-reader requests, read by the bus
// thread and handed to the card reader's reply parser. The first byte sets
// the number of nodes, the read chunk size, and whether the line babbles (the
// input again and again) once it is used up instead of going silent.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "arcade/io/jvs_bus.h"
#include "arcade/io/rfid_reader.h"
#include "platform/serial/clock.h"

namespace {

class InstantClock : public platform::Clock {
public:
    uint32_t nowMs() override { return now_; }
    void sleepMs(uint32_t ms) override {
        now_ += ms;
        if (ms <= 1) std::this_thread::yield();  // the bus waiting for the frame
    }

private:
    std::atomic<uint32_t> now_{0};
};

class ScriptLine : public JvsLine {
public:
    ScriptLine(const uint8_t* data, size_t size, bool babble, size_t chunk, int chainEnd)
        : data_(data), size_(size), babble_(babble), chunk_(chunk), chainEnd_(chainEnd) {}
    bool write(const uint8_t*, size_t) override { return true; }
    int read(uint8_t* buf, size_t max) override {
        if (pos_ >= size_) {
            if (!babble_ || size_ == 0) return 0;
            pos_ = 0;
        }
        size_t n = std::min(std::min(max, chunk_), size_ - pos_);
        std::memcpy(buf, data_ + pos_, n);
        pos_ += n;
        return int(n);
    }
    void flushInput() override {}
    bool setRts(bool) override { return true; }
    // Clear until `chainEnd` looks: that many nodes take an address.
    int sense() override { return senseCalls_++ < chainEnd_ ? 0 : 1; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool babble_;
    size_t chunk_;
    int chainEnd_;
    int senseCalls_ = 0;
};

RFIDReaderHW* gReader = nullptr;

int hook(int node, const uint8_t* request, int requestLen, const uint8_t* reply, int replyLen) {
    if (node != 0) return gReader->OnNodeData(node, request, requestLen, reply, replyLen);
    return replyLen >= 1 && reply[0] == 1 ? std::min(replyLen, 3) : -1;
}

int settle(bool (*done)(int)) {
    int s;
    while (!done(s = JvsGetState())) std::this_thread::sleep_for(std::chrono::microseconds(20));
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static InstantClock clock;
    static RFIDReaderHW reader(&clock);
    gReader = &reader;
    if (size < 1) return 0;
    uint8_t flags = data[0];
    int nodes = 1 + (flags & 3);
    bool babble = (flags & 4) != 0;
    size_t chunk = 1 + (flags >> 3) * 17;
    JvsSetClock(&clock);
    // The reset loop looks twice before the first address.
    std::unique_ptr<JvsLine> line(new ScriptLine(data + 1, size - 1, babble, chunk, nodes + 1));
    if (!JvsStartOn(std::move(line), hook)) std::abort();
    int s = settle([](int st) { return st == JVS_STATE_DONE || st < 0; });
    if (s == JVS_STATE_DONE) {
        const uint8_t ctl[2] = {0x01, 0x02};
        JvsQueue(0, nullptr, 0);
        JvsQueue(0, ctl, 2);
        RFIDReadRecord rec{};
        for (int r = 0; r < 2; ++r) reader.Update(r, &rec);
        JvsRelease();
        settle([](int st) { return st == JVS_STATE_DONE || st < 0; });
        for (int n = 1; n <= JvsGetNodeCount() && n < JVS_MAX_RECORDS; ++n) {
            const JvsNodeRecord* rec2 = JvsGetNodeRecord(n);
            if (std::strlen(rec2->ident) >= sizeof(rec2->ident)) std::abort();
        }
    }
    JvsStop();
    JvsSetClock(nullptr);
    return 0;
}
