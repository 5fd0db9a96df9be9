#include "effects/modifiers/KaleidoscopeModifier.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/Float4.h"
#include "core/MathConstants.h"
#include "core/Numeric.h"
#include "rendering/ParallelRender.h"
#include "rendering/SimdMath.h"

namespace Orvanti::Effects::Modifiers {

using Core::Effects::Params::KaleidoscopeParams;
using Core::Float4;
using Core::Int4;
using Rendering::FrameBuffer;

namespace {

using ::Orvanti::Core::Num::kTwoPi;

// Per-frame constants of both kernels.
struct Fold {
    const uint32_t* In;
    FrameBuffer* Out;
    int W, H;
    float Cx, Cy, InvScale, A0, Wedge, HalfWedge;
};

// Source index along one axis. A NaN offset (zero or NaN scale, NaN centre) samples the
// centre; infinite ones saturate and land on the border, so the lookup stays in the frame.
inline int SampleIndex(float offset, float centre, int size) {
    if (std::isnan(offset)) offset = 0.0f;
    return std::clamp(Core::Num::ToInt(offset + centre), 0, size - 1);
}

// fmod(v, w) for v = fmod(·, w) + w, which lies in [0, 2w]: one subtraction, exact by
// Sterbenz's lemma, gives the same value as the library remainder at a fraction of its cost.
inline float WrapFromBelowTwoWedges(float v, float w) {
    if (v >= w) v -= w;
    if (v >= w) v -= w;
    return v;
}

// One output pixel through the exact path.
uint32_t FoldedPixel(const Fold& f, int x, int y) {
    const float dx = static_cast<float>(x) - f.Cx;
    const float dy = static_cast<float>(y) - f.Cy;
    const float rho = std::sqrt(dx * dx + dy * dy);
    const float theta = std::atan2(dy, dx);
    float phi = WrapFromBelowTwoWedges(std::fmod(theta - f.A0, f.Wedge) + f.Wedge, f.Wedge);
    if (phi > f.HalfWedge) phi = f.Wedge - phi;
    const float alpha = phi + f.A0;
    const int sx = SampleIndex(std::cos(alpha) * rho * f.InvScale, f.Cx, f.W);
    const int sy = SampleIndex(std::sin(alpha) * rho * f.InvScale, f.Cy, f.H);
    return f.In[static_cast<size_t>(sy) * static_cast<size_t>(f.W) + static_cast<size_t>(sx)];
}

void RowsScalar(const Fold& f, int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
        uint32_t* out = f.Out->Row(y);
        for (int x = 0; x < f.W; ++x) out[x] = FoldedPixel(f, x, y);
    }
}

// Source positions of four neighbouring pixels (x .. x + 3 of row dy), clamped as SampleIndex
// does: NaN offsets take the centre, the rest saturate onto the border.
struct FoldConstants4 {
    Float4 Cx, Cy, InvScale, A0InWedge, A0InTurn, Wedge, HalfWedge, InvWedge, MaxX, MaxY;
};

Int4 AxisIndex(Float4 offset, Float4 centre, Float4 max) {
    const Float4 known = Float4::Select(Float4::IsNumber(offset), offset, Float4(0.0f));
    return Core::TruncateToInt(Float4::Clamp(known + centre, Float4(0.0f), max));
}

// Angle folded into the half wedge [0, wedge / 2], measured from the pattern angle.
Float4 FoldedAngle(const FoldConstants4& k, Float4 theta) {
    const Float4 v = theta - k.A0InWedge;
    Float4 phi = v - Float4::Floor(v * k.InvWedge) * k.Wedge;
    phi = Float4::Clamp(phi, Float4(0.0f), k.Wedge); // the product's rounding may step just outside
    return Float4::Select(phi > k.HalfWedge, k.Wedge - phi, phi);
}

// Polynomial arctangent, sine and cosine (the …Fine forms, ~3e-7 rad) instead of libm's,
// for the frames RowsByRuns leaves. Against the exact path (bench/KernelAgreementBench, 60 line-field frames at 1280×720,
// defaults): 102,142 of 55.3 M pixels differ (0.18 %), worst channel difference 255 — a
// sample moved by one pixel across a hard line edge; no sample moves further (see the test).
// Looked at side by side (the bench's middle frame, TOVREL_AGREEMENT_PPM): no visible change.
void RowsSimd(const Fold& f, int y0, int y1) {
    using Rendering::SimdMath;
    // The pattern angle reduced once per frame in double: by the float wedge for the fold (the
    // exact path folds by that wedge) and by the true turn for sine and cosine.
    const double a0 = static_cast<double>(f.A0);
    const FoldConstants4 k{Float4(f.Cx), Float4(f.Cy), Float4(f.InvScale),
                           Float4(static_cast<float>(std::fmod(a0, static_cast<double>(f.Wedge)))),
                           Float4(static_cast<float>(std::fmod(a0, 2.0 * std::numbers::pi))),
                           Float4(f.Wedge), Float4(f.HalfWedge), Float4(1.0f / f.Wedge),
                           Float4(static_cast<float>(f.W - 1)), Float4(static_cast<float>(f.H - 1))};
    const Float4 lanes(0.0f, 1.0f, 2.0f, 3.0f);
    const Int4 stride(f.W);
    alignas(16) int32_t index[4];
    for (int y = y0; y < y1; ++y) {
        uint32_t* out = f.Out->Row(y);
        const Float4 dy(static_cast<float>(y) - f.Cy);
        int x = 0;
        for (; x + 4 <= f.W; x += 4) {
            const Float4 dx = Float4(static_cast<float>(x)) + lanes - k.Cx;
            const Float4 rho = Float4::Sqrt(dx * dx + dy * dy) * k.InvScale;
            const Float4 alpha = FoldedAngle(k, SimdMath::Atan2Fine(dy, dx)) + k.A0InTurn;
            Float4 sine, cosine;
            SimdMath::SinCosFine(alpha, sine, cosine);
            const Int4 sx = AxisIndex(cosine * rho, k.Cx, k.MaxX);
            const Int4 sy = AxisIndex(sine * rho, k.Cy, k.MaxY);
            _mm_store_si128(reinterpret_cast<__m128i*>(index), (sy * stride + sx).v);
            for (int i = 0; i < 4; ++i) out[x + i] = f.In[index[i]];
        }
        for (; x < f.W; ++x) out[x] = FoldedPixel(f, x, y);
    }
}

// Within one half-wedge the fold is a fixed rotation (even half-wedges) or reflection (odd
// ones) of the offset from the centre, so the source position is linear in the pixel and
// no angle is needed per pixel. Each row is cut into runs of one half-wedge: the half-wedge
// of a run's first pixel comes from atan2 in double, its end from where the row crosses
// that half-wedge's border ray (the angle is monotonic along a row). More half-wedges than
// this per frame take the per-pixel kernel.
constexpr int kMaxRunSectors = 256;
constexpr int kMaxSegments = 2 * kMaxRunSectors + 4;

struct SegmentMap {
    float A, B, C, D; // source offset = (A dx + B dy, C dx + D dy), the scale included
};

struct RunFold {
    const Fold* F;
    double A0Reduced;      // pattern angle modulo the wedge, in [0, wedge)
    double HalfWedge;
    int FirstSegment;      // half-wedge index of Maps[0], counted from A0Reduced
    int Segments;
    SegmentMap Maps[kMaxSegments];
};

// False when the frame's numbers (huge wedge counts, non-finite angle, centre or scale)
// are left to the per-pixel kernel.
bool MakeRunFold(const Fold& f, int sectors, RunFold& r) {
    if (sectors > kMaxRunSectors || !std::isfinite(f.A0) || !std::isfinite(f.InvScale) || !std::isfinite(f.Cx) ||
        !std::isfinite(f.Cy) || std::fabs(f.A0) > 1e6f)
        return false;
    const double wedge = static_cast<double>(f.Wedge);
    const double a0 = static_cast<double>(f.A0);
    const double turns = std::floor(a0 / wedge);
    r.F = &f;
    r.A0Reduced = a0 - turns * wedge;
    r.HalfWedge = static_cast<double>(f.HalfWedge);
    const double pi = std::numbers::pi;
    r.FirstSegment = static_cast<int>(std::floor((-pi - r.A0Reduced) / r.HalfWedge)) - 1;
    const int last = static_cast<int>(std::floor((pi - r.A0Reduced) / r.HalfWedge)) + 1;
    r.Segments = last - r.FirstSegment + 1;
    if (r.Segments > kMaxSegments) return false;
    const double scale = static_cast<double>(f.InvScale);
    for (int i = 0; i < r.Segments; ++i) {
        const int s = r.FirstSegment + i;
        const int k = s >= 0 ? s / 2 : -((1 - s) / 2); // floor(s / 2)
        const double wedges = static_cast<double>(k) - turns; // whole wedges from the pattern angle
        SegmentMap& m = r.Maps[i];
        if (s - 2 * k == 0) { // alpha = theta − wedges × wedge: a rotation
            const double g = wedges * wedge, c = std::cos(g) * scale, sn = std::sin(g) * scale;
            m = {static_cast<float>(c), static_cast<float>(sn), static_cast<float>(-sn), static_cast<float>(c)};
        } else { // alpha = 2 a0 + (wedges + 1) × wedge − theta: a reflection
            const double b = 2.0 * a0 + (wedges + 1.0) * wedge, c = std::cos(b) * scale, sn = std::sin(b) * scale;
            m = {static_cast<float>(c), static_cast<float>(sn), static_cast<float>(sn), static_cast<float>(-c)};
        }
    }
    return true;
}

int SegmentOf(const RunFold& r, double theta) {
    const int s = static_cast<int>(std::floor((theta - r.A0Reduced) / r.HalfWedge)) - r.FirstSegment;
    return std::clamp(s, 0, r.Segments - 1);
}

// Pixels [x0, x1) of one row through one half-wedge's map.
void FoldRun(const Fold& f, const SegmentMap& m, float dy, uint32_t* out, int x0, int x1) {
    const float offX = m.B * dy + f.Cx, offY = m.D * dy + f.Cy;
    const float maxX = static_cast<float>(f.W - 1), maxY = static_cast<float>(f.H - 1);
    int x = x0;
    if (x1 - x0 >= 4) {
        const Float4 a(m.A), c(m.C), ox(offX), oy(offY), cx(f.Cx), lanes(0.0f, 1.0f, 2.0f, 3.0f);
        const Float4 zero(0.0f), mx(maxX), my(maxY);
        const Int4 stride(f.W);
        alignas(16) int32_t index[4];
        for (; x + 4 <= x1; x += 4) {
            const Float4 dx = Float4(static_cast<float>(x)) + lanes - cx;
            const Int4 sx = Core::TruncateToInt(Float4::Clamp(a * dx + ox, zero, mx));
            const Int4 sy = Core::TruncateToInt(Float4::Clamp(c * dx + oy, zero, my));
            _mm_store_si128(reinterpret_cast<__m128i*>(index), (sy * stride + sx).v);
            out[x] = f.In[index[0]];
            out[x + 1] = f.In[index[1]];
            out[x + 2] = f.In[index[2]];
            out[x + 3] = f.In[index[3]];
        }
    }
    for (; x < x1; ++x) {
        const float dx = static_cast<float>(x) - f.Cx;
        const int sx = static_cast<int>(std::clamp(m.A * dx + offX, 0.0f, maxX));
        const int sy = static_cast<int>(std::clamp(m.C * dx + offY, 0.0f, maxY));
        out[x] = f.In[static_cast<size_t>(sy) * static_cast<size_t>(f.W) + static_cast<size_t>(sx)];
    }
}

// Against the exact path (bench/KernelAgreementBench, 60 line-field frames at 1280×720):
// defaults 64,969 of 55.3 M pixels differ (0.12 %), the show's 8 sectors 72,995 (0.13 %);
// worst channel difference 255 in both — a sample moved by one pixel across a hard line
// edge; no sample moves further (see the test). Looked at side by side (the bench's middle
// frame, TOVREL_AGREEMENT_PPM): no visible change.
void RowsByRuns(const RunFold& r, int y0, int y1) {
    const Fold& f = *r.F;
    const double pi = std::numbers::pi;
    for (int y = y0; y < y1; ++y) {
        uint32_t* out = f.Out->Row(y);
        const float dy = static_cast<float>(y) - f.Cy;
        const double ddy = static_cast<double>(dy);
        int x = 0;
        while (x < f.W) {
            const double dx = static_cast<double>(static_cast<float>(x) - f.Cx);
            const int s = SegmentOf(r, std::atan2(ddy, dx));
            int end = f.W;
            if (dy != 0.0f) {
                // Along the row the angle falls (below the centre) or rises (above it) towards 0;
                // the run ends where it crosses the half-wedge's lower or upper border.
                const double border = r.A0Reduced + static_cast<double>(r.FirstSegment + s + (dy > 0.0f ? 0 : 1)) * r.HalfWedge;
                if (dy > 0.0f ? (border > 0.0 && border < pi) : (border < 0.0 && border > -pi)) {
                    const double at = static_cast<double>(f.Cx) + ddy * std::cos(border) / std::sin(border);
                    const double first = dy > 0.0f ? std::floor(at) + 1.0 : std::ceil(at);
                    if (first < static_cast<double>(f.W)) end = static_cast<int>(std::max(first, static_cast<double>(x + 1)));
                }
            } else if (dx < 0.0) {
                end = std::clamp(static_cast<int>(std::ceil(static_cast<double>(f.Cx))), x + 1, f.W); // left of the centre: angle π
            }
            FoldRun(f, r.Maps[s], dy, out, x, end);
            x = end;
        }
    }
}

} // namespace

void KaleidoscopeModifier::Apply(const Rendering::EffectContext& context, const FrameBuffer& source,
                                 FrameBuffer& destination) {
    const auto& p = context.ParamsOrDefault<KaleidoscopeParams>();
    Fold f{};
    f.In = source.Data();
    f.Out = &destination;
    f.W = source.Width;
    f.H = source.Height;
    f.Cx = static_cast<float>(f.W) * p.CenterX;
    f.Cy = p.CenterY * static_cast<float>(f.H);
    f.InvScale = 1.0f / p.Scale;
    f.A0 = context.Time * p.RotationSpeed + p.Rotation + context.State.FlashIntensity * p.FlashRotBurst;
    f.Wedge = kTwoPi / static_cast<float>(std::max(1, p.Sectors));
    f.HalfWedge = 0.5f * f.Wedge;
    if (UseSimd.load(std::memory_order_relaxed)) {
        RunFold runs;
        if (MakeRunFold(f, std::max(1, p.Sectors), runs))
            Rendering::ParallelRender::RowRanges(f.H, [&runs](int y0, int y1) { RowsByRuns(runs, y0, y1); });
        else
            Rendering::ParallelRender::RowRanges(f.H, [&f](int y0, int y1) { RowsSimd(f, y0, y1); });
    }
    else
        Rendering::ParallelRender::RowRanges(f.H, [&f](int y0, int y1) { RowsScalar(f, y0, y1); });
}

} // namespace Orvanti::Effects::Modifiers
