/*
 * Carries register reads and writes from client processes to a RegisterFile in the owner's
 * process, through one block of shared memory. A client takes its turn with the busy mark, fills
 * in the request, raises requestSeq and waits; the server's thread runs the request on the file
 * and sets replySeq to match. One mutex guards this exchange, and two condition variables announce
 * requests and replies. A second mutex, held by the serving thread for as long as it runs, shows
 * whether the owner lives. Both are robust, so the death of a process is noticed instead of
 * blocking the others.
 */
#include "platform/zelbaio/shm_registers.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "platform/zelbaio/register_file.h"

namespace zelbaio {

namespace {
constexpr uint32_t kMagic = 0x5A4C4232;  // "2BLZ"
constexpr uint32_t kOpRead = 1, kOpWrite = 2, kOpOpened = 3;
std::atomic<int> gReplyBudgetMs{500};
}  // namespace

// Applies to all clients in this process, from their next call on.
void ShmRegisterClient::SetReplyBudgetMs(int ms) { gReplyBudgetMs = ms; }

// Both processes map this struct, so its layout must be the same in each. A request is pending
// while requestSeq and replySeq differ. The fields from busy down are guarded by mutex once the
// block is served.
struct ShmBlock {
    uint32_t magic;  // set once the owner's thread holds `alive`
    pthread_mutex_t alive;  // held by the owner's serving thread for its life
    pthread_mutex_t mutex;
    pthread_cond_t request;
    pthread_cond_t reply;
    uint32_t busy;
    uint32_t requestSeq;
    uint32_t replySeq;
    uint32_t op, reg, value, ok;
    uint32_t serving;
};

// A slash is refused because the callers put the single leading one in front themselves.
bool ValidSharedName(const std::string& name) {
    return !name.empty() && name.size() < 200 &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_';
           });
}

static int lockRobust(pthread_mutex_t* m) {
    int r = pthread_mutex_lock(m);
    // EOWNERDEAD means the lock was obtained but its last holder died with it. Unlocking without
    // marking it consistent would make the mutex unusable for good.
    if (r == EOWNERDEAD) {
        pthread_mutex_consistent(m);
        r = 0;
    }
    return r;
}

static timespec deadline(int ms) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    ts.tv_sec += ms / 1000;
    ts.tv_nsec += long(ms % 1000) * 1000000L;
    // Carries into the seconds, as tv_nsec must stay below one second: 800000000 plus 500 ms
    // becomes one second more and 300000000.
    if (ts.tv_nsec >= 1000000000L) {
        ts.tv_sec += 1;
        ts.tv_nsec -= 1000000000L;
    }
    return ts;
}

// True when nobody serves the block any more: its owner ended or died.
static bool ownerGone(ShmBlock* b) {
    // A lock obtained here is given back at once, because while it is held the owner looks alive
    // to others.
    int r = pthread_mutex_trylock(&b->alive);
    if (r == EBUSY) return false;
    if (r == EOWNERDEAD) pthread_mutex_consistent(&b->alive);
    if (r == 0 || r == EOWNERDEAD) pthread_mutex_unlock(&b->alive);
    return true;
}

// Maps an existing object of this user; null when it is none of ours.
static ShmBlock* mapExisting(const std::string& path) {
    int fd = shm_open(path.c_str(), O_RDWR, 0);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 077) != 0 ||
        st.st_size < off_t(sizeof(ShmBlock))) {
        close(fd);
        return nullptr;
    }
    void* p = mmap(nullptr, sizeof(ShmBlock), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (p == MAP_FAILED) return nullptr;
    ShmBlock* b = static_cast<ShmBlock*>(p);
    // New shared memory is filled with zeros, so a block whose owner has not finished start is
    // refused here.
    if (b->magic != kMagic) {
        munmap(b, sizeof(ShmBlock));
        return nullptr;
    }
    return b;
}

ShmRegisterServer::~ShmRegisterServer() { stop(); }

bool ShmRegisterServer::start(const std::string& name, RegisterFile* file) {
    if (block_ || !file || !ValidSharedName(name)) return false;
    std::string path = "/" + name;
    int fd = shm_open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0 && errno == EEXIST) {
        // The file of an owner that died is replaced; a live owner keeps its own.
        ShmBlock* old = mapExisting(path);
        bool stale = !old || ownerGone(old);
        if (old) munmap(old, sizeof(ShmBlock));
        if (!stale) return false;
        // This removes the name only; a client that still maps the old block keeps it until it
        // detaches.
        shm_unlink(path.c_str());
        // O_EXCL again: if another process takes the name in between, start fails instead of
        // sharing its block.
        fd = shm_open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    }
    if (fd < 0) return false;
    if (ftruncate(fd, sizeof(ShmBlock)) != 0) {
        close(fd);
        shm_unlink(path.c_str());
        return false;
    }
    void* p = mmap(nullptr, sizeof(ShmBlock), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (p == MAP_FAILED) {
        shm_unlink(path.c_str());
        return false;
    }
    block_ = static_cast<ShmBlock*>(p);
    pthread_mutexattr_t ma;
    pthread_mutexattr_init(&ma);
    pthread_mutexattr_setpshared(&ma, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&ma, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&block_->mutex, &ma);
    pthread_mutex_init(&block_->alive, &ma);
    pthread_mutexattr_destroy(&ma);
    pthread_condattr_t ca;
    pthread_condattr_init(&ca);
    pthread_condattr_setpshared(&ca, PTHREAD_PROCESS_SHARED);
    // Must be the clock that deadline reads, or the timed waits would end at the wrong moment.
    pthread_condattr_setclock(&ca, CLOCK_MONOTONIC);
    pthread_cond_init(&block_->request, &ca);
    pthread_cond_init(&block_->reply, &ca);
    pthread_condattr_destroy(&ca);
    block_->serving = 1;
    name_ = name;
    file_ = file;
    stop_ = false;
    std::atomic<bool> holding{false};
    thread_ = std::thread([this, &holding] {
        // A mutex belongs to the thread that locks it, so the serving thread has to take this one
        // itself, not the caller of start.
        lockRobust(&block_->alive);
        block_->magic = kMagic;  // clients attach from now on
        // holding is a local of start, which may return once this is set, so the thread must not
        // use it afterwards.
        holding = true;
        run();
        pthread_mutex_unlock(&block_->alive);
    });
    while (!holding) std::this_thread::yield();
    return true;
}

void ShmRegisterServer::run() {
    lockRobust(&block_->mutex);
    while (!stop_) {
        if (block_->requestSeq != block_->replySeq) {
            uint32_t v = block_->value;
            bool ok = false;
            if (block_->op == kOpRead)
                ok = file_->read(block_->reg, v);
            else if (block_->op == kOpWrite)
                ok = file_->write(block_->reg, v);
            else if (block_->op == kOpOpened)
                file_->opened(), ok = true;
            block_->value = v;
            block_->ok = ok ? 1 : 0;
            // Marks the request as answered. The mutex is held throughout, so a client never sees
            // the new number with an old value.
            block_->replySeq = block_->requestSeq;
            pthread_cond_broadcast(&block_->reply);
            continue;
        }
        // stop sets a flag without signalling, so this limit is what lets an idle thread notice
        // it, after about 50 ms at most.
        timespec ts = deadline(50);
        if (pthread_cond_timedwait(&block_->request, &block_->mutex, &ts) == EOWNERDEAD)
            pthread_mutex_consistent(&block_->mutex);
    }
    // Clients that wait for a turn or a reply see this after the broadcast and give up without
    // using the rest of their time.
    block_->serving = 0;
    pthread_cond_broadcast(&block_->reply);
    pthread_mutex_unlock(&block_->mutex);
}

void ShmRegisterServer::stop() {
    if (!block_) return;
    stop_ = true;
    // The thread uses the block and the RegisterFile until it ends, so it is joined before the
    // unmapping, and the file must outlive this call.
    if (thread_.joinable()) thread_.join();
    shm_unlink(("/" + name_).c_str());
    munmap(block_, sizeof(ShmBlock));
    block_ = nullptr;
}

ShmRegisterClient::~ShmRegisterClient() { detach(); }

bool ShmRegisterClient::attach(const std::string& name) {
    detach();
    if (!ValidSharedName(name)) return false;
    // Kept even when the mapping fails, so that a later call can find an owner that starts
    // afterwards.
    name_ = name;
    block_ = mapExisting("/" + name);
    return block_ != nullptr;
}

void ShmRegisterClient::detach() {
    if (block_) munmap(block_, sizeof(ShmBlock));
    block_ = nullptr;
}

bool ShmRegisterClient::call(uint32_t op, uint32_t reg, uint32_t& value) {
    // An owner that ended or died is left at once; a new one is found by name.
    if (block_ && ownerGone(block_)) detach();
    if (!block_ && (name_.empty() || !(block_ = mapExisting("/" + name_)))) return false;
    // The block just mapped may have been left behind by a dead owner, so it is tested too.
    if (ownerGone(block_)) {
        detach();
        return false;
    }
    if (lockRobust(&block_->mutex) != 0) return false;
    // One deadline covers both waits below, the one for a turn and the one for the reply.
    timespec ts = deadline(gReplyBudgetMs);
    bool ok = false;
    while (block_->busy && block_->serving) {
        int r = pthread_cond_timedwait(&block_->reply, &block_->mutex, &ts);
        if (r == EOWNERDEAD) {
            pthread_mutex_consistent(&block_->mutex);
            block_->busy = 0;  // the caller died mid-call
        } else if (r == ETIMEDOUT) {
            // A caller that has held its turn for this long loses it, so a stuck one cannot shut
            // out the rest.
            block_->busy = 0;
        }
    }
    if (block_->serving) {
        block_->busy = 1;
        block_->op = op;
        block_->reg = reg;
        block_->value = value;
        // Raised under the mutex, so each pending request has its own number. Only equality is
        // tested, which makes wrapping harmless.
        uint32_t seq = ++block_->requestSeq;
        pthread_cond_broadcast(&block_->request);
        while (block_->replySeq != seq && block_->serving) {
            int r = pthread_cond_timedwait(&block_->reply, &block_->mutex, &ts);
            if (r == EOWNERDEAD) pthread_mutex_consistent(&block_->mutex);
            if (r == ETIMEDOUT) break;
        }
        // The loop also ends on time-out or when serving stops, so only the matching number proves
        // an answer. To withdraw request 7 while replySeq is 6, replySeq is set to 7, which the
        // server takes as nothing pending.
        if (block_->replySeq == seq) {
            ok = block_->ok != 0;
            value = block_->value;
        } else if (block_->requestSeq == seq) {
            // Not taken in time: withdrawn, so a late owner never applies an
            // access that its caller counts as failed (and sends again).
            block_->replySeq = seq;
        }
        block_->busy = 0;
        // Callers waiting for a turn sleep on the same condition as those waiting for a reply, so
        // all are woken and each tests its own case.
        pthread_cond_broadcast(&block_->reply);
    }
    pthread_mutex_unlock(&block_->mutex);
    return ok;
}

bool ShmRegisterClient::read(uint32_t reg, uint32_t& value) { return call(kOpRead, reg, value); }

// value is a copy here, so what call writes back does not reach the caller.
bool ShmRegisterClient::write(uint32_t reg, uint32_t value) { return call(kOpWrite, reg, value); }

bool ShmRegisterClient::opened() {
    uint32_t v = 0;
    return call(kOpOpened, 0, v);
}

}  // namespace zelbaio
