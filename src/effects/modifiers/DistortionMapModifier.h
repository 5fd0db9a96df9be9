// Displaces a layer's pixels by a procedural field (travelling wave, animated noise, radial
// ripple, bulge, or a ring-shaped shockwave that a flash starts), optionally splitting red
// and blue along the displacement, and reads the source nearest-pixel with wrap-around.
// The only state is the shockwave phase, shared by every layer that uses the instance.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/modifiers/IModifierEffect.h"

namespace Orvanti::Effects::Modifiers {

class DistortionMapModifier final : public IModifierEffect {
public:
    DistortionMapModifier() = default;

    // Throws std::invalid_argument when source and destination differ in size.
    void Apply(const Rendering::EffectContext& context, const Rendering::FrameBuffer& source,
               Rendering::FrameBuffer& destination) override;

    struct Displacement {
        float Dx, Dy;
    };
    // The displacement in pixels of the pixel at (u, v) = (x / width, y / height) whose
    // offset from the centre (cx, cy) is (dx, dy). Modes outside 0..4 displace nothing.
    static Displacement ComputeDisplacement(int mode, float u, float v, float dx, float dy, float time,
                                            float frequency, float speed, float k, float cosTheta, float sinTheta,
                                            float cx, float cy, int width, int height, float phase);
    // Nearest pixel at a position truncated toward zero and wrapped into the frame; any
    // position, finite or not, reads inside it.
    static uint32_t SampleWrapped(const uint32_t* pixels, int width, int height, float x, float y);
    // frac(sin(127.1 a + 311.7 b) × 43758.547) in single precision.
    static float Hash(float a, float b);

    // −1 while idle, 0..1.5 while a shockwave runs. Starts idle.
    float ShockwavePhase = -1.0f;

private:
    std::vector<float> columnTerms_; // four per column for the wave and noise rows; grows with the width
};

} // namespace Orvanti::Effects::Modifiers
