// Small synthesis kit of the sound-set generator: oscillators, envelopes,
// filters and a repeatable noise source. Everything is plain double maths so
// that the same build writes the same bytes.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

namespace sfxgen {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<double>;

class Noise {
public:
    explicit Noise(std::uint32_t seed) : s_(seed ? seed : 0x9e3779b9u) {}
    // Uniform in [-1, 1).
    double next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return static_cast<double>(s_) / 2147483648.0 - 1.0;
    }
    double uniform() { return (next() + 1.0) * 0.5; }

private:
    std::uint32_t s_;
};

inline int samples(double seconds) { return static_cast<int>(std::lround(seconds * kRate)); }

inline double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

enum class Wave { Sine, Square, Saw, Triangle };

// One oscillator sample at a phase given in cycles.
inline double osc(Wave w, double phase, double duty = 0.5) {
    double p = phase - std::floor(phase);
    switch (w) {
        case Wave::Sine: return std::sin(2.0 * kPi * p);
        case Wave::Square: return p < duty ? 1.0 : -1.0;
        case Wave::Saw: return 2.0 * p - 1.0;
        case Wave::Triangle: return p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
    }
    return 0.0;
}

// One-pole low-pass; cutoff in Hz.
class LowPass {
public:
    double run(double x, double cutoff) {
        double a = 1.0 - std::exp(-2.0 * kPi * cutoff / kRate);
        y_ += a * (x - y_);
        return y_;
    }

private:
    double y_ = 0.0;
};

class HighPass {
public:
    double run(double x, double cutoff) {
        double low = lp_.run(x, cutoff);
        return x - low;
    }

private:
    LowPass lp_;
};

// Attack-then-exponential-decay envelope at time t (seconds).
inline double envAD(double t, double attack, double decay) {
    if (t < 0) return 0.0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

// Scales a buffer so that its largest magnitude is peak.
inline void normalise(Buffer& b, double peak) {
    double m = 0.0;
    for (double v : b) m = std::max(m, std::fabs(v));
    if (m <= 0.0) return;
    for (double& v : b) v *= peak / m;
}

inline std::vector<short> toPcm16(const Buffer& b) {
    std::vector<short> out(b.size());
    for (std::size_t i = 0; i < b.size(); ++i) {
        double v = std::max(-1.0, std::min(1.0, b[i]));
        out[i] = static_cast<short>(std::lround(v * 32767.0));
    }
    return out;
}

}  // namespace sfxgen
