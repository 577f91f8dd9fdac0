/*
 * Exercises the cabsvc runtime directory, shared objects, mutex, pipe and registry values, forking
 * a child where a lock holder has to die. The fixture points the environment at a new directory
 * for each test before paths or names are asked for. Shared objects live outside that directory,
 * so the tests unlink them by hand.
 */
#include "platform/cabsvc/cabsvc.h"
#include "platform/registry/registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

using namespace platform::cabsvc;

class CabsvcTest : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so the template must be a writable array. It
        // creates the directory with mode 0700, which the runtime directory check relies on.
        char tmpl[] = "/tmp/cabsvctest-XXXXXX";
        dir = mkdtemp(tmpl);
        setenv("STRIVALON_RUNTIME_DIR", dir.c_str(), 1);
        // The process id keeps concurrent runs of this program from sharing one IPC namespace.
        setenv("STRIVALON_IPC_NS", ("c" + std::to_string(getpid())).c_str(), 1);
        setenv("STRIVALON_DATA_DIR", (dir + "/data").c_str(), 1);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

TEST_F(CabsvcTest, RuntimeDirMustBePrivate) {
    EXPECT_EQ(runtimeDir(), dir);
    // With group and other access the directory is refused, and the empty result carries over to
    // pipePath, so no pipe is placed there.
    chmod(dir.c_str(), 0755);
    EXPECT_EQ(runtimeDir(), "");
    EXPECT_EQ(pipePath("x"), "");
    chmod(dir.c_str(), 0700);
    // Slashes and dots each become an underscore: the four characters of "/../" give "____", so a
    // name stays one file inside the directory.
    EXPECT_EQ(pipePath("a/../b"), dir + "/a____b");
}

TEST_F(CabsvcTest, SharedObjectsArePrivateAndShared) {
    SharedBlock a, b;
    ASSERT_TRUE(a.open("blk", 128));
    EXPECT_TRUE(a.created());
    // Passing false means open an existing object only; that is why b reports created() as false
    // and the open of "nothing" below fails.
    ASSERT_TRUE(b.open("blk", 128, false));
    EXPECT_FALSE(b.created());
    // The write goes through one handle and the read through the other, which shows both map the
    // same memory.
    a.data()[5] = 42;
    EXPECT_EQ(b.data()[5], 42);
    struct stat st;
    ASSERT_EQ(stat(("/dev/shm" + sharedName("blk")).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    SharedEvent e1, e2;
    ASSERT_TRUE(e1.open("ev"));
    ASSERT_TRUE(e2.open("ev", false));
    EXPECT_FALSE(e2.isSet());
    e1.set();
    EXPECT_TRUE(e2.isSet());
    e1.reset();
    EXPECT_FALSE(e2.isSet());
    SharedBlock missing;
    EXPECT_FALSE(missing.open("nothing", 8, false));
    a.unlink();
    e1.unlink();
}

TEST_F(CabsvcTest, MutexHeldByADeadProcessIsRecovered) {
    SharedMutex m;
    ASSERT_TRUE(m.open("mtx"));
    pid_t pid = fork();
    if (pid == 0) {
        SharedMutex c;
        // Exit code 1 tells the parent that the child never got the lock, so the recovery check
        // below would prove nothing. _exit also keeps the child from running the fixture's
        // TearDown and deleting the parent's directory.
        if (!c.open("mtx", false) || !c.lock()) _exit(1);
        _exit(0);  // dies holding it
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(m.lock());
    m.unlock();
    // A second round shows that the mutex stays usable after the recovered lock has been released.
    ASSERT_TRUE(m.lock());
    m.unlock();
    m.unlink();
}

TEST_F(CabsvcTest, PipeWritesNeverBlock) {
    PipeClient none;
    EXPECT_FALSE(none.connect("svc"));  // no listener
    PipeServer server;
    ASSERT_TRUE(server.listen("svc"));
    struct stat st;
    ASSERT_EQ(stat(pipePath("svc").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    PipeClient client;
    ASSERT_TRUE(client.connect("svc"));
    std::vector<uint8_t> got;
    server.poll(got, 100);  // accepts
    ASSERT_EQ(server.peers(), 1);
    const uint8_t b = 8;
    ASSERT_TRUE(client.write(&b, 1));
    // The byte may not be there on the first poll, so this tries up to 50 times and stops as soon
    // as something arrives.
    for (int i = 0; i < 50 && got.empty(); ++i) server.poll(got, 10);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], 8);
    // A server that stops reading: writes still return at once.
    auto start = std::chrono::steady_clock::now();
    std::vector<uint8_t> chunk(1024, 1);
    bool refused = false;
    // The loop offers at most 4000 chunks of 1024 bytes, about 4 MB, so the client has to refuse a
    // write before that much is queued.
    for (int i = 0; i < 4000 && !refused; ++i) refused = !client.write(chunk.data(), chunk.size());
    EXPECT_TRUE(refused);  // the bounded buffer is full
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(CabsvcTest, ServiceValuesShareTheOneRegistryStore) {
    const std::string key = "SOFTWARE\\vemka\\Orbitanet";
    uint32_t v = 99;
    EXPECT_FALSE(volatile_registry::readDword(key, "GameResult", v));
    ASSERT_TRUE(volatile_registry::writeDword(key, "GameResult", 7));
    ASSERT_TRUE(volatile_registry::writeDword(key, "CoinCredit", 2));
    // Value names ignore case: this replaces the 7 stored under GameResult with 9 and leaves
    // CoinCredit alone.
    ASSERT_TRUE(volatile_registry::writeDword(key, "gameresult", 9));
    ASSERT_TRUE(volatile_registry::readDword(key, "GAMERESULT", v));
    EXPECT_EQ(v, 9u);
    ASSERT_TRUE(volatile_registry::readDword(key, "CoinCredit", v));
    EXPECT_EQ(v, 2u);
    EXPECT_FALSE(volatile_registry::writeDword(key, "a=b", 1));

    // The data directory's store, not the runtime directory.
    EXPECT_EQ(volatile_registry::keyFile(key), dir + "/data/registry/software/vemka/orbitanet");
    // The ".." parts are dropped, not followed, so a key cannot name a file outside the registry
    // folder.
    EXPECT_EQ(volatile_registry::keyFile("SOFTWARE\\..\\..\\x"), dir + "/data/registry/software/x");
    EXPECT_FALSE(std::filesystem::exists(dir + "/registry"));

    // What the settings side writes the service side reads, and back.
    namespace reg = platform::registry;
    reg::Value got;
    ASSERT_EQ(reg::queryValue(key, "GameResult", got), reg::Ok);
    EXPECT_EQ(got.type, reg::Dword);
    // A DWORD is stored low byte first, so 9 reads back as 9, 0, 0, 0.
    EXPECT_EQ(got.data, (std::vector<uint8_t>{9, 0, 0, 0}));
    ASSERT_TRUE(reg::setDword(key, "Resolution", 0x01020304));
    ASSERT_TRUE(volatile_registry::readDword(key, "resolution", v));
    EXPECT_EQ(v, 0x01020304u);
    // A value of another type is not a DWORD.
    ASSERT_TRUE(reg::setString(key, "UserSelectEnable", "1"));
    EXPECT_FALSE(volatile_registry::readDword(key, "UserSelectEnable", v));
}

}  // namespace
