// The OBJ model's butterflies: a fixed pool of 64 point particles emitted from one point in
// random directions, pulled by gravity, fading over their life and drawn as three additive
// plus-shaped dots (two flapping wings, a white body) without depth test. The generator is
// never reseeded, so the swarm continues across frames and clips.
#pragma once

#include <array>
#include <cstdint>

#include "effects/sources/objmesh/ObjMeshParams.h"
#include "rendering/FrameBuffer.h"

namespace Orvanti::Effects::Sources {

struct ButterflyParticle {
    float X = 0, Y = 0, Z = 0;
    float VX = 0, VY = 0, VZ = 0;
    float Age = 0;
    float Life = 0;
    float Phase = 0; // flap phase, radians
    bool Active = false;
};

class ButterflySwarm {
public:
    static constexpr int kCapacity = 64;
    static constexpr int32_t kSeed = 0x13579BDF;

    using Params = Core::Effects::Params::ObjMeshParams;

    bool HasActive() const;
    // Reset on a backwards jump of more than 0.1 s, spawn what the rate owes, move, age, draw.
    void Render(Rendering::FrameBuffer& target, float time, float deltaTime, const Params& p);
    void Spawn(const Params& p);
    // -1 up to just below 1, from a linear congruential generator.
    float Rand();

    static void ColorRgb(int color, float& r, float& g, float& b);
    // A plus sign at (x, y) whose arms halve in brightness with every pixel. Wide
    // coordinates: a dot far outside the frame may still reach in with long arms.
    static void PlotDot(Rendering::FrameBuffer& target, int64_t x, int64_t y, float r, float g, float b,
                        float intensity, int64_t armLength);
    // Adds to r, g, b with a cap at 255 and makes the pixel opaque; outside points are ignored.
    static void AddPixel(Rendering::FrameBuffer& target, int64_t x, int64_t y, int r, int g, int b);

    std::array<ButterflyParticle, kCapacity> Slots{};
    float SpawnAccumulator = 0.0f;
    float LastTime = -1.0f;
    int32_t RandomState = kSeed;
};

} // namespace Orvanti::Effects::Sources
