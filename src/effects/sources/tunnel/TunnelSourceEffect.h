// Polar tunnel: up to four overlaid tunnels, each an (angle, depth) lookup into one of four
// procedural wall textures, with kaleidoscope, swirl, depth of field and a centre fade.
// Rows are independent, so the frame goes over the pool. While the tunnels share one still
// centre, the 4-lane kernel keeps each pixel's geometry (angle, depth, fall-off, edge) in a
// table between frames: the same floats it would compute, so nothing kept between frames
// affects the picture.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "effects/sources/ISourceEffect.h"
#include "core/ColorKit.h"
#include "effects/sources/tunnel/KeptPixelTable.h"
#include "effects/sources/tunnel/TunnelParams.h"
#include "rendering/SimdSwitch.h"

namespace Orvanti::Effects::Sources {

class TunnelSourceEffect final : public ISourceEffect {
public:
    struct TunnelInstance {
        float TextureOffset = 0.0f;
        float SpeedScale = 0.0f;
        float WobblePhase = 0.0f;
        float AngleOffset = 0.0f;
    };
    using Rgb = Core::ColorKit::Rgb;

    // Per-pixel geometry of one centre, shared by every tunnel drawn around it: for each table
    // row four planes of Stride floats, the angle in turns (atan2 / 2π), the capped depth, the
    // fall-off and the dark disc's edge. Rows mirrored about a centre on a whole or half pixel
    // row share one table row, the upper half's angle being the lower's negated.
    struct GeometryTable {
        float* Data = nullptr;
        int Stride = 0;     // the width rounded up to four
        int MirrorSum = -1; // 2 · centre row when mirrored, else −1 (one table row per row)
        bool Fill = false;  // compute each pixel and store it, rather than read it
    };

    // Everything a row needs, fixed before the rows start.
    struct FrameConstants {
        uint32_t* Pixels = nullptr;
        int Width = 0;
        int Height = 0;
        int Count = 1;
        int Kaleidoscope = 1;
        int TextureA = 0;
        int TextureB = 1;
        float Mix = 0.0f;
        float Time = 0.0f;
        float Scroll = 0.0f;
        float Spin = 0.0f;
        float HueTime = 0.0f;
        float Swirl = 0.0f;
        float Darkness = 0.0f;
        float Radius = 0.0f;
        float Breakup = 0.0f;
        float Blur = 0.0f;
        float FocusDepth = 0.0f;
        float Flash = 0.0f;
        std::array<float, 4> CenterX{};  // pixels
        std::array<float, 4> CenterY{};
        const TunnelInstance* Instances = nullptr;
        const GeometryTable* Geometry = nullptr;  // null: every tunnel computes its own
    };

    // On: RenderRows; off: RenderRowsScalar, libm's e^x one pixel at a time.
    static inline std::atomic<bool>& UseSimd = Rendering::UseSimdKernels;

    TunnelSourceEffect() = default;

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;
    bool CoversTarget(const Rendering::EffectContext&, const Rendering::FrameBuffer&) const override { return true; }

    // Rows [start, end) of the frame, four neighbouring pixels at a time: geometry, textures
    // and shading in the scalar kernel's order. Within one level of RenderRowsScalar.
    static void RenderRows(const FrameConstants& k, int start, int end);
    // The plain one-pixel-at-a-time form, kept as the reference RenderRows is tested against.
    static void RenderRowsScalar(const FrameConstants& k, int start, int end);

    static Rgb SampleTexture(int a, int b, float mix, float v, float u, float hueTime);
    static Rgb SampleSingle(int index, float v, float u, float hueTime);
    static float Checker(float v, float u);
    static float Rings(float v);
    static float SineGrid(float v, float u);
    static Rgb Plasma(float v, float u, float hueTime);
    static Rgb HsvToRgb(float hue, float saturation, float value);
    // NaN gives 0 (a hostile record must not reach an undefined conversion).
    static int ClampToByte(float value);

    const std::array<TunnelInstance, 4>& Instances() const { return instances_; }

private:
    // Decides whether this frame reads, fills or bypasses the table and points k at it;
    // true when it fills.
    bool PrepareGeometry(FrameConstants& k, GeometryTable& table);

    // What the geometry depends on; floats compared by their bits, so NaN keys compare equal.
    struct GeometryKey {
        int Width = 0, Height = 0;
        uint32_t CenterX = 0, CenterY = 0, Radius = 0, Darkness = 0;
        bool operator==(const GeometryKey&) const = default;
    };

    std::array<TunnelInstance, 4> instances_{};  // entries 0..n-1 rewritten every call
    KeptPixelTable<GeometryKey> geometry_;
};

} // namespace Orvanti::Effects::Sources
