#include "effects/modifiers/WarpModifier.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "core/Float4.h"
#include "core/Numeric.h"
#include "effects/modifiers/BilinearSample.h"
#include "effects/modifiers/WarpParams.h"
#include "rendering/ParallelRender.h"
#include "rendering/SimdMath.h"
#include "rendering/SimdSwitch.h"

namespace Orvanti::Effects::Modifiers {

using Core::Effects::Params::ParamsAs;
using Core::Effects::Params::WarpParams;
using Rendering::FrameBuffer;

namespace {

constexpr int kCell = 8;             // pixels per grid step
constexpr float kInvCell = 0.125f;
constexpr float kFalloffScale = 1.6f; // the field is gone at normalised radius 1/1.6 = 0.625

struct WarpFrame {
    int GridWidth, GridHeight;
    float Zoom, Cx, Cy;
    const float* H;
    const float* V;
    bool FixedSteps; // every read position of the frame stays within ±2^13 pixels (WarpCellTablesFixed)
};

// A split position of a non-empty frame, both axes wrapped; inlined into the row loop.
[[gnu::always_inline]] inline uint32_t SampleWrappedAt(const FrameBuffer& frame, Bilinear::Axis ax, Bilinear::Axis ay) {
    const int w = frame.Width, h = frame.Height;
    const uint32_t wx = ax.Weight, wy = ay.Weight;
    if (Bilinear::Interior(ax.Cell, w) && Bilinear::Interior(ay.Cell, h)) {
        const uint32_t* row0 = frame.Row(static_cast<int>(ay.Cell));
        return 0xFF000000u |
               Bilinear::MixAdjacent(row0, row0 + w, static_cast<int>(ax.Cell), 256 - wx, wx, 256 - wy, wy);
    }
    const int x0 = Bilinear::WrapIndex(ax.Cell, w), x1 = Bilinear::WrapIndex(ax.Cell + 1, w);
    const int y0 = Bilinear::WrapIndex(ay.Cell, h), y1 = Bilinear::WrapIndex(ay.Cell + 1, h);
    const uint32_t* row0 = frame.Row(y0);
    const uint32_t* row1 = frame.Row(y1);
    return 0xFF000000u | Bilinear::MixSimd(row0[x0], row0[x1], row1[x0], row1[x1], 256 - wx, wx, 256 - wy, wy);
}

[[gnu::always_inline]] inline uint32_t SampleWrapped(const FrameBuffer& frame, float x, float y) {
    return SampleWrappedAt(frame, Bilinear::Split(x), Bilinear::Split(y));
}

// The column step of the field's interpolation, (1 − fx) · g[ix] + fx · g[ix + 1], for every
// column of one grid row: the same for the eight pixel rows of a grid cell, so each band
// takes it once per cell row instead of once per pixel.
void WarpColumnBlend(const float* g, int w, int gridWidth, float* out) {
    using Core::Float4;
    int x = 0;
    for (; x + 4 <= w; x += 4) {
        const float fxBase = static_cast<float>(x);
        const Float4 px(fxBase, fxBase + 1.0f, fxBase + 2.0f, fxBase + 3.0f);
        const Float4 gx = Float4(kInvCell) * px;
        const int ix = std::min(static_cast<int>(kInvCell * fxBase), gridWidth - 2);
        const Float4 fx = gx - Float4(static_cast<float>(ix));
        ((Float4(1.0f) - fx) * Float4(g[ix]) + fx * Float4(g[ix + 1])).Store(out + x);
    }
    for (; x < w; ++x) {
        const float gx = kInvCell * static_cast<float>(x);
        const int ix = std::min(static_cast<int>(gx), gridWidth - 2);
        const float fx = gx - static_cast<float>(ix);
        out[x] = (1.0f - fx) * g[ix] + fx * g[ix + 1];
    }
}

// Widest picture whose blended grid rows fit the band's stack; wider ones blend per pixel.
constexpr int kMaxWarpBlendWidth = 4096;
constexpr int kMaxWarpGridWidth = kMaxWarpBlendWidth / kCell + 2;

// Four columns from x (a multiple of 4) with the scalar steps per lane, so the bytes are
// the same; the column blends of the cell's two grid rows come from WarpColumnBlend.
[[gnu::always_inline]] inline void WarpFour(const WarpFrame& c, const FrameBuffer& source, uint32_t* dst, int x,
                                            float fy, float sy0, const float* const* blend) {
    using Core::Float4;
    const float fxBase = static_cast<float>(x);
    const Float4 px(fxBase, fxBase + 1.0f, fxBase + 2.0f, fxBase + 3.0f);
    const Float4 fyv(fy), gy0 = Float4(1.0f) - fyv;
    const Float4 dx = gy0 * Float4::Load(blend[0] + x) + fyv * Float4::Load(blend[1] + x);
    const Float4 dy = gy0 * Float4::Load(blend[2] + x) + fyv * Float4::Load(blend[3] + x);
    const Float4 sx = (px - Float4(c.Cx)) * Float4(c.Zoom) + Float4(c.Cx) + dx;
    const Float4 sy = Float4(sy0) + dy;
    __m128i four;
    if (Bilinear::MixFourInteriorPacked(source.Data(), source.Width, source.Height, sx, sy, four)) {
        const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_or_si128(four, opaque));
        return;
    }
    Bilinear::Axis ax[4], ay[4];
    Bilinear::SplitFour(sx, sy, ax, ay);
    for (int l = 0; l < 4; ++l) dst[x + l] = SampleWrappedAt(source, ax[l], ay[l]);
}

// One pixel of the exact path with the field blended for it alone.
inline uint32_t WarpPixel(const WarpFrame& c, const FrameBuffer& source, int x, float fy, float sy0, const float* h0,
                          const float* h1, const float* v0, const float* v1) {
    const float gx = kInvCell * static_cast<float>(x);
    const int ix = std::min(static_cast<int>(gx), c.GridWidth - 2);
    const float fx = gx - static_cast<float>(ix);
    const float dx = (1.0f - fy) * ((1.0f - fx) * h0[ix] + fx * h0[ix + 1]) + fy * ((1.0f - fx) * h1[ix] + fx * h1[ix + 1]);
    const float dy = (1.0f - fy) * ((1.0f - fx) * v0[ix] + fx * v0[ix + 1]) + fy * ((1.0f - fx) * v1[ix] + fx * v1[ix + 1]);
    const float sx = (static_cast<float>(x) - c.Cx) * c.Zoom + c.Cx + dx;
    return SampleWrapped(source, sx, sy0 + dy);
}

void WarpRows(const WarpFrame& c, const FrameBuffer& source, FrameBuffer& destination, int rowStart, int rowEnd) {
    const int w = source.Width;
    const size_t gw = static_cast<size_t>(c.GridWidth);
    // Horizontal grid row iy, iy + 1, then vertical iy, iy + 1, blended along the columns.
    alignas(16) float blended[4][kMaxWarpBlendWidth];
    const float* blend[4] = {blended[0], blended[1], blended[2], blended[3]};
    const bool byCell = w <= kMaxWarpBlendWidth;
    int blendedRow = -1;
    for (int y = rowStart; y < rowEnd; ++y) {
        uint32_t* dst = destination.Row(y);
        const float gy = kInvCell * static_cast<float>(y);
        const int iy = std::min(static_cast<int>(gy), c.GridHeight - 2);
        const float fy = gy - static_cast<float>(iy);
        const float sy0 = (static_cast<float>(y) - c.Cy) * c.Zoom + c.Cy;
        const float* h0 = c.H + static_cast<size_t>(iy) * gw;
        const float* h1 = h0 + gw;
        const float* v0 = c.V + static_cast<size_t>(iy) * gw;
        const float* v1 = v0 + gw;
        int x = 0;
        if (byCell) {
            if (iy != blendedRow) {
                WarpColumnBlend(h0, w, c.GridWidth, blended[0]);
                WarpColumnBlend(h1, w, c.GridWidth, blended[1]);
                WarpColumnBlend(v0, w, c.GridWidth, blended[2]);
                WarpColumnBlend(v1, w, c.GridWidth, blended[3]);
                blendedRow = iy;
            }
            for (; x + 4 <= w; x += 4) WarpFour(c, source, dst, x, fy, sy0, blend);
        }
        for (; x < w; ++x) dst[x] = WarpPixel(c, source, x, fy, sy0, h0, h1, v0, v1);
    }
}

// The field's two cell rows (h0/h1 horizontal, v0/v1 vertical shifts) blended at the four
// columns x..x+3, with those columns' positions: what both table builders start from.
struct WarpColumns {
    Core::Float4 Px, H0, H1, V0, V1;
};
[[gnu::always_inline]] inline WarpColumns BlendWarpColumns(const WarpFrame& c, const float* h0, const float* h1,
                                                           const float* v0, const float* v1, int x) {
    using Core::Float4;
    const float fxBase = static_cast<float>(x);
    const Float4 px(fxBase, fxBase + 1.0f, fxBase + 2.0f, fxBase + 3.0f);
    const int ix = std::min(static_cast<int>(kInvCell * fxBase), c.GridWidth - 2);
    const Float4 fx = Float4(kInvCell) * px - Float4(static_cast<float>(ix));
    const auto blend = [&](const float* g) { return Float4(g[ix]) + fx * Float4(g[ix + 1] - g[ix]); };
    return {px, blend(h0), blend(h1), blend(v0), blend(v1)};
}

// The read position of the exact path's pixels, tabled per cell row of a band for four-column
// groups (x < w rounded down to 4), in 1/256 pixel: x256 = BaseX + fy · SlopeX and
// y256 = 256 · sy0 + BaseY + fy · SlopeY, two multiply-adds per axis and four pixels instead
// of the field's blend and the zoom per row. Rounds differently from the exact path in the
// last bit of the position now and then.
void WarpCellTables(const WarpFrame& c, const float* h0, const float* h1, const float* v0, const float* v1, int w4,
                    float* const* tables) {
    using Core::Float4;
    const Float4 scale(256.0f), zoom(c.Zoom), cx(c.Cx);
    for (int x = 0; x < w4; x += 4) {
        const WarpColumns col = BlendWarpColumns(c, h0, h1, v0, v1, x);
        (scale * ((col.Px - cx) * zoom + cx + col.H0)).Store(tables[0] + x);
        (scale * (col.H1 - col.H0)).Store(tables[1] + x);
        (scale * col.V0).Store(tables[2] + x);
        (scale * (col.V1 - col.V0)).Store(tables[3] + x);
    }
}

// WarpCellTables in 16.16 fixed point (Bilinear::kFixedShift) at the row whose weight is fy, with
// each position's step per row, so the rows of a cell step their positions by integer adds. One
// record of 16 lanes per four-column group: x positions, their steps, y positions, their steps
// (one stream, where four tables a fixed stride apart share their low address bits). sy256 is 256 · sy0 of
// that row, sy256Step its step per row. For frames whose read positions stay within ±2^13 pixels
// (WarpFrame::FixedSteps), so that no sum leaves the 32-bit range.
// inside[g] is 1 when group g's cells lie inside the source (w × h) on all `rows` rows the tables
// serve: the positions step by whole integers, so inside on the first and the last row is inside on
// every row between, and those rows skip the border test.
void WarpCellTablesFixed(const WarpFrame& c, const float* h0, const float* h1, const float* v0, const float* v1,
                         int w4, float fy, float sy256, float sy256Step, int32_t* fixed, int rows, int w, int h,
                         uint8_t* inside) {
    using Core::Float4;
    const Float4 scale(256.0f), zoom(c.Zoom), cx(c.Cx), fyv(fy), toFixed(256.0f), stepScale(kInvCell);
    const __m128i rowFixed = _mm_cvtps_epi32(_mm_set1_ps(256.0f * sy256));
    const Float4 syStep(sy256Step);
    for (int x = 0; x < w4; x += 4) {
        const WarpColumns col = BlendWarpColumns(c, h0, h1, v0, v1, x);
        const Float4 px = col.Px, top = col.H0, topV = col.V0;
        const Float4 x1 = scale * (col.H1 - top), y1 = scale * (col.V1 - topV);
        // The zoomed pixel position and the displacement converted apart and added as integers:
        // their float sum would round to 1/2^15 pixel across the frame.
        const __m128i zoomed = _mm_cvtps_epi32((Float4(65536.0f) * ((px - cx) * zoom + cx)).v);
        const __m128i shifted = _mm_cvtps_epi32((toFixed * (scale * top + fyv * x1)).v);
        const __m128i displaced = _mm_cvtps_epi32((toFixed * (scale * topV + fyv * y1)).v);
        const __m128i u = _mm_add_epi32(zoomed, shifted), stepU = _mm_cvtps_epi32((toFixed * (stepScale * x1)).v);
        const __m128i v = _mm_add_epi32(rowFixed, displaced);
        const __m128i stepV = _mm_cvtps_epi32((toFixed * (syStep + stepScale * y1)).v);
        __m128i* group = reinterpret_cast<__m128i*>(fixed + 4 * x);
        _mm_store_si128(group, u);
        _mm_store_si128(group + 1, stepU);
        _mm_store_si128(group + 2, v);
        _mm_store_si128(group + 3, stepV);
        const __m128i last = _mm_set1_epi32(rows - 1);
        inside[x / 4] = Bilinear::FourInteriorFixedBounded(u, v, w, h) &&
                        Bilinear::FourInteriorFixedBounded(_mm_add_epi32(u, _mm_mullo_epi32(stepU, last)),
                                                           _mm_add_epi32(v, _mm_mullo_epi32(stepV, last)), w, h);
    }
}

// The reads of a fixed-point group on or across the frame's border, or a whole frame or more
// outside: rare, so kept out of the row loop, whose registers they would otherwise take.
[[gnu::noinline]] void WarpFixedGroupOutside(const FrameBuffer& source, __m128i u, __m128i v, uint32_t* out) {
    using Core::Float4;
    const Float4 x256(_mm_cvtepi32_ps(_mm_srai_epi32(u, 8))), y256(_mm_cvtepi32_ps(_mm_srai_epi32(v, 8)));
    __m128i four;
    if (Bilinear::MixFourWrappedFixedApprox(source.Data(), source.Width, source.Height, x256, y256, four)) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(four, _mm_set1_epi32(static_cast<int>(0xFF000000u))));
        return;
    }
    Bilinear::Axis ax[4], ay[4];
    const Float4 toPixels(1.0f / 256.0f);
    Bilinear::SplitFour(x256 * toPixels, y256 * toPixels, ax, ay);
    for (int l = 0; l < 4; ++l) out[l] = SampleWrappedAt(source, ax[l], ay[l]);
}

// The four-column groups of `rows` rows from dst down (row stride `stride` pixels) from the
// fixed-point tables, a group's rows one after another with its positions and steps held in
// registers instead of loaded, stepped and stored back for every row.
void WarpFixedCellRows(const FrameBuffer& source, const int32_t* fixed, const uint8_t* inside, int w4, uint32_t* dst,
                       size_t stride, int rows) {
    const uint32_t* const pixels = source.Data();
    const int w = source.Width, height = source.Height;
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i* record = reinterpret_cast<const __m128i*>(fixed);
    for (int group = 0; group < w4 / 4; ++group, record += 4) {
        __m128i u = _mm_load_si128(record), v = _mm_load_si128(record + 2);
        const __m128i stepU = _mm_load_si128(record + 1), stepV = _mm_load_si128(record + 3);
        uint32_t* out = dst + 4 * group;
        if (inside[group] != 0) {
            for (int r = 0; r < rows; ++r, out += stride) {
                const __m128i four = Bilinear::MixFourInteriorPairsApprox(pixels, w, u, v);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(four, opaque));
                u = _mm_add_epi32(u, stepU);
                v = _mm_add_epi32(v, stepV);
            }
            continue;
        }
        for (int r = 0; r < rows; ++r, out += stride) {
            if (Bilinear::FourInteriorFixedBounded(u, v, w, height)) {
                const __m128i four = Bilinear::MixFourInteriorPairsApprox(pixels, w, u, v);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(four, opaque));
            } else {
                WarpFixedGroupOutside(source, u, v, out);
            }
            u = _mm_add_epi32(u, stepU);
            v = _mm_add_epi32(v, stepV);
        }
    }
}

// The 4-lane path: positions from the cell tables in 16.16 fixed point, stepped from row to row
// by integer adds (WarpCellTablesFixed), the approximate mix of two pixels per register inside
// the frame (MixFourInteriorPairsApprox) and, with MixQuadsApprox's sums over wrapped indices, on
// and across the border (MixFourWrappedFixedApprox: a flash's zoom-out reads strips along every
// edge from the other side); the exact read only for positions a whole frame or more outside.
// Frames whose positions could leave ±2^13 pixels (a hostile strength or flash) keep the float
// tables and MixFourInteriorFixedApprox. Against the exact path over 60 line-field frames at 1280 × 720
// (KernelAgreementBench, field sines included): worst channel difference 3 at strength 0.4
// (1.67 M differing pixels, 3.0 %) and 2 at strength 1.5 with a 0.6 flash pulse (1.61 M, 2.9 %);
// the fixed-point steps round the position differently from the exact path's float sums now and
// then, which tips a weight by one 256th.
// Grid rows a band computed on its own stack because another band owns them in the shared grid:
// row FirstCell (when the band starts inside that cell) and row LastCell + 1.
struct WarpEdgeRows {
    int FirstCell = -1, LastCell = -1;
    const float* FirstH = nullptr;
    const float* FirstV = nullptr;
    const float* NextH = nullptr;
    const float* NextV = nullptr;
};

void WarpRowsApprox(const WarpFrame& c, const FrameBuffer& source, FrameBuffer& destination, int rowStart,
                    int rowEnd, const WarpEdgeRows& edges = {}) {
    using Core::Float4;
    const int w = source.Width;
    if (w > kMaxWarpBlendWidth) {
        WarpRows(c, source, destination, rowStart, rowEnd);
        return;
    }
    const int w4 = w & ~3, height = source.Height;
    const uint32_t* const pixels = source.Data(); // locals: the row stores could alias the frame's fields
    const size_t gw = static_cast<size_t>(c.GridWidth);
    alignas(16) float tableRows[4][kMaxWarpBlendWidth];
    float* const tables[4] = {tableRows[0], tableRows[1], tableRows[2], tableRows[3]};
    alignas(16) int32_t fixed[4 * kMaxWarpBlendWidth];
    uint8_t inside[kMaxWarpBlendWidth / 4];
    const bool fixedFits = c.FixedSteps && height < (1 << 15); // the fixed-point mix's cell rows fit 16 bits
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const Float4 toPixels(1.0f / 256.0f);
    int tabledRow = -1;
    bool fixedRow = false;
    for (int y = rowStart; y < rowEnd; ++y) {
        uint32_t* dst = destination.Row(y);
        const float gy = kInvCell * static_cast<float>(y);
        const int iy = std::min(static_cast<int>(gy), c.GridHeight - 2);
        const float fy = gy - static_cast<float>(iy);
        const float sy0 = (static_cast<float>(y) - c.Cy) * c.Zoom + c.Cy;
        const bool top = iy == edges.FirstCell && edges.FirstH != nullptr;
        const bool bottom = iy == edges.LastCell && edges.NextH != nullptr;
        const float* h0 = top ? edges.FirstH : c.H + static_cast<size_t>(iy) * gw;
        const float* v0 = top ? edges.FirstV : c.V + static_cast<size_t>(iy) * gw;
        const float* h1 = bottom ? edges.NextH : c.H + static_cast<size_t>(iy + 1) * gw;
        const float* v1 = bottom ? edges.NextV : c.V + static_cast<size_t>(iy + 1) * gw;
        if (iy != tabledRow) {
            fixedRow = fixedFits;
            if (fixedRow) {
                const int rows = std::min(rowEnd, kCell * (iy + 1)) - y;
                WarpCellTablesFixed(c, h0, h1, v0, v1, w4, fy, 256.0f * sy0, 256.0f * c.Zoom, fixed, rows, w, height,
                                    inside);
                WarpFixedCellRows(source, fixed, inside, w4, dst, static_cast<size_t>(w), rows);
            } else {
                WarpCellTables(c, h0, h1, v0, v1, w4, tables);
            }
            tabledRow = iy;
        }
        if (fixedRow) {
            for (int x = w4; x < w; ++x) dst[x] = WarpPixel(c, source, x, fy, sy0, h0, h1, v0, v1);
            continue;
        }
        const Float4 fyv(fy), sy256(256.0f * sy0);
        for (int x = 0; x < w4; x += 4) {
            const Float4 x256 = Float4::Load(tables[0] + x) + fyv * Float4::Load(tables[1] + x);
            const Float4 y256 = sy256 + Float4::Load(tables[2] + x) + fyv * Float4::Load(tables[3] + x);
            __m128i four;
            if (Bilinear::MixFourInteriorFixedApprox(pixels, w, height, x256, y256, four) ||
                Bilinear::MixFourWrappedFixedApprox(pixels, w, height, x256, y256, four)) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_or_si128(four, opaque));
                continue;
            }
            Bilinear::Axis ax[4], ay[4];
            Bilinear::SplitFour(x256 * toPixels, y256 * toPixels, ax, ay);
            for (int l = 0; l < 4; ++l) dst[x + l] = SampleWrappedAt(source, ax[l], ay[l]);
        }
        for (int x = w4; x < w; ++x) dst[x] = WarpPixel(c, source, x, fy, sy0, h0, h1, v0, v1);
    }
}

// The warp field at grid rows [rowStart, rowEnd).
// Four of the eight terms hang on one axis only: they come from the per-column tables
// (sin(8u + 1.2t), cos(14u − 1.5t)) and per-row tables (cos(10v − t), sin(16v + 1.8t)),
// filled once per frame with the same float arguments, so the sums are the same bytes.
struct FieldRows {
    float* Horizontal;
    float* Vertical;
    int GridWidth;
    float InvW, InvH, Time, Strength;
    const float* ColumnSin; // sin(8u + 1.2t)
    const float* ColumnCos; // cos(14u − 1.5t)
    const float* RowCos;    // cos(10v − t)
    const float* RowSin;    // sin(16v + 1.8t)
};

void FillAxisTerms(int gridWidth, int gridHeight, float invW, float invH, float t, float* columnSin,
                   float* columnCos, float* rowCos, float* rowSin) {
    for (int j = 0; j < gridWidth; ++j) {
        const float u = static_cast<float>(kCell * j) * invW - 0.5f;
        columnSin[j] = std::sin(8.0f * u + 1.2f * t);
        columnCos[j] = std::cos(14.0f * u - 1.5f * t);
    }
    for (int i = 0; i < gridHeight; ++i) {
        const float v = static_cast<float>(kCell * i) * invH - 0.5f;
        rowCos[i] = std::cos(10.0f * v - t);
        rowSin[i] = std::sin(16.0f * v + 1.8f * t);
    }
}

// One grid point of the exact field.
inline void WarpFieldPoint(const FieldRows& f, int i, int j, float v, float& horizontal, float& vertical) {
    const float t = f.Time, k = f.Strength;
    const float u = static_cast<float>(kCell * j) * f.InvW - 0.5f;
    const float phi = 1.0f - std::min(1.0f, kFalloffScale * std::sqrt(u * u + v * v));
    const float falloff = phi * phi;
    if (falloff == 0.0f && std::isfinite(k)) {
        horizontal = vertical = 0.0f; // outside the radius the sum is multiplied by zero anyway
        return;
    }
    const float s = 10.0f * f.ColumnSin[j] + 8.0f * f.RowCos[i] + 6.0f * std::sin(14.0f * (u + v) + 0.7f * t);
    horizontal = falloff * (7.0f * std::sin(7.0f * u - 9.0f * v + 1.1f * t) + 12.0f * f.RowSin[i] + 2.0f * v * s) * k;
    vertical = falloff * (7.0f * std::cos(11.0f * v + 8.0f * u + 0.9f * t) + 12.0f * f.ColumnCos[j] - 2.0f * u * s) * k;
}

void ComputeFieldRows(const FieldRows& f, int rowStart, int rowEnd) {
    const size_t gw = static_cast<size_t>(f.GridWidth);
    for (int i = rowStart; i < rowEnd; ++i) {
        const float v = static_cast<float>(kCell * i) * f.InvH - 0.5f;
        float* hRow = f.Horizontal + static_cast<size_t>(i) * gw;
        float* vRow = f.Vertical + static_cast<size_t>(i) * gw;
        for (int j = 0; j < f.GridWidth; ++j) WarpFieldPoint(f, i, j, v, hRow[j], vRow[j]);
    }
}

// One grid row of ComputeFieldRows, four columns at a time, the three two-axis terms from SimdMath's
// SinCosFine (a few 1e-7 off libm): the field moves by a few 1e-6 pixels, which now and then
// tips a read's weight by one 256th. Groups wholly beyond the radius are zero as in the exact path.
void WarpFieldRowApprox(const FieldRows& f, int i, float* hRow, float* vRow) {
    using Core::Float4;
    using Rendering::SimdMath;
    const Float4 k(f.Strength), invW(f.InvW), half(0.5f), one(1.0f), zero(0.0f);
    const bool finiteK = std::isfinite(f.Strength);
    const Float4 finiteMask = Core::BitsToFloat(Core::Int4(finiteK ? -1 : 0));
    const Float4 t07(0.7f * f.Time), t11(1.1f * f.Time), t09(0.9f * f.Time);
    const float vs = static_cast<float>(kCell * i) * f.InvH - 0.5f;
    const Float4 v(vs), rowCos(8.0f * f.RowCos[i]), rowSin(12.0f * f.RowSin[i]);
    int j = 0;
    for (; j + 4 <= f.GridWidth; j += 4) {
        const float c0 = static_cast<float>(kCell * j);
        const Float4 u = Float4(c0, c0 + kCell, c0 + 2 * kCell, c0 + 3 * kCell) * invW - half;
        const Float4 phi = one - Float4::Min(one, Float4(kFalloffScale) * Float4::Sqrt(u * u + v * v));
        const Float4 falloff = phi * phi;
        const Float4 outside = (falloff == zero) & finiteMask;
        if (finiteK && _mm_movemask_ps((falloff == zero).v) == 0xF) {
            zero.Store(hRow + j);
            zero.Store(vRow + j);
            continue;
        }
        Float4 s1, c1, s2, c2, s3, c3;
        SimdMath::SinCosFine(Float4(14.0f) * (u + v) + t07, s1, c1);
        SimdMath::SinCosFine(Float4(7.0f) * u - Float4(9.0f) * v + t11, s2, c2);
        SimdMath::SinCosFine(Float4(11.0f) * v + Float4(8.0f) * u + t09, s3, c3);
        const Float4 s = Float4(10.0f) * Float4::Load(f.ColumnSin + j) + rowCos + Float4(6.0f) * s1;
        const Float4 h = falloff * (Float4(7.0f) * s2 + rowSin + Float4(2.0f) * v * s) * k;
        const Float4 d = falloff * (Float4(7.0f) * c3 + Float4(12.0f) * Float4::Load(f.ColumnCos + j) -
                                    Float4(2.0f) * u * s) * k;
        Float4::Select(outside, zero, h).Store(hRow + j);
        Float4::Select(outside, zero, d).Store(vRow + j);
    }
    for (; j < f.GridWidth; ++j) WarpFieldPoint(f, i, j, vs, hRow[j], vRow[j]);
}

void ComputeFieldRowsApprox(const FieldRows& f, int rowStart, int rowEnd) {
    const size_t gw = static_cast<size_t>(f.GridWidth);
    for (int i = rowStart; i < rowEnd; ++i)
        WarpFieldRowApprox(f, i, f.Horizontal + static_cast<size_t>(i) * gw, f.Vertical + static_cast<size_t>(i) * gw);
}

// Sizes the grids and fills the one-axis tables of a frame's field.
FieldRows PrepareWarpField(std::vector<float>& horizontal, std::vector<float>& vertical, std::vector<float>& axis,
                           int gridWidth, int gridHeight, int width, int height, float time, float strength) {
    const size_t points = static_cast<size_t>(gridWidth) * static_cast<size_t>(gridHeight);
    if (horizontal.size() < points) {
        // The fixed grid of the original sizing overflows beyond 1920 × 1080 (the double-resolution
        // pipeline runs at 2560 × 1440); grow once instead.
        horizontal.resize(points);
        vertical.resize(points);
    }
    const size_t axisTerms = 2 * (static_cast<size_t>(gridWidth) + static_cast<size_t>(gridHeight));
    if (axis.size() < axisTerms) axis.resize(axisTerms);
    float* columnSin = axis.data();
    float* columnCos = columnSin + gridWidth;
    float* rowCos = columnCos + gridWidth;
    float* rowSin = rowCos + gridHeight;
    const float invW = 1.0f / static_cast<float>(width), invH = 1.0f / static_cast<float>(height);
    FillAxisTerms(gridWidth, gridHeight, invW, invH, time, columnSin, columnCos, rowCos, rowSin);
    return {horizontal.data(), vertical.data(), gridWidth, invW, invH, time, strength,
            columnSin, columnCos, rowCos, rowSin};
}

} // namespace

WarpModifier::WarpModifier()
    : horizontal_(kInitialGridPoints, 0.0f), vertical_(kInitialGridPoints, 0.0f),
      axisTerms_(2 * (1920 / kCell + 2 + 1080 / kCell + 2), 0.0f) {}

int WarpModifier::WrapCoord(int64_t i, int n) { return Bilinear::WrapIndex(i, n); }

uint32_t WarpModifier::SampleBilinearWrapped(const FrameBuffer& frame, float x, float y) {
    if (frame.Width <= 0 || frame.Height <= 0) return 0xFF000000u;
    return SampleWrapped(frame, x, y);
}

void WarpModifier::ComputeField(int gridWidth, int gridHeight, int width, int height, float time, float strength) {
    if (gridWidth <= 0 || gridHeight <= 0) return;
    const FieldRows rows = PrepareWarpField(horizontal_, vertical_, axisTerms_, gridWidth, gridHeight, width, height,
                                            time, strength);
    // Grid rows are independent (eight sines per point, ~15,000 points at 720p): on the pool.
    if (!Rendering::UseSimdKernels.load(std::memory_order_relaxed)) {
        Rendering::ParallelRender::For(gridHeight, [&rows](int start, int end) { ComputeFieldRows(rows, start, end); });
        return;
    }
    Rendering::ParallelRender::For(gridHeight,
                                   [&rows](int start, int end) { ComputeFieldRowsApprox(rows, start, end); });
}

void WarpModifier::Apply(const Rendering::EffectContext& context, const FrameBuffer& source,
                         FrameBuffer& destination) {
    if (source.Width != destination.Width || source.Height != destination.Height)
        throw std::invalid_argument("WarpModifier: source and destination sizes must match.");
    const int w = source.Width, h = source.Height;
    if (w == 0 || h == 0) return;

    const WarpParams* record = ParamsAs<WarpParams>(context.Params);
    const float strength = record != nullptr ? record->Strength : context.State.WarpStrength;
    const float flash = context.State.FlashIntensity;
    const float k = Core::Num::Max(0.0f, strength);
    const float effective = k * (1.0f + 0.9f * flash);

    WarpFrame c{};
    c.GridWidth = w / kCell + 2;
    c.GridHeight = h / kCell + 2;
    c.Zoom = 1.0f / (1.0f - 0.08f * flash);
    c.Cx = 0.5f * static_cast<float>(w);
    c.Cy = 0.5f * static_cast<float>(h);
    // Each of the field's sums is sines times weights, and beyond radius 0.625 the falloff is 0:
    // at most 7 + 12 + 2 · 0.625 · 24 = 49 pixels times the strength on either axis (50 leaves
    // room for the 4-lane sines). The zoom moves a read by at most half the frame's side times
    // (1 + |zoom|) from the middle.
    const float reach = 0.5f * static_cast<float>(std::max(w, h)) * (1.0f + std::fabs(c.Zoom)) + 50.0f * std::fabs(effective);
    c.FixedSteps = reach < 8192.0f; // false for NaN
    // The exact path's bands are whole grid cells (eight rows): each band blends a cell row once,
    // where bands cut anywhere by the pool's partitioner would redo it at every band start.
    const int cellRows = (h + kCell - 1) / kCell;
    const auto rows = [h](int start, int end) { return std::pair{kCell * start, std::min(h, kCell * end)}; };
    const bool simd = Rendering::UseSimdKernels.load(std::memory_order_relaxed);
    if (simd && w <= kMaxWarpBlendWidth) {
        // One pass on the pool instead of two: each band computes the field's grid rows it owns
        // into the grid and the rows around them, which its neighbours own, on its stack; the grid
        // rows past the last pixel row's cell are then not filled.
        const FieldRows field = PrepareWarpField(horizontal_, vertical_, axisTerms_, c.GridWidth, c.GridHeight, w, h,
                                                 context.Time, effective);
        c.H = horizontal_.data();
        c.V = vertical_.data();
        // Bands of pixel rows, four per worker (an even share, and room to even out a worker that
        // falls behind): with bands of whole cells, 90 cell rows (720p) over 8 workers leave some
        // workers 12 cells (96 rows) where an even share is 90 rows, and the pool split them into
        // 90 one-cell bands that each computed a second grid row on their own.
        const int bands = Rendering::ParallelRender::UseParallel.load(std::memory_order_relaxed)
                              ? std::min(h, 4 * Rendering::ParallelRender::ProcessorCount())
                              : 1;
        const struct {
            const WarpFrame& c;
            const FieldRows& field;
            const FrameBuffer& source;
            FrameBuffer& destination;
            int Bands, Height;
        } fused{c, field, source, destination, bands, h};
        Rendering::ParallelRender::For(bands, [&fused](int start, int end) {
            for (int band = start; band < end; ++band) {
                const int first = static_cast<int>(static_cast<int64_t>(fused.Height) * band / fused.Bands);
                const int last = static_cast<int>(static_cast<int64_t>(fused.Height) * (band + 1) / fused.Bands);
                if (first >= last) continue;
                // Grid row g belongs to the band holding pixel row 8g; the rows around it come from the stack.
                WarpEdgeRows edges;
                edges.FirstCell = first / kCell;
                edges.LastCell = (last - 1) / kCell;
                const int ownFirst = (first + kCell - 1) / kCell;
                ComputeFieldRowsApprox(fused.field, ownFirst, edges.LastCell + 1);
                alignas(16) float firstH[kMaxWarpGridWidth], firstV[kMaxWarpGridWidth];
                alignas(16) float nextH[kMaxWarpGridWidth], nextV[kMaxWarpGridWidth];
                if (ownFirst != edges.FirstCell) {
                    WarpFieldRowApprox(fused.field, edges.FirstCell, firstH, firstV);
                    edges.FirstH = firstH, edges.FirstV = firstV;
                }
                WarpFieldRowApprox(fused.field, edges.LastCell + 1, nextH, nextV);
                edges.NextH = nextH, edges.NextV = nextV;
                WarpRowsApprox(fused.c, fused.source, fused.destination, first, last, edges);
            }
        });
        return;
    }
    ComputeField(c.GridWidth, c.GridHeight, w, h, context.Time, effective);
    c.H = horizontal_.data();
    c.V = vertical_.data();
    const struct {
        const WarpFrame& c;
        const FrameBuffer& source;
        FrameBuffer& destination;
    } job{c, source, destination};
    // Exact path behind the scalar switch; the 4-lane one approximates the mix (see WarpRowsApprox).
    if (!simd) {
        Rendering::ParallelRender::For(cellRows, [&job, &rows](int start, int end) {
            const auto [first, last] = rows(start, end);
            WarpRows(job.c, job.source, job.destination, first, last);
        });
        return;
    }
    Rendering::ParallelRender::For(cellRows, [&job, &rows](int start, int end) {
        const auto [first, last] = rows(start, end);
        WarpRowsApprox(job.c, job.source, job.destination, first, last);
    });
}

} // namespace Orvanti::Effects::Modifiers
