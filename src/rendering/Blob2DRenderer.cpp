/*
 * Accumulates soft blobs and horizontal spans into a field plane and a weight plane sized to the
 * frame, then turns them into pixels. Begin sizes or clears the planes. AddBlob, AddSpanRow and
 * AddSpanRows add a (1 − d²/r²)³ falloff and grow a dirty rectangle that bounds every touched
 * cell. Resolve then draws filled or outlined shapes, or CompositeMask blends a source into a
 * destination where the field passes a threshold, and both read only that rectangle. The fill
 * resolve zeroes what it reads; the outline and mask paths keep the planes and record the
 * rectangle so the next Begin clears just that area.
 */
#include "rendering/Blob2DRenderer.h"

#include <algorithm>
#include <cmath>

#include "core/ColorKit.h"
#include "core/Float4.h"
#include "core/Numeric.h"
#include "rendering/ParallelRender.h"
#include "rendering/SimdSwitch.h"

namespace Orvanti::Effects::Sources {

using Core::Num::ToInt;
using Rendering::FrameBuffer;
using Rendering::ParallelRender;

namespace {

// min(limit, ceil(edge) + 1): the ceiling saturates for huge or infinite edges, and the
// + 1 is taken in 64 bits so that saturation cannot overflow.
inline int EndBefore(int limit, float edge) {
    // The result is exclusive. For edge 10.2 the ceiling is 11 and the end is 12, so column 11 is
    // still visited.
    return static_cast<int>(std::min<int64_t>(limit, static_cast<int64_t>(Core::Num::CeilToInt(edge)) + 1));
}

// The smoothstep polynomial 3c² − 2c³ maps 0 to 0, 0.5 to 0.5 and 1 to 1 with flat ends.
inline float Smooth(float c) { return c * c * (3.0f - 2.0f * c); }

inline int Alpha8(float a) { return std::min(255, ToInt(a * 255.0f + 0.5f)); }

// Writes one resolved pixel: added onto the target, or replacing it whole.
inline void WritePixel(uint32_t& p, int r8, int g8, int b8, int a8, bool additive) {
    // Colour is scaled by alpha out of 255 and added with saturation. For red 200, r8 100 and a8
    // 128 the addition is 100 × 128 / 255 = 50, which gives 250. Alpha adds a8 straight and is
    // capped at 255 the same way.
    if (additive) {
        const int r = std::min(255, static_cast<int>((p >> 16) & 255u) + r8 * a8 / 255);
        const int g = std::min(255, static_cast<int>((p >> 8) & 255u) + g8 * a8 / 255);
        const int b = std::min(255, static_cast<int>(p & 255u) + b8 * a8 / 255);
        const int a = std::min(255, static_cast<int>(p >> 24) + a8);
        p = static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
            static_cast<uint32_t>(b);
    } else {
        // The replacing form ignores the old pixel entirely and writes the unweighted colour with
        // a8 as alpha.
        p = static_cast<uint32_t>(a8) << 24 | static_cast<uint32_t>(r8) << 16 | static_cast<uint32_t>(g8) << 8 |
            static_cast<uint32_t>(b8);
    }
}

// Source over destination with weight k (0..256); k = 0 gives the destination back.
inline uint32_t MaskBlend(uint32_t dp, uint32_t sp, uint32_t k) {
    // The weights are out of 256. With k 128, source red 200 and destination red 0, red becomes
    // 25600 >> 8 = 100. Alpha grows by k, capped at 255.
    const uint32_t ik = 256u - k;
    const uint32_t red = (((sp >> 16) & 255u) * k + ((dp >> 16) & 255u) * ik) >> 8;
    const uint32_t green = (((sp >> 8) & 255u) * k + ((dp >> 8) & 255u) * ik) >> 8;
    const uint32_t blue = ((sp & 255u) * k + (dp & 255u) * ik) >> 8;
    return std::min(255u, (dp >> 24) + k) << 24 | red << 16 | green << 8 | blue;
}

// Four pixels at a time from x while they fit before end; returns where the scalar tail
// starts. Pixels the scalar form skips get weight 0, which leaves them exactly as they were.
int MaskRowSimd(const float* field, uint32_t* d, const uint32_t* s, int x, int end, float threshold,
                float softness, float opacity) {
    using Core::Float4;
    using Core::Int4;
    const Float4 th(threshold), soft(softness), op(opacity), one(1.0f), two(2.0f), three(3.0f), c256(256.0f);
    const Int4 i1(1), i255(255), i256(256);
    for (; x + 4 <= end; x += 4) {
        const Float4 f = Float4::Load(field + x);
        const Float4 inside = f > th;
        // A group with no lane above the threshold is skipped before any pixel is loaded.
        if (inside.MoveMask() == 0) continue;
        const Float4 c = Float4::Min(one, (f - th) / soft);
        // k is the smoothstepped coverage times opacity, in 256ths and truncated, as in the scalar
        // loop.
        const Int4 k = TruncateToInt(c * c * (three - two * c) * op * c256);
        // Lanes that are not above the threshold, or whose k is 1 or less, are masked out just as
        // the scalar loop skips them.
        const Int4 valid = Int4(_mm_and_si128(FloatToBits(inside).v, _mm_cmpgt_epi32(k.v, i1.v)));
        const Int4 sp(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x)));
        // The source alpha scales the weight, so k 256 with alpha 128 gives 128. Masked lanes end
        // at 0, and MaskBlend with 0 keeps their channels and alpha unchanged.
        const Int4 kk = ((Int4::Min(k, i256) * sp.ShiftRightLogical(24)).ShiftRightLogical(8)) & valid;
        // Four zero weights would store the same pixels back, so the load and store are skipped.
        if (_mm_testz_si128(kk.v, kk.v)) continue;
        const Int4 dp(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x)));
        const Int4 ik = i256 - kk;
        const auto channel = [&](int shift) {
            return ((sp.ShiftRightLogical(shift) & i255) * kk + (dp.ShiftRightLogical(shift) & i255) * ik)
                .ShiftRightLogical(8);
        };
        const Int4 alpha = Int4::Min(dp.ShiftRightLogical(24) + kk, i255);
        const Int4 out = alpha.ShiftLeft(24) | channel(16).ShiftLeft(16) | channel(8).ShiftLeft(8) | channel(0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), out.v);
    }
    return x;
}

} // namespace

int Blob2DRenderer::ToByte(float value) { return Core::ColorKit::UnitToByteRoundedHalfUp(value); }

void Blob2DRenderer::Begin(int width, int height) {
    // Negative sizes count as an empty frame.
    width = std::max(width, 0);
    height = std::max(height, 0);
    const size_t needed = static_cast<size_t>(width) * static_cast<size_t>(height);
    // At an unchanged size the planes are kept and only the rectangle recorded by RecordPrevious
    // is zeroed. Cells outside it are assumed to be zero already.
    if (width == Width && height == Height && FieldPlane.size() >= needed) {
        // An empty or reset previous rectangle (max not past min) needs no clearing.
        if (PrevMaxX > PrevMinX)
            ParallelRender::RowRanges(PrevMaxY - PrevMinY, [this](int start, int end) {
                for (int y = PrevMinY + start; y < PrevMinY + end; ++y) {
                    const size_t from = static_cast<size_t>(y) * Width + PrevMinX;
                    const size_t to = static_cast<size_t>(y) * Width + PrevMaxX;
                    std::fill(FieldPlane.begin() + from, FieldPlane.begin() + to, 0.0f);
                    std::fill(WeightPlane.begin() + from, WeightPlane.begin() + to, 0.0f);
                }
            });
    } else {
        // A new size reallocates both planes as zeros, so there is nothing previous left to clear.
        FieldPlane.assign(needed, 0.0f);
        WeightPlane.assign(needed, 0.0f);
        Width = width;
        Height = height;
        PrevMinX = PrevMinY = PrevMaxX = PrevMaxY = 0;
    }
    // The dirty rectangle starts inverted, with min at the size and max at 0, so the first
    // GrowDirty sets it exactly.
    DirtyMinX = width;
    DirtyMinY = height;
    DirtyMaxX = 0;
    DirtyMaxY = 0;
}

// The max corners are exclusive, as in EndBefore.
void Blob2DRenderer::GrowDirty(int x0, int y0, int x1, int y1) {
    DirtyMinX = std::min(DirtyMinX, x0);
    DirtyMinY = std::min(DirtyMinY, y0);
    DirtyMaxX = std::max(DirtyMaxX, x1);
    DirtyMaxY = std::max(DirtyMaxY, y1);
}

void Blob2DRenderer::RecordPrevious() {
    PrevMinX = DirtyMinX;
    PrevMinY = DirtyMinY;
    PrevMaxX = DirtyMaxX;
    PrevMaxY = DirtyMaxY;
}

void Blob2DRenderer::AddBlob(float x, float y, float radius, float strength, float weight) {
    // The negated comparisons reject NaN as well as blobs of half a pixel or less and zero or
    // negative strength.
    if (!(radius > 0.5f) || !(strength > 0.0f)) return;
    // The circle's bounding box is clipped to the plane, and a blob wholly outside adds nothing
    // and leaves the dirty rectangle alone.
    const int x0 = std::max(0, Core::Num::FloorToInt(x - radius));
    const int x1 = EndBefore(Width, x + radius);
    const int y0 = std::max(0, Core::Num::FloorToInt(y - radius));
    const int y1 = EndBefore(Height, y + radius);
    if (x0 >= x1 || y0 >= y1) return;
    GrowDirty(x0, y0, x1, y1);
    // k = 1/r² makes q = 1 − d²/r², which is positive only inside the radius. With r 10 and d 5, q
    // is 0.75 and the cell gains 0.42 × strength.
    const float k = 1.0f / (radius * radius);
    const bool simd = Rendering::UseSimdKernels;
    for (int j = y0; j < y1; ++j) {
        const float dy = static_cast<float>(j) - y;
        const float dy2 = dy * dy;
        float* field = FieldPlane.data() + static_cast<size_t>(j) * Width;
        float* weights = WeightPlane.data() + static_cast<size_t>(j) * Width;
        int i = x0;
        if (simd) {
            // Four columns at a time, the same float operations per lane; lanes outside the
            // radius add exactly 0.
            using Core::Float4;
            const Float4 x4(x), dy4(dy2), k4(k), one(1.0f), zero(0.0f), s4(strength), w4(weight);
            for (; i + 4 <= x1; i += 4) {
                const float fi = static_cast<float>(i);
                // The lanes hold columns i to i + 3, and the row's dy² is shared by all of them.
                const Float4 dx = Float4(fi, fi + 1.0f, fi + 2.0f, fi + 3.0f) - x4;
                const Float4 q = one - (dx * dx + dy4) * k4;
                const Float4 inside = q > zero;
                const Float4 v = s4 * q * q * q;
                (Float4::Load(field + i) + Float4::Select(inside, v, zero)).Store(field + i);
                (Float4::Load(weights + i) + Float4::Select(inside, v * w4, zero)).Store(weights + i);
            }
        }
        for (; i < x1; ++i) {
            const float dx = static_cast<float>(i) - x;
            const float q = 1.0f - (dx * dx + dy2) * k;
            if (q > 0.0f) {
                const float v = strength * q * q * q;
                field[i] += v;
                // The weight plane sums v × weight, so weight over field later gives the
                // field-weighted mean weight at the cell.
                weights[i] += v * weight;
            }
        }
    }
}

bool Blob2DRenderer::SpanColumns(int row, float& x0, float& x1, float radius, float strength, float& weight0,
                                 float& weight1, int& xs, int& xe) const {
    // The unsigned cast sends negative rows past Height, so they are rejected too, along with tiny
    // radii, non-positive strength and NaN.
    if (static_cast<unsigned>(row) >= static_cast<unsigned>(Height) || !(radius > 0.25f) || !(strength > 0.0f)) return false;
    // The endpoints are put in order and the weights travel with them, so weight0 always belongs
    // to the left end.
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(weight0, weight1);
    }
    xs = std::max(0, Core::Num::FloorToInt(x0 - radius));
    xe = EndBefore(Width, x1 + radius);
    return xs < xe;
}

// Each column's distance is to the nearest point of the segment [x0, x1], and is 0 between the
// ends. The row therefore gets a flat-topped, horizontal capsule slice. Weight runs linearly from
// weight0 to weight1 along the segment.
void Blob2DRenderer::AddSpanPixels(int row, float x0, float x1, float radius, float strength, float weight0,
                                   float weight1, int xs, int xe) {
    const float k = 1.0f / (radius * radius);
    // For spans under 1e-4 wide, s is 0, so t stays 0 and the whole span uses weight0.
    const float s = x1 - x0 > 1e-4f ? 1.0f / (x1 - x0) : 0.0f;
    const size_t base = static_cast<size_t>(row) * Width;
    float* field = FieldPlane.data() + base;
    float* weights = WeightPlane.data() + base;
    int i = xs;
    if (Rendering::UseSimdKernels) {
        // Four columns at a time, the same float operations per lane (the ternaries and
        // std::clamp as selects, NaN lanes included); lanes outside the radius keep their
        // cells as they were.
        using Core::Float4;
        const Float4 x04(x0), x14(x1), k4(k), s4(s), strength4(strength), w0(weight0), dw(weight1 - weight0),
            one(1.0f), zero(0.0f);
        for (; i + 4 <= xe; i += 4) {
            const float f0 = static_cast<float>(i);
            const Float4 fi(f0, f0 + 1.0f, f0 + 2.0f, f0 + 3.0f);
            const Float4 d = Float4::Select(fi < x04, x04 - fi, Float4::Select(fi > x14, fi - x14, zero));
            const Float4 q = one - d * d * k4;
            const Float4 outside = q <= zero;
            // A mask of 15 means all four lanes are outside, and none of them changes.
            if (outside.MoveMask() == 15) continue;
            const Float4 v = strength4 * q * q * q;
            const Float4 u = (fi - x04) * s4;
            // The nested selects are std::clamp, lane by lane, and t is held to [0, 1] beyond the
            // ends.
            const Float4 t = Float4::Select(u < zero, zero, Float4::Select(one < u, one, u));
            const Float4 f = Float4::Load(field + i), w = Float4::Load(weights + i);
            Float4::Select(outside, f, f + v).Store(field + i);
            Float4::Select(outside, w, w + (w0 + t * dw) * v).Store(weights + i);
        }
    }
    for (; i < xe; ++i) {
        const float fi = static_cast<float>(i);
        const float d = fi < x0 ? x0 - fi : (fi > x1 ? fi - x1 : 0.0f);
        const float q = 1.0f - d * d * k;
        if (q <= 0.0f) continue;
        const float v = strength * q * q * q;
        const float t = std::clamp((fi - x0) * s, 0.0f, 1.0f);
        field[i] += v;
        weights[i] += (weight0 + t * (weight1 - weight0)) * v;
    }
}

void Blob2DRenderer::AddSpanRow(int row, float x0, float x1, float radius, float strength, float weight0,
                                float weight1) {
    // A row outside the plane, or a span clipped to nothing, changes neither the planes nor the
    // dirty rectangle.
    int xs = 0, xe = 0;
    if (!SpanColumns(row, x0, x1, radius, strength, weight0, weight1, xs, xe)) return;
    GrowDirty(xs, row, xe, row + 1);
    AddSpanPixels(row, x0, x1, radius, strength, weight0, weight1, xs, xe);
}

void Blob2DRenderer::AddSpanRows(int firstRow, int rows, int bars, const SpanRow* spans) {
    if (rows <= 0 || bars <= 0) return;
    // The layout is bar-major: spans[j × rows + i] is bar j's span on row firstRow + i. With 3
    // rows, bar 1's third row is index 5.
    const size_t stride = static_cast<size_t>(rows);
    // The dirty rectangle first (shared), then the rows' pixels (each row its own).
    for (int j = 0; j < bars; ++j)
        for (int i = 0; i < rows; ++i) {
            // SpanColumns swaps endpoints in place, so it works on a copy of the const input.
            SpanRow sp = spans[static_cast<size_t>(j) * stride + static_cast<size_t>(i)];
            int xs = 0, xe = 0;
            if (SpanColumns(firstRow + i, sp.X0, sp.X1, sp.Radius, sp.Strength, sp.Weight0, sp.Weight1, xs, xe))
                GrowDirty(xs, firstRow + i, xe, firstRow + i + 1);
        }
    struct Job {
        Blob2DRenderer* self;
        const SpanRow* spans;
        int firstRow, rows, bars;
    } job{this, spans, firstRow, rows, bars};
    // Workers split the rows, and each row's bars are added in bar order. A cell is only ever
    // written by the worker that owns its row, so the passes need no locking. The dirty rectangle
    // is shared and was grown beforehand.
    ParallelRender::RowRanges(rows, [&job](int start, int end) {
        for (int i = start; i < end; ++i)
            for (int j = 0; j < job.bars; ++j) {
                SpanRow sp = job.spans[static_cast<size_t>(j) * static_cast<size_t>(job.rows) + static_cast<size_t>(i)];
                int xs = 0, xe = 0;
                const int row = job.firstRow + i;
                if (job.self->SpanColumns(row, sp.X0, sp.X1, sp.Radius, sp.Strength, sp.Weight0, sp.Weight1, xs, xe))
                    job.self->AddSpanPixels(row, sp.X0, sp.X1, sp.Radius, sp.Strength, sp.Weight0, sp.Weight1, xs, xe);
            }
    });
}

namespace {

struct FillJob {
    const Blob2DResolveStyle* style;
    uint32_t* pixels;
    float softness, coreRange, rimSpan, opacity, shadeMin;
    bool shading;
};

// One filled pixel; the scalar path and the 4-lane path's row tails.
inline void FillPixel(const FillJob& job, float f, float weight, uint32_t& out) {
    const Blob2DResolveStyle& st = *job.style;
    if (!(f > st.Threshold)) return;
    const float e = f - st.Threshold;
    const float a = Smooth(std::min(1.0f, e / job.softness)) * job.opacity;
    if (a <= 0.002f) return;
    const float l = std::min(1.0f, e / job.coreRange);
    float cr = st.EdgeR + (st.CoreR - st.EdgeR) * l;
    float cg = st.EdgeG + (st.CoreG - st.EdgeG) * l;
    float cb = st.EdgeB + (st.CoreB - st.EdgeB) * l;
    if (job.shading) {
        // weight / f is the field-weighted mean weight of the blobs at this cell. At shadeMin 0.4,
        // a mean of 0 gives a factor of 0.4 and a mean of 1 leaves the colour as it is.
        const float w = std::clamp(weight / f, 0.0f, 1.0f);
        const float s = job.shadeMin + w * (1.0f - job.shadeMin);
        cr *= s;
        cg *= s;
        cb *= s;
    }
    if (st.Rim != 0.0f) {
        // The rim adds the most at the threshold and fades linearly to nothing at rimSpan above
        // it.
        const float q = e / job.rimSpan;
        if (q < 1.0f) {
            const float add = st.Rim * (1.0f - q);
            cr += add;
            cg += add;
            cb += add;
        }
    }
    // The kit's inline form: an out-of-line call cost a sixth of the resolve.
    using Core::ColorKit::UnitToByteRoundedHalfUp;
    WritePixel(out, UnitToByteRoundedHalfUp(cr), UnitToByteRoundedHalfUp(cg), UnitToByteRoundedHalfUp(cb), Alpha8(a),
               st.Additive);
}

// Four pixels at a time from x while they fit before end, the same float operations per
// lane as FillPixel (std::min and std::clamp written as the selects they are, so NaN lanes
// land where the scalar form puts them); returns where the scalar tail starts.
int FillRowSimd(const FillJob& job, const float* field, const float* weights, uint32_t* out, int x, int end) {
    using Core::Float4;
    using Core::Int4;
    using Core::BitsToFloat;
    using Core::FloatToBits;
    const Blob2DResolveStyle& st = *job.style;
    const Float4 th(st.Threshold), soft(job.softness), core(job.coreRange), rimSpan(job.rimSpan), op(job.opacity),
        shadeMin(job.shadeMin), shadeSpan(1.0f - job.shadeMin), rim(st.Rim), one(1.0f), two(2.0f), three(3.0f),
        zero(0.0f), low(0.002f);
    const Float4 edgeR(st.EdgeR), edgeG(st.EdgeG), edgeB(st.EdgeB), rampR(st.CoreR - st.EdgeR),
        rampG(st.CoreG - st.EdgeG), rampB(st.CoreB - st.EdgeB);
    const bool rims = st.Rim != 0.0f;
    const auto minOne = [&](Float4 v) { return Float4::Select(v < one, v, one); };
    for (; x + 4 <= end; x += 4) {
        const Float4 f = Float4::Load(field + x);
        const Float4 inside = f > th;
        if (inside.MoveMask() == 0) continue;
        const Float4 e = f - th;
        const Float4 c = minOne(e / soft);
        const Float4 a = c * c * (three - two * c) * op;
        // drawn keeps the lanes that are inside and whose alpha is above 0.002, matching
        // FillPixel's two early returns.
        const Float4 drawn = BitsToFloat(_mm_andnot_si128(FloatToBits(a <= low).v, FloatToBits(inside).v));
        if (drawn.MoveMask() == 0) continue;
        const Float4 l = minOne(e / core);
        Float4 cr = edgeR + rampR * l, cg = edgeG + rampG * l, cb = edgeB + rampB * l;
        if (job.shading) {
            const Float4 wf = Float4::Load(weights + x) / f;
            const Float4 w = Float4::Select(wf < zero, zero, Float4::Select(one < wf, one, wf));
            const Float4 s = shadeMin + w * shadeSpan;
            cr = cr * s;
            cg = cg * s;
            cb = cb * s;
        }
        if (rims) {
            const Float4 q = e / rimSpan;
            const Float4 add = rim * (one - q);
            const Float4 near = q < one;
            cr = Float4::Select(near, cr + add, cr);
            cg = Float4::Select(near, cg + add, cg);
            cb = Float4::Select(near, cb + add, cb);
        }
        using Core::ColorKit::UnitToByteRoundedHalfUp;
        const Int4 r8 = UnitToByteRoundedHalfUp(cr), g8 = UnitToByteRoundedHalfUp(cg),
                   b8 = UnitToByteRoundedHalfUp(cb), a8 = UnitToByteRoundedHalfUp(a);
        const Int4 old(_mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x)));
        Int4 pixel;
        if (st.Additive) {
            // c × a / 255 for c × a ≤ 255²: (n × 0x8081) >> 23 is n / 255 over that range.
            const Int4 i255(255), k(0x8081);
            const auto channel = [&](Int4 c8, int shift) {
                const Int4 added = (old.ShiftRightLogical(shift) & i255) + (c8 * a8 * k).ShiftRightLogical(23);
                return Int4::Min(i255, added).ShiftLeft(shift);
            };
            pixel = Int4::Min(i255, old.ShiftRightLogical(24) + a8).ShiftLeft(24) | channel(r8, 16) |
                    channel(g8, 8) | channel(b8, 0);
        } else {
            pixel = a8.ShiftLeft(24) | r8.ShiftLeft(16) | g8.ShiftLeft(8) | b8;
        }
        // Lanes that are not drawn get their old pixel back, so the store writes the same bytes
        // the scalar form would.
        const Int4 written = FloatToBits(Float4::Select(drawn, BitsToFloat(pixel), BitsToFloat(old)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), written.v);
    }
    return x;
}

} // namespace

void Blob2DRenderer::Resolve(FrameBuffer& target, const Blob2DResolveStyle& style) {
    if (!HasContent()) return;
    // The rectangle is recorded before any early return, so cells added this frame are still
    // cleared by the next Begin even when nothing gets drawn.
    RecordPrevious();
    // The planes are indexed at our own stride; a target of another size would be written
    // out of bounds, so it is left alone.
    if (target.Width != Width || target.Height != Height) return;
    const float opacity = Core::Num::Clamp(style.Opacity, 0.0f, 1.0f);
    // Zero or negative opacity draws nothing, and the negated test also turns away NaN.
    if (!(opacity > 0.0f)) return;
    // A positive OutlineWidth switches to the outline resolve, which leaves the planes uncleared.
    if (style.OutlineWidth > 0.0f) {
        ResolveOutline(target, style, DirtyMinX, DirtyMinY, DirtyMaxX, DirtyMaxY, opacity);
        return;
    }
    struct Job {
        Blob2DRenderer* self;
        FillJob fill;
        bool simd;
    } job{this,
          {&style, target.Data(), std::max(1e-4f, style.Softness), std::max(1e-4f, style.CoreRange), 0.0f, opacity,
           style.ShadeMin > 0.0f ? style.ShadeMin : 1.0f, false},
          Rendering::UseSimdKernels};
    // The rim span is relative to the core range. RimRange 0.5 with CoreRange 0.2 gives a rim 0.1
    // above the threshold.
    job.fill.rimSpan = std::max(1e-4f, style.RimRange) * job.fill.coreRange;
    job.fill.shading = job.fill.shadeMin < 0.999f;
    // Workers split the dirty rows, and each one writes only its own rows of the target and of
    // both planes.
    ParallelRender::RowRanges(DirtyMaxY - DirtyMinY, [&job](int start, int end) {
        Blob2DRenderer& r = *job.self;
        const int x0 = r.DirtyMinX, x1 = r.DirtyMaxX;
        for (int y = r.DirtyMinY + start; y < r.DirtyMinY + end; ++y) {
            const size_t row = static_cast<size_t>(y) * r.Width;
            float* field = r.FieldPlane.data() + row;
            float* weights = r.WeightPlane.data() + row;
            uint32_t* out = job.fill.pixels + row;
            int x = x0;
            if (job.simd) x = FillRowSimd(job.fill, field, weights, out, x, x1);
            for (; x < x1; ++x) FillPixel(job.fill, field[x], weights[x], out[x]);
            // Each pixel read only its own cells: the row is cleared while it is still in
            // cache, which spares the next Begin a pass over both planes.
            std::fill(field + x0, field + x1, 0.0f);
            std::fill(weights + x0, weights + x1, 0.0f);
        }
    });
    // The fill pass zeroed the whole dirty rectangle, so there is nothing left for the next Begin
    // to clear.
    PrevMinX = PrevMinY = PrevMaxX = PrevMaxY = 0;
    DirtyMinX = Width;
    DirtyMinY = Height;
    DirtyMaxX = DirtyMaxY = 0;
}

namespace {

struct OutlineJob {
    const Blob2DRenderer* self;
    const Blob2DResolveStyle* style;
    uint32_t* pixels;
    int x0, y0, x1;
    float halfWidth, soft, fill, opacity;
    int band[3], fillColour[3];
    bool simd;
};

// One pixel of the outline; the row pointers are the pixel's row and its clamped neighbours.
inline void OutlinePixel(const OutlineJob& job, const float* up, const float* cur, const float* down, uint32_t* out,
                         int x) {
    // Central differences of the field give the gradient, with neighbours clamped at the plane's
    // edges. |g| / n is then a first-order estimate of the distance in pixels to the threshold
    // contour.
    const int w = job.self->Width;
    const float g = cur[x] - job.style->Threshold;
    const float gx = (cur[std::min(x + 1, w - 1)] - cur[std::max(x - 1, 0)]) * 0.5f;
    const float gy = (down[x] - up[x]) * 0.5f;
    const float n = std::sqrt(gx * gx + gy * gy);
    float t = 0.0f;
    // t is 1 within halfWidth of the contour and falls to 0 over soft pixels further out. With
    // halfWidth 1, soft 1 and a distance of 1.5, t is 0.5. A flat field, with n at 1e-7 or less,
    // gets no band.
    if (n > 1e-7f) t = std::min(1.0f, (job.halfWidth + job.soft - std::fabs(g) / n) / job.soft);
    const int* colour;
    float coverage;
    if (t > 0.002f) {
        colour = job.band;
        coverage = t;
    } else if (job.fill > 0.0f && g > 0.0f) {
        colour = job.fillColour;
        coverage = job.fill;
    } else {
        return;
    }
    const float a = coverage * job.opacity;
    if (a <= 0.002f) return;
    WritePixel(out[x], colour[0], colour[1], colour[2], Alpha8(a), job.style->Additive);
}

// Four interior pixels at a time (both horizontal neighbours inside the row), the same
// float operations per lane; the few pixels that get written are written one by one.
int OutlineRowSimd(const OutlineJob& job, const float* up, const float* cur, const float* down, uint32_t* out, int x,
                   int end) {
    using Core::Float4;
    // The caller keeps x at 1 or more and end at Width − 1 or less, so the x − 1 and x + 4 reads
    // stay inside the row.
    const Float4 th(job.style->Threshold), half(0.5f), tiny(1e-7f), reach(job.halfWidth + job.soft),
        soft(job.soft), one(1.0f), zero(0.0f), low(0.002f), fill(job.fill), op(job.opacity);
    const bool fills = job.fill > 0.0f;
    for (; x + 4 <= end; x += 4) {
        const Float4 g = Float4::Load(cur + x) - th;
        const Float4 gx = (Float4::Load(cur + x + 1) - Float4::Load(cur + x - 1)) * half;
        const Float4 gy = (Float4::Load(down + x) - Float4::Load(up + x)) * half;
        const Float4 n = Float4::Sqrt(gx * gx + gy * gy);
        const Float4 raw = (reach - Float4::Abs(g) / n) / soft;
        // Lanes with a near-zero gradient are forced to 0 here, as the scalar form skips them. The
        // division above may have produced infinity or NaN in those lanes.
        const Float4 t = Float4::Select(n > tiny, Float4::Select(raw < one, raw, one), zero);
        const Float4 band = t > low;
        Float4 drawn = band;
        if (fills) drawn = drawn | (g > zero);
        // Band lanes use their coverage t and the others use the fill coverage, both times
        // opacity.
        const Float4 a = Float4::Select(band, t, fill) * op;
        int lanes = (drawn & (a > low)).MoveMask();
        if (lanes == 0) continue;
        alignas(16) float av[4];
        a.Store(av);
        const int bandLanes = band.MoveMask();
        for (; lanes != 0; lanes &= lanes - 1) {
            // Each pass takes the lowest set lane, and lanes &= lanes − 1 then clears it.
            const int lane = __builtin_ctz(static_cast<unsigned>(lanes));
            const int* colour = (bandLanes >> lane) & 1 ? job.band : job.fillColour;
            WritePixel(out[x + lane], colour[0], colour[1], colour[2], Alpha8(av[lane]), job.style->Additive);
        }
    }
    return x;
}

} // namespace

void Blob2DRenderer::ResolveOutline(FrameBuffer& target, const Blob2DResolveStyle& style, int x0, int y0, int x1,
                                    int y1, float opacity) {
    // The half-width has a floor of 0.05 and the softness a floor of 0.01, so t's division stays
    // finite. The band takes the edge colour and the inside takes the fill colour, both converted
    // to bytes once.
    const OutlineJob job{this, &style, target.Data(), x0, y0, x1, std::max(0.05f, style.OutlineWidth * 0.5f),
                         std::max(0.01f, style.OutlineSoftness), Core::Num::Clamp(style.Fill, 0.0f, 1.0f), opacity,
                         {ToByte(style.EdgeR), ToByte(style.EdgeG), ToByte(style.EdgeB)},
                         {ToByte(style.FillR), ToByte(style.FillG), ToByte(style.FillB)},
                         Rendering::UseSimdKernels};
    ParallelRender::RowRanges(y1 - y0, [&job](int start, int end) {
        const Blob2DRenderer& r = *job.self;
        const float* F = r.FieldPlane.data();
        for (int y = job.y0 + start; y < job.y0 + end; ++y) {
            const float* cur = F + static_cast<size_t>(y) * r.Width;
            const float* up = F + static_cast<size_t>(std::max(y - 1, 0)) * r.Width;
            const float* down = F + static_cast<size_t>(std::min(y + 1, r.Height - 1)) * r.Width;
            uint32_t* out = job.pixels + static_cast<size_t>(y) * r.Width;
            int x = job.x0;
            // Column 0 has no left neighbour in the row, so it is done by the scalar form, which
            // clamps.
            for (; x < job.x1 && x < 1; ++x) OutlinePixel(job, up, cur, down, out, x);
            if (job.simd) x = OutlineRowSimd(job, up, cur, down, out, x, std::min(job.x1, r.Width - 1));
            // The tail covers the remaining columns, including the last one, whose right neighbour
            // is clamped.
            for (; x < job.x1; ++x) OutlinePixel(job, up, cur, down, out, x);
        }
    });
}

void Blob2DRenderer::CompositeMask(FrameBuffer& destination, const FrameBuffer& source, float threshold,
                                   float softness, float opacity) {
    if (!HasContent()) return;
    // The mask cells are indexed at the planes' stride, so both frames must match the planes'
    // size.
    if (destination.Width != Width || destination.Height != Height || source.Width != Width ||
        source.Height != Height)
        return;
    RecordPrevious();
    opacity = Core::Num::Clamp(opacity, 0.0f, 1.0f);
    if (!(opacity > 0.0f)) return;
    struct Job {
        const Blob2DRenderer* self;
        uint32_t* d;
        const uint32_t* s;
        float threshold, softness, opacity;
        bool simd;
    } job{this, destination.Data(), source.Data(), threshold, std::max(1e-4f, softness), opacity,
          Rendering::UseSimdKernels};
    ParallelRender::RowRanges(DirtyMaxY - DirtyMinY, [&job](int start, int end) {
        const Blob2DRenderer& r = *job.self;
        for (int y = r.DirtyMinY + start; y < r.DirtyMinY + end; ++y) {
            const size_t row = static_cast<size_t>(y) * r.Width;
            const float* field = r.FieldPlane.data() + row;
            uint32_t* d = job.d + row;
            const uint32_t* s = job.s + row;
            int x = r.DirtyMinX;
            if (job.simd) x = MaskRowSimd(field, d, s, x, r.DirtyMaxX, job.threshold, job.softness, job.opacity);
            for (; x < r.DirtyMaxX; ++x) {
                const float f = field[x];
                if (!(f > job.threshold)) continue;
                const float c = std::min(1.0f, (f - job.threshold) / job.softness);
                // k is the coverage in 256ths, and 1 or less is treated as no effect. The source's
                // own alpha then scales it: k 200 with alpha 255 gives 199.
                int k = ToInt(Smooth(c) * job.opacity * 256.0f);
                if (k <= 1) continue;
                k = std::min(k, 256);
                const uint32_t kk = (static_cast<uint32_t>(k) * (s[x] >> 24)) >> 8;
                if (kk != 0) d[x] = MaskBlend(d[x], s[x], kk);
            }
        }
    });
}

} // namespace Orvanti::Effects::Sources
