/*
 * Synthesises a set of sound effects from oscillators, filtered noise and envelopes, and returns
 * them sorted by name. Small generators each fill a Buffer at kRate samples a second; mix layers
 * one buffer onto another, and a layered result is normalised again because the sum has a new
 * level. Looping sounds go through loopTone, whose bodies depend only on the position within one
 * second, so they use whole-hertz tones and the shared one-second noise tables. Noise seeds are
 * constants, so changing one changes the sound.
 */
#include "tools/sfxgen/sfxgen.h"

#include <algorithm>
#include <functional>

namespace sfxgen {
namespace {

// Noise burst: noise through a closing low-pass with a falling sine boom.
Buffer burst(double seconds, double bright, double boomHz, double decay, std::uint32_t seed) {
    Buffer b(samples(seconds));
    Noise n(seed);
    LowPass lp, lp2;
    double phase = 0.0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        // The cutoff falls from 200 + bright towards 200 Hz with half the time constant of decay.
        // With bright 6000 and decay 0.08 it starts at 6200 Hz and is near 2407 Hz after 0.04 s.
        double cutoff = 200.0 + bright * std::exp(-t / (decay * 0.5));
        double noise = lp2.run(lp.run(n.next(), cutoff), cutoff * 1.5);
        double f = boomHz * (0.5 + 0.5 * std::exp(-t / (decay * 0.4)));
        // The boom slides from boomHz towards half of it, so its phase is summed in cycles, sample
        // by sample; f * t would give the wrong pitch while f changes.
        phase += f / kRate;
        double boom = std::sin(2.0 * kPi * phase);
        b[i] = (noise * 1.6 + boom * 0.7) * envAD(t, 0.004, decay);
    }
    normalise(b, 0.9);
    return b;
}

// Frequency sweep, exponential from f0 to f1.
Buffer sweep(double seconds, double f0, double f1, Wave w, double attack, double decay) {
    Buffer b(samples(seconds));
    double phase = 0.0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        // Equal times give equal frequency ratios: 300 to 900 Hz passes about 520 Hz halfway. Both
        // ends must be above zero.
        double f = f0 * std::pow(f1 / f0, t / seconds);
        phase += f / kRate;
        // The last 10 ms ramp down linearly, so whatever the envelope has left does not end in a
        // click.
        double fade = std::min(1.0, (seconds - t) / 0.01);
        b[i] = osc(w, phase) * envAD(t, attack, decay) * fade;
    }
    normalise(b, 0.8);
    return b;
}

// A run of short notes.
Buffer blips(const std::vector<double>& hz, double noteSeconds, Wave w, double decay, double tail = 0.0) {
    // Notes lie end to end, each `per` samples long, and the tail is added after the last one.
    int per = samples(noteSeconds);
    Buffer b(per * hz.size() + samples(tail));
    for (std::size_t k = 0; k < hz.size(); ++k) {
        double phase = 0.0;
        bool last = k + 1 == hz.size();
        // The last note runs to the end of the buffer and gets twice the decay. Two notes of 0.07
        // s with a 0.25 s tail make the second 0.32 s long. A single note counts as the last, so
        // its decay is doubled too.
        int len = last ? static_cast<int>(b.size()) - per * static_cast<int>(k) : per;
        for (int i = 0; i < len; ++i) {
            double t = static_cast<double>(i) / kRate;
            phase += hz[k] / kRate;
            // Each note starts again at phase zero, so the one before it has to fade out over its
            // last 4 ms.
            double fade = std::min(1.0, (len - i) / (0.004 * kRate));
            b[per * k + i] += osc(w, phase) * envAD(t, 0.002, last ? decay * 2.0 : decay) * fade;
        }
    }
    normalise(b, 0.7);
    return b;
}

void mix(Buffer& into, const Buffer& from, double gain, int offset = 0) {
    // The target grows with silence when needed and never shrinks, so it may start empty. The
    // offset counts samples and must not be negative.
    if (into.size() < from.size() + offset) into.resize(from.size() + offset, 0.0);
    for (std::size_t i = 0; i < from.size(); ++i) into[i + offset] += from[i] * gain;
}

// Loop layout: an attack of `attack` seconds, then one second that repeats.
// Tones in whole hertz close the loop without a seam.
struct LoopSound {
    Buffer pcm;
    // Both in samples; the loop begins where the attack ends.
    std::uint32_t loopStart, loopLength;
};

LoopSound loopTone(double attack, const std::function<double(int, Noise&)>& body, std::uint32_t seed) {
    LoopSound s;
    s.loopStart = static_cast<std::uint32_t>(samples(attack));
    s.loopLength = kRate;
    s.pcm.assign(s.loopStart + s.loopLength, 0.0);
    Noise n(seed);
    // The body is periodic in kRate samples: sample i and i + kRate agree.
    for (std::size_t i = 0; i < s.pcm.size(); ++i) {
        // Shifts the position so that j is 0 at loopStart. The attack thus plays the end of the
        // period and runs straight into the loop. Adding kRate before subtracting keeps the
        // unsigned sum from wrapping below zero.
        int j = static_cast<int>((i + kRate - s.loopStart % kRate) % kRate);
        // Only the attack is ramped. The loop itself stays at full level, or its end would not
        // meet its start.
        double env = i < s.loopStart ? static_cast<double>(i) / s.loopStart : 1.0;
        s.pcm[i] = body(j, n) * env;
    }
    // One gain for attack and loop together keeps the join between them even.
    normalise(s.pcm, 0.7);
    return s;
}

// Noise that repeats every second, for seamless loops.
const Buffer& loopNoise() {
    // Filled once, on the first call, and shared by the loops that index it with 0 to kRate - 1.
    static Buffer n = [] {
        Buffer b(kRate);
        Noise r(777);
        for (double& v : b) v = r.next();
        return b;
    }();
    return n;
}

// Low rumble that repeats every second: the filter runs over one period to
// settle and its second pass is kept.
const Buffer& loopRumble() {
    static Buffer r = [] {
        const Buffer& n = loopNoise();
        Buffer b(kRate);
        LowPass lp;
        // The filter must outlive both passes: the second starts with the state left by the end of
        // the period, so sample 0 follows on from the last one.
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < kRate; ++i) b[i] = lp.run(n[i], 300);
        return b;
    }();
    return r;
}

// Takes a sample index, not seconds. Whole hz complete whole cycles in kRate samples.
double sinHz(double hz, int i) { return std::sin(2.0 * kPi * hz * i / kRate); }

}  // namespace

std::vector<Effect> makeEffects() {
    std::vector<Effect> fx;
    // Names must be unique, because each also becomes the name of the WAV file that main writes.
    auto add = [&](const char* name, const char* cat, double vol, int voices, Buffer b) {
        Effect e;
        e.name = name;
        e.category = cat;
        e.volume = vol;
        e.voices = voices;
        e.pcm = std::move(b);
        fx.push_back(std::move(e));
    };
    auto addLoop = [&](const char* name, const char* cat, double vol, int voices, LoopSound s, const char* pitch) {
        // The effect has to be appended first; the loop fields are then set on the entry at the
        // back of the list.
        add(name, cat, vol, voices, std::move(s.pcm));
        fx.back().loopStart = s.loopStart;
        fx.back().loopLength = s.loopLength;
        fx.back().pitch = pitch ? pitch : "";
    };

    // Explosions, from a fragment's pop to the boss's end.
    add("explosion1", "Expro", 0.7, 6, burst(0.35, 6000, 160, 0.08, 11));
    add("explosion2", "Expro", 0.8, 6, burst(0.6, 4000, 110, 0.15, 12));
    add("explosion3", "Expro", 0.8, 4, burst(0.5, 5000, 130, 0.12, 13));
    add("explosion4", "Expro", 0.9, 4, burst(0.8, 3500, 90, 0.2, 14));
    add("explosion5", "Expro", 1.0, 3, burst(1.2, 3000, 70, 0.32, 15));
    {
        // The second burst starts at 0.35 s and ends at 1.75 s, inside the 2.2 s of the first.
        Buffer b = burst(2.2, 2500, 55, 0.6, 16);
        mix(b, burst(1.4, 4000, 80, 0.35, 17), 0.6, samples(0.35));
        normalise(b, 0.9);
        add("explosion6", "Expro", 1.0, 2, std::move(b));
    }

    // The player's ship.
    add("lock", "SE02", 0.6, 4, blips({1760, 2349}, 0.04, Wave::Square, 0.02));
    add("charge1", "SE02", 0.7, 2, sweep(0.35, 300, 900, Wave::Triangle, 0.01, 0.3));
    add("charge2", "SE02", 0.7, 2, sweep(0.4, 400, 1200, Wave::Triangle, 0.01, 0.35));
    {
        Buffer b = sweep(0.5, 500, 1600, Wave::Triangle, 0.01, 0.45);
        // The three notes take 0.18 s from 0.3 s on, so they end just before the sweep does.
        mix(b, blips({1568, 2093, 2637}, 0.06, Wave::Square, 0.04), 0.4, samples(0.3));
        normalise(b, 0.8);
        add("charge3", "SE02", 0.7, 2, std::move(b));
    }
    {
        Buffer b = sweep(0.8, 1200, 80, Wave::Saw, 0.005, 0.35);
        mix(b, burst(0.8, 5000, 60, 0.25, 21), 0.6);
        normalise(b, 0.9);
        add("se012", "SE02", 0.9, 2, std::move(b));
    }
    {
        Buffer b;
        // Three overlapping sweeps start 50 ms apart. The buffer starts empty and mix grows it to
        // 0.3 s.
        for (int k = 0; k < 3; ++k) mix(b, sweep(0.2, 2000, 400, Wave::Square, 0.002, 0.08), 0.6, samples(0.05 * k));
        normalise(b, 0.8);
        add("se013", "SE02", 0.6, 2, std::move(b));
    }
    add("se015", "SE02", 0.8, 2, burst(0.25, 1500, 90, 0.06, 22));
    {
        Buffer b(samples(0.2));
        Noise n(23);
        HighPass hp;
        LowPass lp;
        for (std::size_t i = 0; i < b.size(); ++i) {
            double t = static_cast<double>(i) / kRate;
            // High-pass at 800 Hz, then low-pass at 3000 Hz, leaves a band of noise between them.
            b[i] = lp.run(hp.run(n.next(), 800), 3000) * envAD(t, 0.005, 0.07);
        }
        normalise(b, 0.8);
        add("se016", "SE02", 0.7, 2, std::move(b));
    }
    addLoop("se011", "SE02", 0.6, 2, loopTone(0.05, [](int i, Noise&) {
                double p110 = 110.0 * i / kRate;
                // The 880 Hz tone is multiplied by an 8 Hz sine, which makes it swell 16 times a
                // second; the product still repeats every second.
                return 0.5 * osc(Wave::Saw, p110) + 0.3 * osc(Wave::Square, 2.0 * p110, 0.3) +
                       0.15 * loopNoise()[i] + 0.2 * sinHz(880, i) * sinHz(8, i);
            }, 31), nullptr);

    // Screens of the arcade front end.
    add("se001", "Se", 0.7, 2, blips({988, 1319}, 0.07, Wave::Square, 0.05, 0.25));
    add("se002", "Se", 0.8, 2, blips({1047, 1319, 1568, 2093}, 0.06, Wave::Square, 0.05, 0.3));
    add("se003", "Se", 0.7, 3, blips({1047, 1568}, 0.06, Wave::Square, 0.04));
    add("se004", "Se", 0.7, 3, blips({784, 523}, 0.07, Wave::Square, 0.04));
    add("se005", "Se", 0.5, 3, blips({1200}, 0.04, Wave::Square, 0.015));
    add("se006", "Se", 0.6, 2, blips({660}, 0.12, Wave::Sine, 0.05));
    add("warning", "SE03", 0.8, 1, [] {
        Buffer b;
        std::vector<double> tones;
        // Starts on 880 Hz and alternates with 660 Hz, six notes of 0.25 s, 1.5 s in all.
        for (int k = 0; k < 6; ++k) tones.push_back(k % 2 ? 660.0 : 880.0);
        b = blips(tones, 0.25, Wave::Square, 0.5);
        return b;
    }());

    // Enemies, terrain and bosses.
    add("se014", "SE04", 0.7, 3, [] {
        Buffer b = blips({180}, 0.3, Wave::Square, 0.05);
        mix(b, burst(0.3, 2500, 120, 0.05, 41), 0.5);
        normalise(b, 0.8);
        return b;
    }());
    add("se017", "ENEMY", 0.5, 4, [] {
        Buffer b = blips({1400}, 0.06, Wave::Square, 0.015);
        mix(b, burst(0.06, 8000, 400, 0.015, 42), 0.5);
        normalise(b, 0.8);
        return b;
    }());
    add("se018", "SE05", 0.6, 2, sweep(0.15, 600, 1500, Wave::Triangle, 0.005, 0.08));
    addLoop("se019", "ENEMY", 0.6, 8, loopTone(0.08, [](int i, Noise&) {
                // 180 Hz hum with a 6 Hz wobble; both close within the second.
                double vib = 0.004 * std::sin(2.0 * kPi * 6.0 * i / kRate);
                // The wobble changes the level of the 360 Hz partial, not its pitch: 0.004 * 100
                // gives a factor from 0.6 to 1.4.
                return 0.6 * sinHz(180, i) + 0.3 * sinHz(360, i) * (1.0 + vib * 100.0) + 0.1 * loopNoise()[i];
            }, 43), nullptr);
    add("se020", "ENEMY", 0.6, 4, sweep(0.18, 900, 200, Wave::Square, 0.003, 0.08));
    {
        Buffer b(samples(0.5));
        Noise n(44);
        LowPass lp;
        for (std::size_t i = 0; i < b.size(); ++i) {
            double t = static_cast<double>(i) / kRate;
            // Here the low-pass opens instead of closing, from 300 Hz to 2800 Hz at the end of the
            // 0.5 s.
            b[i] = lp.run(n.next(), 300 + 5000 * t) * envAD(t, 0.05, 0.2);
        }
        normalise(b, 0.8);
        add("se021", "ENEMY", 0.6, 4, std::move(b));
    }
    add("se022", "ENEMY", 0.6, 3, blips({440, 880}, 0.1, Wave::Triangle, 0.06));
    {
        Buffer b = burst(0.35, 2000, 150, 0.08, 45);
        mix(b, sweep(0.3, 3000, 1500, Wave::Saw, 0.02, 0.1), 0.2, samples(0.05));
        normalise(b, 0.8);
        add("se023", "ENEMY", 0.7, 3, std::move(b));
    }
    {
        Buffer b = sweep(0.45, 220, 440, Wave::Square, 0.02, 0.3);
        // Clicks at 0, 0.13 and 0.26 s, each with its own seed so that their noise differs.
        for (int k = 0; k < 3; ++k) mix(b, burst(0.04, 9000, 500, 0.01, 46 + k), 0.5, samples(0.13 * k));
        normalise(b, 0.7);
        add("se024", "ENEMY", 0.6, 3, std::move(b));
    }
    add("se025", "ENEMY", 0.6, 3, sweep(0.4, 440, 200, Wave::Square, 0.02, 0.25));
    add("se026", "ENEMY02", 0.9, 3, burst(1.0, 1500, 50, 0.3, 51));
    add("se027", "SE05", 0.5, 2, burst(0.3, 1000, 200, 0.1, 52));
    add("se028", "ENEMY", 0.5, 4, sweep(0.1, 1500, 700, Wave::Square, 0.002, 0.05));
    add("se029", "SE06", 0.5, 2, blips({523, 659, 784}, 0.05, Wave::Triangle, 0.03));
    {
        Buffer b = blips({70}, 0.6, Wave::Square, 0.12);
        mix(b, burst(0.6, 3000, 60, 0.12, 53), 0.8);
        normalise(b, 0.9);
        add("se030", "ENEMY02", 0.8, 3, std::move(b));
    }
    // Gears: whine and rumble, their rate following the "Pitch" variable.
    addLoop("se031", "amb", 0.5, 8, loopTone(0.03, [](int i, Noise&) {
                // With base 0.8 and slope 0.08, a Pitch of 5 plays at rate 1.2, and the upper
                // limit of 2.0 is reached at 15.
                return 0.75 * sinHz(330, i) + 0.18 * sinHz(660, i) + 0.07 * sinHz(990, i);
            }, 61), "0.8,0.08,0.5,2.0");
    addLoop("se032", "amb", 0.7, 6, loopTone(0.1, [](int i, Noise&) {
                double rumble = loopRumble()[i];
                // The steeper slope of 0.6 takes this one from rate 0.7 at rest to 1.3 at a Pitch
                // of 1.
                return 0.45 * osc(Wave::Triangle, 55.0 * i / kRate) + 0.3 * sinHz(110, i) + 0.8 * rumble;
            }, 62), "0.7,0.6,0.5,2.0");

    // Sorting makes the manifest's order independent of the order of the calls above.
    std::sort(fx.begin(), fx.end(), [](const Effect& a, const Effect& b) { return a.name < b.name; });
    return fx;
}

}  // namespace sfxgen
