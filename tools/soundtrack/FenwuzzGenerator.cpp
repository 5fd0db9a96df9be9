// Fenwuzz: the demo's soundtrack, synthesised from nothing but oscillators, filtered
// noise and a fixed-seed generator, so the same source always gives the same samples.
// Writes a 16-bit 44.1 kHz stereo WAV (encoded to MP3 by make-fenwuzz.sh) and prints
// level measurements per section, the only way to check a mix without ears.
//
// Trance in A minor, 140 BPM, 4/4; one bar = 12/7 s (1.7143 s). Chords Am F C G, one a bar.
// Sections (the timeline cuts to these):
//   bars  0-16   0.000 -  27.429 s  Intro      pads, filtered arpeggio; kick, off-beat bass and hats from bar 8
//   bars 16-24  27.429 -  41.143 s  Build 1    rising noise, snare roll from bar 20, filters opening; gap on the last beat
//   bars 24-40  41.143 -  68.571 s  Drop 1     full beat, rolling bass, clap, bright arpeggio, lead melody
//   bars 40-52  68.571 -  89.143 s  Breakdown  no drums; wide pads, soft lead from bar 44
//   bars 52-56  89.143 -  96.000 s  Build 2    snare roll, riser, kick returns in the last two bars
//   bars 56-80  96.000 - 137.143 s  Drop 2     full beat, lead doubled an octave up; crash again at bar 72
//   bars 80-96 137.143 - 164.571 s  Outro      beat without lead to bar 88, then pads and arpeggio closing
//   164.571 - 167.571 s             tail of the last chord
//
// Build: tools/soundtrack/make-fenwuzz.sh. Not part of the player's build.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kBpm = 140.0;
constexpr double kBeat = 60.0 / kBpm;
constexpr double kBar = 4.0 * kBeat;
constexpr double kStep = kBeat / 4.0;   // a sixteenth
constexpr int kBars = 96;
constexpr double kTailSeconds = 3.0;
constexpr double kTotalSeconds = kBars * kBar + kTailSeconds;
constexpr size_t kFrames = static_cast<size_t>(kTotalSeconds * kRate);

struct Section {
    const char* Name;
    int FromBar, ToBar;
};
constexpr Section kSections[] = {
    {"Intro", 0, 16},     {"Build 1", 16, 24}, {"Drop 1", 24, 40}, {"Breakdown", 40, 52},
    {"Build 2", 52, 56},  {"Drop 2", 56, 80},  {"Outro", 80, 96},
};

double BarTime(double bar) { return bar * kBar; }
double MidiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// xorshift32: fixed seeds everywhere, so every run renders the same noise.
struct Rng {
    uint32_t State;
    explicit Rng(uint32_t seed) : State(seed ? seed : 1u) {}
    uint32_t Next() {
        State ^= State << 13;
        State ^= State >> 17;
        State ^= State << 5;
        return State;
    }
    float Bipolar() { return static_cast<float>(Next() >> 8) / 8388608.0f - 1.0f; }
    double Unit() { return static_cast<double>(Next() >> 8) / 16777216.0; }
};

struct Bus {
    std::vector<float> L = std::vector<float>(kFrames, 0.0f);
    std::vector<float> R = std::vector<float>(kFrames, 0.0f);
    void Add(size_t i, float l, float r) {
        if (i < kFrames) {
            L[i] += l;
            R[i] += r;
        }
    }
};

size_t ToFrame(double seconds) { return static_cast<size_t>(std::max(0.0, seconds) * kRate + 0.5); }

// Zero-delay state-variable filter (trapezoidal): stable under fast cutoff sweeps.
struct Svf {
    float Ic1 = 0, Ic2 = 0, A1 = 0, A2 = 0, A3 = 0, K = 1;
    void Set(double hz, double q) {
        hz = std::clamp(hz, 10.0, 0.45 * kRate);
        double g = std::tan(kPi * hz / kRate);
        K = static_cast<float>(1.0 / q);
        A1 = static_cast<float>(1.0 / (1.0 + g * (g + K)));
        A2 = static_cast<float>(g * A1);
        A3 = static_cast<float>(g * A2);
    }
    // Returns low-pass; band and high through the references.
    float Run(float v0, float* band = nullptr, float* high = nullptr) {
        float v3 = v0 - Ic2;
        float v1 = A1 * Ic1 + A2 * v3;
        float v2 = Ic2 + A2 * Ic1 + A3 * v3;
        Ic1 = 2 * v1 - Ic1;
        Ic2 = 2 * v2 - Ic2;
        if (band) *band = v1;
        if (high) *high = v0 - K * v1 - v2;
        return v2;
    }
};

// Band-limited sawtooth (polyBLEP), so high notes do not alias into mush.
struct Saw {
    double Phase = 0, Inc = 0;
    float Next() {
        double t = Phase;
        double s = 2.0 * t - 1.0;
        if (t < Inc) {
            double x = t / Inc;
            s -= x + x - x * x - 1.0;
        } else if (t > 1.0 - Inc) {
            double x = (t - 1.0) / Inc;
            s -= x * x + x + x + 1.0;
        }
        Phase += Inc;
        if (Phase >= 1.0) Phase -= 1.0;
        return static_cast<float>(s);
    }
};

float Pan(float pan, bool right) { return static_cast<float>(std::sqrt(0.5 * (1.0 + (right ? pan : -pan)))); }

// ---- instruments ----------------------------------------------------------

void Kick(Bus& bus, double t0, float gain) {
    size_t start = ToFrame(t0), n = ToFrame(0.5);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        double hz = 46.0 + 120.0 * std::exp(-t / 0.032);
        phase += hz / kRate;
        double body = std::sin(2 * kPi * phase) * std::exp(-t / 0.2);
        double click = std::sin(2 * kPi * 1800.0 * t) * std::exp(-t / 0.0025) * 0.25;
        float v = static_cast<float>(std::tanh(1.6 * (body + click)) / std::tanh(1.6)) * gain;
        bus.Add(start + i, v, v);
    }
}

void Clap(Bus& bus, double t0, float gain, Rng& rng) {
    size_t start = ToFrame(t0), n = ToFrame(0.35);
    Svf fl, fr;
    fl.Set(1500, 0.9);
    fr.Set(1700, 0.9);
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        // Three quick bursts then the tail: the hand-clap smear.
        double env = std::exp(-t / 0.11);
        for (double burst : {0.0, 0.010, 0.021})
            if (t >= burst) env += 0.6 * std::exp(-(t - burst) / 0.006);
        double tone = std::sin(2 * kPi * 190.0 * t) * std::exp(-t / 0.04) * 0.5;
        float bl = 0, br = 0;
        fl.Run(rng.Bipolar(), &bl);
        fr.Run(rng.Bipolar(), &br);
        bus.Add(start + i, static_cast<float>((bl * 1.6 * env + tone) * gain),
                static_cast<float>((br * 1.6 * env + tone) * gain));
    }
}

void Hat(Bus& bus, double t0, float gain, bool open, float pan, Rng& rng) {
    size_t start = ToFrame(t0), n = ToFrame(open ? 0.4 : 0.08);
    Svf hp;
    hp.Set(7500, 0.7);
    double decay = open ? 0.12 : 0.022;
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        float high = 0;
        hp.Run(rng.Bipolar(), nullptr, &high);
        float v = static_cast<float>(high * std::exp(-t / decay)) * gain;
        bus.Add(start + i, v * Pan(pan, false), v * Pan(pan, true));
    }
}

void BassNote(Bus& bus, double t0, double dur, double note, float gain, double brightness) {
    size_t start = ToFrame(t0), n = ToFrame(dur + 0.02);
    Saw a, b;
    a.Inc = MidiHz(note) / kRate;
    b.Inc = MidiHz(note + 0.08) / kRate;
    double sub = 0;
    Svf lp;
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        if (i % 16 == 0) lp.Set(180.0 + brightness * 1400.0 * std::exp(-t / 0.07), 1.4);
        sub += MidiHz(note) / kRate;
        double amp = std::min(1.0, t / 0.003) * (t > dur ? std::max(0.0, 1.0 - (t - dur) / 0.02) : 1.0);
        float v = lp.Run(0.5f * (a.Next() + b.Next()));
        v = static_cast<float>((0.7 * v + 0.6 * std::sin(2 * kPi * sub)) * amp) * gain;
        bus.Add(start + i, v, v);
    }
}

// Seven detuned saws a note, alternately left and right: the classic wide trance pad.
void SuperSawNote(Bus& bus, double t0, double dur, double note, float gain, double cutoff, double attack,
                  double release, int voices, double detuneCents, Rng& rng, double vibrato = 0.0) {
    size_t start = ToFrame(t0), n = ToFrame(dur + release);
    std::vector<Saw> saws(voices);
    std::vector<float> pans(voices);
    for (int v = 0; v < voices; ++v) {
        double spread = voices > 1 ? (2.0 * v / (voices - 1) - 1.0) : 0.0;
        saws[v].Inc = MidiHz(note + spread * detuneCents / 100.0) / kRate;
        saws[v].Phase = rng.Unit();
        pans[v] = static_cast<float>(0.8 * spread);
    }
    Svf fl, fr;
    fl.Set(cutoff, 0.7);
    fr.Set(cutoff, 0.7);
    float norm = 1.0f / std::sqrt(static_cast<float>(voices));
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        double amp = std::min(1.0, t / attack);
        if (t > dur) amp *= std::exp(-(t - dur) / (release / 4.0));
        if (vibrato > 0 && i % 32 == 0) {
            double depth = vibrato * std::min(1.0, std::max(0.0, (t - 0.15) / 0.3));
            double cents = depth * std::sin(2 * kPi * 5.5 * t);
            for (int v = 0; v < voices; ++v) {
                double spread = voices > 1 ? (2.0 * v / (voices - 1) - 1.0) : 0.0;
                saws[v].Inc = MidiHz(note + (spread * detuneCents + cents) / 100.0) / kRate;
            }
        }
        float l = 0, r = 0;
        for (int v = 0; v < voices; ++v) {
            float s = saws[v].Next();
            l += s * Pan(pans[v], false);
            r += s * Pan(pans[v], true);
        }
        float a = static_cast<float>(amp) * gain * norm;
        bus.Add(start + i, fl.Run(l) * a, fr.Run(r) * a);
    }
}

void Pluck(Bus& bus, double t0, double dur, double note, float gain, double brightness, float pan) {
    size_t start = ToFrame(t0), n = ToFrame(dur + 0.3);
    Saw a, b;
    a.Inc = MidiHz(note - 0.07) / kRate;
    b.Inc = MidiHz(note + 0.07) / kRate;
    b.Phase = 0.37;
    Svf lp;
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        if (i % 16 == 0) lp.Set(400.0 + brightness * 5200.0 * std::exp(-t / 0.09), 1.1);
        double amp = std::min(1.0, t / 0.002) * std::exp(-t / 0.22);
        if (t > dur) amp *= std::exp(-(t - dur) / 0.05);
        float v = lp.Run(0.5f * (a.Next() + b.Next())) * static_cast<float>(amp) * gain;
        bus.Add(start + i, v * Pan(pan, false), v * Pan(pan, true));
    }
}

// Noise swept up through a band-pass, getting louder: the build's tension.
void Riser(Bus& bus, double t0, double dur, float gain, Rng& rng) {
    size_t start = ToFrame(t0), n = ToFrame(dur);
    Svf fl, fr;
    for (size_t i = 0; i < n; ++i) {
        double x = static_cast<double>(i) / n;
        if (i % 16 == 0) {
            double hz = 250.0 * std::pow(9000.0 / 250.0, x);
            fl.Set(hz, 2.0);
            fr.Set(hz * 1.05, 2.0);
        }
        float bl = 0, br = 0;
        fl.Run(rng.Bipolar(), &bl);
        fr.Run(rng.Bipolar(), &br);
        float a = static_cast<float>(x * x) * gain;
        bus.Add(start + i, bl * a, br * a);
    }
}

// A crash with a low boom under it, marking the first beat of a drop.
void Impact(Bus& bus, double t0, float gain, Rng& rng) {
    size_t start = ToFrame(t0), n = ToFrame(2.5);
    Svf hl, hr;
    hl.Set(4000, 0.6);
    hr.Set(4200, 0.6);
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        float l = 0, r = 0;
        hl.Run(rng.Bipolar(), nullptr, &l);
        hr.Run(rng.Bipolar(), nullptr, &r);
        double crash = std::exp(-t / 0.7);
        double boom = std::sin(2 * kPi * (40.0 * t + 8.0 * (1 - std::exp(-t / 0.1)))) * std::exp(-t / 0.6) * 0.8;
        bus.Add(start + i, static_cast<float>((l * crash * 0.5 + boom) * gain),
                static_cast<float>((r * crash * 0.5 + boom) * gain));
    }
}

// ---- effects ----------------------------------------------------------------

// Freeverb-style reverb: eight damped combs and four all-passes a side, the right side's
// delays offset for width. Tunings are the usual ones for 44.1 kHz.
void Reverb(const Bus& in, Bus& out, float wet, float roomSize, float damp) {
    constexpr std::array<int, 8> kCombs{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    constexpr std::array<int, 4> kAllpasses{556, 441, 341, 225};
    constexpr int kSpread = 23;
    for (int side = 0; side < 2; ++side) {
        std::vector<float>& dst = side ? out.R : out.L;
        std::vector<std::vector<float>> combs, alls;
        std::vector<float> store(8, 0.0f);
        for (int c : kCombs) combs.emplace_back(c + side * kSpread, 0.0f);
        for (int a : kAllpasses) alls.emplace_back(a + side * kSpread, 0.0f);
        std::vector<size_t> ci(8, 0), ai(4, 0);
        for (size_t i = 0; i < kFrames; ++i) {
            float x = (in.L[i] + in.R[i]) * 0.015f;   // both sides hear the mono sum
            float sum = 0;
            for (int c = 0; c < 8; ++c) {
                float y = combs[c][ci[c]];
                store[c] = y * (1 - damp) + store[c] * damp;
                combs[c][ci[c]] = x + store[c] * roomSize;
                if (++ci[c] == combs[c].size()) ci[c] = 0;
                sum += y;
            }
            for (int a = 0; a < 4; ++a) {
                float b = alls[a][ai[a]];
                alls[a][ai[a]] = sum + b * 0.5f;
                sum = b - sum;
                if (++ai[a] == alls[a].size()) ai[a] = 0;
            }
            dst[i] += sum * wet;
        }
    }
}

// Ping-pong echo a dotted eighth later, each repeat darker.
void PingPong(Bus& bus, double delaySeconds, float feedback, float mix) {
    size_t d = ToFrame(delaySeconds);
    std::vector<float> dl(d, 0.0f), dr(d, 0.0f);
    float lpL = 0, lpR = 0;
    for (size_t i = 0, k = 0; i < kFrames; ++i, k = (k + 1) % d) {
        float outL = dl[k], outR = dr[k];
        lpL += 0.35f * (outL - lpL);
        lpR += 0.35f * (outR - lpR);
        float inMono = 0.5f * (bus.L[i] + bus.R[i]);
        dl[k] = inMono + lpR * feedback;   // left echo feeds right and back: ping-pong
        dr[k] = lpL * feedback;
        bus.L[i] += outL * mix;
        bus.R[i] += outR * mix;
    }
}

// Time-varying low-pass over a whole bus; cutoff(t) in Hz.
template <class Cutoff>
void SweepLowPass(Bus& bus, Cutoff cutoff) {
    Svf fl, fr;
    for (size_t i = 0; i < kFrames; ++i) {
        if (i % 32 == 0) {
            double hz = cutoff(static_cast<double>(i) / kRate);
            fl.Set(hz, 0.8);
            fr.Set(hz, 0.8);
        }
        bus.L[i] = fl.Run(bus.L[i]);
        bus.R[i] = fr.Run(bus.R[i]);
    }
}

// ---- arrangement --------------------------------------------------------------

// One chord a bar: Am F C G.
struct Chord {
    int Bass;
    std::array<int, 4> Pad;
    std::array<int, 4> Arp;
};
constexpr std::array<Chord, 4> kChords{{
    {33, {57, 64, 69, 72}, {69, 72, 76, 81}},   // Am
    {29, {53, 60, 65, 69}, {65, 69, 72, 77}},   // F
    {36, {55, 60, 64, 67}, {67, 72, 76, 79}},   // C
    {31, {55, 62, 67, 71}, {67, 71, 74, 79}},   // G
}};
const Chord& ChordAt(int bar) { return kChords[static_cast<size_t>(bar % 4)]; }

struct LeadNote {
    int Bar, Step, Note, Steps;
};
// An eight-bar phrase over two rounds of the chords.
constexpr LeadNote kLead[] = {
    {0, 0, 76, 4}, {0, 4, 81, 2}, {0, 6, 84, 2}, {0, 8, 83, 4}, {0, 12, 81, 4},
    {1, 0, 84, 4}, {1, 4, 81, 2}, {1, 6, 77, 2}, {1, 8, 81, 6}, {1, 14, 79, 2},
    {2, 0, 79, 4}, {2, 4, 84, 2}, {2, 6, 88, 2}, {2, 8, 86, 4}, {2, 12, 84, 4},
    {3, 0, 83, 6}, {3, 6, 86, 2}, {3, 8, 79, 8},
    {4, 0, 88, 4}, {4, 4, 86, 2}, {4, 6, 84, 2}, {4, 8, 83, 4}, {4, 12, 84, 4},
    {5, 0, 81, 6}, {5, 6, 84, 2}, {5, 8, 89, 4}, {5, 12, 88, 4},
    {6, 0, 88, 4}, {6, 4, 91, 4}, {6, 8, 88, 2}, {6, 10, 86, 2}, {6, 12, 84, 4},
    {7, 0, 86, 8}, {7, 8, 83, 4}, {7, 12, 79, 4},
};
constexpr int kArpPattern[8] = {0, 1, 2, 3, 1, 2, 3, 2};

bool In(int bar, int from, int to) { return bar >= from && bar < to; }
bool IsDrop(int bar) { return In(bar, 24, 40) || In(bar, 56, 80); }

struct Mix {
    Bus Kick, Drums, Bass, Pad, Arp, Lead, Fx;
};

void Arrange(Mix& m) {
    Rng rng(0x46E2B7u);
    std::vector<double> kicks;

    for (int bar = 0; bar < kBars; ++bar) {
        const Chord& chord = ChordAt(bar);
        double t = BarTime(bar);
        bool drop = IsDrop(bar);

        // Kick: four to the floor from bar 8 except in the breakdown and the closing outro;
        // build 2 brings it back for its last two bars; each build leaves its last beat empty.
        bool kickBar = (In(bar, 8, 40) || In(bar, 54, 88));
        for (int beat = 0; beat < 4 && kickBar; ++beat) {
            if ((bar == 23 || bar == 55) && beat == 3) continue;
            float g = In(bar, 8, 16) ? 0.55f : 0.7f;
            Kick(m.Kick, t + beat * kBeat, g);
            kicks.push_back(t + beat * kBeat);
        }

        // Bass: off-beat eighths in the intro and builds, rolling sixteenths in the drops
        // and the first outro half.
        bool rolling = drop || In(bar, 80, 88);
        bool offbeat = In(bar, 8, 24) || In(bar, 54, 56);
        for (int step = 0; step < 16; ++step) {
            bool play = rolling ? (step % 4 != 0) : (offbeat && step % 4 == 2);
            if (!play || ((bar == 23 || bar == 55) && step >= 12)) continue;
            double brightness = rolling ? (step % 4 == 2 ? 0.9 : 0.6) : 0.5;
            int note = chord.Bass + (rolling && step % 4 == 3 ? 12 : 0);
            BassNote(m.Bass, t + step * kStep, kStep * 0.8, note, rolling ? 1.0f : 1.0f, brightness);
        }

        // Hats: off-beat closed hats once the kick is in; sixteenths and open off-beats in the drops.
        if (kickBar || In(bar, 16, 24)) {
            for (int step = 0; step < 16; ++step) {
                if ((bar == 23 || bar == 55) && step >= 12) continue;
                bool offbeatHat = step % 4 == 2;
                if (drop && offbeatHat) {
                    Hat(m.Drums, t + step * kStep, 0.4f, true, 0.15f, rng);
                } else if (offbeatHat) {
                    Hat(m.Drums, t + step * kStep, 0.55f, false, 0.1f, rng);
                } else if ((drop || In(bar, 20, 24) || In(bar, 80, 88)) && step % 2 == 1) {
                    Hat(m.Drums, t + step * kStep, 0.3f, false, step % 4 == 1 ? -0.3f : 0.3f, rng);
                }
            }
        }

        // Clap on two and four in the drops.
        if (drop) {
            Clap(m.Drums, t + kBeat, 0.55f, rng);
            Clap(m.Drums, t + 3 * kBeat, 0.55f, rng);
        }

        // Pads: every bar; brighter in the drops and the breakdown.
        double padCut = drop ? 5200 : In(bar, 40, 52) ? 4200 : 2600;
        float padGain = drop ? 0.16f : In(bar, 40, 52) ? 0.24f : 0.2f;
        for (int note : chord.Pad)
            SuperSawNote(m.Pad, t, kBar - 0.05, note, padGain, padCut, In(bar, 40, 52) ? 0.6 : 0.25, 0.6, 7,
                         22.0, rng);

        // Arpeggio: sixteenths over the chord tones from bar 4 to the end.
        if (bar >= 4) {
            for (int step = 0; step < 16; ++step) {
                int idx = kArpPattern[(bar * 16 + step) % 8];
                double brightness = drop ? 1.0 : In(bar, 40, 52) ? 0.45 : 0.7;
                float pan = step % 2 ? 0.35f : -0.35f;
                Pluck(m.Arp, t + step * kStep, kStep * 0.9, chord.Arp[static_cast<size_t>(idx)],
                      step % 4 == 0 ? 0.6f : 0.45f, brightness, pan);
            }
        }

        // Snare rolls: density doubles every bar of the roll.
        auto roll = [&](int fromBar, int toBar) {
            if (!In(bar, fromBar, toBar)) return;
            int k = bar - fromBar;
            int perBar = 4 << std::min(k, 3);   // 4, 8, 16, 32 hits a bar
            int last = (bar == toBar - 1) ? perBar * 3 / 4 : perBar;   // the gap before the drop
            for (int hit = 0; hit < last; ++hit) {
                float g = 0.18f + 0.3f * static_cast<float>(k * perBar + hit) / static_cast<float>(4 * perBar);
                Clap(m.Fx, t + hit * kBar / perBar, g, rng);
            }
        };
        roll(20, 24);
        roll(52, 56);
    }

    Riser(m.Fx, BarTime(16), 8 * kBar - kBeat, 0.5f, rng);
    Riser(m.Fx, BarTime(52), 4 * kBar - kBeat, 0.55f, rng);
    for (int bar : {24, 56, 72}) Impact(m.Fx, BarTime(bar), 0.55f, rng);
    Impact(m.Fx, BarTime(40), 0.4f, rng);

    // Lead: the phrase twice in each drop (drop 2 three times, doubled an octave up),
    // softly in the second half of the breakdown.
    auto lead = [&](int fromBar, int repeats, int transpose, float gain, double cutoff, double release) {
        for (int r = 0; r < repeats; ++r)
            for (const LeadNote& n : kLead) {
                double t = BarTime(fromBar + r * 8 + n.Bar) + n.Step * kStep;
                SuperSawNote(m.Lead, t, n.Steps * kStep - 0.02, n.Note + transpose, gain, cutoff, 0.008, release, 5,
                             12.0, rng, 18.0);
            }
    };
    lead(24, 2, -12, 0.28f, 4200, 0.12);
    lead(44, 1, -12, 0.2f, 2200, 0.4);
    lead(56, 3, -12, 0.28f, 4400, 0.12);
    lead(56, 3, 0, 0.1f, 6000, 0.12);

    // Sidechain: everything but the drums breathes with the kick.
    auto duck = [&](Bus& bus, float depth) {
        size_t k = 0;
        for (size_t i = 0; i < kFrames; ++i) {
            double t = static_cast<double>(i) / kRate;
            while (k + 1 < kicks.size() && kicks[k + 1] <= t) ++k;
            if (kicks.empty() || kicks[k] > t) continue;
            double dt = t - kicks[k];
            float g = 1.0f - depth * static_cast<float>(std::exp(-dt / 0.09));
            bus.L[i] *= g;
            bus.R[i] *= g;
        }
    };

    // Filters open through the intro and builds, close through the breakdown and outro.
    SweepLowPass(m.Pad, [](double t) {
        double bar = t / kBar;
        if (bar < 16) return 500.0 * std::pow(8.0, bar / 16.0);
        if (bar < 24) return 4000.0 * std::pow(4.0, (bar - 16) / 8.0);
        if (bar < 40) return 16000.0;
        if (bar < 52) return 3000.0 + 2000.0 * std::sin(kPi * (bar - 40) / 12.0);
        if (bar < 56) return 3000.0 * std::pow(5.0, (bar - 52) / 4.0);
        if (bar < 88) return 16000.0;
        return 16000.0 * std::pow(400.0 / 16000.0, std::min(1.0, (bar - 88) / 9.0));
    });
    SweepLowPass(m.Arp, [](double t) {
        double bar = t / kBar;
        if (bar < 16) return 700.0 * std::pow(3.0, bar / 16.0);
        if (bar < 24) return 2100.0 * std::pow(7.0, (bar - 16) / 8.0);
        if (bar < 40) return 16000.0;
        if (bar < 52) return 1800.0;
        if (bar < 56) return 1800.0 * std::pow(8.0, (bar - 52) / 4.0);
        if (bar < 88) return 16000.0;
        return 16000.0 * std::pow(300.0 / 16000.0, std::min(1.0, (bar - 88) / 8.0));
    });
    PingPong(m.Arp, 3 * kStep, 0.45f, 0.35f);
    PingPong(m.Lead, 3 * kStep, 0.3f, 0.2f);
    duck(m.Pad, 0.6f);
    duck(m.Arp, 0.45f);
    duck(m.Bass, 0.85f);
    duck(m.Lead, 0.3f);

    // The last bar's chord rings into the tail.
    for (int note : kChords[0].Pad) SuperSawNote(m.Pad, BarTime(95), kBar, note, 0.1f, 900, 0.5, 2.5, 7, 22.0, rng);
}



double Db(double v) { return v > 1e-12 ? 20.0 * std::log10(v) : -240.0; }

void Measure(const std::vector<float>& l, const std::vector<float>& r) {
    std::printf("%-10s %6s %6s %8s %8s %8s %8s %8s %8s %8s\n", "section", "from s", "to s", "RMS dB", "peak dB",
                "<150 Hz", "mid", ">4 kHz", "L/R corr", "DC");
    for (const Section& s : kSections) {
        size_t a = ToFrame(BarTime(s.FromBar)), b = ToFrame(BarTime(s.ToBar));
        double sum = 0, peak = 0, low = 0, mid = 0, high = 0, lr = 0, ll = 0, rr = 0, dc = 0;
        Svf split;
        split.Set(150.0, 0.7);
        Svf top;
        top.Set(4000.0, 0.7);
        for (size_t i = a; i < b; ++i) {
            float m = 0.5f * (l[i] + r[i]);
            sum += 0.5 * (l[i] * l[i] + r[i] * r[i]);
            lr += l[i] * r[i];
            ll += l[i] * l[i];
            rr += r[i] * r[i];
            dc += m;
            peak = std::max({peak, static_cast<double>(std::fabs(l[i])), static_cast<double>(std::fabs(r[i]))});
            float lo = split.Run(m);
            float hi = 0;
            top.Run(m, nullptr, &hi);
            low += lo * lo;
            mid += (m - lo - hi) * (m - lo - hi);
            high += hi * hi;
        }
        double n = static_cast<double>(b - a);
        std::printf("%-10s %6.1f %6.1f %8.1f %8.1f %8.1f %8.1f %8.1f %8.2f %8.4f\n", s.Name, BarTime(s.FromBar),
                    BarTime(s.ToBar), Db(std::sqrt(sum / n)), Db(peak), Db(std::sqrt(low / n)), Db(std::sqrt(mid / n)),
                    Db(std::sqrt(high / n)), lr / std::sqrt(ll * rr), dc / n);
    }
}

// RMS of every bus a section, before the master: the balance of the mix.
void MeasureBuses(const Mix& m) {
    const std::pair<const char*, const Bus*> buses[] = {{"kick", &m.Kick}, {"drums", &m.Drums}, {"bass", &m.Bass},
                                                        {"pad", &m.Pad},   {"arp", &m.Arp},     {"lead", &m.Lead},
                                                        {"fx", &m.Fx}};
    std::printf("%-10s", "bus dB");
    for (auto& b : buses) std::printf(" %7s", b.first);
    std::printf("\n");
    for (const Section& s : kSections) {
        size_t a = ToFrame(BarTime(s.FromBar)), e = ToFrame(BarTime(s.ToBar));
        std::printf("%-10s", s.Name);
        for (auto& b : buses) {
            double sum = 0;
            for (size_t i = a; i < e; ++i) sum += 0.5 * (b.second->L[i] * b.second->L[i] + b.second->R[i] * b.second->R[i]);
            std::printf(" %7.1f", Db(std::sqrt(sum / static_cast<double>(e - a))));
        }
        std::printf("\n");
    }
}

void WriteWav(const std::string& path, const std::vector<float>& l, const std::vector<float>& r) {
    std::vector<int16_t> pcm(kFrames * 2);
    Rng dither(0xD17E5u);
    for (size_t i = 0; i < kFrames; ++i) {
        for (int c = 0; c < 2; ++c) {
            // Triangular dither: two uniform values, one LSB peak to peak each.
            double d = (dither.Unit() - dither.Unit());
            double v = std::round((c ? r[i] : l[i]) * 32767.0 + d);
            pcm[i * 2 + c] = static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
        }
    }
    auto u32 = [](std::ofstream& f, uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::ofstream& f, uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    std::ofstream f(path, std::ios::binary);
    uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
    f.write("RIFF", 4);
    u32(f, 36 + dataBytes);
    f.write("WAVEfmt ", 8);
    u32(f, 16);
    u16(f, 1);
    u16(f, 2);
    u32(f, kRate);
    u32(f, kRate * 4);
    u16(f, 4);
    u16(f, 16);
    f.write("data", 4);
    u32(f, dataBytes);
    f.write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(dataBytes));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fenwuzz <out.wav>\n");
        return 2;
    }
    Mix m;
    Arrange(m);
    MeasureBuses(m);

    Bus verbSend, master;
    for (size_t i = 0; i < kFrames; ++i) {
        verbSend.L[i] = 0.5f * m.Pad.L[i] + 0.6f * m.Lead.L[i] + 0.3f * m.Arp.L[i] + 0.5f * m.Fx.L[i] + 0.2f * m.Drums.L[i];
        verbSend.R[i] = 0.5f * m.Pad.R[i] + 0.6f * m.Lead.R[i] + 0.3f * m.Arp.R[i] + 0.5f * m.Fx.R[i] + 0.2f * m.Drums.R[i];
    }
    Reverb(verbSend, master, 1.0f, 0.86f, 0.3f);
    for (size_t i = 0; i < kFrames; ++i) {
        master.L[i] += m.Kick.L[i] + m.Drums.L[i] + m.Bass.L[i] + m.Pad.L[i] + m.Arp.L[i] + m.Lead.L[i] + m.Fx.L[i];
        master.R[i] += m.Kick.R[i] + m.Drums.R[i] + m.Bass.R[i] + m.Pad.R[i] + m.Arp.R[i] + m.Lead.R[i] + m.Fx.R[i];
    }

    // 20 Hz DC blocker: the kick's saturated body leans to one side.
    for (std::vector<float>* ch : {&master.L, &master.R}) {
        float x1 = 0, y1 = 0;
        const float pole = 1.0f - static_cast<float>(2 * kPi * 20.0 / kRate);
        for (float& v : *ch) {
            float y = v - x1 + pole * y1;
            x1 = v;
            y1 = y;
            v = y;
        }
    }

    // Master: gentle saturation instead of a limiter, then peaks to -1 dBFS so the MP3's
    // inter-sample overshoots do not clip.
    float peak = 0;
    for (size_t i = 0; i < kFrames; ++i) peak = std::max({peak, std::fabs(master.L[i]), std::fabs(master.R[i])});
    float drive = 1.4f / peak;
    float after = 0;
    for (size_t i = 0; i < kFrames; ++i) {
        master.L[i] = std::tanh(master.L[i] * drive);
        master.R[i] = std::tanh(master.R[i] * drive);
        after = std::max({after, std::fabs(master.L[i]), std::fabs(master.R[i])});
    }
    float norm = 0.891f / after;
    // A short fade at the very end so the file stops on silence, not a click.
    size_t fade = ToFrame(1.0);
    for (size_t i = 0; i < kFrames; ++i) {
        float g = norm * (i + fade >= kFrames ? static_cast<float>(kFrames - i) / fade : 1.0f);
        master.L[i] *= g;
        master.R[i] *= g;
    }
    Measure(master.L, master.R);
    WriteWav(argv[1], master.L, master.R);
    std::printf("wrote %s: %.3f s, %zu frames\n", argv[1], kTotalSeconds, kFrames);
    return 0;
}
