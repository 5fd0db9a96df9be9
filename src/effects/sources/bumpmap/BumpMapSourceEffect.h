// Bump map: an analytic sine height field per pixel, its normal from central differences,
// shaded with ambient, diffuse and Blinn specular light from one (optionally orbiting)
// light and tinted by height. Nothing carries between frames; rows are spread over the pool.
// The scalar row kernel evaluates the formula as written. The 4-lane kernel splits every
// sine of a sum of x and y terms by the angle-addition rule into per-column tables (built
// once per frame into instance scratch) times per-row values; the radial term, which moves m
// by a few 1e-4 per pixel, is evaluated at every fourth column of each sample row and
// interpolated linearly between. Where the frame is near 16:9 (2e within half a row of two
// rows) the vertical slope comes from the neighbouring rows' centre heights, 2 / H apart
// instead of 2e, so each row adds two heights per pixel (its centre and one half step)
// instead of four. Same formula, different rounding and, down the column, a slightly wider
// difference: mostly the two agree within a level, but where the height clamps at 0 or 1 the
// normal jumps, and the edge pixel of such a plateau takes a different share of it (the edge
// itself stays put). Through the pipeline (bench/KernelAgreementBench, 60 frames at 1280x720,
// t = 1 … 2 s): defaults 223,989 of 55.3 M pixels differ, worst 209 (plateau edge pixels; in
// the frame with the most, 5,195 differ); the show's record (pattern 2, no radial term)
// 56,281, worst 1; pattern 1 with power 77.7 2.3713 M, worst 6; pattern 3 128,151, worst 30
// (along its creases); power 12.5 224,392, worst 219. The shading takes the dot products of
// (nx, ny, flatness) times one reciprocal length and each channel as a line in the height
// (figures above include both). Whole powers 0..64 are raised by
// squaring as the scalar kernel does, others through the log2 and 2^x polynomials. The left
// sample of x is the right sample of x − 3 (e is 1.5 pixels).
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
    // Fills the column tables for this frame; call before ShadeRowsSimd.
    void BuildColumnTables(const FrameConstants& k);
    // Rows [y0, y1) in 4-lane steps from the column tables; width mod 4 pixels take the scalar formula.
    void ShadeRowsSimd(const FrameConstants& k, Rendering::FrameBuffer& target, int y0, int y1) const;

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
