// Test support: OpenAL Soft's file output and measurements of what it wrote.
#pragma once
#include <AL/alc.h>
#include <AL/alext.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace wavprobe {

constexpr int kRate = 22050;

inline std::string makeTempDir(const char* tag) {
    std::string t = std::string("/tmp/strivalon-") + tag + "-XXXXXX";
    std::vector<char> buf(t.begin(), t.end());
    buf.push_back('\0');
    const char* d = mkdtemp(buf.data());
    return d ? std::string(d) : std::string();
}

// Removes a test program's temporary directory when all its tests passed
// (a failed run keeps the recording for a look).
class RemoveOnSuccess : public ::testing::Environment {
public:
    explicit RemoveOnSuccess(std::string dir) : dir_(std::move(dir)) {}
    void TearDown() override {
        std::error_code ec;
        if (!dir_.empty() && !::testing::UnitTest::GetInstance()->Failed()) std::filesystem::remove_all(dir_, ec);
    }

private:
    std::string dir_;
};

inline std::string removedOnSuccess(const std::string& dir) {
    ::testing::AddGlobalTestEnvironment(new RemoveOnSuccess(dir));
    return dir;
}

// Sends the process's audio output to "<dir>/out.wav" (mono, float, 22050 Hz).
// Must run before the first OpenAL call of the process.
inline std::string useWaveOutput(const std::string& dir) {
    std::string wav = dir + "/out.wav";
    std::string conf = dir + "/alsoft.ini";
    std::ofstream out(conf);
    out << "[general]\ndrivers = wave\nchannels = mono\nsample-type = float32\nfrequency = " << kRate
        << "\nperiod_size = 256\noutput-limiter = false\n[wave]\nfile = " << wav << "\n";
    out.close();
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    return wav;
}

// Writes a mono 16-bit sine: WAV, or Ogg Vorbis when the path ends in ".ogg".
inline bool writeTone(const std::string& path, double hz, double seconds, double amplitude) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    bool ogg = path.size() > 4 && path.compare(path.size() - 4, 4, ".ogg") == 0;
    info.format = ogg ? (SF_FORMAT_OGG | SF_FORMAT_VORBIS) : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    std::vector<short> s(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<short>(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * hz * i / kRate)));
    bool ok = sf_writef_short(f, s.data(), static_cast<sf_count_t>(s.size())) == static_cast<sf_count_t>(s.size());
    sf_close(f);
    return ok;
}

inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

struct Recording {
    std::vector<float> pcm;  // first channel
    int rate = 0;

    bool load(const std::string& path) {
        SF_INFO info{};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        if (!f) return false;
        rate = info.samplerate;
        std::vector<float> all(static_cast<std::size_t>(info.frames) * info.channels);
        sf_count_t got = sf_readf_float(f, all.data(), info.frames);
        sf_close(f);
        pcm.resize(static_cast<std::size_t>(got));
        for (sf_count_t i = 0; i < got; ++i) pcm[i] = all[static_cast<std::size_t>(i) * info.channels];
        return got > 0;
    }
    double seconds() const { return rate ? static_cast<double>(pcm.size()) / rate : 0.0; }
    std::size_t at(double t) const {
        if (t <= 0) return 0;
        return std::min(pcm.size(), static_cast<std::size_t>(t * rate));
    }
    double rms(double t0, double t1) const {
        std::size_t a = at(t0), b = at(t1);
        if (b <= a) return 0.0;
        double s = 0.0;
        for (std::size_t i = a; i < b; ++i) s += static_cast<double>(pcm[i]) * pcm[i];
        return std::sqrt(s / static_cast<double>(b - a));
    }
    // Frequency from upward zero crossings.
    double frequency(double t0, double t1) const {
        std::size_t a = at(t0), b = at(t1);
        int crossings = 0;
        std::size_t first = 0, last = 0;
        for (std::size_t i = a + 1; i < b; ++i)
            if (pcm[i - 1] < 0.0f && pcm[i] >= 0.0f) {
                if (crossings == 0) first = i;
                last = i;
                ++crossings;
            }
        if (crossings < 2) return 0.0;
        return (crossings - 1) * static_cast<double>(rate) / static_cast<double>(last - first);
    }
    // First time from t0 on where a 20 ms window is louder (or, with
    // louder = false, quieter) than the level; -1 when never.
    double firstWindow(double t0, double level, bool louder) const {
        for (double t = t0; t + 0.02 <= seconds(); t += 0.005) {
            double r = rms(t, t + 0.02);
            if (louder ? r > level : r < level) return t;
        }
        return -1.0;
    }
};

// Wall-clock seconds since a fixed start, to place events in a recording.
class Clock {
public:
    double now() const { return at(std::chrono::steady_clock::now()); }
    double at(std::chrono::steady_clock::time_point t) const {
        return std::chrono::duration<double>(t - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

inline void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The output's own clock: the seconds of sound the mixer has written (OpenAL
// Soft's device clock), read from the current context's device. A wait on it
// keeps its length in the recording however late a loaded machine runs the
// mixer or the test; a mixer that stalls and catches up would otherwise fold
// a wall-clock pause out of the file.
class MixerClock {
public:
    MixerClock() {
        ALCcontext* context = alcGetCurrentContext();
        device_ = context ? alcGetContextsDevice(context) : nullptr;
        if (device_ && alcIsExtensionPresent(device_, "ALC_SOFT_device_clock"))
            get_ = reinterpret_cast<LPALCGETINTEGER64VSOFT>(alcGetProcAddress(device_, "alcGetInteger64vSOFT"));
    }
    bool valid() const { return get_ != nullptr; }
    double now() const {
        ALCint64SOFT ns = 0;
        if (get_) get_(device_, ALC_DEVICE_CLOCK_SOFT, 1, &ns);
        return static_cast<double>(ns) / 1e9;
    }
    // Until the mixer has written `ms` more, calling `each` (if given) on
    // every pass; the wall-clock budget only catches a mixer that stopped.
    void sleep(int ms, const std::function<void()>& each = {}) const {
        const double until = now() + ms / 1000.0;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            if (each) each();
            if (now() >= until) return;
            if (std::chrono::steady_clock::now() > give_up) {
                ADD_FAILURE() << "the mixer stopped writing";
                return;
            }
            sleepMs(1);
        }
    }

private:
    ALCdevice* device_ = nullptr;
    LPALCGETINTEGER64VSOFT get_ = nullptr;
};

}  // namespace wavprobe
