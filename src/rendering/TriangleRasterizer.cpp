#include "rendering/TriangleRasterizer.h"

#include <smmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "core/Float4.h"
#include "core/Numeric.h"
#include "core/MathConstants.h"
#include "rendering/ParallelRender.h"
#include "rendering/SurfaceShading.h"

namespace Orvanti::Rendering {

namespace {

using namespace SurfaceShading;

constexpr float kEmptyDepth = std::numeric_limits<float>::max();
constexpr float kNearLimit = 0.001f;     // corners at or nearer than this drop their triangle
constexpr float kMinDoubledArea = 0.001f;
constexpr float kFlashWeight = 0.25f;
constexpr float kEnvThreshold = 0.001f;
using ::Orvanti::Core::Num::kPi;
constexpr int kBandsPerProcessor = 4;
constexpr int kSetUpChunks = 64;
constexpr int kNarrowColumns = 8; // rows up to this wide are drawn four rows side by side // set-up pieces whose band counts are kept apart
// A wire edge longer than this (in pixels) comes from a corner practically on the near
// limit; stepping it would stall the frame, so it is dropped.
constexpr int64_t kMaxWireSteps = int64_t{1} << 22;

// Attributes carried along edges and across spans, all linear in screen space.
// Two groups of four lanes, so that the per-row interpolation is two vector steps; each
// lane does the same float operations as the one-attribute formula.
struct alignas(16) Attr {
    float X, D, Nx, Ny, Nz, Iz, Uz, Vz;
};
inline Float4 FirstFour(const Attr& a) { return _mm_load_ps(&a.X); }
inline Float4 LastFour(const Attr& a) { return _mm_load_ps(&a.X + 4); }
inline void StoreAttr(Attr& a, Float4 first, Float4 last) {
    _mm_store_ps(&a.X, first.v);
    _mm_store_ps(&a.X + 4, last.v);
}
// Without texture coordinates the last three are 0 at every corner and stay 0.
// a + (b - a) × t, with b - a taken once per edge.
inline Attr Along(const Attr& a, const Attr& bMinusA, float t) {
    const Float4 tt(t);
    Attr r;
    StoreAttr(r, FirstFour(a) + FirstFour(bMinusA) * tt, LastFour(a) + LastFour(bMinusA) * tt);
    return r;
}
inline Attr Difference(const Attr& a, const Attr& b) {
    Attr r;
    StoreAttr(r, FirstFour(b) - FirstFour(a), LastFour(b) - LastFour(a));
    return r;
}

size_t Shortest(std::initializer_list<size_t> sizes) { return std::min(sizes); }

} // namespace

struct TriangleRasterizer::DrawCall {
    TriangleRasterizer* Self;
    const float *X, *Y, *Z, *Nx, *Ny, *Nz, *U, *V;
    int Triangles;
    bool Fast; // 4-lane spans with reciprocals and the polynomial highlight
    SurfaceMaterial Surface;
    SurfaceTextureMode Texturing; // values outside the members folded to Solid
    EnvMix Env;
    ShadeConstants K;
    uint32_t* Pixels;
    float* Depth;
    int Width;
    void (*Fill)(const DrawCall&, const TriangleSetup* setups, const uint32_t* listed, size_t count, int bandStart,
                 int bandEnd);
};

namespace {

using DrawCall = TriangleRasterizer::DrawCall;
using TriangleSetup = TriangleRasterizer::TriangleSetup;
using ProjectedVertex = TriangleRasterizer::ProjectedVertex;

// One triangle within one band: the sorted corners' attributes and the rows to draw.
// The inverse heights (0 for an edge of no height) serve the fast forms.
struct Edges {
    Attr A, B, C;
    Attr AToC, AToB, BToC; // differences along the edges
    float Ay, By, LongHeight, UpperHeight, LowerHeight;
    float InvLong, InvUpper, InvLower;
    int YStart, YEnd;
};

// One row of a triangle: left end, left-to-right difference, width and pixel columns.
struct Span {
    Attr Left, Delta;
    float W;
    bool Wide;
    int XStart, XEnd;
};

template <bool kUv, bool kFast>
Edges SetUpEdges(const DrawCall& call, const TriangleSetup& tri, int bandStart, int bandEnd) {
    auto attrOf = [&call](const ProjectedVertex& p) {
        Attr a{p.Sx, p.Depth, call.Nx[p.Index], call.Ny[p.Index], call.Nz[p.Index], 0.0f, 0.0f, 0.0f};
        if constexpr (kUv) {
            a.Iz = 1.0f / p.Depth;
            a.Uz = call.U[p.Index] * a.Iz;
            a.Vz = call.V[p.Index] * a.Iz;
        }
        return a;
    };
    Edges e{attrOf(tri.A), attrOf(tri.B), attrOf(tri.C)};
    e.AToC = Difference(e.A, e.C);
    e.AToB = Difference(e.A, e.B);
    e.BToC = Difference(e.B, e.C);
    e.Ay = tri.A.Sy, e.By = tri.B.Sy;
    e.LongHeight = tri.C.Sy - tri.A.Sy;
    e.UpperHeight = tri.B.Sy - tri.A.Sy;
    e.LowerHeight = tri.C.Sy - tri.B.Sy;
    e.YStart = std::max(bandStart, tri.RowTop);
    e.YEnd = std::min(bandEnd - 1, tri.RowBottom);
    if constexpr (kFast) {
        e.InvLong = e.LongHeight > kMinLength ? 1.0f / e.LongHeight : 0.0f;
        e.InvUpper = e.UpperHeight > kMinLength ? 1.0f / e.UpperHeight : 0.0f;
        e.InvLower = e.LowerHeight > kMinLength ? 1.0f / e.LowerHeight : 0.0f;
    }
    return e;
}

// Position along an edge of the given height: 0 for an edge of no height.
template <bool kFast>
inline float EdgeParameter(float dy, float height, float inverse) {
    if constexpr (kFast) return Clamp01T(dy * inverse);
    else return height > kMinLength ? Clamp01T(dy / height) : 0.0f;
}

// Edges evaluated at the row's integer coordinate; false when the row has no pixel.
template <bool kUv, bool kFast>
[[gnu::always_inline]] inline bool SpanOfRow(const Edges& e, int y, int width, Span& s) {
    const float yf = static_cast<float>(y);
    const Attr longEnd = Along(e.A, e.AToC, EdgeParameter<kFast>(yf - e.Ay, e.LongHeight, e.InvLong));
    const Attr shortEnd = yf < e.By ? Along(e.A, e.AToB, EdgeParameter<kFast>(yf - e.Ay, e.UpperHeight, e.InvUpper))
                                    : Along(e.B, e.BToC, EdgeParameter<kFast>(yf - e.By, e.LowerHeight, e.InvLower));
    const Attr& left = longEnd.X > shortEnd.X ? shortEnd : longEnd;
    const Attr& right = longEnd.X > shortEnd.X ? longEnd : shortEnd;
    s.XStart = std::max(0, Core::Num::FloorToInt(left.X + 0.5f));
    s.XEnd = std::min(width - 1, Core::Num::FloorToInt(right.X + 0.5f));
    if (s.XStart > s.XEnd) return false;
    s.Left = left;
    s.Delta = Difference(left, right);
    s.W = s.Delta.X;
    s.Wide = s.W > kMinLength;
    return true;
}

// A span's attributes as lane constants, held in registers rather than read back from a
// structure the pixel stores might alias.
struct SpanLanes {
    Float4 Nx, Ny, Nz, DNx, DNy, DNz, Iz, Uz, Vz, DIz, DUz, DVz;
    explicit SpanLanes(const Span& s)
        : Nx(s.Left.Nx), Ny(s.Left.Ny), Nz(s.Left.Nz), DNx(s.Delta.Nx), DNy(s.Delta.Ny), DNz(s.Delta.Nz),
          Iz(s.Left.Iz), Uz(s.Left.Uz), Vz(s.Left.Vz), DIz(s.Delta.Iz), DUz(s.Delta.Uz), DVz(s.Delta.Vz) {}
};

// The shading of one surface form, texture mode and environment mix fixed at compile time
// so that neither is decided per pixel. Pixel is the exact form, one pixel; the fast form
// shades queued fragments (ShadeQueuedGroup).
template <SurfaceTextureMode kTexture, EnvMix kMixing>
struct Surface {
    static constexpr SurfaceTextureMode kTex = kTexture;
    static constexpr EnvMix kMix = kMixing;
    static constexpr bool kUv = NeedsUv(kTex);

    static uint32_t Pixel(const ShadeConstants& k, const Span& s, float t, float d) {
        float r = k.ColorR, g = k.ColorG, b = k.ColorB;
        if constexpr (kUv) {
            const float iz = s.Left.Iz + s.Delta.Iz * t;
            const float u = (s.Left.Uz + s.Delta.Uz * t) / iz;
            const float v = (s.Left.Vz + s.Delta.Vz * t) / iz;
            TextureColour<kTex>(u, v, k, r, g, b);
        }
        return ShadeSurface<kMix, false>(s.Left.Nx + s.Delta.Nx * t, s.Left.Ny + s.Delta.Ny * t,
                                         s.Left.Nz + s.Delta.Nz * t, d, r, g, b, k, 0xF);
    }
};

// The exact form: one division per pixel for the span parameter.
template <class S>
void ShadeSpanOneByOne(const ShadeConstants& k, const Span& s, float* depthRow, uint32_t* pixelRow) {
    for (int x = s.XStart; x <= s.XEnd; ++x) {
        const float t = s.Wide ? Clamp01T((static_cast<float>(x) - s.Left.X) / s.W) : 0.0f;
        const float d = s.Left.D + s.Delta.D * t;
        if (!(d < depthRow[x])) continue;
        depthRow[x] = d;
        pixelRow[x] = S::Pixel(k, s, t, d);
    }
}

// Fragments of the fast form that passed the depth test, waiting to be shaded four at a
// time. A fine mesh's spans are one to three pixels wide, so groups cut from one row run
// about half empty (RasterBench's torus: 1.9 passing lanes a group); queued, the groups
// fill up across rows and triangles. Each lane's values come from the same operations as
// before, so no pixel changes, and pixels are written in arrival order, so the last
// fragment to pass the depth test still sets the pixel. One queue per band call.
template <bool kUv>
struct FragmentQueue {
    static constexpr int kCapacity = 64;
    static constexpr int kSlots = kCapacity + 4; // a push stores four lanes past the count
    alignas(16) float Nx[kSlots], Ny[kSlots], Nz[kSlots], D[kSlots], U[kSlots], V[kSlots];
    alignas(16) uint32_t Pixel[kSlots]; // index into the frame
    int Count = 0;
};

// Byte shuffles that move the lanes set in a 4-bit mask to the front, in order.
struct LanePacks {
    alignas(16) uint8_t Bytes[16][16];
    constexpr LanePacks() : Bytes{} {
        for (int mask = 0; mask < 16; ++mask) {
            int out = 0;
            for (int lane = 0; lane < 4; ++lane)
                if (mask >> lane & 1) {
                    for (int b = 0; b < 4; ++b) Bytes[mask][4 * out + b] = static_cast<uint8_t>(4 * lane + b);
                    ++out;
                }
            for (; out < 4; ++out)
                for (int b = 0; b < 4; ++b) Bytes[mask][4 * out + b] = 0x80; // zero
        }
    }
};
constexpr LanePacks kLanePacks;

inline void PackLanes(__m128 v, __m128i pack, float* out) {
    _mm_storeu_ps(out, _mm_castsi128_ps(_mm_shuffle_epi8(_mm_castps_si128(v), pack)));
}

// The texture, light and fog of the queued fragments first … first + count − 1 (count ≤ 4).
template <class S>
[[gnu::always_inline]] inline void ShadeQueuedGroup(const ShadeConstants& k, FragmentQueue<S::kUv>& q, int first,
                                                    int count, uint32_t* pixels) {
    const int lanes = (1 << count) - 1;
    Float4 r(k.ColorR), g(k.ColorG), b(k.ColorB);
    if constexpr (S::kUv)
        TextureColour<S::kTex>(Float4::Load(q.U + first), Float4::Load(q.V + first), k, lanes, r, g, b);
    const Int4 shaded = ShadeSurface<S::kMix, true>(Float4::Load(q.Nx + first), Float4::Load(q.Ny + first),
                                                   Float4::Load(q.Nz + first), Float4::Load(q.D + first), r, g, b,
                                                   k, lanes);
    alignas(16) uint32_t out[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(out), shaded.v);
    for (int i = 0; i < count; ++i) pixels[q.Pixel[first + i]] = out[i];
}

// Shades every whole group; with `all` the last part-group too, else it moves to the front.
template <class S>
void ShadeQueue(const ShadeConstants& k, FragmentQueue<S::kUv>& q, uint32_t* pixels, bool all) {
    const int whole = q.Count & ~3;
    for (int i = 0; i < whole; i += 4) ShadeQueuedGroup<S>(k, q, i, 4, pixels);
    const int rest = q.Count - whole;
    if (rest > 0 && all) ShadeQueuedGroup<S>(k, q, whole, rest, pixels);
    if (rest > 0 && !all) {
        for (float* a : {q.Nx, q.Ny, q.Nz, q.D, q.U, q.V}) std::copy(a + whole, a + q.Count, a);
        std::copy(q.Pixel + whole, q.Pixel + q.Count, q.Pixel);
    }
    q.Count = all ? 0 : rest;
}

// Appends the lanes set in `pass` (a 4-bit mask) to the queue, shading it when full.
template <class S>
[[gnu::always_inline]] inline void Enqueue(const ShadeConstants& k, FragmentQueue<S::kUv>& q, uint32_t* pixels,
                                           int pass, Float4 nx, Float4 ny, Float4 nz, Float4 d, Float4 u, Float4 v,
                                           Int4 pixel) {
    const __m128i pack = _mm_load_si128(reinterpret_cast<const __m128i*>(kLanePacks.Bytes[pass]));
    const int at = q.Count;
    PackLanes(nx.v, pack, q.Nx + at);
    PackLanes(ny.v, pack, q.Ny + at);
    PackLanes(nz.v, pack, q.Nz + at);
    PackLanes(d.v, pack, q.D + at);
    if constexpr (S::kUv) {
        PackLanes(u.v, pack, q.U + at);
        PackLanes(v.v, pack, q.V + at);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q.Pixel + at), _mm_shuffle_epi8(pixel.v, pack));
    q.Count = at + _mm_popcnt_u32(static_cast<unsigned>(pass));
    if (q.Count >= FragmentQueue<S::kUv>::kCapacity) ShadeQueue<S>(k, q, pixels, false);
}

// The fast form: groups of four with one reciprocal of the span width per span, depth
// tested here and queued for shading. A span's last one to three pixels (or a span
// shorter than four) form a group whose missing lanes are masked off.
// Against the exact form (4-lane switch off) over the 26 golden test scenes (226,477
// covered pixels; TriangleRasterizerGoldenTest.FastFormsStayCloseToTheExactOnes): 747
// pixels differ, all by one channel step but one, where a checker edge moved by a pixel
// (worst channel difference 26); 720 of the 747 lie in one large fogged triangle sitting
// on a byte boundary. Depths differ by at most 2.1e-6 relative.
template <class S>
void QueueSpanFourByFour(const ShadeConstants& k, const Span& s, int width, size_t rowBase, float* depthRow,
                         uint32_t* pixels, FragmentQueue<S::kUv>& q) {
    alignas(16) static constexpr int32_t kFirstLanes[5][4] = {
        {0, 0, 0, 0}, {-1, 0, 0, 0}, {-1, -1, 0, 0}, {-1, -1, -1, 0}, {-1, -1, -1, -1}};
    const Float4 leftX(s.Left.X), perPixel(s.Wide ? 1.0f / s.W : 0.0f), d0(s.Left.D), dd(s.Delta.D);
    const SpanLanes lanes(s);
    const int xEnd = s.XEnd;
    for (int x = s.XStart; x <= xEnd; x += 4) {
        const int lanesInSpan = std::min(4, xEnd - x + 1);
        const Float4 px(static_cast<float>(x), static_cast<float>(x + 1), static_cast<float>(x + 2),
                        static_cast<float>(x + 3));
        const Float4 t = Clamp01T((px - leftX) * perPixel);
        const Float4 d = d0 + dd * t;
        int pass;
        if (x + 3 < width) {
            // Lanes past the span's end still lie in this band's row: they are read and
            // written back unchanged, which keeps short spans (most of a fine mesh) free
            // of a store-forwarding stall.
            const Float4 stored = Float4::Load(depthRow + x);
            const Float4 passMask =
                (d < stored) &
                Float4(_mm_castsi128_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(kFirstLanes[lanesInSpan]))));
            // No branch on the test: a group that fails whole is stored back and queues
            // nothing, which costs less than the mispredicted jumps of a fine mesh.
            pass = passMask.MoveMask();
            Float4::Select(passMask, d, stored).Store(depthRow + x);
        } else {
            alignas(16) float stored[4] = {0, 0, 0, 0};
            for (int i = 0; i < lanesInSpan; ++i) stored[i] = depthRow[x + i];
            pass = (d < Float4::Load(stored)).MoveMask() & ((1 << lanesInSpan) - 1);
            if (pass == 0) continue;
            alignas(16) float depthOut[4];
            d.Store(depthOut);
            for (int i = 0; i < lanesInSpan; ++i)
                if (pass >> i & 1) depthRow[x + i] = depthOut[i];
        }
        Float4 u, v;
        if constexpr (S::kUv) {
            const Float4 inverseIz = Float4(1.0f) / (lanes.Iz + lanes.DIz * t);
            u = (lanes.Uz + lanes.DUz * t) * inverseIz;
            v = (lanes.Vz + lanes.DVz * t) * inverseIz;
        }
        const int first = static_cast<int>(rowBase) + x;
        Enqueue<S>(k, q, pixels, pass, lanes.Nx + lanes.DNx * t, lanes.Ny + lanes.DNy * t, lanes.Nz + lanes.DNz * t, d,
                   u, v, Int4(first, first + 1, first + 2, first + 3));
    }
}

// Four rows of one triangle side by side, a row a lane, for the fast form: each lane
// holds what SpanOfRow gives its row, from the same operations. Attributes in the order
// of Attr (X, D, Nx, Ny, Nz, Iz, Uz, Vz); rows without a pixel have XStart > XEnd.
struct RowsOfFour {
    __m128 Left[8], Delta[8]; // raw lanes: Float4 would zero them first
    Float4 PerPixel;
    Int4 XStart, XEnd;
};

template <bool kUv>
[[gnu::always_inline]] inline void RowsFromEdges(const Edges& e, int y0, int width, RowsOfFour& r) {
    constexpr int kAttributes = kUv ? 8 : 5;
    const Float4 yf = Core::ToFloat(Int4(y0) + Int4(0, 1, 2, 3));
    const Float4 fromA = yf - Float4(e.Ay), fromB = yf - Float4(e.By);
    const Float4 tLong = Clamp01T(fromA * Float4(e.InvLong));
    const Float4 tUpper = Clamp01T(fromA * Float4(e.InvUpper));
    const Float4 tLower = Clamp01T(fromB * Float4(e.InvLower));
    const Float4 upper = yf < Float4(e.By);
    const float *a = &e.A.X, *b = &e.B.X, *aToC = &e.AToC.X, *aToB = &e.AToB.X, *bToC = &e.BToC.X;
    __m128 longEnd[kAttributes], shortEnd[kAttributes];
    for (int i = 0; i < kAttributes; ++i) {
        longEnd[i] = (Float4(a[i]) + Float4(aToC[i]) * tLong).v;
        shortEnd[i] =
            Float4::Select(upper, Float4(a[i]) + Float4(aToB[i]) * tUpper, Float4(b[i]) + Float4(bToC[i]) * tLower).v;
    }
    const Float4 longIsRight = Float4(longEnd[0]) > Float4(shortEnd[0]);
    const Float4 rightX = Float4::Select(longIsRight, longEnd[0], shortEnd[0]);
    for (int i = 0; i < kAttributes; ++i) {
        const Float4 left = Float4::Select(longIsRight, shortEnd[i], longEnd[i]);
        r.Left[i] = left.v;
        r.Delta[i] = (Float4::Select(longIsRight, longEnd[i], shortEnd[i]) - left).v;
    }
    const Float4 width0(r.Delta[0]);
    r.PerPixel = Float4::Select(width0 > Float4(kMinLength), Float4(1.0f) / width0, Float4(0.0f));
    // FloorToInt's NaN → 0, then the clamps to the frame's columns; a column beyond
    // them leaves the row without a pixel either way.
    const Float4 first = Float4::Floor(Float4(r.Left[0]) + Float4(0.5f)), last = Float4::Floor(rightX + Float4(0.5f));
    r.XStart = Core::TruncateToInt(Float4::Clamp(Float4::Select(Float4::IsNumber(first), first, Float4(0.0f)),
                                                 Float4(0.0f), Float4(static_cast<float>(width))));
    r.XEnd = Core::TruncateToInt(Float4::Clamp(Float4::Select(Float4::IsNumber(last), last, Float4(0.0f)),
                                               Float4(-1.0f), Float4(static_cast<float>(width - 1))));
}

// The pixels of four narrow rows, column after column from each row's start: lane i is
// row i's pixel, so that a mesh's one- to three-pixel spans fill the groups. Lanes of rows
// past the last (`rows` exist) read and write back the depth of the last row's pixel,
// stored before it so that its own store lands last; lanes past a row's end read and
// write back its last pixel's depth.
template <class S>
void QueueNarrowRows(const ShadeConstants& k, const RowsOfFour& r, int y0, int rows, int columns, int width,
                     float* depth, uint32_t* pixels, FragmentQueue<S::kUv>& q) {
    const Int4 lane(0, 1, 2, 3);
    const Int4 rowBase = (Int4(y0) + Int4::Min(lane, Int4(rows - 1))) * Int4(width);
    const Int4 rowExists = _mm_cmplt_epi32(lane.v, _mm_set1_epi32(rows));
    const Float4 leftX(r.Left[0]), perPixel = r.PerPixel, d0(r.Left[1]), dd(r.Delta[1]);
    auto along = [&r](int i, Float4 t) { return Float4(r.Left[i]) + Float4(r.Delta[i]) * t; };
    for (int j = 0; j < columns; ++j) {
        const Int4 x = r.XStart + Int4(j);
        const Int4 inSpan = _mm_andnot_si128(_mm_cmpgt_epi32(x.v, r.XEnd.v), rowExists.v);
        alignas(16) int32_t at[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(at), (rowBase + Int4::Max(Int4::Min(x, r.XEnd), Int4(0))).v);
        const Float4 stored(depth[at[0]], depth[at[1]], depth[at[2]], depth[at[3]]);
        const Float4 t = Clamp01T((Core::ToFloat(x) - leftX) * perPixel);
        const Float4 d = d0 + dd * t;
        const Float4 passMask = (d < stored) & Core::BitsToFloat(inSpan);
        alignas(16) float written[4];
        Float4::Select(passMask, d, stored).Store(written);
        depth[at[3]] = written[3], depth[at[2]] = written[2], depth[at[1]] = written[1], depth[at[0]] = written[0];
        Float4 u, v;
        if constexpr (S::kUv) {
            const Float4 inverseIz = Float4(1.0f) / along(5, t);
            u = along(6, t) * inverseIz;
            v = along(7, t) * inverseIz;
        }
        Enqueue<S>(k, q, pixels, passMask.MoveMask(), along(2, t), along(3, t), along(4, t), d, u, v,
                   _mm_load_si128(reinterpret_cast<const __m128i*>(at)));
    }
}

// One triangle within one band: edge set-up, then span by span.
template <class S, bool kFast>
void FillTriangle(const DrawCall& call, const TriangleSetup& tri, int bandStart, int bandEnd,
                  FragmentQueue<S::kUv>& q) {
    const Edges e = SetUpEdges<S::kUv, kFast>(call, tri, bandStart, bandEnd);
    if constexpr (kFast) {
        // Four rows at a time; rows wider than kNarrowColumns go span by span.
        for (int y0 = e.YStart; y0 <= e.YEnd; y0 += 4) {
            const int rows = std::min(4, e.YEnd - y0 + 1);
            RowsOfFour r;
            RowsFromEdges<S::kUv>(e, y0, call.Width, r);
            const Int4 columns = Int4::Max(r.XEnd - r.XStart + Int4(1), Int4(0));
            alignas(16) int32_t c[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(c), columns.v);
            int widest = 0;
            for (int i = 0; i < rows; ++i) widest = std::max(widest, c[i]);
            if (widest == 0) continue;
            if (widest <= kNarrowColumns) {
                QueueNarrowRows<S>(call.K, r, y0, rows, widest, call.Width, call.Depth, call.Pixels, q);
                continue;
            }
            for (int y = y0; y < y0 + rows; ++y) {
                Span s;
                if (!SpanOfRow<S::kUv, kFast>(e, y, call.Width, s)) continue;
                const size_t rowBase = static_cast<size_t>(y) * static_cast<size_t>(call.Width);
                QueueSpanFourByFour<S>(call.K, s, call.Width, rowBase, call.Depth + rowBase, call.Pixels, q);
            }
        }
        return;
    }
    for (int y = e.YStart; y <= e.YEnd; ++y) {
        Span s;
        if (!SpanOfRow<S::kUv, kFast>(e, y, call.Width, s)) continue;
        const size_t rowBase = static_cast<size_t>(y) * static_cast<size_t>(call.Width);
        float* depthRow = call.Depth + rowBase;
        if constexpr (kFast) QueueSpanFourByFour<S>(call.K, s, call.Width, rowBase, depthRow, call.Pixels, q);
        else ShadeSpanOneByOne<S>(call.K, s, depthRow, call.Pixels + rowBase);
    }
}

// The listed triangles within one band, in order.
template <class S, bool kFast>
void FillBand(const DrawCall& call, const TriangleSetup* setups, const uint32_t* listed, size_t count,
              int bandStart, int bandEnd) {
    FragmentQueue<S::kUv> q{};
    for (size_t i = 0; i < count; ++i) FillTriangle<S, kFast>(call, setups[listed[i]], bandStart, bandEnd, q);
    if constexpr (kFast) ShadeQueue<S>(call.K, q, call.Pixels, true);
}

using FillFunction = decltype(DrawCall::Fill);

template <SurfaceTextureMode kTex, EnvMix kMix>
FillFunction FillFor(bool fast) {
    return fast ? &FillBand<Surface<kTex, kMix>, true> : &FillBand<Surface<kTex, kMix>, false>;
}

template <SurfaceTextureMode kTex>
FillFunction FillFor(EnvMix mix, bool fast) {
    switch (mix) {
    case EnvMix::Linear: return FillFor<kTex, EnvMix::Linear>(fast);
    case EnvMix::Additive: return FillFor<kTex, EnvMix::Additive>(fast);
    case EnvMix::Screen: return FillFor<kTex, EnvMix::Screen>(fast);
    case EnvMix::Multiply: return FillFor<kTex, EnvMix::Multiply>(fast);
    case EnvMix::Overlay: return FillFor<kTex, EnvMix::Overlay>(fast);
    default: return FillFor<kTex, EnvMix::Off>(fast);
    }
}

FillFunction FillFor(SurfaceTextureMode tex, EnvMix mix, bool fast) {
    switch (tex) {
    case SurfaceTextureMode::Checker: return FillFor<SurfaceTextureMode::Checker>(mix, fast);
    case SurfaceTextureMode::Stripes: return FillFor<SurfaceTextureMode::Stripes>(mix, fast);
    case SurfaceTextureMode::UVGradient: return FillFor<SurfaceTextureMode::UVGradient>(mix, fast);
    case SurfaceTextureMode::Baked: return FillFor<SurfaceTextureMode::Baked>(mix, fast);
    default: return FillFor<SurfaceTextureMode::Solid>(mix, fast);
    }
}

} // namespace

TriangleRasterizer::TriangleRasterizer(int width, int height)
    : depth_(static_cast<size_t>(std::max(0, width)) * static_cast<size_t>(std::max(0, height)), 0.0f),
      width_(std::max(0, width)),
      height_(std::max(0, height)),
      aspect_(static_cast<float>(width) / static_cast<float>(height)),
      fogNear_(kEmptyDepth),
      fogFar_(kEmptyDepth) {}

void TriangleRasterizer::BeginFrame(float cameraZ, float fovDegrees, float fogNear, float fogFar, float fogR,
                                    float fogG, float fogB) {
    // A 1280 × 720 depth buffer is 3.7 MB: filled in row bands over the pool.
    float* depth = depth_.data();
    const size_t width = static_cast<size_t>(width_);
    ParallelRender::Bands(height_, [depth, width](int first, int last) {
        std::fill(depth + static_cast<size_t>(first) * width, depth + static_cast<size_t>(last) * width, kEmptyDepth);
    });
    cameraZ_ = cameraZ;
    focal_ = 1.0f / std::tan(fovDegrees * kPi / 360.0f);
    fogNear_ = fogNear;
    fogFar_ = fogFar;
    fogR_ = fogR;
    fogG_ = fogG;
    fogB_ = fogB;
}

int TriangleRasterizer::ClampToByte(float v) { return ByteOf(v); }

bool TriangleRasterizer::Project(float x, float y, float z, ProjectedVertex& out) const {
    const float d = z - cameraZ_;
    // Non-finite corners are dropped like corners behind the near limit.
    if (!(d > kNearLimit) || !std::isfinite(d)) return false;
    out.Sx = (x / (d * aspect_) * focal_ + 1.0f) * 0.5f * static_cast<float>(width_);
    out.Sy = (1.0f - y / d * focal_) * 0.5f * static_cast<float>(height_);
    out.Depth = d;
    return std::isfinite(out.Sx) && std::isfinite(out.Sy);
}

void TriangleRasterizer::RasterizeTriangles(FrameBuffer& target, std::span<const float> x, std::span<const float> y,
                                            std::span<const float> z, std::span<const float> nx,
                                            std::span<const float> ny, std::span<const float> nz, int count,
                                            SurfaceMaterial material, float lightX, float lightY, float lightZ,
                                            float flash) {
    count = static_cast<int>(std::min<size_t>(static_cast<size_t>(std::max(0, count)),
                                               Shortest({x.size(), y.size(), z.size(), nx.size(), ny.size(), nz.size()})));
    DrawCall call{};
    call.X = x.data(), call.Y = y.data(), call.Z = z.data();
    call.Nx = nx.data(), call.Ny = ny.data(), call.Nz = nz.data();
    call.Triangles = count / 3;
    call.Surface = material;
    call.Texturing = SurfaceTextureMode::Solid;
    call.Env = EnvMix::Off;
    call.K.TurnBackFacing = true;
    call.K.Lx = lightX, call.K.Ly = lightY, call.K.Lz = lightZ;
    call.K.FlashTerm = kFlashWeight * flash;
    Rasterize(target, call);
}

void TriangleRasterizer::RasterizeTriangles(FrameBuffer& target, std::span<const float> x, std::span<const float> y,
                                            std::span<const float> z, std::span<const float> nx,
                                            std::span<const float> ny, std::span<const float> nz,
                                            std::span<const float> u, std::span<const float> v, int count,
                                            SurfaceMaterial material, float lightX, float lightY, float lightZ,
                                            float flash) {
    count = static_cast<int>(std::min<size_t>(
        static_cast<size_t>(std::max(0, count)),
        Shortest({x.size(), y.size(), z.size(), nx.size(), ny.size(), nz.size(), u.size(), v.size()})));
    DrawCall call{};
    call.X = x.data(), call.Y = y.data(), call.Z = z.data();
    call.Nx = nx.data(), call.Ny = ny.data(), call.Nz = nz.data();
    call.U = u.data(), call.V = v.data();
    call.Triangles = count / 3;
    call.Surface = material;
    call.Texturing = TextureModeOf(material.TextureMode);
    call.Env = EnvMixOf(material.EnvBlend > kEnvThreshold, material.EnvBlendMode);
    call.K.TurnBackFacing = material.TwoSided;
    call.K.EnvBlend = material.EnvBlend;
    call.K.TextureFreqU = material.TextureFreqU;
    call.K.TextureFreqV = material.TextureFreqV;
    call.K.Lx = lightX, call.K.Ly = lightY, call.K.Lz = lightZ;
    call.K.FlashTerm = kFlashWeight * flash;
    if (!Texture.empty() && TextureWidth >= 1 && TextureHeight >= 1 &&
        static_cast<size_t>(TextureWidth) * static_cast<size_t>(TextureHeight) <= Texture.size()) {
        call.K.Texels = Texture.data();
        call.K.TexelsWide = TextureWidth;
        call.K.TexelsHigh = TextureHeight;
    }
    Rasterize(target, call);
}

void TriangleRasterizer::RasterizeTriangles(FrameBuffer& target, const Core::Geometry::Mesh& mesh,
                                            SurfaceMaterial material, float lightX, float lightY, float lightZ,
                                            float flash) {
    RasterizeTriangles(target, mesh.X, mesh.Y, mesh.Z, mesh.NX, mesh.NY, mesh.NZ, mesh.U, mesh.V, mesh.VertexCount,
                       material, lightX, lightY, lightZ, flash);
}

void TriangleRasterizer::Rasterize(FrameBuffer& target, const DrawCall& constCall) {
    // A target of another size would be indexed with the wrong stride: draw nothing.
    if (target.Width != width_ || target.Height != height_ || height_ == 0 || constCall.Triangles == 0) return;
    DrawCall call = constCall;
    call.Self = this;
    call.Pixels = target.Pixels.data();
    call.Depth = depth_.data();
    call.Width = width_;
    call.Fast = UseSimd.load(std::memory_order_relaxed);
    call.Fill = FillFor(call.Texturing, call.Env, call.Fast);

    ShadeConstants& k = call.K;
    float lx = k.Lx, ly = k.Ly, lz = k.Lz;
    const float lightLength = std::sqrt(lx * lx + ly * ly + lz * lz);
    if (lightLength > kMinLength) lx /= lightLength, ly /= lightLength, lz /= lightLength;
    float hx = lx, hy = ly, hz = lz - 1.0f;
    const float halfLength = std::sqrt(hx * hx + hy * hy + hz * hz);
    if (halfLength > kMinLength) hx /= halfLength, hy /= halfLength, hz /= halfLength;
    k.Lx = lx, k.Ly = ly, k.Lz = lz;
    k.Hx = hx, k.Hy = hy, k.Hz = hz;
    const SurfaceMaterial& m = call.Surface;
    k.Ambient = m.Ambient, k.Diffuse = m.Diffuse, k.Specular = m.Specular;
    k.SpecularPower = m.SpecularPower;
    k.PowerOfZero = std::pow(0.0f, m.SpecularPower);
    k.ColorR = m.ColorR, k.ColorG = m.ColorG, k.ColorB = m.ColorB;
    k.FogOn = fogFar_ > fogNear_;
    k.FogNear = fogNear_, k.FogRange = fogFar_ - fogNear_, k.FogScale = 1.0f / k.FogRange;
    k.Highlight = HighlightFormOf(m.Specular, m.SpecularPower);
    k.HighlightFloor = HighlightFloorOf(m.SpecularPower);
    k.FogR = fogR_, k.FogG = fogG_, k.FogB = fogB_;

    // Projection, culling and the sort into row bands once per triangle, so that a band
    // walks only its own triangles. The bands are the ones ParallelRender::Bands cuts
    // (with one band when the pool is off); a band call that spans several of them, as
    // happens when Bands runs inline, walks each in turn. No band split changes a pixel:
    // every band keeps the triangles' order.
    const int triangles = call.Triangles;
    const int bandsWanted = ParallelRender::UseParallel.load(std::memory_order_relaxed)
                                ? std::min(height_, kBandsPerProcessor * ParallelRender::ProcessorCount())
                                : 1;
    const int bandRows = (height_ + bandsWanted - 1) / bandsWanted;
    const int bands = (height_ + bandRows - 1) / bandRows;
    const int chunkSize = (triangles + kSetUpChunks - 1) / kSetUpChunks;
    const int chunks = (triangles + chunkSize - 1) / chunkSize;
    if (setups_.size() < static_cast<size_t>(triangles)) setups_.resize(static_cast<size_t>(triangles));
    const size_t counts = static_cast<size_t>(chunks) * static_cast<size_t>(bands);
    if (chunkBandCounts_.size() < counts) chunkBandCounts_.resize(counts);
    if (bandFirst_.size() < static_cast<size_t>(bands) + 1) bandFirst_.resize(static_cast<size_t>(bands) + 1);
    size_t* chunkBandCounts = chunkBandCounts_.data();
    auto chunkRange = [triangles, chunkSize](int chunk) {
        return std::pair{chunk * chunkSize, std::min(triangles, (chunk + 1) * chunkSize)};
    };
    ParallelRender::RowRanges(chunks, [&](int first, int last) {
        for (int c = first; c < last; ++c) {
            const auto [from, to] = chunkRange(c);
            SetUpTriangles(call, from, to, bandRows, chunkBandCounts + static_cast<size_t>(c) * bands);
        }
    });
    // Each chunk's count of a band becomes the slot of its first entry there: band by
    // band, chunk by chunk, which is the drawing order.
    size_t total = 0;
    for (int b = 0; b < bands; ++b) {
        bandFirst_[static_cast<size_t>(b)] = total;
        for (int c = 0; c < chunks; ++c) {
            size_t& count = chunkBandCounts[static_cast<size_t>(c) * bands + b];
            const size_t n = count;
            count = total;
            total += n;
        }
    }
    bandFirst_[static_cast<size_t>(bands)] = total;
    if (bandTriangles_.size() < total) bandTriangles_.resize(total);
    ParallelRender::RowRanges(chunks, [&](int first, int last) {
        for (int c = first; c < last; ++c) {
            const auto [from, to] = chunkRange(c);
            SortIntoBands(from, to, bandRows, chunkBandCounts + static_cast<size_t>(c) * bands);
        }
    });
    ParallelRender::Bands(height_, [&call, bandRows](int rowStart, int rowEnd) {
        const TriangleRasterizer& self = *call.Self;
        const TriangleSetup* setups = self.setups_.data();
        const uint32_t* listed = self.bandTriangles_.data();
        for (int b = rowStart / bandRows; b * bandRows < rowEnd; ++b) {
            const int start = std::max(rowStart, b * bandRows), end = std::min(rowEnd, (b + 1) * bandRows);
            const size_t first = self.bandFirst_[static_cast<size_t>(b)];
            call.Fill(call, setups, listed + first, self.bandFirst_[static_cast<size_t>(b) + 1] - first, start, end);
        }
    }, bands);
}

void TriangleRasterizer::SetUpTriangles(const DrawCall& call, int first, int last, int bandRows,
                                        size_t* bandCounts) {
    std::fill(bandCounts, bandCounts + (height_ + bandRows - 1) / bandRows, size_t{0});
    for (int t = first; t < last; ++t) {
        TriangleSetup& s = setups_[static_cast<size_t>(t)];
        s.RowTop = 1;
        s.RowBottom = 0; // not drawn unless every test passes
        const int i = 3 * t;
        ProjectedVertex p[3];
        bool visible = true;
        for (int c = 0; c < 3 && visible; ++c) {
            visible = Project(call.X[i + c], call.Y[i + c], call.Z[i + c], p[c]);
            p[c].Index = i + c;
        }
        if (!visible) continue;
        const float area = (p[1].Sx - p[0].Sx) * (p[2].Sy - p[0].Sy) - (p[2].Sx - p[0].Sx) * (p[1].Sy - p[0].Sy);
        if (!(std::fabs(area) >= kMinDoubledArea)) continue;
        if (p[0].Sy > p[1].Sy) std::swap(p[0], p[1]);
        if (p[1].Sy > p[2].Sy) std::swap(p[1], p[2]);
        if (p[0].Sy > p[1].Sy) std::swap(p[0], p[1]);
        // Wholly left or right of the frame: no span can reach a column. The margin covers
        // the rounding of the edge interpolation, which grows with the coordinates.
        const float minX = std::min({p[0].Sx, p[1].Sx, p[2].Sx}), maxX = std::max({p[0].Sx, p[1].Sx, p[2].Sx});
        const float margin = 1.0f + 1e-5f * std::max(std::fabs(minX), std::fabs(maxX));
        if (maxX + margin < 0.0f || minX - margin > static_cast<float>(width_)) continue;
        s.A = p[0], s.B = p[1], s.C = p[2];
        s.RowTop = std::max(0, Core::Num::FloorToInt(p[0].Sy + 0.5f));
        s.RowBottom = std::min(height_ - 1, Core::Num::FloorToInt(p[2].Sy + 0.5f));
        if (s.RowTop > s.RowBottom) continue;
        for (int b = s.RowTop / bandRows; b <= s.RowBottom / bandRows; ++b) ++bandCounts[b];
    }
}

// Lists triangles first … last - 1 in every band their rows meet, from the chunk's slots.
void TriangleRasterizer::SortIntoBands(int first, int last, int bandRows, size_t* bandCursors) {
    uint32_t* listed = bandTriangles_.data();
    for (int t = first; t < last; ++t) {
        const TriangleSetup& s = setups_[static_cast<size_t>(t)];
        if (s.RowTop > s.RowBottom) continue;
        for (int b = s.RowTop / bandRows; b <= s.RowBottom / bandRows; ++b) listed[bandCursors[b]++] = static_cast<uint32_t>(t);
    }
}

void TriangleRasterizer::DrawWireframeEdges(FrameBuffer& target, std::span<const float> x, std::span<const float> y,
                                            std::span<const float> z, int count, float r, float g, float b,
                                            int thickness) {
    if (target.Width != width_ || target.Height != height_) return;
    count = static_cast<int>(
        std::min<size_t>(static_cast<size_t>(std::max(0, count)), Shortest({x.size(), y.size(), z.size()})));
    const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(ClampToByte(r * 255.0f)) << 16 |
                            static_cast<uint32_t>(ClampToByte(g * 255.0f)) << 8 |
                            static_cast<uint32_t>(ClampToByte(b * 255.0f));
    for (int i = 0; i + 2 < count; i += 3) {
        ProjectedVertex p[3];
        if (!Project(x[i], y[i], z[i], p[0]) || !Project(x[i + 1], y[i + 1], z[i + 1], p[1]) ||
            !Project(x[i + 2], y[i + 2], z[i + 2], p[2]))
            continue;
        int sx[3], sy[3];
        for (int c = 0; c < 3; ++c) sx[c] = Core::Num::ToInt(p[c].Sx), sy[c] = Core::Num::ToInt(p[c].Sy);
        for (int e = 0; e < 3; ++e) {
            const int f = (e + 1) % 3;
            DrawLine(target, sx[e], sy[e], p[e].Depth, sx[f], sy[f], p[f].Depth, colour, thickness);
        }
    }
}

void TriangleRasterizer::DrawLine(FrameBuffer& target, int x0, int y0, float d0, int x1, int y1, float d1,
                                  uint32_t colour, int thickness) {
    const int64_t dx = std::llabs(int64_t{x1} - x0);
    const int64_t dy = std::llabs(int64_t{y1} - y0);
    const int64_t steps = std::max(dx, dy);
    if (steps == 0) {
        PlotWirePixel(target, x0, y0, d0, colour, thickness, true);
        return;
    }
    if (steps > kMaxWireSteps) return;
    const int stepX = x0 < x1 ? 1 : -1;
    const int stepY = y0 < y1 ? 1 : -1;
    const bool alongY = dx >= dy;
    int64_t err = dx - dy;
    int px = x0, py = y0;
    for (int64_t i = 0; i <= steps; ++i) {
        const float depth = static_cast<float>(i) / static_cast<float>(steps) * (d1 - d0) + d0;
        PlotWirePixel(target, px, py, depth, colour, thickness, alongY);
        if (px == x1 && py == y1) break;
        const int64_t e2 = 2 * err;
        if (e2 > -dy) err -= dy, px += stepX;
        if (e2 < dx) err += dx, py += stepY;
    }
}

void TriangleRasterizer::PlotWirePixel(FrameBuffer& target, int x, int y, float d, uint32_t colour, int thickness,
                                       bool alongY) {
    const int64_t half = thickness / 2;
    // Only the offsets that land inside the target are visited, so a huge thickness costs
    // no more than a full column or row.
    const int64_t fixed = alongY ? x : y;
    const int64_t across = alongY ? y : x;
    const int64_t fixedLimit = alongY ? width_ : height_;
    const int64_t acrossLimit = alongY ? height_ : width_;
    if (fixed < 0 || fixed >= fixedLimit) return;
    const int64_t first = std::max(-half, -across);
    const int64_t last = std::min(half, acrossLimit - 1 - across);
    for (int64_t i = first; i <= last; ++i) {
        const int64_t px = alongY ? x : x + i;
        const int64_t py = alongY ? y + i : y;
        const size_t index = static_cast<size_t>(py) * static_cast<size_t>(width_) + static_cast<size_t>(px);
        if (d < depth_[index]) {
            depth_[index] = d;
            target.Pixels[index] = colour;
        }
    }
}

} // namespace Orvanti::Rendering
