// The software card reader against a stand-in reader service on its socket.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "arcade/io/rfid_reader.h"
#include "platform/cabsvc/cabsvc.h"
#include "platform/serial/clock.h"
#include "runtime_env.h"
#include "tests/support/wait.h"

namespace {

// Time stands still, so each read waits the same number of polls: ten to wait, and the eleventh
// ends it. That is where the 11 in the tests comes from.
class FixedClock : public platform::Clock {
public:
    uint32_t nowMs() override { return 120; }  // 120 mod 60 = 0: ten polls to wait
    void sleepMs(uint32_t) override {}
};

// IdError answers the serial request properly and fails only at the ID request, which lets a test
// see a read break off halfway.
enum class Mode { Card, NoCard, Error, IdError, Silent };

// Answers serial and ID requests as told.
class ReaderService {
public:
    // Listening starts before the thread does, so a reader built after this constructor finds the
    // service at once.
    explicit ReaderService(Mode m) : mode_(m) {
        EXPECT_TRUE(server_.listen("ED1A8B17-4606-47f2-AE0C-CF29207A7F7E"));
        thread_ = std::thread([this] { run(); });
    }
    ~ReaderService() {
        stop_ = true;
        thread_.join();
    }
    // Returns a copy made under the lock, because run() appends from its own thread.
    std::vector<uint8_t> requests() {
        std::lock_guard<std::mutex> g(lock_);
        return requests_;
    }

private:
    void run() {
        std::vector<uint8_t> in;
        while (!stop_) {
            server_.poll(in, 5);
            while (!in.empty()) {
                // The first byte tells the length of a request: 6 bytes if it is 0, otherwise 10.
                // A request that is still incomplete stays in the buffer until a later poll brings
                // the rest.
                size_t need = in[0] == 0x00 ? 6 : 10;
                if (in.size() < need) break;
                {
                    std::lock_guard<std::mutex> g(lock_);
                    requests_.insert(requests_.end(), in.begin(), in.begin() + long(need));
                }
                bool serial = in[0] == 0x00;
                in.erase(in.begin(), in.begin() + long(need));
                if (mode_ == Mode::Silent) continue;
                if (serial) {
                    // The first byte is the outcome: 1 for a card, 0 for none, 0xFF for an error.
                    // The eight bytes of the serial follow.
                    uint8_t r[9] = {0x01, 1, 2, 3, 4, 5, 6, 7, 8};
                    if (mode_ == Mode::NoCard) r[0] = 0;
                    if (mode_ == Mode::Error) r[0] = 0xFF;
                    server_.send(r, sizeof(r));
                } else {
                    // The 16 ID bytes run from 0x40 to 0x4F, so the last one, idBlock[15], must be
                    // 0x4F. The four bytes after them stay 0.
                    uint8_t r[21] = {0x01};
                    for (int i = 0; i < 16; ++i) r[1 + i] = uint8_t(0x40 + i);
                    if (mode_ == Mode::IdError) r[0] = 0x02;
                    server_.send(r, sizeof(r));
                }
            }
        }
    }
    Mode mode_;
    std::mutex lock_;
    std::vector<uint8_t> requests_;
    platform::cabsvc::PipeServer server_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Reply time-out of a service that answers: only a hang runs it out.
constexpr int kAnswerMs = int(std::chrono::milliseconds(testsupport::kHangBudget).count());

class SoftwareReaderTest : public ::testing::Test {
protected:
    // Declared first, so the private directories and namespace are set before a test creates a
    // service or reader, and are removed last.
    PrivateRuntime runtime;
    FixedClock clock;
    RFIDReadRecord rec{};
    // Polls until the read ends; the number of the poll that ended it.
    int run(RFIDReader& reader) {
        for (int poll = 1; poll <= 100; ++poll) {
            reader.Update(0, &rec);
            if (rec.state == RFID_STATE_IDLE) return poll;
        }
        return -1;
    }
};

TEST_F(SoftwareReaderTest, NoServiceEndsNotConnected) {
    RFIDReaderSW reader(&clock);
    EXPECT_FALSE(reader.connected());
    ASSERT_EQ(reader.StartSerialRead(&rec, 1000), 0);
    // A second start while a read is under way is refused with 3 and leaves the first one running.
    EXPECT_EQ(reader.StartSerialRead(&rec, 1000), 3);
    EXPECT_EQ(run(reader), 11);
    EXPECT_EQ(rec.result, RFID_RESULT_NOT_CONNECTED);
    EXPECT_EQ(rec.serialAvailable, 1);
}

TEST_F(SoftwareReaderTest, Outcomes) {
    struct Case {
        Mode mode;
        int state;
        int result;
        int serialCount;
        bool id;
    } cases[] = {
        {Mode::Card, RFID_STATE_SERIAL_ID, RFID_RESULT_OK, 1, true},
        {Mode::Card, RFID_STATE_SERIAL, RFID_RESULT_OK, 1, false},
        {Mode::NoCard, RFID_STATE_SERIAL_ID, RFID_RESULT_OK, 0, false},
        {Mode::Error, RFID_STATE_SERIAL, RFID_RESULT_ERROR, -1, false},
        {Mode::IdError, RFID_STATE_SERIAL_ID, RFID_RESULT_ERROR, 1, false},
        {Mode::Silent, RFID_STATE_SERIAL, RFID_RESULT_NOT_CONNECTED, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode) * 10 + c.state);
        ReaderService service(c.mode);
        // The silent service has to run into the time-out, so it gets a short one. The others get
        // the long one, which a slow machine does not exceed.
        RFIDReaderSW reader(&clock, c.mode == Mode::Silent ? 50 : kAnswerMs);
        ASSERT_TRUE(reader.connected());
        rec = RFIDReadRecord{};
        // -1 marks the count as untouched. It is still there after an error or silence, while an
        // answer without a card sets it to 0.
        RFIDSetSerialCount(rec, -1);
        if (c.state == RFID_STATE_SERIAL_ID)
            ASSERT_EQ(reader.StartRead(&rec, 1000), 0);
        else
            ASSERT_EQ(reader.StartSerialRead(&rec, 1000), 0);
        EXPECT_EQ(run(reader), 11);  // both steps on the same poll
        EXPECT_EQ(rec.result, c.result);
        EXPECT_EQ(RFIDSerialCount(rec), c.serialCount);
        if (c.serialCount == 1) {
            const uint8_t serial[8] = {1, 2, 3, 4, 5, 6, 7, 8};
            EXPECT_TRUE(std::memcmp(rec.serialBlock, serial, 8) == 0);
        }
        // The condition groups as (c.id || IdError) ? 1 : 0. A failed ID request still marks the
        // ID step as available; only rec.result tells that it went wrong.
        EXPECT_EQ(rec.idAvailable, c.id || c.mode == Mode::IdError ? 1 : 0);
        if (c.id) {
            EXPECT_EQ(rec.idBlock[15], 0x4F);
        }
    }
}

TEST_F(SoftwareReaderTest, IdReadSendsTheSerial) {
    ReaderService service(Mode::Card);
    RFIDReaderSW reader(&clock, kAnswerMs);
    const uint8_t serial[8] = {9, 8, 7, 6, 5, 4, 3, 2};
    ASSERT_EQ(reader.StartIdRead(&rec, serial, 1000), 0);
    EXPECT_EQ(rec.idAvailable, 0);
    EXPECT_EQ(run(reader), 11);
    EXPECT_EQ(rec.result, RFID_RESULT_OK);
    EXPECT_EQ(rec.idAvailable, 1);
    const std::vector<uint8_t> requests = service.requests();
    // The serial comes from the caller, so no serial request goes out first. The whole traffic is
    // one 10-byte request: 0x01, 0x00 and the eight serial bytes.
    ASSERT_EQ(requests.size(), 10u);
    EXPECT_EQ(requests[0], 0x01);
    EXPECT_EQ(requests[1], 0x00);
    EXPECT_TRUE(std::memcmp(requests.data() + 2, serial, 8) == 0);
    // Cancel: 4 when idle, else ends the read.
    EXPECT_EQ(reader.Cancel(&rec), 4);
    reader.StartSerialRead(&rec, 1000);
    EXPECT_EQ(reader.Cancel(&rec), 0);
    EXPECT_EQ(rec.result, RFID_RESULT_CANCELLED);
    EXPECT_EQ(RFIDSerialCount(rec), 1);
}

}  // namespace
