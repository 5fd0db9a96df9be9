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

// Polynomial arctangent, sine and cosine (the …Fine forms, ~3e-7 rad) instead of libm's.
// Against the exact path (bench/KernelAgreementBench, 60 line-field frames at 1280×720,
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
    if (UseSimd.load(std::memory_order_relaxed))
        Rendering::ParallelRender::RowRanges(f.H, [&f](int y0, int y1) { RowsSimd(f, y0, y1); });
    else
        Rendering::ParallelRender::RowRanges(f.H, [&f](int y0, int y1) { RowsScalar(f, y0, y1); });
}

} // namespace Orvanti::Effects::Modifiers
