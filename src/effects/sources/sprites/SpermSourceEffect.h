// Sperm swimmers: 24 small swimmers, each a bright elliptic head with a glow and a tail of
// 32 dots wiggling as a travelling wave, rising over a dark blue background and re-entering
// from below. Takes no record; sizes and speeds follow the target height. The swimmers are
// seeded once and move once per Render; only a new target height re-seeds them. Runs on
// the calling thread; one instance renders from one thread at a time.
#pragma once

#include <array>
#include <cstdint>

#include "effects/sources/ISourceEffect.h"

namespace Orvanti::Effects::Sources {

class SpermSourceEffect final : public ISourceEffect {
public:
    static constexpr int kSwimmers = 24;
    static constexpr int kTailDots = 32;
    static constexpr uint32_t kBackground = 0xFF03060Fu;

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;
    bool CoversTarget(const Rendering::EffectContext&, const Rendering::FrameBuffer&) const override { return true; }

    // The swimmer seed hash: a float in [0, 1) from the low 16 bits of a mixed integer.
    static float Hash(uint32_t x);

    std::array<float, kSwimmers> SwimmerX{};       // head, pixels
    std::array<float, kSwimmers> SwimmerY{};       // head, pixels, y down
    std::array<float, kSwimmers> SwimmerSpeed{};   // pixels per second, upward
    std::array<float, kSwimmers> SwimmerPhase{};   // tail wave phase, radians
    std::array<float, kSwimmers> SwimmerSize{};    // size unit, pixels
    std::array<float, kSwimmers> SwimmerBrightness{};
    int InitializedHeight = 0;
    bool Initialized = false;

private:
    struct Rgb {
        float R, G, B;
    };
    void Init(int width, int height);
    void DrawSperm(Rendering::FrameBuffer& target, int i, float time, float flash) const;
    static void PlotDot(Rendering::FrameBuffer& target, float x, float y, float intensity, const Rgb& colour,
                        float radius);
    static void AddPixel(uint32_t& pixel, float weight, const Rgb& colour);
};

} // namespace Orvanti::Effects::Sources
