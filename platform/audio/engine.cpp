/*
 * Plays music and sound effects named by a manifest through OpenAL, decoding files with
 * libsndfile. Opening checks the manifest and its files, then the device, then decodes effects
 * into shared buffers; music is only checked and is streamed later by each voice. Playing a cue
 * creates a Voice with its own source, and poll refills or retires it afterwards. Streams depend
 * on regular doWork calls for new data. Public methods take the one mutex and then work on Impl,
 * whose own methods expect it to be held.
 */
#include "platform/audio/engine.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace platform {
namespace audio {

const char* statusText(Status s) {
    switch (s) {
        case Status::Ok: return "ok";
        case Status::AlreadyOpen: return "already open";
        case Status::NoDevice: return "no audio device";
        case Status::NotFound: return "file not found";
        case Status::BadManifest: return "bad manifest";
        case Status::BadSound: return "bad sound file";
    }
    return "?";
}

namespace {

// Longest effect decoded into memory: 60 s at 48 kHz.
constexpr sf_count_t kMaxEffectFrames = 60 * 48000;

// Parents are indexes into the same list, -1 for a root. Pausing reaches down to child categories,
// while volume applies to a category's own cues only.
struct Category {
    std::string name;
    int parent = -1;
    float volume = 1.0f;
    bool paused = false;
};

// An effect's buffer is shared by all its voices. Music keeps 0 here, because each music voice
// streams through buffers of its own.
struct Cue {
    CueDecl decl;
    std::string path;
    WaveInfo info;
    ALuint buffer = 0;  // effects only
};

// One started cue. After it ends, a kept voice stays listed until destroyCue or close, while an
// unkept one is dropped at the next forgetEnded.
struct Voice {
    CueId id = 0;
    Bank bank = Bank::Effects;
    std::uint16_t cue = 0;
    bool kept = false;
    bool paused = false;
    bool ended = false;
    // Start order, used to find the oldest voice; ids cannot serve for this because they wrap.
    std::uint64_t serial = 0;
    ALuint source = 0;
    // Streaming voices.
    SNDFILE* file = nullptr;
    int channels = 1;
    int rate = 0;
    ALuint buffers[kStreamBuffers] = {};
    bool streamEnd = false;
};

bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// The mutex is not recursive, so these methods must not call back into Engine's public ones.
struct Engine::Impl {
    mutable std::mutex m;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool open = false;
    bool loopPoints = false;
    std::string error;
    std::vector<Category> categories;
    std::vector<Cue> music, effects;
    std::vector<std::unique_ptr<Voice>> voices;
    CueId nextId = 1;
    std::uint64_t serial = 0;
    // One decode buffer serves all streams, which works because filling happens under the lock.
    std::vector<short> scratch;

    std::vector<Cue>& bank(Bank b) { return b == Bank::Music ? music : effects; }
    const std::vector<Cue>& bank(Bank b) const { return b == Bank::Music ? music : effects; }

    bool underPause(int c) const {
        // A category is paused when it or any ancestor is. The guard ends the walk after 65536
        // steps should the parents form a ring.
        for (int guard = 0; c >= 0 && guard < 0x10000; ++guard) {
            if (categories[c].paused) return true;
            c = categories[c].parent;
        }
        return false;
    }

    const Cue& cueOf(const Voice& v) const { return bank(v.bank)[v.cue]; }

    // A cue volume of 0.5 in a category at 0.8 gives 0.4. Parent volumes do not enter, and
    // negative products become 0.
    float gainOf(const Voice& v) const {
        const Cue& c = cueOf(v);
        return std::max(0.0f, c.decl.volume * categories[c.decl.category].volume);
    }

    Voice* find(CueId id) const {
        if (id == 0) return nullptr;
        for (const auto& v : voices)
            if (v->id == id) return v.get();
        return nullptr;
    }

    // Frees what the voice holds but leaves the Voice itself in the list, marked ended. The source
    // goes first, because OpenAL refuses to delete buffers still attached to one. Calling it again
    // does no harm, as each handle is zeroed.
    void releaseSource(Voice& v) {
        if (v.source) {
            alSourceStop(v.source);
            alSourcei(v.source, AL_BUFFER, 0);
            alDeleteSources(1, &v.source);
            v.source = 0;
        }
        // The buffers are generated together or not at all, so the first one speaks for the whole
        // array.
        if (v.buffers[0]) {
            alDeleteBuffers(kStreamBuffers, v.buffers);
            std::fill(std::begin(v.buffers), std::end(v.buffers), 0u);
        }
        if (v.file) {
            sf_close(v.file);
            v.file = nullptr;
        }
        v.ended = true;
        // Clears errors raised during cleanup, so that a later check does not take them for its
        // own.
        alGetError();
    }

    // Fills one stream buffer, looping at the end of the file. False when the
    // file gives no more data.
    bool fillBuffer(Voice& v, ALuint buffer) {
        const Cue& c = cueOf(v);
        scratch.resize(static_cast<std::size_t>(kStreamBufferFrames) * v.channels);
        sf_count_t got = 0;
        bool rewound = false;
        // One buffer may span the loop seam: with 1000 frames left, those are read first and the
        // rest comes from the loop start. A loop shorter than the buffer repeats inside it, since
        // each successful read clears rewound.
        while (got < kStreamBufferFrames && !v.streamEnd) {
            sf_count_t n = sf_readf_short(v.file, scratch.data() + got * v.channels, kStreamBufferFrames - got);
            if (n > 0) {
                got += n;
                rewound = false;
                continue;
            }
            // End of file: go back to the loop start; a file that gives nothing
            // right after a rewind ends the stream.
            if (rewound || sf_seek(v.file, c.decl.loopStart, SEEK_SET) < 0) {
                v.streamEnd = true;
                break;
            }
            rewound = true;
        }
        // A partly filled last buffer is still played; only an empty one counts as the end.
        if (got == 0) return false;
        alBufferData(buffer, v.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, scratch.data(),
                     static_cast<ALsizei>(got * v.channels * sizeof(short)), v.rate);
        return alGetError() == AL_NO_ERROR;
    }

    // Each voice opens the file itself, so voices of the same music keep separate positions. On
    // failure the caller has to run releaseSource, which closes the file and frees the buffers.
    bool startStream(Voice& v) {
        const Cue& c = cueOf(v);
        SF_INFO info{};
        v.file = sf_open(c.path.c_str(), SFM_READ, &info);
        if (!v.file || info.channels < 1 || info.channels > 2) return false;
        v.channels = info.channels;
        v.rate = info.samplerate;
        alGenBuffers(kStreamBuffers, v.buffers);
        if (alGetError() != AL_NO_ERROR) {
            // Zeroed so that releaseSource does not delete names that were never generated.
            std::fill(std::begin(v.buffers), std::end(v.buffers), 0u);
            return false;
        }
        int queued = 0;
        for (ALuint b : v.buffers) {
            if (!fillBuffer(v, b)) break;
            alSourceQueueBuffers(v.source, 1, &b);
            ++queued;
        }
        // One filled buffer is enough to start, so very short music is accepted.
        return queued > 0 && alGetError() == AL_NO_ERROR;
    }

    // Moves played buffers from the front of the queue to its back with new data. A buffer that
    // gets none stays out, so the queue drains after the end of a stream and poll can retire the
    // voice.
    void refill(Voice& v) {
        ALint processed = 0;
        alGetSourcei(v.source, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0) {
            ALuint b = 0;
            alSourceUnqueueBuffers(v.source, 1, &b);
            if (alGetError() != AL_NO_ERROR) break;
            if (fillBuffer(v, b)) alSourceQueueBuffers(v.source, 1, &b);
        }
    }

    // Updates a voice from its source; true while it still sounds.
    bool poll(Voice& v) {
        if (v.ended || !v.source) return false;
        if (v.file) refill(v);
        // A paused voice counts as sounding whatever its source state, which also covers one
        // created paused and not yet started.
        if (v.paused) return true;
        ALint state = AL_STOPPED;
        alGetSourcei(v.source, AL_SOURCE_STATE, &state);
        // A source stops both when its sound is over and when a stream ran out of buffers because
        // refilling came too late. Only a stream with more data and something queued is restarted.
        if (state == AL_STOPPED) {
            ALint queued = 0;
            alGetSourcei(v.source, AL_BUFFERS_QUEUED, &queued);
            if (v.file && !v.streamEnd && queued > 0) {
                alSourcePlay(v.source);  // starved stream: carry on
                return true;
            }
            releaseSource(v);
            return false;
        }
        return true;
    }

    void applyPause(Voice& v) {
        if (v.ended || !v.source) return;
        // Recomputed from the whole category chain: resuming a parent leaves a voice paused if its
        // own category is still paused. Unchanged voices return early, so a playing source is not
        // restarted.
        bool want = underPause(cueOf(v).decl.category);
        if (want == v.paused) return;
        // A cue that has ended meanwhile must not start again on resume.
        if (want && !poll(v)) return;
        v.paused = want;
        if (want)
            alSourcePause(v.source);
        else
            alSourcePlay(v.source);
    }

    // Paused voices count towards the limit; ended ones that are still kept do not.
    int sounding() const {
        int n = 0;
        for (const auto& v : voices)
            if (!v->ended) ++n;
        return n;
    }

    // The oldest voice that nobody keeps, of one cue or (cue -1) of any effect.
    Voice* oldestOneShot(Bank b, int cue) {
        Voice* best = nullptr;
        for (const auto& v : voices) {
            if (v->ended || v->kept || v->bank != b) continue;
            if (cue >= 0 && v->cue != cue) continue;
            if (!best || v->serial < best->serial) best = v.get();
        }
        return best;
    }

    // Erasing destroys Voice objects, so pointers from find or oldestOneShot must not be used
    // across this call.
    void forgetEnded() {
        voices.erase(std::remove_if(voices.begin(), voices.end(),
                                    [](const std::unique_ptr<Voice>& v) { return v->ended && !v->kept; }),
                     voices.end());
    }

    // Also clears up after an open that failed halfway. Sources go before the buffers they use,
    // and both before the context they live in. The error text is left alone, so lastError still
    // explains a failed open.
    void closeLocked() {
        for (auto& v : voices) releaseSource(*v);
        voices.clear();
        for (auto& c : effects)
            if (c.buffer) alDeleteBuffers(1, &c.buffer);
        effects.clear();
        music.clear();
        categories.clear();
        if (context) {
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
            context = nullptr;
        }
        if (device) {
            alcCloseDevice(device);
            device = nullptr;
        }
        open = false;
    }

    Status loadEffect(Cue& c) {
        SF_INFO info{};
        SNDFILE* f = sf_open(c.path.c_str(), SFM_READ, &info);
        if (!f) {
            error = c.decl.file + ": " + sf_strerror(nullptr);
            return Status::BadSound;
        }
        // The limit is 2880000 frames whatever the rate, so at 44100 Hz about 65.3 seconds are
        // accepted.
        if (info.channels < 1 || info.channels > 2 || info.frames <= 0 || info.frames > kMaxEffectFrames) {
            sf_close(f);
            error = c.decl.file + ": unsupported layout";
            return Status::BadSound;
        }
        std::vector<short> pcm(static_cast<std::size_t>(info.frames) * info.channels);
        sf_count_t got = sf_readf_short(f, pcm.data(), info.frames);
        sf_close(f);
        if (got <= 0) {
            error = c.decl.file + ": no samples";
            return Status::BadSound;
        }
        // Measured against the frames really decoded. With 1000 frames and a start of 800, a
        // length of 200 passes and 201 fails. The start is tested first so that the subtraction
        // cannot go below zero.
        if (c.decl.loopLength > 0 &&
            (c.decl.loopStart >= got || c.decl.loopLength > static_cast<std::uint64_t>(got) - c.decl.loopStart)) {
            error = c.decl.file + ": loop region outside the sound";
            return Status::BadSound;
        }
        alGenBuffers(1, &c.buffer);
        alBufferData(c.buffer, info.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                     static_cast<ALsizei>(got * info.channels * sizeof(short)), info.samplerate);
        // The end point is exclusive: start 800 and length 200 give 800 and 1000. The points must
        // be set before any source uses the buffer. Without the extension, play still loops, but
        // over the whole sound.
        if (c.decl.loopLength > 0 && loopPoints) {
            ALint points[2] = {static_cast<ALint>(c.decl.loopStart),
                               static_cast<ALint>(c.decl.loopStart + c.decl.loopLength)};
            alBufferiv(c.buffer, AL_LOOP_POINTS_SOFT, points);
        }
        if (alGetError() != AL_NO_ERROR) {
            error = c.decl.file + ": buffer refused";
            return Status::BadSound;
        }
        c.info.channels = info.channels;
        c.info.sampleRate = info.samplerate;
        c.info.durationSamples = static_cast<std::uint32_t>(got);
        return Status::Ok;
    }

    // Reads the header only; the samples are decoded when a voice streams them.
    Status checkMusic(Cue& c) {
        SF_INFO info{};
        SNDFILE* f = sf_open(c.path.c_str(), SFM_READ, &info);
        if (!f) {
            error = c.decl.file + ": " + sf_strerror(nullptr);
            return Status::BadSound;
        }
        sf_close(f);
        if (info.channels < 1 || info.channels > 2 || info.frames <= 0 || c.decl.loopStart >= info.frames) {
            error = c.decl.file + ": unsupported layout or loop start";
            return Status::BadSound;
        }
        c.info.channels = info.channels;
        c.info.sampleRate = info.samplerate;
        c.info.durationSamples = static_cast<std::uint32_t>(std::min<sf_count_t>(info.frames, 0xFFFFFFFF));
        c.info.loopStart = c.decl.loopStart;
        // Music loops from its start point to the end of the file: 1000 frames with a start of 300
        // give a length of 700.
        c.info.loopLength = c.info.durationSamples - c.decl.loopStart;
        c.info.streaming = true;
        return Status::Ok;
    }

    // Returns early on failure without undoing its work; Engine::open then calls closeLocked.
    Status openLocked(const std::string& dir, const std::string& manifestName) {
        if (!isSafeRelativePath(manifestName)) {
            error = "bad manifest name";
            return Status::BadManifest;
        }
        std::string base = dir.empty() ? std::string(".") : dir;
        if (base.back() != '/') base += '/';
        std::string path = base + manifestName;
        if (!fileExists(path)) {
            error = path + ": not found";
            return Status::NotFound;
        }
        std::ifstream in(path, std::ios::binary);
        std::string text;
        // Reads up to one byte more than the limit, so a file that is too long can be told from
        // one that just fits.
        text.resize(kMaxManifestBytes + 1);
        in.read(&text[0], static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(in.gcount()));
        Manifest mf;
        std::string why;
        if (!parseManifest(text, mf, why)) {
            error = path + ": " + why;
            return Status::BadManifest;
        }
        // Every file is looked up before the device is opened, so a missing one is reported even
        // on a machine without audio.
        for (auto* list : {&mf.music, &mf.effects})
            for (const auto& d : *list)
                if (!fileExists(base + d.file)) {
                    error = base + d.file + ": not found";
                    return Status::NotFound;
                }

        device = alcOpenDevice(nullptr);
        if (!device) {
            error = "cannot open the default audio device";
            return Status::NoDevice;
        }
        context = alcCreateContext(device, nullptr);
        if (!context || !alcMakeContextCurrent(context)) {
            error = "cannot create an audio context";
            return Status::NoDevice;
        }
        alGetError();
        loopPoints = alIsExtensionPresent("AL_SOFT_loop_points") == AL_TRUE;

        // Manifest order is kept, because parents and cues refer to categories by index.
        for (const auto& c : mf.categories) categories.push_back(Category{c.name, c.parent, 1.0f, false});
        auto build = [&](const std::vector<CueDecl>& decls, std::vector<Cue>& out) {
            for (const auto& d : decls) {
                Cue c;
                c.decl = d;
                c.path = base + d.file;
                c.info.name = d.name;
                c.info.loopStart = d.loopStart;
                c.info.loopLength = d.loopLength;
                out.push_back(c);
            }
        };
        build(mf.music, music);
        build(mf.effects, effects);
        for (auto& c : music) {
            Status s = checkMusic(c);
            if (s != Status::Ok) return s;
        }
        for (auto& c : effects) {
            Status s = loadEffect(c);
            if (s != Status::Ok) return s;
        }
        // Set last, after every cue has loaded, as the playing methods rely on it.
        open = true;
        return Status::Ok;
    }
};

Engine::Engine() : impl_(new Impl) {}

Engine::~Engine() { close(); }

Status Engine::open(const std::string& dir, const std::string& manifestName) {
    std::lock_guard<std::mutex> lock(impl_->m);
    // An open engine is left as it is, including its last error text.
    if (impl_->open) return Status::AlreadyOpen;
    impl_->error.clear();
    Status s = impl_->openLocked(dir, manifestName);
    if (s != Status::Ok) impl_->closeLocked();
    return s;
}

void Engine::close() {
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->closeLocked();
}

bool Engine::isOpen() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->open;
}

std::string Engine::lastError() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->error;
}

std::uint16_t Engine::findCategory(const std::string& name) const {
    std::lock_guard<std::mutex> lock(impl_->m);
    for (std::size_t i = 0; i < impl_->categories.size(); ++i)
        if (impl_->categories[i].name == name) return static_cast<std::uint16_t>(i);
    return kInvalidIndex;
}

bool Engine::setCategoryVolume(std::uint16_t category, float volume) {
    std::lock_guard<std::mutex> lock(impl_->m);
    // The negated comparison also turns away NaN, and the upper bound turns away infinity.
    if (!impl_->open || category >= impl_->categories.size() || !(volume >= 0.0f) || volume > 1e6f) return false;
    impl_->categories[category].volume = volume;
    for (auto& v : impl_->voices)
        if (!v->ended && v->source && impl_->cueOf(*v).decl.category == category)
            alSourcef(v->source, AL_GAIN, impl_->gainOf(*v));
    return true;
}

float Engine::getCategoryVolume(std::uint16_t category) const {
    std::lock_guard<std::mutex> lock(impl_->m);
    if (category >= impl_->categories.size()) return 0.0f;
    return impl_->categories[category].volume;
}

bool Engine::pauseCategory(std::uint16_t category, bool pause) {
    std::lock_guard<std::mutex> lock(impl_->m);
    if (!impl_->open || category >= impl_->categories.size()) return false;
    impl_->categories[category].paused = pause;
    // All voices are looked at, since the change may reach cues in child categories.
    for (auto& v : impl_->voices) impl_->applyPause(*v);
    return true;
}

std::uint16_t Engine::findCue(Bank bank, const std::string& name) const {
    std::lock_guard<std::mutex> lock(impl_->m);
    const auto& list = impl_->bank(bank);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].decl.name == name) return static_cast<std::uint16_t>(i);
    return kInvalidIndex;
}

bool Engine::getWaveInfo(Bank bank, std::uint16_t cue, WaveInfo& out) const {
    std::lock_guard<std::mutex> lock(impl_->m);
    const auto& list = impl_->bank(bank);
    if (!impl_->open || cue >= list.size()) return false;
    out = list[cue].info;
    return true;
}

// Returns 0 when the cue cannot be started. Making room comes first, so an older voice may already
// have been ended when a later step fails.
CueId Engine::play(Bank bank, std::uint16_t cue, bool keep) {
    std::lock_guard<std::mutex> lock(impl_->m);
    Impl& im = *impl_;
    if (!im.open || cue >= im.bank(bank).size()) return 0;
    const Cue& c = im.bank(bank)[cue];

    // Voice limits: make room by ending the oldest unkept voice of the cue,
    // then (over all cues) the oldest unkept effect.
    for (auto& v : im.voices) im.poll(*v);
    // The polling above retires finished voices first, so they do not use up the limit.
    int same = 0;
    for (const auto& v : im.voices)
        if (!v->ended && v->bank == bank && v->cue == cue) ++same;
    // With a limit of 2 and two voices sounding, the older unkept one is ended for the third. If
    // both are kept, the new one is refused.
    if (same >= c.decl.voices) {
        Voice* victim = im.oldestOneShot(bank, cue);
        if (!victim) return 0;
        im.releaseSource(*victim);
    }
    // Music is not ended to make room here; without an unkept effect the call fails.
    if (im.sounding() >= kMaxVoices) {
        Voice* victim = im.oldestOneShot(Bank::Effects, -1);
        if (!victim) return 0;
        im.releaseSource(*victim);
    }
    im.forgetEnded();

    auto v = std::make_unique<Voice>();
    v->id = im.nextId++;
    // Id 0 means no voice, so the counter skips it when it wraps.
    if (im.nextId == 0) im.nextId = 1;
    v->bank = bank;
    v->cue = cue;
    v->kept = keep;
    v->serial = ++im.serial;
    alGetError();
    alGenSources(1, &v->source);
    if (alGetError() != AL_NO_ERROR) {
        v->source = 0;
        return 0;
    }
    // Placed at the listener with no distance falloff, so only the gain sets the loudness.
    alSourcei(v->source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(v->source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(v->source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcef(v->source, AL_GAIN, im.gainOf(*v));
    alSourcef(v->source, AL_PITCH, c.decl.pitch.rate(0.0f));
    bool ok;
    if (bank == Bank::Music) {
        ok = im.startStream(*v);
    } else {
        alSourcei(v->source, AL_BUFFER, static_cast<ALint>(c.buffer));
        alSourcei(v->source, AL_LOOPING, c.decl.loopLength > 0 ? AL_TRUE : AL_FALSE);
        ok = alGetError() == AL_NO_ERROR;
    }
    if (!ok) {
        im.releaseSource(*v);
        return 0;
    }
    // In a paused category the voice is created but not started; applyPause starts it from the
    // beginning on resume.
    v->paused = im.underPause(c.decl.category);
    if (!v->paused) alSourcePlay(v->source);
    CueId id = v->id;
    im.voices.push_back(std::move(v));
    return id;
}

bool Engine::destroyCue(CueId id) {
    std::lock_guard<std::mutex> lock(impl_->m);
    Impl& im = *impl_;
    for (auto it = im.voices.begin(); it != im.voices.end(); ++it) {
        if ((*it)->id != id) continue;
        // The source is freed first, because Voice has no destructor that would do it.
        im.releaseSource(**it);
        im.voices.erase(it);
        return true;
    }
    return false;
}

bool Engine::stopCue(Bank bank, std::uint16_t cue) {
    std::lock_guard<std::mutex> lock(impl_->m);
    Impl& im = *impl_;
    if (!im.open || cue >= im.bank(bank).size()) return false;
    for (auto& v : im.voices)
        if (v->bank == bank && v->cue == cue) im.releaseSource(*v);
    im.forgetEnded();
    return true;
}

unsigned Engine::getCueState(CueId id) const {
    std::lock_guard<std::mutex> lock(impl_->m);
    Impl& im = *impl_;
    Voice* v = im.find(id);
    // Despite being const, this polls the voice, so it may refill a stream or retire a finished
    // voice. An unknown id reads as stopped.
    if (!v || !im.poll(*v)) return kCueStopped;
    return v->paused ? (kCuePlaying | kCuePaused) : kCuePlaying;
}

bool Engine::setCueVariable(CueId id, const std::string& name, float value) {
    std::lock_guard<std::mutex> lock(impl_->m);
    Impl& im = *impl_;
    Voice* v = im.find(id);
    if (!v || name != "Pitch" || !std::isfinite(value)) return false;
    const Cue& c = im.cueOf(*v);
    // The call still returns true for a cue without pitch control or a kept voice that has ended;
    // nothing changes then.
    if (v->source && c.decl.pitch.enabled) alSourcef(v->source, AL_PITCH, c.decl.pitch.rate(value));
    return true;
}

// Call it often enough that no stream plays out its queued buffers between two calls, or the music
// gaps until poll restarts it.
void Engine::doWork() {
    std::lock_guard<std::mutex> lock(impl_->m);
    Impl& im = *impl_;
    if (!im.open) return;
    for (auto& v : im.voices) im.poll(*v);
    im.forgetEnded();
}

int Engine::activeVoices() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    // Does not poll, so a sound that has just finished counts until the next doWork or play.
    return impl_->sounding();
}

}  // namespace audio
}  // namespace platform
