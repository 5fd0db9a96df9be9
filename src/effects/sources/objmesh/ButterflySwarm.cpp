/*
 * Simulates a fixed pool of butterfly particles drawn as additive glowing dots. Render empties the
 * pool on a backward time jump and turns spawn rate × frame time into whole spawns for free slots.
 * It then ages, moves and projects each active particle, drawing two flapping wing dots and a
 * white body dot. Spawn uses the swarm's own random state, so equal state and equal calls repeat
 * the same swarm.
 */
#include "effects/sources/objmesh/ButterflySwarm.h"

#include <algorithm>
#include <cmath>

#include "core/ColorKit.h"
#include "core/MathConstants.h"
#include "core/Numeric.h"

namespace Orvanti::Effects::Sources {

namespace Num = Core::Num;

bool ButterflySwarm::HasActive() const {
    return std::any_of(Slots.begin(), Slots.end(), [](const ButterflyParticle& b) { return b.Active; });
}

float ButterflySwarm::Rand() {
    // Linear congruential step with wrapping arithmetic; the low 31 bits times 2^-30, less 1, fall
    // in [-1, 1).
    RandomState = Num::WrapAdd(Num::WrapMul(RandomState, 1664525), 1013904223);
    return static_cast<float>(RandomState & 0x7FFFFFFF) * (1.0f / 1073741824.0f) - 1.0f;
}

void ButterflySwarm::Spawn(const Params& p) {
    const auto slot = std::find_if(Slots.begin(), Slots.end(), [](const ButterflyParticle& b) { return !b.Active; });
    if (slot == Slots.end()) return; // full: no random numbers drawn
    float x, y, z, len;
    // Retried until the vector is long enough to normalise, so the launch speed is exact.
    do {
        x = Rand();
        y = Rand();
        z = Rand();
        len = std::sqrt(x * x + y * y + z * z);
    } while (len < 0.001f);
    ButterflyParticle& b = *slot;
    b.X = p.ButterflySpawnX;
    b.Y = p.ButterflySpawnY;
    b.Z = p.ButterflySpawnZ;
    b.VX = x / len * p.ButterflySpeed;
    b.VY = y / len * p.ButterflySpeed;
    b.VZ = z / len * p.ButterflySpeed;
    b.Age = 0.0f;
    b.Life = p.ButterflyLifetime;
    // Phase lies in [0, 2π), so the wings do not all flap in step.
    b.Phase = (Rand() + 1.0f) * Num::kPi;
    b.Active = true;
}

void ButterflySwarm::ColorRgb(int color, float& r, float& g, float& b) {
    switch (color) {
    case 1: r = 1.0f, g = 0.2f, b = 0.2f; break;
    case 2: r = 0.7f, g = 0.2f, b = 1.0f; break;
    case 3: r = 1.0f, g = 0.8f, b = 0.2f; break;
    // Any other value, 0 included, gives pink.
    default: r = 1.0f, g = 0.4f, b = 0.7f; break;
    }
}

void ButterflySwarm::AddPixel(Rendering::FrameBuffer& target, int64_t x, int64_t y, int r, int g, int b) {
    if (x < 0 || y < 0 || x >= target.Width || y >= target.Height) return;
    uint32_t& px = target.Row(static_cast<int>(y))[x];
    // Channels are summed and capped at 255, and alpha is forced opaque.
    const int nr = std::min(static_cast<int>((px >> 16) & 0xFF) + r, 255);
    const int ng = std::min(static_cast<int>((px >> 8) & 0xFF) + g, 255);
    const int nb = std::min(static_cast<int>(px & 0xFF) + b, 255);
    px = 0xFF000000u | static_cast<uint32_t>(nr) << 16 | static_cast<uint32_t>(ng) << 8 | static_cast<uint32_t>(nb);
}

void ButterflySwarm::PlotDot(Rendering::FrameBuffer& target, int64_t x, int64_t y, float r, float g, float b,
                             float intensity, int64_t armLength) {
    if (!(intensity > 0.0f)) return;
    // Intensities above 1 come only from hostile records; the cap at 255 makes them equal.
    const int R = Core::ColorKit::ByteTruncated(r * 255.0f * intensity);
    const int G = Core::ColorKit::ByteTruncated(255.0f * g * intensity);
    const int B = Core::ColorKit::ByteTruncated(255.0f * b * intensity);
    AddPixel(target, x, y, R, G, B);
    // Each arm is walked only over the k that land inside the frame: every other arm pixel
    // is ignored anyway, and a huge arm length costs nothing. Arms touch distinct pixels, so
    // the order between them does not matter.
    const int64_t w = target.Width, h = target.Height;
    auto arm = [&](int64_t lo, int64_t hi, int dx, int dy) {
        const int64_t first = std::max<int64_t>(1, lo), last = std::min(armLength, hi);
        for (int64_t k = first; k <= last; ++k) {
            // Brightness halves at each step out; the shift stops at 31 so it stays defined for
            // int.
            const int s = static_cast<int>(std::min<int64_t>(k, 31));
            AddPixel(target, x + dx * k, y + dy * k, R >> s, G >> s, B >> s);
        }
    };
    if (y >= 0 && y < h) {
        arm(x - (w - 1), x, -1, 0);
        // k is limited so x + k stays inside 0..w-1; with w = 100 and x = 98, at most k = 1 is
        // drawn whatever the arm length.
        arm(-x, w - 1 - x, 1, 0);
    }
    if (x >= 0 && x < w) {
        arm(y - (h - 1), y, 0, -1);
        arm(-y, h - 1 - y, 0, 1);
    }
}

void ButterflySwarm::Render(Rendering::FrameBuffer& target, float time, float deltaTime, const Params& p) {
    // Time going back by more than 0.1 s empties the pool and clears the spawn debt.
    if (time < LastTime - 0.1f) {
        for (ButterflyParticle& b : Slots) b.Active = false;
        SpawnAccumulator = 0.0f;
    }
    LastTime = time;

    SpawnAccumulator += deltaTime * p.ButterflySpawnRate;
    if (!std::isfinite(SpawnAccumulator)) {
        // NaN owes nothing; an infinite debt fills the pool like any large one would.
        SpawnAccumulator = std::isnan(SpawnAccumulator) || SpawnAccumulator < 0.0f ? 0.0f : 1e9f;
    }
    if (SpawnAccumulator >= 1.0f) {
        // Attempts on a full pool only use up their 1, so at most one attempt per free slot
        // can matter; the rest are settled at once instead of one by one.
        const float owed = std::floor(SpawnAccumulator);
        const int free = static_cast<int>(std::count_if(Slots.begin(), Slots.end(),
                                                        [](const ButterflyParticle& b) { return !b.Active; }));
        // With 2.7 owed and one free slot, one particle spawns and 0.7 carries over.
        const int spawns = owed < static_cast<float>(free) ? static_cast<int>(owed) : free;
        for (int i = 0; i < spawns; ++i) Spawn(p);
        SpawnAccumulator -= owed;
    }

    const float w = static_cast<float>(target.Width), h = static_cast<float>(target.Height);
    // Focal length in pixels from the width; 90 degrees gives w / 2.
    const float focal = w / (2.0f * std::tan(p.FovDegrees * Num::kPi / 180.0f * 0.5f));
    float r, g, b;
    ColorRgb(p.ButterflyColor, r, g, b);
    for (ButterflyParticle& bf : Slots) {
        if (!bf.Active) continue;
        bf.Age += deltaTime;
        // Expiry is checked before moving, so a particle does not draw in the frame it dies.
        if (bf.Age >= bf.Life) {
            bf.Active = false;
            continue;
        }
        bf.VY -= deltaTime * p.ButterflyGravity;
        bf.X += deltaTime * bf.VX;
        bf.Y += deltaTime * bf.VY;
        bf.Z += deltaTime * bf.VZ;
        const float depth = bf.Z - p.CameraZ;
        // Particles closer than 0.05 in front of the camera, behind it or at NaN depth are skipped
        // but keep moving.
        if (!(depth >= 0.05f)) continue;
        const float s = focal / depth;
        const int64_t px = Num::ToInt(bf.X * s + w / 2.0f);
        const int64_t py = Num::ToInt(h / 2.0f - bf.Y * s);
        const int64_t size = std::max(1, Num::ToInt(s * p.ButterflySize * 0.06f + 0.5f));
        const float life = 1.0f - bf.Age / bf.Life;
        // Fade is the squared remaining fraction of life; the wing dots also pulse with |sin| at 8
        // radians per second.
        const float fade = life * life;
        const float wing = fade * std::abs(std::sin(time * 8.0f + bf.Phase));
        PlotDot(target, px - size, py, r, g, b, wing, size);
        PlotDot(target, px + size, py, r, g, b, wing, size);
        PlotDot(target, px, py, 1.0f, 1.0f, 1.0f, fade, 1);
    }
}

} // namespace Orvanti::Effects::Sources
