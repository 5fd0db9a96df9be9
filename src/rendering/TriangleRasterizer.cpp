#include "rendering/TriangleRasterizer.h"

#include <smmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/Float4.h"
#include "core/Numeric.h"
#include "rendering/ParallelRender.h"
#include "core/MathConstants.h"

namespace Orvanti::Rendering {

using Core::Float4;
using Core::Int4;
using Core::Effects::Params::SurfaceEnvBlendMode;
using Core::Effects::Params::SurfaceTextureMode;


namespace {

constexpr float kEmptyDepth = std::numeric_limits<float>::max();
constexpr float kNearLimit = 0.001f;     // corners at or nearer than this drop their triangle
constexpr float kMinDoubledArea = 0.001f;
constexpr float kMinLength = 0.0001f;    // below this a vector stays unnormalised, a span is a point
constexpr float kFlashWeight = 0.25f;
constexpr float kEnvThreshold = 0.001f;
constexpr float kCheckerDark = 0.35f;
constexpr float kStripeDark = 0.3f;
using ::Orvanti::Core::Num::kPi;
constexpr int kBandsPerProcessor = 4;
// A wire edge longer than this (in pixels) comes from a corner practically on the near
// limit; stepping it would stall the frame, so it is dropped.
constexpr int64_t kMaxWireSteps = int64_t{1} << 22;

// Scalar and 4-lane twins with identical rounding and NaN behaviour: the scalar forms
// copy what the SSE instructions do (max/min return the second operand for NaN, divisions
// and square roots are correctly rounded in both), so both span paths give the same bits.
inline float Max0(float v) { return v > 0.0f ? v : 0.0f; }
inline Float4 Max0(Float4 v) { return Float4::Max(v, Float4(0.0f)); }
inline float MinOf(float v, float hi) { return v < hi ? v : hi; }
inline Float4 MinOf(Float4 v, Float4 hi) { return Float4::Min(v, hi); }
inline float Clamp01T(float v) { return MinOf(Max0(v), 1.0f); }
inline Float4 Clamp01T(Float4 v) { return MinOf(Max0(v), Float4(1.0f)); }
inline float SqrtT(float v) { return std::sqrt(v); }
inline Float4 SqrtT(Float4 v) { return Float4::Sqrt(v); }
inline float AbsT(float v) { return std::fabs(v); }
inline Float4 AbsT(Float4 v) { return Float4::Abs(v); }
inline float SelectT(bool m, float a, float b) { return m ? a : b; }
inline Float4 SelectT(Float4 m, Float4 a, Float4 b) { return Float4::Select(m, a, b); }

inline int ByteOf(float v) { return static_cast<int>(MinOf(Max0(v), 255.0f)); }
inline uint32_t Pack(float r, float g, float b) {
    return 0xFF000000u | static_cast<uint32_t>(ByteOf(r * 255.0f)) << 16 |
           static_cast<uint32_t>(ByteOf(g * 255.0f)) << 8 | static_cast<uint32_t>(ByteOf(b * 255.0f));
}
inline Int4 ByteOf(Float4 v) { return Core::TruncateToInt(MinOf(Max0(v), Float4(255.0f))); }
inline Int4 Pack(Float4 r, Float4 g, Float4 b) {
    const Float4 k255(255.0f);
    return Int4(static_cast<int32_t>(0xFF000000u)) | ByteOf(r * k255).ShiftLeft(16) | ByteOf(g * k255).ShiftLeft(8) |
           ByteOf(b * k255);
}

// Per-call constants of the shading formulas, read by every band.
struct ShadeConstants {
    float Lx, Ly, Lz;
    float Hx, Hy, Hz;
    float Ambient, Diffuse, Specular, SpecularPower, PowerOfZero, FlashTerm;
    float ColorR, ColorG, ColorB;
    bool FogOn;
    float FogNear, FogRange, FogR, FogG, FogB;
    bool TurnBackFacing; // fixed path always, material path with TwoSided
    bool EnvOn;          // EnvBlend above the threshold
    float EnvBlend;
};

inline float HighlightPower(float base, const ShadeConstants& k, int /*lanes*/) {
    return base == 0.0f ? k.PowerOfZero : std::pow(base, k.SpecularPower);
}
// The power stays scalar, one call per lane, and only for lanes that will be written.
inline Float4 HighlightPower(Float4 base, const ShadeConstants& k, int lanes) {
    alignas(16) float l[4];
    _mm_store_ps(l, base.v);
    for (int i = 0; i < 4; ++i) l[i] = (lanes >> i & 1) ? HighlightPower(l[i], k, 1) : 0.0f;
    return _mm_load_ps(l);
}

template <class T>
inline void NormaliseAndFace(T& nx, T& ny, T& nz, bool turnBackFacing) {
    const T len = SqrtT(nx * nx + ny * ny + nz * nz);
    const auto longEnough = len > T(kMinLength);
    nx = SelectT(longEnough, nx / len, nx);
    ny = SelectT(longEnough, ny / len, ny);
    nz = SelectT(longEnough, nz / len, nz);
    if (turnBackFacing) {
        const auto away = nz > T(0.0f);
        nx = SelectT(away, T(0.0f) - nx, nx);
        ny = SelectT(away, T(0.0f) - ny, ny);
        nz = SelectT(away, T(0.0f) - nz, nz);
    }
}

// Grey environment term: 1 facing the viewer, 0 where |n.x| or |n.y| reaches 1.
template <class T>
inline T EnvironmentTerm(T nx, T ny) {
    const T half(0.5f), two(2.0f), one(1.0f);
    const T eu = half * nx + half;
    const T ev = half * ny + half;
    return SqrtT(Max0((one - two * AbsT(eu - half)) * (one - two * AbsT(ev - half))));
}

template <class T>
inline T EnvAdditive(T c, T g, float amount) {
    return MinOf(c + T(amount) * g, T(1.0f));
}

template <class T>
inline auto LightFogPack(T nx, T ny, T nz, T d, T r, T g, T b, const ShadeConstants& k, int lanes = 0xF) {
    const T diffuse = Max0(nx * T(k.Lx) + ny * T(k.Ly) + nz * T(k.Lz));
    const T highlight = HighlightPower(Max0(nx * T(k.Hx) + ny * T(k.Hy) + nz * T(k.Hz)), k, lanes);
    T intensity = T(k.Diffuse) * diffuse + T(k.Ambient);
    intensity = intensity + T(k.Specular) * highlight;
    intensity = intensity + T(k.FlashTerm);
    r = r * intensity;
    g = g * intensity;
    b = b * intensity;
    if (k.FogOn) {
        const T f = Clamp01T((d - T(k.FogNear)) / T(k.FogRange));
        r = r + (T(k.FogR) - r) * f;
        g = g + (T(k.FogG) - g) * f;
        b = b + (T(k.FogB) - b) * f;
    }
    return Pack(r, g, b);
}

// Base colour, optional additive environment, light: the materials the 4-lane span serves.
template <class T>
inline auto ShadePlain(T nx, T ny, T nz, T d, const ShadeConstants& k, int lanes = 0xF) {
    NormaliseAndFace(nx, ny, nz, k.TurnBackFacing);
    T r(k.ColorR), g(k.ColorG), b(k.ColorB);
    if (k.EnvOn) {
        const T env = EnvironmentTerm(nx, ny);
        r = EnvAdditive(r, env, k.EnvBlend);
        g = EnvAdditive(g, env, k.EnvBlend);
        b = EnvAdditive(b, env, k.EnvBlend);
    }
    return LightFogPack(nx, ny, nz, d, r, g, b, k, lanes);
}

// Attributes carried along edges and across spans, all linear in screen space.
struct Attr {
    float X, D, Nx, Ny, Nz, Iz, Uz, Vz;
};
inline Attr Lerp(const Attr& a, const Attr& b, float t) {
    return {a.X + (b.X - a.X) * t,    a.D + (b.D - a.D) * t,    a.Nx + (b.Nx - a.Nx) * t,
            a.Ny + (b.Ny - a.Ny) * t, a.Nz + (b.Nz - a.Nz) * t, a.Iz + (b.Iz - a.Iz) * t,
            a.Uz + (b.Uz - a.Uz) * t, a.Vz + (b.Vz - a.Vz) * t};
}
inline Attr Difference(const Attr& a, const Attr& b) {
    return {b.X - a.X, b.D - a.D, b.Nx - a.Nx, b.Ny - a.Ny, b.Nz - a.Nz, b.Iz - a.Iz, b.Uz - a.Uz, b.Vz - a.Vz};
}

size_t Shortest(std::initializer_list<size_t> sizes) { return std::min(sizes); }

} // namespace

struct TriangleRasterizer::DrawCall {
    TriangleRasterizer* Self;
    const float *X, *Y, *Z, *Nx, *Ny, *Nz, *U, *V;
    int Triangles;
    bool Material;
    bool VectorSpans;
    SurfaceMaterial Surface;
    ShadeConstants K;
    uint32_t* Pixels;
    const uint32_t* Texels; // null when no usable texture
    int TexelsWide, TexelsHigh;
};

TriangleRasterizer::TriangleRasterizer(int width, int height)
    : depth_(static_cast<size_t>(std::max(0, width)) * static_cast<size_t>(std::max(0, height)), 0.0f),
      width_(std::max(0, width)),
      height_(std::max(0, height)),
      aspect_(static_cast<float>(width) / static_cast<float>(height)),
      fogNear_(kEmptyDepth),
      fogFar_(kEmptyDepth) {}

void TriangleRasterizer::BeginFrame(float cameraZ, float fovDegrees, float fogNear, float fogFar, float fogR,
                                    float fogG, float fogB) {
    std::fill(depth_.begin(), depth_.end(), kEmptyDepth);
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
    call.Material = false;
    call.Surface = material;
    call.K.TurnBackFacing = true;
    call.K.EnvOn = false;
    call.VectorSpans = UseSimd.load(std::memory_order_relaxed);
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
    call.Material = true;
    call.Surface = material;
    call.K.TurnBackFacing = material.TwoSided;
    call.K.EnvOn = material.EnvBlend > kEnvThreshold;
    call.K.EnvBlend = material.EnvBlend;
    // Patterns, textures and the non-additive blends need per-pixel u, v or branches.
    call.VectorSpans = UseSimd.load(std::memory_order_relaxed) && material.TextureMode == SurfaceTextureMode::Solid &&
                       (!call.K.EnvOn || material.EnvBlendMode == SurfaceEnvBlendMode::Additive);
    call.K.Lx = lightX, call.K.Ly = lightY, call.K.Lz = lightZ;
    call.K.FlashTerm = kFlashWeight * flash;
    if (!Texture.empty() && TextureWidth >= 1 && TextureHeight >= 1 &&
        static_cast<size_t>(TextureWidth) * static_cast<size_t>(TextureHeight) <= Texture.size()) {
        call.Texels = Texture.data();
        call.TexelsWide = TextureWidth;
        call.TexelsHigh = TextureHeight;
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
    if (target.Width != width_ || target.Height != height_ || constCall.Triangles == 0) return;
    DrawCall call = constCall;
    call.Self = this;
    call.Pixels = target.Pixels.data();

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
    k.FogNear = fogNear_, k.FogRange = fogFar_ - fogNear_;
    k.FogR = fogR_, k.FogG = fogG_, k.FogB = fogB_;

    if (setups_.size() < static_cast<size_t>(call.Triangles)) setups_.resize(static_cast<size_t>(call.Triangles));
    // Projection and culling once per triangle; the bands then only compare row ranges.
    ParallelRender::RowRanges(call.Triangles, [&call](int first, int last) { call.Self->SetUpTriangles(call, first, last); });
    // Meshes rarely fill the frame evenly: more bands than processors keep every worker
    // busy. The band split does not change any pixel.
    ParallelRender::Bands(height_, [&call](int bandStart, int bandEnd) {
        TriangleRasterizer& self = *call.Self;
        const TriangleSetup* setups = self.setups_.data();
        for (int t = 0; t < call.Triangles; ++t) {
            const TriangleSetup& tri = setups[t];
            if (tri.RowBottom < bandStart || tri.RowTop >= bandEnd || tri.RowTop > tri.RowBottom) continue;
            if (call.Material) self.RasterizeTriangleMaterial(call, tri, bandStart, bandEnd);
            else self.RasterizeTriangleSolid(call, tri, bandStart, bandEnd);
        }
    }, kBandsPerProcessor * ParallelRender::ProcessorCount());
}

void TriangleRasterizer::SetUpTriangles(const DrawCall& call, int first, int last) {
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
        s.A = p[0], s.B = p[1], s.C = p[2];
        s.RowTop = std::max(0, Core::Num::FloorToInt(p[0].Sy + 0.5f));
        s.RowBottom = std::min(height_ - 1, Core::Num::FloorToInt(p[2].Sy + 0.5f));
    }
}

void TriangleRasterizer::RasterizeTriangleSolid(const DrawCall& call, const TriangleSetup& tri, int bandStart,
                                                int bandEnd) {
    RasterizeTriangle<false>(call, tri, bandStart, bandEnd);
}

void TriangleRasterizer::RasterizeTriangleMaterial(const DrawCall& call, const TriangleSetup& tri, int bandStart,
                                                   int bandEnd) {
    RasterizeTriangle<true>(call, tri, bandStart, bandEnd);
}

template <bool kMaterial>
void TriangleRasterizer::RasterizeTriangle(const DrawCall& call, const TriangleSetup& tri, int bandStart,
                                           int bandEnd) {
    const ShadeConstants& k = call.K;
    auto attrOf = [&call](const ProjectedVertex& p) {
        Attr a{p.Sx, p.Depth, call.Nx[p.Index], call.Ny[p.Index], call.Nz[p.Index], 0.0f, 0.0f, 0.0f};
        if constexpr (kMaterial) {
            a.Iz = 1.0f / p.Depth;
            a.Uz = call.U[p.Index] * a.Iz;
            a.Vz = call.V[p.Index] * a.Iz;
        }
        return a;
    };
    const Attr va = attrOf(tri.A), vb = attrOf(tri.B), vc = attrOf(tri.C);
    const float ay = tri.A.Sy, by = tri.B.Sy, cy = tri.C.Sy;
    const float longHeight = cy - ay, upperHeight = by - ay, lowerHeight = cy - by;
    const int yStart = std::max(bandStart, tri.RowTop);
    const int yEnd = std::min(bandEnd - 1, tri.RowBottom);

    const SurfaceMaterial& m = call.Surface;
    const int textureMode = static_cast<int>(m.TextureMode);
    const bool needsUv = kMaterial && textureMode >= 1 && textureMode <= 4;

    for (int y = yStart; y <= yEnd; ++y) {
        const float yf = static_cast<float>(y);
        const float tl = longHeight > kMinLength ? Clamp01T((yf - ay) / longHeight) : 0.0f;
        const Attr longEnd = Lerp(va, vc, tl);
        Attr shortEnd;
        if (yf < by) {
            const float s = upperHeight > kMinLength ? Clamp01T((yf - ay) / upperHeight) : 0.0f;
            shortEnd = Lerp(va, vb, s);
        } else {
            const float s = lowerHeight > kMinLength ? Clamp01T((yf - by) / lowerHeight) : 0.0f;
            shortEnd = Lerp(vb, vc, s);
        }
        const Attr& left = longEnd.X > shortEnd.X ? shortEnd : longEnd;
        const Attr& right = longEnd.X > shortEnd.X ? longEnd : shortEnd;
        const int xStart = std::max(0, Core::Num::FloorToInt(left.X + 0.5f));
        const int xEnd = std::min(width_ - 1, Core::Num::FloorToInt(right.X + 0.5f));
        if (xStart > xEnd) continue;
        const float w = right.X - left.X;
        const bool wide = w > kMinLength;
        const Attr delta = Difference(left, right);
        const size_t rowBase = static_cast<size_t>(y) * static_cast<size_t>(width_);
        float* depthRow = depth_.data() + rowBase;
        uint32_t* pixelRow = call.Pixels + rowBase;

        int x = xStart;
        if (call.VectorSpans) {
            const Float4 leftX(left.X), span(w), zero(0.0f);
            const Float4 d0(left.D), dd(delta.D), n0x(left.Nx), n0y(left.Ny), n0z(left.Nz);
            const Float4 dnx(delta.Nx), dny(delta.Ny), dnz(delta.Nz);
            // Groups of four. A span's last one to three pixels (or a span shorter than four)
            // form a group whose missing lanes are masked off and never read or written;
            // every lane computes what the one-pixel loop would.
            for (; x <= xEnd; x += 4) {
                const int lanesInSpan = std::min(4, xEnd - x + 1);
                const Float4 px(static_cast<float>(x), static_cast<float>(x + 1), static_cast<float>(x + 2),
                                static_cast<float>(x + 3));
                const Float4 t = wide ? Clamp01T((px - leftX) / span) : zero;
                const Float4 d = d0 + dd * t;
                if (lanesInSpan == 4) {
                    const Float4 stored = Float4::Load(depthRow + x);
                    const Float4 passMask = d < stored;
                    const int pass = passMask.MoveMask();
                    if (pass == 0) continue;
                    Float4::Select(passMask, d, stored).Store(depthRow + x);
                    const Int4 shaded = ShadePlain(n0x + dnx * t, n0y + dny * t, n0z + dnz * t, d, k, pass);
                    __m128i* dst = reinterpret_cast<__m128i*>(pixelRow + x);
                    const Float4 old = _mm_castsi128_ps(_mm_loadu_si128(dst));
                    _mm_storeu_si128(dst, _mm_castps_si128(Float4::Select(passMask, Core::BitsToFloat(shaded), old).v));
                    continue;
                }
                alignas(16) float stored[4] = {0, 0, 0, 0};
                for (int i = 0; i < lanesInSpan; ++i) stored[i] = depthRow[x + i];
                const int pass = (d < Float4::Load(stored)).MoveMask() & ((1 << lanesInSpan) - 1);
                if (pass == 0) continue;
                const Int4 shaded = ShadePlain(n0x + dnx * t, n0y + dny * t, n0z + dnz * t, d, k, pass);
                alignas(16) float depthOut[4];
                alignas(16) uint32_t pixelOut[4];
                d.Store(depthOut);
                _mm_store_si128(reinterpret_cast<__m128i*>(pixelOut), shaded.v);
                for (int i = 0; i < lanesInSpan; ++i)
                    if (pass >> i & 1) depthRow[x + i] = depthOut[i], pixelRow[x + i] = pixelOut[i];
            }
            continue;
        }
        for (; x <= xEnd; ++x) {
            const float t = wide ? Clamp01T((static_cast<float>(x) - left.X) / w) : 0.0f;
            const float d = left.D + delta.D * t;
            if (!(d < depthRow[x])) continue;
            depthRow[x] = d;
            float nx = left.Nx + delta.Nx * t;
            float ny = left.Ny + delta.Ny * t;
            float nz = left.Nz + delta.Nz * t;
            if constexpr (!kMaterial) {
                pixelRow[x] = ShadePlain(nx, ny, nz, d, k);
            } else {
                NormaliseAndFace(nx, ny, nz, k.TurnBackFacing);
                float r = k.ColorR, g = k.ColorG, b = k.ColorB;
                if (needsUv) {
                    const float iz = left.Iz + delta.Iz * t;
                    const float u = (left.Uz + delta.Uz * t) / iz;
                    const float v = (left.Vz + delta.Vz * t) / iz;
                    switch (textureMode) {
                    case 1: { // Checker: cells either side of 0 merge, as truncation maps (-1, 1) to 0
                        const int64_t cell = int64_t{Core::Num::ToInt(u * m.TextureFreqU)} +
                                             int64_t{Core::Num::ToInt(v * m.TextureFreqV)};
                        if (cell % 2 == 1) r *= kCheckerDark, g *= kCheckerDark, b *= kCheckerDark;
                        break;
                    }
                    case 2:
                        if (std::sin(u * kPi * m.TextureFreqU * 2.0f) < 0.0f)
                            r *= kStripeDark, g *= kStripeDark, b *= kStripeDark;
                        break;
                    case 3:
                        r = u, g = v, b = 1.0f - u;
                        break;
                    case 4:
                        if (call.Texels) {
                            const float fu = u - std::floor(u);
                            const float fv = v - std::floor(v);
                            const int tx = std::clamp(Core::Num::ToInt(static_cast<float>(call.TexelsWide) * fu), 0,
                                                      call.TexelsWide - 1);
                            const int ty = std::clamp(Core::Num::ToInt(static_cast<float>(call.TexelsHigh) * fv), 0,
                                                      call.TexelsHigh - 1);
                            const uint32_t p = call.Texels[static_cast<size_t>(ty) * call.TexelsWide + tx];
                            r = static_cast<float>((p >> 16) & 255u) / 255.0f;
                            g = static_cast<float>((p >> 8) & 255u) / 255.0f;
                            b = static_cast<float>(p & 255u) / 255.0f;
                        }
                        break;
                    default:
                        break;
                    }
                }
                if (k.EnvOn) {
                    const float env = EnvironmentTerm(nx, ny);
                    const float a = k.EnvBlend;
                    auto blend = [&](float c) {
                        switch (static_cast<int>(m.EnvBlendMode)) {
                        case 1: return EnvAdditive(c, env, a);
                        case 2: return 1.0f - (1.0f - c) * (1.0f - env * a);
                        case 3: return c * (1.0f - (1.0f - env) * a);
                        case 4: {
                            const float o = env < 0.5f ? 2.0f * c * env : 1.0f - 2.0f * (1.0f - c) * (1.0f - env);
                            return c + (o - c) * a;
                        }
                        default: return c * (1.0f - a) + env * a;
                        }
                    };
                    r = blend(r), g = blend(g), b = blend(b);
                }
                pixelRow[x] = LightFogPack(nx, ny, nz, d, r, g, b, k);
            }
        }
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
