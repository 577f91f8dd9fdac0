/*
 * Composes and renders the looping music pieces, one for each row of kStyles. For each style,
 * render lays pad, bass, drums and an optional arpeggio bar by bar on a grid of sixteenth steps,
 * then adds a lead melody drawn from a seeded random walk. Each sound is a function of its own
 * time in seconds that Track::add samples and sums into one buffer, wrapping at the end. Notes are
 * chosen as scale degrees and turned into MIDI notes by degreeNote.
 */
#include "tools/sfxgen/sfxgen.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

namespace sfxgen {
namespace {

using Scale = std::array<int, 7>;
// Semitones above the tonic for the seven degrees of each scale.
const Scale kMinor = {0, 2, 3, 5, 7, 8, 10};
const Scale kDorian = {0, 2, 3, 5, 7, 9, 10};
const Scale kPhrygian = {0, 1, 3, 5, 7, 8, 10};
const Scale kHarmonic = {0, 2, 3, 5, 7, 8, 11};
const Scale kMixolydian = {0, 2, 4, 5, 7, 9, 10};

// The four pattern strings need 16 characters each, as render reads steps 0 to 15 of them without
// checking the length.
struct Style {
    const char* name;
    double bpm;
    int root;  // MIDI note of the bass's tonic
    Scale scale;
    std::array<int, 4> chords;  // scale degrees, two bars each
    const char* bass;           // 16 steps: x root, o fifth, + octave, . rest
    const char* kick;
    const char* snare;
    const char* hat;
    Wave lead;
    bool arp;
    // Seeds both the melody and the drum noise.
    std::uint32_t seed;
};

// The row order is the order of the pieces, and main numbers their Ogg serials by it.
const Style kStyles[] = {
    {"title.ogg", 96, 45, kMinor, {0, 5, 3, 4}, "x.......x...o...", "x.......x.......", "................",
     "..x...x...x...x.", Wave::Triangle, true, 101},
    {"stage1.ogg", 140, 50, kDorian, {0, 3, 0, 4}, "x.x.o.x.x.x.+.o.", "x...x...x...x...", "....x.......x...",
     "x.x.x.x.x.x.x.x.", Wave::Square, true, 102},
    {"stage2.ogg", 150, 52, kPhrygian, {0, 1, 0, 6}, "x..x..x.x..x..o.", "x..x..x...x.....", "....x.......x..x",
     "xxxxxxxxxxxxxxxx", Wave::Saw, false, 103},
    {"stage3.ogg", 132, 43, kMinor, {0, 6, 5, 4}, "x...x.o.x...+.o.", "x.....x.x.......", "....x.......x...",
     "..x...x...x...x.", Wave::Triangle, true, 104},
    {"stage4.ogg", 160, 41, kHarmonic, {0, 3, 4, 0}, "xx.xx.o.xx.x+.o.", "x...x...x...x.x.", "....x.......x...",
     "x.xxx.xxx.xxx.xx", Wave::Square, true, 105},
    {"stage5.ogg", 168, 48, kMinor, {0, 5, 6, 4}, "x.x+x.x.o.x+x.o.", "x.x...x.x.x...x.", "....x..x....x...",
     "xxxxxxxxxxxxxxxx", Wave::Saw, true, 106},
    {"stage6.ogg", 145, 42, kDorian, {0, 2, 3, 4}, "x...o...x.x.o...", "x...x...x...x...", "....x.......x.x.",
     "x.x.x.x.x.x.x.x.", Wave::Triangle, false, 107},
    {"stage7.ogg", 155, 51, kMixolydian, {0, 6, 3, 0}, "x.o.x.o.+.o.x.o.", "x..x..x.x..x..x.", "....x.......x...",
     ".xx.xx.xxx.xx.xx", Wave::Square, true, 108},
    {"boss1.ogg", 176, 45, kHarmonic, {0, 1, 0, 1}, "xxxxxxxxoooooooo", "x.x.x.x.x.x.x.x.", "....x.......x...",
     "xxxxxxxxxxxxxxxx", Wave::Saw, true, 109},
    {"boss2.ogg", 184, 47, kPhrygian, {0, 1, 4, 1}, "x.xx.xx.x.xx+.o.", "x.x.x.x.xx.x.x.x", "....x..x....x..x",
     "xxxxxxxxxxxxxxxx", Wave::Square, true, 110},
};

// Eight bars fit four chords of two bars and two lead phrases of four; the lead's step numbers
// below assume this length.
constexpr int kBars = 8;
constexpr int kSteps = kBars * 16;

class Track {
public:
    // A step is a whole number of samples, so the piece is exactly kSteps steps long.
    explicit Track(int stepSamples) : step_(stepSamples), pcm_(static_cast<std::size_t>(stepSamples) * kSteps, 0.0) {}

    // Adds a sound that starts at a step; a tail past the end wraps to the
    // start, so the piece loops without a seam.
    void add(double step, double seconds, const std::function<double(double)>& voice) {
        long start = std::lround(step * step_);
        int n = samples(seconds);
        long size = static_cast<long>(pcm_.size());
        // The voice is called once per sample in rising time, which the filters inside the voices
        // rely on. The pad of the last bar, for example, adds its final 0.3 s to the start of the
        // piece.
        for (int i = 0; i < n; ++i) pcm_[static_cast<std::size_t>((start + i) % size)] += voice(static_cast<double>(i) / kRate);
    }
    double stepSeconds() const { return static_cast<double>(step_) / kRate; }
    Buffer& pcm() { return pcm_; }

private:
    int step_;
    Buffer pcm_;
};

int degreeNote(const Style& s, int degree) {
    // Rounds down for negative degrees too, so d stays within 0 to 6. With root 45 in kMinor,
    // degree 9 gives 45 + 12 + 3 = 60 and degree -1 gives 45 - 12 + 10 = 43.
    int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
    int d = degree - octave * 7;
    return s.root + 12 * octave + s.scale[d];
}

Buffer render(const Style& s) {
    // A sixteenth at 96 bpm is 0.15625 s, rounded to whole samples. Later times use the rounded
    // step, so they stay on the grid.
    int stepSamples = static_cast<int>(std::lround(kRate * 60.0 / s.bpm / 4.0));
    Track t(stepSamples);
    double stepSec = t.stepSeconds();
    // The melody and the drums draw from separate generators, so editing a drum pattern leaves the
    // melody as it was.
    Noise rng(s.seed);
    Noise noise(s.seed * 7919u);

    for (int bar = 0; bar < kBars; ++bar) {
        int chord = s.chords[(bar / 2) % 4];
        double barSec = stepSec * 16;
        // Pad: the chord held over the bar, a continuous bed under the rest.
        for (int k = 0; k < 3; ++k) {
            // Every other scale degree makes a triad. For the title's chord 5, degrees 5, 7 and 9
            // give notes 65, 69 and 72.
            double hz = midiHz(degreeNote(s, chord + 2 * k) + 12);
            t.add(bar * 16, barSec + 0.3, [=](double x) {
                // Rises over 80 ms and fades for 0.3 s past the bar, overlapping the next bar's
                // pad.
                double env = std::min(1.0, x / 0.08) * (x > barSec ? std::max(0.0, 1.0 - (x - barSec) / 0.3) : 1.0);
                // The second sine is 0.3 % sharp, which makes a slow beating.
                return 0.07 * env * (std::sin(2 * kPi * hz * x) + std::sin(2 * kPi * hz * 1.003 * x));
            });
        }
        for (int st = 0; st < 16; ++st) {
            double at = bar * 16 + st;
            char b = s.bass[st];
            if (b != '.') {
                int note = degreeNote(s, chord) + (b == 'o' ? 7 : b == '+' ? 12 : 0);
                double hz = midiHz(note);
                // Each note gets a fresh filter. It is held by pointer because values captured by
                // the lambda are const, while the filter's state must advance.
                auto lp = std::make_shared<LowPass>();
                t.add(at, stepSec * 1.8, [=](double x) {
                    double fade = std::min(1.0, (stepSec * 1.8 - x) / 0.01);
                    return 0.32 * lp->run(osc(Wave::Saw, hz * x), 900) * envAD(x, 0.003, 0.18) * fade;
                });
            }
            if (s.kick[st] == 'x')
                t.add(at, 0.2, [](double x) {
                    // This is the integral of 50 + 100 * exp(-x / 0.04), so the pitch drops from
                    // 150 Hz to 50 Hz.
                    double phase = 50.0 * x + 100.0 * 0.04 * (1.0 - std::exp(-x / 0.04));
                    return 0.55 * std::sin(2 * kPi * phase) * envAD(x, 0.001, 0.09);
                });
            if (s.snare[st] == 'x') {
                auto hp = std::make_shared<HighPass>();
                std::vector<double> n(samples(0.16));
                // The noise is drawn up front, so each hit owns its samples and the voice looks
                // them up by time.
                for (double& v : n) v = noise.next();
                t.add(at, 0.16, [=](double x) {
                    std::size_t i = std::min(n.size() - 1, static_cast<std::size_t>(x * kRate));
                    return (0.3 * hp->run(n[i], 1200) + 0.15 * std::sin(2 * kPi * 185 * x)) * envAD(x, 0.001, 0.05);
                });
            }
            if (s.hat[st] == 'x') {
                auto hp = std::make_shared<HighPass>();
                std::vector<double> n(samples(0.04));
                for (double& v : n) v = noise.next();
                // Hats on the quarter notes are louder.
                double level = st % 4 == 0 ? 0.12 : 0.07;
                t.add(at, 0.04, [=](double x) {
                    std::size_t i = std::min(n.size() - 1, static_cast<std::size_t>(x * kRate));
                    return level * hp->run(n[i], 6000) * envAD(x, 0.0005, 0.012);
                });
            }
            if (s.arp) {
                // Climbs the triad two octaves up, then again one octave higher: steps 0 to 5 add
                // 14, 16, 18, 21, 23 and 25 to the chord's degree. The pattern starts over with
                // each bar.
                int tone = chord + 2 * (st % 3) + 14 + (st % 6 >= 3 ? 7 : 0);
                double hz = midiHz(degreeNote(s, tone));
                t.add(at, stepSec, [=](double x) {
                    double fade = std::min(1.0, (stepSec - x) / 0.005);
                    return 0.06 * osc(Wave::Square, hz * x, 0.25) * envAD(x, 0.002, 0.06) * fade;
                });
            }
        }
    }

    // Lead: a four-bar phrase walking the scale, repeated with a changed ending.
    std::vector<int> phrase;
    int degree = 7;
    // One entry for each eighth note, 32 to four bars. A rest leaves the degree where it was, so
    // the walk resumes from the last note.
    for (int e = 0; e < 32; ++e) {
        double r = rng.uniform();
        if (r < 0.25) {
            phrase.push_back(-1000);  // rest
            continue;
        }
        degree += static_cast<int>(std::lround(rng.next() * 2.5));
        // Keeps the melody between degrees 3 and 12, far above the value that marks a rest.
        degree = std::max(3, std::min(12, degree));
        phrase.push_back(degree);
    }
    for (int half = 0; half < 2; ++half) {
        for (int e = 0; e < 32; ++e) {
            int d = phrase[e];
            // In the last bar of the repeat the notes move by -2, -1 or 0 degrees, in turn with e:
            // -2 at 24, -1 at 25, 0 at 26.
            if (half == 1 && e >= 24 && d > -1000) d = d - 2 + (e % 3);
            if (d <= -1000) continue;
            double hz = midiHz(degreeNote(s, d) + 12);
            // A note is held through the rests after it, up to three eighths in all and not past
            // the end of the phrase.
            int len = 1;
            while (e + len < 32 && phrase[e + len] <= -1000 && len < 3) ++len;
            double dur = stepSec * 2 * len;
            Wave w = s.lead;
            t.add(half * 64 + e * 2, dur, [=](double x) {
                double vib = 1.0 + 0.004 * std::sin(2 * kPi * 5.5 * x) * std::min(1.0, x / 0.2);
                double fade = std::min(1.0, (dur - x) / 0.02);
                return 0.13 * osc(w, hz * vib * x, 0.4) * envAD(x, 0.01, 0.6) * fade;
            });
        }
    }
    // The track is finished here, so its buffer is moved out rather than copied.
    Buffer pcm = std::move(t.pcm());
    normalise(pcm, 0.8);
    return pcm;
}

}  // namespace

std::vector<Piece> makeMusic() {
    std::vector<Piece> out;
    for (const Style& s : kStyles) out.push_back(Piece{s.name, render(s)});
    return out;
}

}  // namespace sfxgen
