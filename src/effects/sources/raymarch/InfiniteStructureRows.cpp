// The three row workers of the infinite structure: scalar rows, dot-grid rows and the
// four-ray rows. All build a pixel's ray the same way (both screen axes divided by the
// height, integer pixel coordinates, no half-pixel offset) and write only their own row,
// except that dots reach DotSize − 1 rows up and down (PlotDot stores atomically).
//
// The four-ray rows differ from the scalar rows only where the 4-lane sines and reciprocal
// tiling move a hit. Measured over all seven presets at 203×64, t = 4.2 s: presets 1 to 5
// differ by at most 1 level per channel; OrganicMesh has 3 pixels and PsychedelicVeils 1
// pixel of 12,992 beyond 8 levels (worst 35 and 26), single pixels at silhouettes.
#include <cmath>

#include "effects/sources/raymarch/InfiniteStructureScene.h"
#include "effects/sources/raymarch/LaneMarch.h"
#include "rendering/ParallelRender.h"

namespace Orvanti::Effects::Sources {

namespace {

SdfVec3 RayDirection(SdfVec3 forward, SdfVec3 right, SdfVec3 up, float u, float w) {
    const SdfVec3 d = (forward + right * u) + up * w;
    const float length = std::sqrt((d.x * d.x + d.y * d.y) + d.z * d.z);
    return {d.x / length, d.y / length, d.z / length};
}

float RowFactor(int y, int height, float invHeight, float tanHalfFov) {
    const float v = (static_cast<float>(y) - static_cast<float>(height) * 0.5f) * invHeight;
    return tanHalfFov * -v;
}

float ColumnFactor(int x, int width, float invHeight, float tanHalfFov) {
    return (static_cast<float>(x) - static_cast<float>(width) * 0.5f) * invHeight * tanHalfFov;
}

// Marches and shades the four-ray blocks of columns x0 .. x0 + 4N − 1 of row y.
template <int N>
void MarchBlock(const InfiniteStructureEffect::SimdRowContext& c, int y, int x0, Float4 w) {
    using V = LaneBlock<N>;
    V dx, dy, dz;
    for (int g = 0; g < N; ++g) {
        const Float4 column = Float4(static_cast<float>(x0 + 4 * g)) + c.LaneOffsets;
        const Float4 u = (column - c.HalfWidth4) * c.InvRenderHeight4 * c.TanHalfFov4;
        Float4 x = (c.ForwardX4 + c.RightX4 * u) + c.UpX4 * w;
        Float4 yy = (c.ForwardY4 + c.RightY4 * u) + c.UpY4 * w;
        Float4 z = (c.ForwardZ4 + c.RightZ4 * u) + c.UpZ4 * w;
        const Float4 inv = Float4(1.0f) / Float4::Sqrt((x * x + yy * yy) + z * z);
        dx.g[g] = x * inv;
        dy.g[g] = yy * inv;
        dz.g[g] = z * inv;
    }
    const LaneMarchLimits limits{InfiniteStructureEffect::kStartDistance, c.Record->HitEpsilon,
                                 c.Record->MaxDistance, c.StepScale, c.MaxSteps};
    const auto scene = [&c](V& px, V& py, V& pz) {
        return InfiniteStructureScene::EvalLanes(px, py, pz, c.Time, *c.Record, c.Frame);
    };
    V t, hit;
    MarchLanes(scene, c.CameraPosition, dx, dy, dz, limits, t, hit);

    alignas(16) float ts[4], xs[4], ys[4], zs[4];
    alignas(16) int32_t hits[4];
    uint32_t* out = c.OutputPixels + static_cast<size_t>(y) * c.RenderWidth + x0;
    for (int g = 0; g < N; ++g) {
        t.g[g].Store(ts);
        dx.g[g].Store(xs);
        dy.g[g].Store(ys);
        dz.g[g].Store(zs);
        _mm_store_si128(reinterpret_cast<__m128i*>(hits), _mm_castps_si128(hit.g[g].v));
        for (int l = 0; l < 4; ++l)
            out[4 * g + l] = InfiniteStructureEffect::ShadeFromMarchResult(
                c.CameraPosition, {xs[l], ys[l], zs[l]}, ts[l], hits[l] != 0, c.Time, *c.Record, c.Frame, c.Fade);
    }
}

} // namespace

void InfiniteStructureEffect::RenderRow(const RowContext& c, int y) {
    if (c.RenderWidth <= 0) return;
    const float w = RowFactor(y, c.RenderHeight, c.InvRenderHeight, c.TanHalfFov);
    uint32_t* out = c.OutputPixels + static_cast<size_t>(y) * c.RenderWidth;
    for (int x = 0; x < c.RenderWidth; ++x) {
        const float u = ColumnFactor(x, c.RenderWidth, c.InvRenderHeight, c.TanHalfFov);
        const SdfVec3 dir = RayDirection(c.Forward, c.Right, c.Up, u, w);
        out[x] = TraceAndShade(c.CameraPosition, dir, c.Time, *c.Record, c.Frame, c.StepScale, c.Fade);
    }
}

void InfiniteStructureEffect::RenderDotRow(const DotGridContext& dots, int row) {
    const RowContext& c = *dots.Rows;
    const int64_t y = int64_t(row) * dots.Spacing;
    if (y >= c.TargetHeight) return;
    const float w = RowFactor(static_cast<int>(y), c.TargetHeight, c.InvTargetHeight, c.TanHalfFov);
    for (int64_t x = 0; x < c.TargetWidth; x += dots.Spacing) {
        const float u = ColumnFactor(static_cast<int>(x), c.TargetWidth, c.InvTargetHeight, c.TanHalfFov);
        const SdfVec3 dir = RayDirection(c.Forward, c.Right, c.Up, u, w);
        const uint32_t pixel = TraceAndShade(c.CameraPosition, dir, c.Time, *c.Record, c.Frame, c.StepScale, c.Fade);
        PlotDot(c.TargetPixels, c.TargetWidth, c.TargetHeight, static_cast<int>(x), static_cast<int>(y), pixel,
                dots.DotSize);
    }
}

void InfiniteStructureEffect::RenderRowSimd(const SimdRowContext& c, int y) {
    const float wScalar = RowFactor(y, c.RenderHeight, c.InvRenderHeight, c.TanHalfFov);
    const Float4 w(wScalar);
    int x = 0;
    for (; x + 4 * kInterleavedGroups <= c.RenderWidth; x += 4 * kInterleavedGroups)
        MarchBlock<kInterleavedGroups>(c, y, x, w);
    for (; x + 4 <= c.RenderWidth; x += 4) MarchBlock<1>(c, y, x, w);
    // The last RenderWidth mod 4 columns: exactly the scalar worker's pixel.
    uint32_t* out = c.OutputPixels + static_cast<size_t>(y) * c.RenderWidth;
    for (; x < c.RenderWidth; ++x) {
        const float u = ColumnFactor(x, c.RenderWidth, c.InvRenderHeight, c.TanHalfFov);
        const SdfVec3 dir = RayDirection(c.Forward, c.Right, c.Up, u, wScalar);
        out[x] = TraceAndShade(c.CameraPosition, dir, c.Time, *c.Record, c.Frame, c.StepScale, c.Fade);
    }
}

void InfiniteStructureEffect::RenderRowsSimd(uint32_t* outputPixels, int renderWidth, int renderHeight,
                                             float invRenderHeight, float tanHalfFov, SdfVec3 cameraPosition,
                                             SdfVec3 forward, SdfVec3 right, SdfVec3 up, float time, const Params& p,
                                             const FrameConstants& frame, float stepScale, float fade) {
    SimdRowContext c;
    c.Record = &p;
    c.OutputPixels = outputPixels;
    c.RenderWidth = renderWidth;
    c.RenderHeight = renderHeight;
    c.InvRenderHeight = invRenderHeight;
    c.TanHalfFov = tanHalfFov;
    c.Time = time;
    c.Fade = fade;
    c.StepScale = stepScale;
    c.MaxSteps = p.MaxSteps;
    c.CameraPosition = cameraPosition;
    c.Forward = forward;
    c.Right = right;
    c.Up = up;
    c.Frame = frame;
    c.HalfWidth4 = Float4(static_cast<float>(renderWidth) * 0.5f);
    c.InvRenderHeight4 = Float4(invRenderHeight);
    c.TanHalfFov4 = Float4(tanHalfFov);
    c.ForwardX4 = Float4(forward.x);
    c.ForwardY4 = Float4(forward.y);
    c.ForwardZ4 = Float4(forward.z);
    c.RightX4 = Float4(right.x);
    c.RightY4 = Float4(right.y);
    c.RightZ4 = Float4(right.z);
    c.UpX4 = Float4(up.x);
    c.UpY4 = Float4(up.y);
    c.UpZ4 = Float4(up.z);
    Rendering::ParallelRender::For(renderHeight, [&c](int start, int end) {
        for (int y = start; y < end; ++y) RenderRowSimd(c, y);
    });
}

} // namespace Orvanti::Effects::Sources
