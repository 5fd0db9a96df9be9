// Cannabis leaf: stem, base disc and up to seven serrated leaflets drawn over whatever the
// target holds. The leaflet count comes from the record, the clip-local time or a clock on
// the frame time that persists in the instance (one instance renders from one thread).
// Every write is clipped to the target, and coordinates are held in 64 bits while they are
// combined, so a huge scale costs at most one pass over the frame.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "effects/sources/ISourceEffect.h"
#include "effects/sources/cannabis/CannabisLeafParams.h"
#include "core/frame/SequencerState.h"

namespace Orvanti::Effects::Sources {

struct FingerDef {
    float AngleDegrees; // 0 = straight up, positive turns clockwise on screen
    float Offset;       // base shifted down the screen, in leaf sizes
    float Length;       // relative length
};

class CannabisLeafSourceEffect final : public ISourceEffect {
public:
    using CannabisLeafParams = Core::Effects::Params::CannabisLeafParams;

    static constexpr int kMaxParts = 7;
    static constexpr int kOutlinePoints = 40;
    static constexpr int kMaxCrossings = 64;
    // NextTick at this value re-arms the clock on the next clocked frame without a leaflet.
    static constexpr float kRearm = std::numeric_limits<float>::max();
    static constexpr std::array<FingerDef, kMaxParts> Fingers{{
        {-130.0f, 0.0f, 0.45f}, {-100.0f, 0.0f, 0.62f}, {-60.0f, 0.0f, 0.82f}, {0.0f, 0.0f, 1.0f},
        {60.0f, 0.0f, 0.82f},   {100.0f, 0.0f, 0.62f},  {130.0f, 0.0f, 0.45f},
    }};

    CannabisLeafSourceEffect();

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;

    // The single-effect path's one-shot commands after a render: step (one more leaflet,
    // at most seven), then reset (no leaflets; the clock re-arms on the next frame).
    void ApplyManualCommands(const Sequencing::SequencerState& state);

    void DrawFinger(Rendering::FrameBuffer& target, const FingerDef& finger, float cx, float cy, float size, uint32_t color);
    static void DrawStem(Rendering::FrameBuffer& target, float cx, float cy, float size, uint32_t color);
    static void DrawFilledCircle(Rendering::FrameBuffer& target, int cx, int cy, int radius, uint32_t color);
    static void FillPolygon(Rendering::FrameBuffer& target, const int32_t* xs, const int32_t* ys, int count, uint32_t color);
    static uint32_t LeafColor(int scheme);
    static uint32_t StemColor(int scheme);

    // Persist across frames and clips; only the clock rule touches NextTick.
    int Parts = 0;
    float NextTick = 0.0f;
    std::array<int32_t, 64> PolyX{};
    std::array<int32_t, 64> PolyY{};

private:
    void UpdateParts(const CannabisLeafParams& p, const Rendering::EffectContext& context);
};

} // namespace Orvanti::Effects::Sources
