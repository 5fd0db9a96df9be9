// The woven tube's rows: groups of four pixels marched together through the shared 4-lane
// march (LaneMarch.h), the rest one by one. The lane scene repeats the scalar one operation
// for operation (walls, smooth unions, the fast arctangent, each lane's six tentacles read
// from the same table, the same skips, NaN passed on as the scalar min/max pass it), so a
// pixel is the same whichever way it was marched.
#include <cmath>
#include <cstddef>

#include "core/MathConstants.h"
#include "core/Numeric.h"
#include "effects/sources/raymarch/LaneMarch.h"
#include "effects/sources/raymarch/TubeWeaveEffect.h"
#include "effects/sources/sdf/SdfOpsSimd.h"
#include "rendering/SimdMath.h"

namespace Orvanti::Effects::Sources {

namespace Num = Core::Num;

namespace {
constexpr float kTanHalfFov = 0.7002076f;  // tan(0.6108653), 35°
using Core::Num::kTwoPi;
constexpr int kInterleavedGroups = 2;

// Four lanes' tentacles of one of the six slots, field by field.
struct TentacleLanes {
    Float4 Ax, Ay, Z, BaX, BaY, InvBaLengthSq, RadiusA, RadiusB, MaxRadius, Present;
};

TentacleLanes Gather(const TubeWeaveEffect::Tentacle* const c[4]) {
    static_assert(sizeof(TubeWeaveEffect::Tentacle) == 48 && offsetof(TubeWeaveEffect::Tentacle, BaY) == 16 &&
                  offsetof(TubeWeaveEffect::Tentacle, MaxRadius) == 32);
    TentacleLanes t;
    auto block = [&c](int offset, Float4& a, Float4& b, Float4& d, Float4& e) {
        __m128 r0 = _mm_load_ps(reinterpret_cast<const float*>(c[0]) + offset);
        __m128 r1 = _mm_load_ps(reinterpret_cast<const float*>(c[1]) + offset);
        __m128 r2 = _mm_load_ps(reinterpret_cast<const float*>(c[2]) + offset);
        __m128 r3 = _mm_load_ps(reinterpret_cast<const float*>(c[3]) + offset);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        a = r0;
        b = r1;
        d = r2;
        e = r3;
    };
    block(0, t.Ax, t.Ay, t.Z, t.BaX);
    block(4, t.BaY, t.InvBaLengthSq, t.RadiusA, t.RadiusB);
    Float4 unused;
    block(8, t.MaxRadius, t.Present, unused, unused);
    return t;
}

Float4 Tentacles(Float4 x, Float4 y, Float4 z, const TubeWeaveEffect::Scene& scene) {
    const TubeWeaveEffect::FrameConstants& f = scene.Frame;
    Float4 theta = Rendering::SimdMath::Atan2Fast(y, x);
    theta = Float4::Select(theta < Float4(0.0f), theta + Float4(kTwoPi), theta);
    alignas(16) float thetas[4], zs[4];
    theta.Store(thetas);
    z.Store(zs);

    // Each lane's six tentacles: rings i and i + 1, the three sectors around the point.
    const int32_t count = f.SectorCount;
    // Computed tentacles (rings outside the table) are rare: their storage is left
    // unconstructed until one is needed.
    union Computed {
        Computed() {}
        TubeWeaveEffect::Tentacle Slots[4][6];
    } computed;
    const TubeWeaveEffect::Tentacle* slots[6][4];
    for (int l = 0; l < 4; ++l) {
        const int32_t ring = Num::FloorToInt(zs[l] * f.InvRingSpacing);
        const int32_t sector = TubeWeaveEffect::SectorOf(thetas[l], f);
        int32_t sectors[3] = {sector - 1, sector, sector + 1 - count};
        if (sectors[0] < 0) sectors[0] += count;
        if (sectors[2] < 0) sectors[2] += count;
        for (int k = 0; k < 2; ++k) {
            const int32_t n = Num::WrapAdd(ring, k);
            const uint32_t row = static_cast<uint32_t>(int64_t(n) - scene.Table.FirstRing);
            const bool inTable = scene.Table.Slots != nullptr && row < static_cast<uint32_t>(scene.Table.RingCount);
            for (int s = 0; s < 3; ++s) {
                if (inTable) {
                    slots[3 * k + s][l] = &scene.Table.Slots[size_t(row) * size_t(count) + size_t(sectors[s])];
                } else {
                    computed.Slots[l][3 * k + s] = TubeWeaveEffect::MakeTentacle(n, sectors[s], *scene.Record, f);
                    slots[3 * k + s][l] = &computed.Slots[l][3 * k + s];
                }
            }
        }
    }

    const Float4 sag4 = Float4(4.0f * scene.Record->TentacleSag);
    Float4 best(1000.0f);
    for (int k = 0; k < 6; ++k) {
        const TentacleLanes c = Gather(slots[k]);
        // The scalar field skips a tentacle whose lower bound cannot beat the best; skipping
        // the same ones keeps the lanes bit for bit equal to it.
        const Float4 skip = (Float4::Abs(z - c.Z) - c.MaxRadius) >= best;
        const Float4 ax = x - c.Ax, ay = y - c.Ay, az = z - c.Z;
        const Float4 along = (ax * c.BaX + ay * c.BaY) * c.InvBaLengthSq;
        const Float4 h = Float4::Min(Float4(1.0f), Float4::Max(Float4(0.0f), along));  // std::clamp(v, 0, 1)
        const Float4 qx = ax - h * c.BaX;
        const Float4 qy = (ay - h * c.BaY) + sag4 * h * (Float4(1.0f) - h);
        const Float4 d =
            Float4::Sqrt(qx * qx + qy * qy + az * az) - (c.RadiusA + (c.RadiusB - c.RadiusA) * h);
        const Float4 use = Lanes::AndNot(skip, c.Present);
        best = Float4::Select(use, Float4::Min(d, best), best);  // std::min(best, d)
    }
    return best;
}
} // namespace

Float4 TubeWeaveEffect::EvalSceneLanes(Float4 x, Float4 y, Float4 z, const Scene& scene) {
    const Params& p = *scene.Record;
    const FrameConstants& f = scene.Frame;
    const Float4 r = Float4::Sqrt(x * x + y * y);
    const Float4 inner = Float4::Abs(r - Float4(p.InnerRadius)) - Float4(p.InnerThickness);
    const Float4 outer = Float4::Abs(r - Float4(f.OuterPulsed)) - Float4(p.OuterThickness);
    const Float4 walls = SdfOpsSimd::SmoothUnionWith(scene.Blend, inner, outer);
    const Float4 outside = Float4::Abs(r - Float4(f.MidRadius)) > Float4(f.BandHalfWidth);
    if (outside.MoveMask() == 0xF) return walls;
    const Float4 joined = SdfOpsSimd::SmoothUnionWith(scene.Blend, walls, Tentacles(x, y, z, scene));
    return Float4::Select(outside, walls, joined);
}

Float4 TubeWeaveEffect::StepScaleLanes(Float4 x, Float4 y, const Scene& scene) {
    const Float4 offset = Float4::Abs(Float4::Sqrt(x * x + y * y) - Float4(scene.Frame.MidRadius));
    return Float4::Select(offset > Float4(scene.Frame.BandHalfWidth), Float4(scene.Record->StepScaleOuter),
                          Float4(scene.Record->StepScale));
}

namespace {
template <int N>
void MarchGroup(const TubeWeaveEffect::Scene& scene, SdfVec3 eye, float v, float invHeight, float halfWidth, int x0,
                uint32_t* row) {
    using V = LaneBlock<N>;
    V dx, dy, dz;
    const Float4 offsets(0.0f, 1.0f, 2.0f, 3.0f);
    for (int g = 0; g < N; ++g) {
        const Float4 column = Float4(static_cast<float>(x0 + 4 * g)) + offsets;
        const Float4 u = ((column - Float4(halfWidth)) * Float4(invHeight)) * Float4(kTanHalfFov);
        const Float4 invLength = Float4(1.0f) / Float4::Sqrt(u * u + Float4(v * v) + Float4(1.0f));
        dx.g[g] = u * invLength;
        dy.g[g] = Float4(v) * invLength;
        dz.g[g] = invLength;
    }
    const auto& p = *scene.Record;
    const LaneMarchLimits limits{0.01f, p.HitEpsilon, scene.Frame.MarchLimit, 0.0f,
                                 scene.Steps};
    const auto field = [&scene](V& px, V& py, V& pz) {
        V d;
        for (int g = 0; g < N; ++g) d.g[g] = TubeWeaveEffect::EvalSceneLanes(px.g[g], py.g[g], pz.g[g], scene);
        return d;
    };
    const auto stepScale = [&scene](const V& px, const V& py, const V&) {
        V s;
        for (int g = 0; g < N; ++g) s.g[g] = TubeWeaveEffect::StepScaleLanes(px.g[g], py.g[g], scene);
        return s;
    };
    V t, hit;
    MarchLanesScaled(field, stepScale, eye, dx, dy, dz, limits, t, hit);

    ForEachMarchedRay(t, dx, dy, dz, hit, [&](int i, float distance, SdfVec3 dir, bool hitSurface) {
        TubeWeaveEffect::MarchResult m;
        m.Distance = distance;
        m.Hit = hitSurface;
        row[x0 + i] = TubeWeaveEffect::ShadeMarch(eye, dir, m, scene);
    });
}
} // namespace

void TubeWeaveEffect::RenderRow(const Scene& scene, SdfVec3 eye, uint32_t* pixels, int width, int height, int y,
                                bool lanes) {
    const float invHeight = 1.0f / static_cast<float>(height);
    const float v = kTanHalfFov * -((static_cast<float>(y) - static_cast<float>(height) * 0.5f) * invHeight);
    const float halfWidth = static_cast<float>(width) * 0.5f;
    uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
    int i = 0;
    if (lanes) {
        for (; i + 4 * kInterleavedGroups <= width; i += 4 * kInterleavedGroups)
            MarchGroup<kInterleavedGroups>(scene, eye, v, invHeight, halfWidth, i, row);
        for (; i + 4 <= width; i += 4) MarchGroup<1>(scene, eye, v, invHeight, halfWidth, i, row);
    }
    for (; i < width; ++i) {
        const float u = ((static_cast<float>(i) - halfWidth) * invHeight) * kTanHalfFov;
        const float invLength = 1.0f / std::sqrt(u * u + v * v + 1.0f);
        row[i] = TraceAndShade(eye, {u * invLength, v * invLength, invLength}, scene);
    }
}

} // namespace Orvanti::Effects::Sources
