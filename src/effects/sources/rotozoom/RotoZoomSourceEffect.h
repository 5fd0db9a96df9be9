// Rotozoom: a plane rotating about a drifting centre and zooming in and out, textured by a
// procedural pattern or by another frame (a render target, or the previous frame for the
// feedback rotozoom), with an optional chromatic split, mirror tiling and a trail pass.
// Every call stands alone; the effect only keeps scratch for the frame being drawn.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "effects/sources/ISourceEffect.h"
#include "core/ColorKit.h"
#include "effects/sources/rotozoom/RotoZoomParams.h"
#include "rendering/SimdSwitch.h"

namespace Orvanti::Effects::Sources {

class RotoZoomSourceEffect final : public ISourceEffect {
public:
    using Rgb = Core::ColorKit::Rgb;

    // On: the plasma plane, the rings plane (without chroma split or mirror tiling) and the
    // layer plane (without chroma split) four pixels at a time, with polynomial sines; off,
    // and for the other planes: libm's sines, one pixel at a time.
    static inline std::atomic<bool>& UseSimd = Rendering::UseSimdKernels;

    RotoZoomSourceEffect() = default;

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;
    bool CoversTarget(const Rendering::EffectContext&, const Rendering::FrameBuffer&) const override { return true; }

    static int64_t MirrorInt(int64_t a, int64_t n);
    static float MirrorFloat(float a, float b);
    // (u, v) in texture units: (0, 0) is the source's centre, one unit its height.
    static uint32_t SampleLayerArgb(float u, float v, const uint32_t* pixels, int width, int height, bool mirror);
    static uint32_t SampleTextureArgb(float u, float v, float time, float frequency, float cycleSpeed, int type,
                                      float flash);
    static Rgb PlasmaColor(float u, float v, float frequency, float c, float flash);
    static Rgb CheckerColor(float u, float v, float frequency);
    static Rgb RingsColor(float u, float v, float frequency, float c);
    static Rgb GridColor(float u, float v, float frequency, float c);
    static Rgb HsvToRgb(float hue, float saturation, float value);
    static int ClampByte(float value);  // 0..1 scale; NaN gives 0

private:
    std::vector<float> plasmaColumns_;  // the plasma's per-column sines of the frame being drawn
    std::vector<uint32_t> plasmaHues_;  // the plasma's pixel per hue step of the frame being drawn
};

} // namespace Orvanti::Effects::Sources
