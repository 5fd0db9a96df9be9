/*
 * Turns a strip-mask record and a time into live strips and per-pixel coverage. Evaluate counts
 * clock steps since the phase and takes each birth still inside the lifetime that falls on the
 * repeat grid. It weighs each such birth by LifeCurve and gives its strips slots through SlotFor.
 * BuildAxis then spreads those strips over a row or column, keeping each pixel's strongest weight
 * and owning strip. LengthCoverage gates positions along a strip for the Wipe transition. Nothing
 * is kept between calls.
 */
#include "rendering/StripMask.h"

#include <algorithm>
#include <cmath>

#include "core/Hash01.h"
#include "core/Numeric.h"

namespace Orvanti::Rendering {

using namespace Core::Num;
using Core::Effects::Params::StripOrder;
using Core::Effects::Params::StripTransition;

namespace {

// Remainder in [0, m) even for negative x, provided m > 0. For example, PositiveMod(−3, 5) = 2.
inline int PositiveMod(int x, int m) { return ((x % m) + m) % m; }
inline float Smooth(float v) { return v * v * (3.0f - 2.0f * v); }

struct Geometry {
    float centre;
    float half;
};

// Cuts [start, end) into equal slot cells and centres the strip in its cell. For 0..100 with 4
// slots, the size is 25 and slot 1 is centred at 37.5; thickness 0.8 then gives a half-width of
// 10. Grow also scales that half-width by the life curve.
Geometry StripGeometry(const StripMask::Strip& strip, const StripMask::Params& mask, float start, float end) {
    const float size = (end - start) / static_cast<float>(StripMask::ClampedSlots(mask));
    const float centre = start + (static_cast<float>(strip.Slot) + 0.5f) * size;
    float half = size * 0.5f * Clamp(mask.Thickness, 0.0f, 1.0f);
    if (mask.Transition == StripTransition::Grow) half *= strip.Curve;
    return {centre, half};
}

// First-choice slot of strip j of generation g in the random order.
inline int FirstChoice(const StripMask::Params& mask, int g, int j, int slots) {
    // The min keeps a hash of exactly 1 from giving slot index slots.
    const int index = WrapAdd(WrapMul(g, 8191), j);
    return std::min(slots - 1, ToInt(StripMask::Hash01(index, mask.Seed) * static_cast<float>(slots)));
}

} // namespace

int StripMask::ClampedSlots(const Params& mask) { return std::clamp(mask.Slots, 1, 256); }

float StripMask::Hash01(int a, int b) { return Core::Hash01(a, b); }

float StripMask::LifeCurve(float p, float attack, float release) {
    if (!(p >= 0.0f) || p >= 1.0f) return 0.0f;
    float a = Clamp(attack, 0.0f, 1.0f), r = Clamp(release, 0.0f, 1.0f);
    // Attack and release are scaled to fit the lifetime together. For example, 0.6 and 0.6 become
    // 0.5 each, so the rise and fall meet with no plateau.
    if (a + r > 1.0f) {
        const float scale = 1.0f / (a + r);
        a *= scale;
        r *= scale;
    }
    float v;
    if (a > 1e-4f && p < a) v = p / a;
    else if (r > 1e-4f && p > 1.0f - r) v = (1.0f - p) / r;
    else v = 1.0f;
    return Smooth(v);
}

// Only the first choices of strips 0..j − 1 are compared, so each call costs j hashes.
bool StripMask::Collides(const Params& mask, int g, int j, int s, int slots) {
    for (int i = 0; i < j; ++i)
        if (FirstChoice(mask, g, i, slots) == s) return true;
    return false;
}

int StripMask::SlotFor(const Params& mask, int g, int j, int slots, int n) {
    const int c = WrapAdd(j, WrapMul(g, n));
    switch (mask.Order) {
        case StripOrder::Forward: return PositiveMod(c, slots);
        case StripOrder::Backward: return PositiveMod(WrapSub(0, c), slots);
        case StripOrder::PingPong: {
            if (slots == 1) return 0;
            // One bounce covers 2·(slots − 1) steps. With 4 slots, c = 5 gives e = 5 and slot 1,
            // so the order runs 0 1 2 3 2 1.
            const int d = 2 * (slots - 1);
            const int e = PositiveMod(c, d);
            return e < slots ? e : d - e;
        }
        default: {
            int s = FirstChoice(mask, g, j, slots);
            // Probes linearly to the next slot, at most n times, until no earlier strip's first
            // choice matches.
            for (int tries = 0; tries < n && Collides(mask, g, j, s, slots); ++tries) s = PositiveMod(s + 1, slots);
            return s;
        }
    }
}

int StripMask::Evaluate(const Params& mask, float time, std::span<Strip> output) {
    const int slots = ClampedSlots(mask);
    const int n = std::clamp(RoundEvenToInt(mask.Count), 0, slots);
    const int life = std::clamp(RoundEvenToInt(mask.LifetimeSteps), 1, 32);
    const float period = Max(1e-4f, mask.PeriodSeconds);
    const int repeat = std::clamp(mask.RepeatEvery, 1, 64);
    const int offset = PositiveMod(mask.RepeatOffset, repeat);
    if (n == 0) return 0;
    const float s = (time - mask.PhaseSeconds) / period;
    if (!std::isfinite(s)) return 0;
    const int k = FloorToInt(s);
    const float frac = s - static_cast<float>(k);
    int stored = 0;
    // Goes oldest age first, so output lists older strips before younger ones. With life 3, repeat
    // 2, offset 0 and k = 7, births 5, 6 and 7 are tried. Only 6 is on the grid, at age 1 with
    // phase (1 + frac) / 3 and generation 3. Strips beyond the size of output are dropped.
    for (int age = life - 1; age >= 0; --age) {
        const int birth = WrapSub(k, age);
        const int sinceOffset = WrapSub(birth, offset);
        if (PositiveMod(sinceOffset, repeat) != 0) continue;
        const float phase = (static_cast<float>(age) + frac) / static_cast<float>(life);
        const float curve = LifeCurve(phase, mask.Attack, mask.Release);
        if (curve <= 0.001f) continue;
        const int generation = sinceOffset / repeat;
        for (int j = 0; j < n; ++j) {
            const int slot = SlotFor(mask, generation, j, slots, n);
            if (stored < static_cast<int>(output.size())) output[stored++] = Strip{slot, curve, phase};
        }
    }
    return stored;
}

float StripMask::AxisCoverage(const Strip& strip, const Params& mask, float position, float start, float end) {
    const Geometry g = StripGeometry(strip, mask, start, end);
    if (!(g.half >= 0.5f)) return 0.0f;
    const float d = std::fabs(position - g.centre);
    if (d >= g.half) return 0.0f;
    // Coverage is full inside and eases to 0 over a feather band of at least half a pixel. A
    // half-width of 10 with feather 0.2 gives a 2-pixel band, so d = 9 yields v = 0.5 and coverage
    // 0.5.
    const float v = std::min(1.0f, (g.half - d) / std::max(0.5f, Clamp(mask.Feather, 0.0f, 1.0f) * g.half));
    return Smooth(v);
}

void StripMask::BuildAxis(const Params& mask, std::span<const Strip> strips, int count, int length, float* weights,
                          int32_t* owners, float start, float end) {
    std::fill(weights, weights + length, 0.0f);
    std::fill(owners, owners + length, -1);
    count = std::min(count, static_cast<int>(strips.size()));
    for (int i = 0; i < count; ++i) {
        const Strip& strip = strips[i];
        const Geometry g = StripGeometry(strip, mask, start, end);
        if (!(g.half >= 0.5f)) continue;
        const int j0 = std::max(0, FloorToInt(g.centre - g.half));
        const int j1 = std::min(length, CeilToInt(g.centre + g.half) + 1);
        for (int j = j0; j < j1; ++j) {
            const float w = AxisCoverage(strip, mask, static_cast<float>(j) + 0.5f, start, end) * strip.Curve;
            // The strict comparison keeps the earlier strip on ties, and owners stays −1 where no
            // strip adds weight.
            if (w > weights[j]) {
                weights[j] = w;
                owners[j] = i;
            }
        }
    }
}

float StripMask::LengthCoverage(const Strip& strip, const Params& mask, float position, float start, float end) {
    if (position < start || position >= end) return 0.0f;
    if (mask.Transition != StripTransition::Wipe) return 1.0f;
    const float a = Clamp(mask.Attack, 1e-4f, 1.0f);
    const float r = Clamp(mask.Release, 1e-4f, 1.0f);
    const float u = (position - start) / std::max(1.0f, end - start);
    // During attack, the strip shows from start up to a front at phase / attack; with attack 0.2
    // and phase 0.1, that is the first half. During release it hides from start, covering only u ≥
    // q.
    if (strip.Phase < a) return u <= strip.Phase / a ? 1.0f : 0.0f;
    if (strip.Phase > 1.0f - r) {
        const float q = (strip.Phase - (1.0f - r)) / r;
        return u >= q ? 1.0f : 0.0f;
    }
    return 1.0f;
}

} // namespace Orvanti::Rendering

