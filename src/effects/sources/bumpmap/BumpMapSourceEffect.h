// Bump map: an analytic sine height field per pixel, its normal from central differences,
// shaded with ambient, diffuse and Blinn specular light from one (optionally orbiting)
// light and tinted by height. Nothing carries between frames; rows are spread over the pool.
// The scalar row kernel evaluates the formula as written. The 4-lane kernel splits every
// sine of a sum of x and y terms by the angle-addition rule into per-column tables (built
// once per frame into instance scratch) times per-row values; the radial term, which moves m
// by a few 1e-4 per pixel, is evaluated at every fourth column of each sample row and
// interpolated linearly between. Same formula, different rounding: mostly the two agree
// within a level, but where the height clamps at 0 or 1 the normal jumps and the rounding
// moves that edge by a fraction of a pixel. Through the pipeline (bench/KernelAgreementBench,
// 60 default frames at 1280x720) 147,325 of 55.3 M pixels differ, worst 56 levels (at such
// edges; in the frame with the most differing pixels 3,810 differ by one level, 17 by 2 to 5);
// the show's record (pattern 2, no radial term) 43,514 differ, worst 1. Whole powers 0..64
// are raised by squaring as the scalar kernel does, others through the log2 and 2^x
// polynomials. Over the same 60 frames rendered alone: pattern 1 2,454,884 differ (18,953 by
// more than one level, worst 4), pattern 1 with power 77.7 2,371,060 (18,996, worst 6),
// pattern 0 with power 12.5 148,669 (3,446, worst 47), patterns 2 and 3 35,460 and 7,343
// (worst 1). The row kernel fills a row's heights first, then shades; the left sample of x is
// the right sample of x − 3 (e is 1.5 pixels), so four heights per pixel.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/Float4.h"
#include "effects/sources/ISourceEffect.h"
#include "effects/sources/bumpmap/BumpMapParams.h"
#include "rendering/SimdSwitch.h"

namespace Orvanti::Effects::Sources {

class BumpMapSourceEffect final : public ISourceEffect {
public:
    using BumpMapParams = Core::Effects::Params::BumpMapParams;

    // Everything the row kernels read, computed once per frame.
    struct FrameConstants {
        int W = 0, H = 0, Pattern = 0;
        float InvW = 0, InvH = 0, E = 0, Sx = 0, Sy = 0, Time = 0;
        float Frequency = 0, Amplitude = 0;
        float Lx = 0, Ly = 0, Lz = 0, Vx = 0, Vy = 0, Vz = 0;
        float SpecWeight = 0, SpecPower = 0, Diffuse = 0, Ambient = 0, Colorize = 0;
        float ObjectR = 0, ObjectG = 0, ObjectB = 0;
    };

    // The pipeline's switch: the 4-lane row kernel while on.
    static inline std::atomic<bool>& UseSimd = Rendering::UseSimdKernels;

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;
    bool CoversTarget(const Rendering::EffectContext&, const Rendering::FrameBuffer&) const override { return true; }

    static float Height(float x, float y, float frequency, float amplitude, float time, int pattern);

    static FrameConstants MakeConstants(const BumpMapParams& p, float time, float flash, int width, int height);
    // Pixels [x0, x1) of row y by the formula as written.
    static void ShadeRowScalar(const FrameConstants& k, uint32_t* row, int y, int x0, int x1);
    // Fills the column tables for this frame; call before ShadeRowSimd.
    void BuildColumnTables(const FrameConstants& k);
    // Row y in 4-lane steps from the column tables; width mod 4 pixels take the scalar formula.
    void ShadeRowSimd(const FrameConstants& k, uint32_t* row, int y) const;

private:
    // Per column and per sample column (u, and u + e from three columns before the first):
    // the four column terms and X. Sized for the widest target seen; owned by one call at a time.
    std::vector<float> columns_;
    static size_t ColumnStride(int width) { return static_cast<size_t>(width) + 8; }
    const float* Column(int term, int position, int width) const {
        return columns_.data() + static_cast<size_t>(term * 2 + position) * ColumnStride(width);
    }
};

} // namespace Orvanti::Effects::Sources
