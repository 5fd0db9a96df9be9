// The row workers of the infinite structure: scalar rows, dot-grid rows, the four-ray rows
// and the refined trace's batches (TraceBatchOf), marched as the four-ray rows march with each
// lane's ray from its own pixel. All build a pixel's ray the same way (both screen axes
// divided by the height, integer pixel coordinates, no half-pixel offset) and write only
// their own pixels, except that dots reach DotSize − 1 rows up and down (PlotDot stores
// atomically).
//
// The four-ray rows differ from the scalar rows where the lane sines (a quintic in turns,
// InfiniteStructureScene.h) and reciprocal tiling move a hit, and in the normals and
// occlusion, which take their samples through the lane scene. Measured over all seven
// presets at 203×64, t = 4.2 s: presets 1 to 5 and 7 differ by at most 3 levels per channel;
// OrganicMesh has 7 pixels of 12,992 beyond 8 levels (worst 76), single pixels at silhouettes.
#include <algorithm>
#include <cmath>
#include <limits>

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

// The unit rays of four pixels of the render buffer (columns, and each lane's RowFactor), by
// the float operations of the scalar rows' RayDirection but for the reciprocal length.
ORVANTI_LANE_INLINE void LaneDirections(const InfiniteStructureEffect::SimdRowContext& c, Float4 column, Float4 w,
                                        Float4& dx, Float4& dy, Float4& dz) {
    const Float4 u = (column - c.HalfWidth4) * c.InvRenderHeight4 * c.TanHalfFov4;
    const Float4 x = (c.ForwardX4 + c.RightX4 * u) + c.UpX4 * w;
    const Float4 y = (c.ForwardY4 + c.RightY4 * u) + c.UpY4 * w;
    const Float4 z = (c.ForwardZ4 + c.RightZ4 * u) + c.UpZ4 * w;
    const Float4 inv = Float4(1.0f) / Float4::Sqrt((x * x + y * y) + z * z);
    dx = x * inv;
    dy = y * inv;
    dz = z * inv;
}

// How near (× t) a ray must pass a surface to count as grazing it, in pixels of the render
// buffer, and the share of the step limit past which a hit counts as skimming.
constexpr float kStructureGrazePixels = 2.0f;
constexpr float kStructureLongMarch = 0.875f;
// Shading's limits, as InfiniteStructureShading.cpp has them.
constexpr float kStructureCheapNormalBeyond = 0.6f;
constexpr float kStructureDegenerateNormal = 0.0001f;

// Tags of four marched rays (see TraceTag).
void TagStructureRays(const InfiniteStructureEffect::SimdRowContext& c, Float4 dx, Float4 dy, Float4 dz, Float4 t, Float4 hit,
              Float4 nearMiss, uint8_t* tags) {
    using Core::Effects::Params::StructureRepeatMode;
    const InfiniteStructureEffect::Params& r = *c.Record;
    const int hits = hit.MoveMask(), near = nearMiss.MoveMask();
    const int beyond = (Float4(r.MaxDistance) < t).MoveMask();
    alignas(16) int32_t cells[3][4] = {};
    alignas(16) float nearest[4] = {};
    if (hits != 0) {
        Float4 x = Float4(c.CameraPosition.x) + dx * t, y = Float4(c.CameraPosition.y) + dy * t,
               z = Float4(c.CameraPosition.z) + dz * t;
        InfiniteStructureScene::DeformLanes(x, y, z, c.Time, r, c.Frame);
        const float sizes[3] = {r.CellSizeX, r.CellSizeY, r.CellSizeZ};
        const Float4* axes[3] = {&x, &y, &z};
        for (int a = 0; a < 3; ++a) {
            // The cell a point is folded from: copies sit at multiples of the size when tiled,
            // at odd multiples (two sizes apart) when mirrored. A NaN or huge cell gives some
            // bits: only a tag.
            Float4 cell(0.0f);
            if (r.RepeatMode == StructureRepeatMode::Tile)
                cell = Float4::Floor(*axes[a] * Float4(1.0f / sizes[a]) + Float4(0.5f));
            else if (r.RepeatMode != StructureRepeatMode::None)
                cell = Float4::Floor(*axes[a] * Float4(0.5f / sizes[a]));
            _mm_store_si128(reinterpret_cast<__m128i*>(cells[a]), _mm_cvttps_epi32(cell.v));
        }
        SdfOpsSimd::Repeat(x, y, z, r.CellSizeX, r.CellSizeY, r.CellSizeZ, r.RepeatMode);
        const float far = std::numeric_limits<float>::infinity();
        const Float4 first = InfiniteStructureScene::ShapeLanes(x, y, z, r.PrimaryShape, r.PrimaryScale, r.Roundness,
                                                                r.Thickness);
        const Float4 second = r.SecondaryScale > InfiniteStructureScene::kShapeOn
                                  ? InfiniteStructureScene::ShapeLanes(x, y, z, r.SecondaryShape, r.SecondaryScale,
                                                                       r.Roundness, r.Thickness)
                                  : Float4(far);
        const Float4 third = r.TertiaryScale > InfiniteStructureScene::kShapeOn
                                 ? InfiniteStructureScene::ShapeLanes(x, y, z, r.TertiaryShape, r.TertiaryScale,
                                                                      0.5f * r.Roundness, 0.5f * r.Thickness)
                                 : Float4(far);
        Float4 which = Float4::Select(second < first, Float4(1.0f), Float4(0.0f));
        which = Float4::Select(third < Float4::Min(first, second), Float4(2.0f), which);
        which.Store(nearest);
    }
    for (int l = 0; l < 4; ++l) {
        const int bit = 1 << l;
        uint8_t tag;
        if (hits & bit) {
            const uint32_t mixed = (static_cast<uint32_t>(cells[0][l]) * 73856093u) ^
                                   (static_cast<uint32_t>(cells[1][l]) * 19349663u) ^
                                   (static_cast<uint32_t>(cells[2][l]) * 83492791u);
            tag = static_cast<uint8_t>(InfiniteStructureEffect::TagHit | (nearest[l] == 1.0f ? 0x10 : 0) |
                                       (nearest[l] == 2.0f ? 0x20 : 0) | (mixed & 0x0Fu));
        } else {
            tag = beyond & bit ? InfiniteStructureEffect::TagSky : InfiniteStructureEffect::TagStepLimit;
        }
        tags[l] = static_cast<uint8_t>(tag | (near & bit ? kTagNearMiss : 0));
    }
}

// Four marched rays shaded: the normals (CalcNormal's six samples, or CalcNormalCheap's four
// for hits beyond 0.6 × MaxDistance) and Shade's occlusion probes taken through the lane
// scene four rays at a time, the rest of the shading per ray (ShadeLit). A hit's scalar
// shading made nine one-point evaluations, which cost more than its march on a close-up.
void ShadeGroup(const InfiniteStructureEffect::SimdRowContext& c, Float4 dx, Float4 dy, Float4 dz, Float4 t,
                Float4 hit, uint32_t* out) {
    const InfiniteStructureEffect::Params& r = *c.Record;
    alignas(16) float ts[4], xs[4], ys[4], zs[4];
    t.Store(ts);
    dx.Store(xs);
    dy.Store(ys);
    dz.Store(zs);
    const int hits = hit.MoveMask();
    if (hits != 0) {
        const Float4 px = Float4(c.CameraPosition.x) + dx * t, py = Float4(c.CameraPosition.y) + dy * t,
                     pz = Float4(c.CameraPosition.z) + dz * t;
        const auto f = [&c, &r](Float4 x, Float4 y, Float4 z) {
            return InfiniteStructureScene::EvalLanes(x, y, z, c.Time, r, c.Frame);
        };
        const Float4 e(r.NormalEpsilon);
        const Float4 cheap = Float4(kStructureCheapNormalBeyond * r.MaxDistance) < t;
        const int cheapHits = hits & cheap.MoveMask(), fullHits = hits & ~cheapHits;
        Float4 nx(0.0f), ny(0.0f), nz(0.0f);
        if (fullHits != 0) {
            nx = f(px + e, py, pz) - f(px - e, py, pz);
            ny = f(px, py + e, pz) - f(px, py - e, pz);
            nz = f(px, py, pz + e) - f(px, py, pz - e);
        }
        if (cheapHits != 0) {
            const Float4 d1 = f(px + e, py - e, pz - e), d2 = f(px - e, py - e, pz + e),
                         d3 = f(px - e, py + e, pz - e), d4 = f(px + e, py + e, pz + e);
            nx = Float4::Select(cheap, d1 - d2 - d3 + d4, nx);
            ny = Float4::Select(cheap, -d1 - d2 + d3 + d4, ny);
            nz = Float4::Select(cheap, -d1 + d2 - d3 + d4, nz);
        }
        const Float4 length = Float4::Sqrt(nx * nx + ny * ny + nz * nz);
        const Float4 usable = length >= Float4(kStructureDegenerateNormal);
        nx = Float4::Select(usable, nx / length, Float4(0.0f));
        ny = Float4::Select(usable, ny / length, Float4(1.0f));
        nz = Float4::Select(usable, nz / length, Float4(0.0f));
        Float4 ao(1.0f);
        if (fullHits != 0 && r.AoStrength > 0.001f) {
            Float4 occlusion(0.0f);
            for (float h : {0.12f, 0.24f, 0.36f}) {
                const Float4 hv(h);
                occlusion = occlusion + (hv - f(px + nx * hv, py + ny * hv, pz + nz * hv));
            }
            // std::max(0, v): 0 for NaN, as the second operand of the lane max.
            ao = Float4::Select(cheap, ao, Float4::Max(Float4(1.0f) - occlusion * Float4(r.AoStrength), Float4(0.0f)));
        }
        alignas(16) float nxs[4], nys[4], nzs[4], aos[4];
        nx.Store(nxs);
        ny.Store(nys);
        nz.Store(nzs);
        ao.Store(aos);
        for (int l = 0; l < 4; ++l)
            if (hits & (1 << l))
                out[l] = InfiniteStructureEffect::HitPixel({xs[l], ys[l], zs[l]}, ts[l], {nxs[l], nys[l], nzs[l]},
                                                           aos[l], r, c.Fade);
    }
    for (int l = 0; l < 4; ++l)
        if (!(hits & (1 << l)))
            out[l] = InfiniteStructureEffect::ShadeFromMarchResult(c.CameraPosition, {xs[l], ys[l], zs[l]}, ts[l],
                                                                   false, c.Time, r, c.Frame, c.Fade);
}

// Four stored lane masks (0 or all bits) as a lane mask.
Float4 MaskOf(const uint32_t* bits) { return _mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(bits))); }

// The refined trace's scattered rays, marched 4 × N at a time with each lane given the next
// ray as soon as its own stops: a block of rays from far-apart pixels otherwise steps until
// its longest ray ends, with its other lanes idle. Every ray takes exactly the steps of
// MarchLiveLanesGrazing (the same points, t, hit and grazing), so only the order of the work
// changes. Fills ts, hits (all bits for a hit) and nears (grazed, or a hit past the long
// march share of the step limit) for rays 0 … count − 1.
template <int N>
void MarchRefilled(const InfiniteStructureEffect::SimdRowContext& c, int count, const float* dxs, const float* dys,
                   const float* dzs, float* ts, uint32_t* hits, uint32_t* nears) {
    using V = LaneBlock<N>;
    constexpr int kLanes = 4 * N;
    const InfiniteStructureEffect::Params& r = *c.Record;
    const InfiniteStructureScene::LaneConstants constants(c.Time, r, c.Frame);
    const float start = InfiniteStructureEffect::kStartDistance;
    if (c.MaxSteps <= 0) {
        for (int i = 0; i < count; ++i) ts[i] = start, hits[i] = 0, nears[i] = 0;
        return;
    }
    const V ox(c.CameraPosition.x), oy(c.CameraPosition.y), oz(c.CameraPosition.z);
    const V epsilon(r.HitEpsilon), maxDistance(r.MaxDistance), scale(c.StepScale), one(1.0f);
    const V stepLimit(static_cast<float>(c.MaxSteps));
    const V closeness(kStructureGrazePixels * c.TanHalfFov * c.InvRenderHeight);
    const float longMarch = kStructureLongMarch * static_cast<float>(c.MaxSteps);

    // The lanes' state between refills; masks as 0 or all bits.
    alignas(16) float lx[kLanes], ly[kLanes], lz[kLanes], lt[kLanes], lsteps[kLanes], lprevious[kLanes];
    alignas(16) uint32_t lactive[kLanes], lhit[kLanes], lclose[kLanes], lgrazed[kLanes];
    int owner[kLanes];
    int next = 0, owned = 0;
    const auto fill = [&](int l) {
        const bool ray = next < count;
        const int i = ray ? next++ : 0;
        owner[l] = ray ? i : -1;
        owned = ray ? owned | (1 << l) : owned & ~(1 << l);
        lx[l] = dxs[i], ly[l] = dys[i], lz[l] = dzs[i];
        lt[l] = start, lsteps[l] = 0.0f, lprevious[l] = 0.0f;
        lactive[l] = ray ? ~0u : 0u, lhit[l] = 0u, lclose[l] = 0u, lgrazed[l] = 0u;
    };
    for (int l = 0; l < kLanes; ++l) fill(l);

    V dx, dy, dz, t, steps, previous, active, hit, wasClose, grazed;
    const auto load = [&] {
        for (int g = 0; g < N; ++g) {
            dx.g[g] = Float4::Load(lx + 4 * g), dy.g[g] = Float4::Load(ly + 4 * g), dz.g[g] = Float4::Load(lz + 4 * g);
            t.g[g] = Float4::Load(lt + 4 * g), steps.g[g] = Float4::Load(lsteps + 4 * g);
            previous.g[g] = Float4::Load(lprevious + 4 * g);
            active.g[g] = MaskOf(lactive + 4 * g), hit.g[g] = MaskOf(lhit + 4 * g);
            wasClose.g[g] = MaskOf(lclose + 4 * g), grazed.g[g] = MaskOf(lgrazed + 4 * g);
        }
    };
    const auto store = [&] {
        for (int g = 0; g < N; ++g) {
            t.g[g].Store(lt + 4 * g), steps.g[g].Store(lsteps + 4 * g), previous.g[g].Store(lprevious + 4 * g);
            _mm_store_ps(reinterpret_cast<float*>(lactive + 4 * g), active.g[g].v);
            _mm_store_ps(reinterpret_cast<float*>(lhit + 4 * g), hit.g[g].v);
            _mm_store_ps(reinterpret_cast<float*>(lclose + 4 * g), wasClose.g[g].v);
            _mm_store_ps(reinterpret_cast<float*>(lgrazed + 4 * g), grazed.g[g].v);
        }
    };
    load();
    for (;;) {
        V px = dx * t + ox, py = dy * t + oy, pz = dz * t + oz;
        const V dist = InfiniteStructureScene::EvalLanesWith(px, py, pz, constants, r);
        steps = steps + (active & one);
        grazed = grazed | (wasClose & (previous < dist) & active);
        wasClose = wasClose | (active & (dist < closeness * t));
        previous = dist;
        const V newHit = active & (dist < epsilon);
        hit = hit | newHit;
        active = Lanes::AndNot(newHit, active);
        t = Lanes::Select(active, dist * scale + t, t);
        active = Lanes::AndNot(maxDistance < t, active);
        active = active & (steps < stepLimit);
        int running = 0;
        for (int g = 0; g < N; ++g) running |= active.g[g].MoveMask() << (4 * g);
        if (running == owned) continue;
        store();
        for (int l = 0; l < kLanes; ++l) {
            if (!(owned & ~running & (1 << l))) continue;
            const int i = owner[l];
            ts[i] = lt[l];
            hits[i] = lhit[l];
            nears[i] = lgrazed[l] != 0u || (lhit[l] != 0u && longMarch < lsteps[l]) ? ~0u : 0u;
            fill(l);
        }
        if (owned == 0) break;
        load();
    }
}

// Marches 4 × N rays and shades them into out[0 … 4N − 1].
template <int N>
void MarchBlock(const InfiniteStructureEffect::SimdRowContext& c, const LaneBlock<N>& dx, const LaneBlock<N>& dy,
                const LaneBlock<N>& dz, uint32_t* out) {
    using V = LaneBlock<N>;
    const LaneMarchLimits limits{InfiniteStructureEffect::kStartDistance, c.Record->HitEpsilon,
                                 c.Record->MaxDistance, c.StepScale, c.MaxSteps};
    V t, hit;
    const auto scene = [&c](V& px, V& py, V& pz) {
        return InfiniteStructureScene::EvalLanes(px, py, pz, c.Time, *c.Record, c.Frame);
    };
    MarchLanes(scene, c.CameraPosition, dx, dy, dz, limits, t, hit);
    for (int g = 0; g < N; ++g) ShadeGroup(c, dx.g[g], dy.g[g], dz.g[g], t.g[g], hit.g[g], out + 4 * g);
}

// Columns x0 … x0 + 4N − 1 of row y.
template <int N>
void MarchColumns(const InfiniteStructureEffect::SimdRowContext& c, int y, int x0, Float4 w) {
    LaneBlock<N> dx, dy, dz;
    for (int g = 0; g < N; ++g)
        LaneDirections(c, Float4(static_cast<float>(x0 + 4 * g)) + c.LaneOffsets, w, dx.g[g], dy.g[g], dz.g[g]);
    MarchBlock<N>(c, dx, dy, dz, c.OutputPixels + static_cast<size_t>(y) * c.RenderWidth + x0);
}

// The scalar worker's pixel (x, y), as the four-ray rows draw their last columns.
uint32_t ScalarPixel(const InfiniteStructureEffect::SimdRowContext& c, int x, float w) {
    const float u = ColumnFactor(x, c.RenderWidth, c.InvRenderHeight, c.TanHalfFov);
    const SdfVec3 dir = RayDirection(c.Forward, c.Right, c.Up, u, w);
    return InfiniteStructureEffect::TraceAndShade(c.CameraPosition, dir, c.Time, *c.Record, c.Frame, c.StepScale,
                                                  c.Fade);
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
        MarchColumns<kInterleavedGroups>(c, y, x, w);
    for (; x + 4 <= c.RenderWidth; x += 4) MarchColumns<1>(c, y, x, w);
    // The last RenderWidth mod 4 columns: exactly the scalar worker's pixel.
    uint32_t* out = c.OutputPixels + static_cast<size_t>(y) * c.RenderWidth;
    for (; x < c.RenderWidth; ++x) out[x] = ScalarPixel(c, x, wScalar);
}

void InfiniteStructureEffect::TraceBatchOf(const SimdRowContext& c, TraceBatch& b) {
    const int laneColumns = c.RenderWidth - c.RenderWidth % 4;
    int lanes[TraceBatch::kCapacity];
    int n = 0;
    for (int i = 0; i < b.Count; ++i) {
        if (b.Xs[i] < laneColumns) {
            lanes[n++] = i;
            continue;
        }
        b.Colours[i] = ScalarPixel(c, b.Xs[i], RowFactor(b.Ys[i], c.RenderHeight, c.InvRenderHeight, c.TanHalfFov));
        b.Tags[i] = kTagNearMiss;  // never blended from: the scalar march, tagged by nothing
    }
    if (n == 0) return;
    // Rays padded to whole groups of four with copies of the last, whose results are dropped.
    constexpr int kRays = TraceBatch::kCapacity;
    alignas(16) float xs[kRays], ys[kRays], zs[kRays], ts[kRays];
    alignas(16) uint32_t hits[kRays], nears[kRays];
    const int padded = (n + 3) & ~3;
    for (int k = 0; k < padded; k += 4) {
        alignas(16) float columns[4], ws[4];
        for (int j = 0; j < 4; ++j) {
            const int i = lanes[std::min(k + j, n - 1)];
            columns[j] = static_cast<float>(b.Xs[i]);
            ws[j] = RowFactor(b.Ys[i], c.RenderHeight, c.InvRenderHeight, c.TanHalfFov);
        }
        Float4 dx, dy, dz;
        LaneDirections(c, Float4::Load(columns), Float4::Load(ws), dx, dy, dz);
        dx.Store(xs + k);
        dy.Store(ys + k);
        dz.Store(zs + k);
    }
    MarchRefilled<kInterleavedGroups>(c, padded, xs, ys, zs, ts, hits, nears);
    for (int k = 0; k < padded; k += 4) {
        const Float4 dx = Float4::Load(xs + k), dy = Float4::Load(ys + k), dz = Float4::Load(zs + k),
                     t = Float4::Load(ts + k), hit = MaskOf(hits + k), near = MaskOf(nears + k);
        alignas(16) uint32_t colours[4];
        uint8_t tags[4];
        ShadeGroup(c, dx, dy, dz, t, hit, colours);
        TagStructureRays(c, dx, dy, dz, t, hit, near, tags);
        for (int j = 0; j < 4 && k + j < n; ++j) {
            b.Colours[lanes[k + j]] = colours[j];
            b.Tags[lanes[k + j]] = tags[j];
        }
    }
}

InfiniteStructureEffect::SimdRowContext InfiniteStructureEffect::MakeSimdRowContext(
    uint32_t* outputPixels, int renderWidth, int renderHeight, float invRenderHeight, float tanHalfFov,
    SdfVec3 cameraPosition, SdfVec3 forward, SdfVec3 right, SdfVec3 up, float time, const Params& p,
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
    return c;
}

void InfiniteStructureEffect::RenderRowsSimd(uint32_t* outputPixels, int renderWidth, int renderHeight,
                                             float invRenderHeight, float tanHalfFov, SdfVec3 cameraPosition,
                                             SdfVec3 forward, SdfVec3 right, SdfVec3 up, float time, const Params& p,
                                             const FrameConstants& frame, float stepScale, float fade) {
    const SimdRowContext c = MakeSimdRowContext(outputPixels, renderWidth, renderHeight, invRenderHeight, tanHalfFov,
                                                cameraPosition, forward, right, up, time, p, frame, stepScale, fade);
    Rendering::ParallelRender::For(renderHeight, [&c](int start, int end) {
        for (int y = start; y < end; ++y) RenderRowSimd(c, y);
    });
}

// The refined trace against the exact (scalar) path, the kernel-agreement bench's 60 frames
// (t = 1 … 2 s, 1280×720): pixels differing / worst channel / over 8 levels / over 24.
//   member defaults       4.9 % /  81 /    104 /    27     alien tunnel      2.5 % /  15 /  73 / 0
//   1 organic blob field  6.5 % /  85 /    391 /   162     4 biomechanical   2.3 % /  17 /  20 / 0
//   2 crystal lattice     4.2 % / 185 /  3 153 / 1 210     5 hybrid          3.2 % / 113 / 702 / 103
//   6 organic mesh       24.8 % / 198 / 34 847 / 7 487     7 psychedelic     0.26 % / 76 / 1 012 / 274
//   the shipped scene's lattice 4.2 % / 189 / 2 991 / 1 141 and tunnel 2.7 % / 15 / 85 / 0; the veils
//   scene at the end of its twist envelope 0.27 % / 140 / 4 993 / 1 326.
// Nearly every differing pixel is a level or two off (rounded means of smooth shading); the
// rest are single pixels on silhouettes and edges. The organic mesh's lattice is the hard
// case: the four-ray rows alone (every pixel traced) already put 1 684 pixels over 8 levels
// in its first 10 frames, the refined trace 6 091 (44 % of its pixels traced, every other
// preset 8-13 %). Side by side (the most-different frames whole, and 5× close-ups around
// the worst pixels of the lattice and the mesh) no difference shows: the rims of the
// octahedra's edges and the struts' highlights are kept; the mesh's far, fogged struts
// brightened eightfold are all there, a few of their pixels blocky where they are blended.
const int InfiniteStructureEffect::kRefineTolerance = 8;
const int InfiniteStructureEffect::kRefineCoarseTolerance = 2;

} // namespace Orvanti::Effects::Sources
