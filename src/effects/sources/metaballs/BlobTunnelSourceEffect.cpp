/*
 * Renders one frame of the blob tunnel. It fills the target with the background colour, advances
 * the three phases and places the rings of balls around the flight path relative to the camera. It
 * then meshes their field in a box whose z planes sit at world-fixed positions, sorts the
 * triangles near first and rasterises them lit and fogged. PlaceBalls and VolumeFor clamp the same
 * params through ClampedOf, so the ball spread and the meshed box agree. The Last* accessors
 * describe the most recent Render call.
 */
#include "effects/sources/metaballs/BlobTunnelSourceEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/ColorKit.h"
#include "core/MathConstants.h"
#include "core/Numeric.h"

namespace Orvanti::Effects::Sources {

namespace Num = Core::Num;

namespace {

constexpr float kNearStart = 0.3f; // the meshed volume starts this far ahead of the camera
using ::Orvanti::Core::Num::kTwoPi;

// The params after the bounds this effect applies; the params record itself stores them unclamped.
struct Clamped {
    float Radius, Blob, Spacing, View, Wobble;
    int Balls;
};

// Every field is bounded only from below except the ball count, which is held to 3..64; for
// example TunnelRadius 0.05 becomes 0.2.
Clamped ClampedOf(const Core::Effects::Params::BlobTunnelParams& p) {
    return {Num::Max(0.2f, p.TunnelRadius), Num::Max(0.05f, p.BlobRadius), Num::Max(0.1f, p.SliceSpacing),
            Num::Max(1.3f, p.ViewDistance), Num::Max(0.0f, p.WallWobble), std::clamp(p.BallsPerRing, 3, 64)};
}

} // namespace

BlobTunnelSourceEffect::BlobTunnelSourceEffect(int width, int height)
    : width_(width),
      height_(height),
      mesher_(kMaxCellsPerAxis, kMaxVertices),
      rasterizer_(width, height),
      zeroUv_(kMaxVertices, 0.0f),
      nearFirst_(kMaxVertices) {}

int BlobTunnelSourceEffect::Clamp255(float x) { return Core::ColorKit::UnitToByteRoundedHalfUp(x); }

uint32_t BlobTunnelSourceEffect::Pack(float r, float g, float b) {
    return 0xFF000000u | static_cast<uint32_t>(Clamp255(r)) << 16 | static_cast<uint32_t>(Clamp255(g)) << 8 |
           static_cast<uint32_t>(Clamp255(b));
}

// Grows only, and assign discards old contents; that is harmless because PlaceBalls rewrites every
// slot it counts. A negative count asks for nothing.
void BlobTunnelSourceEffect::EnsureBallCapacity(int count) {
    const size_t wanted = static_cast<size_t>(std::max(0, count));
    if (ballX_.size() >= wanted) return;
    ballX_.assign(wanted, 0.0f);
    ballY_.assign(wanted, 0.0f);
    ballZ_.assign(wanted, 0.0f);
}

BlobTunnelSourceEffect::Volume BlobTunnelSourceEffect::VolumeFor(const BlobTunnelParams& p, float travel,
                                                                 float raymarchQuality) {
    const Clamped c = ClampedOf(p);
    Volume v{};
    // Covers the widest ring (radius × (1 + ripple + wobble)) plus twice the curve amplitude,
    // since ring offsets are differences of two curve values, plus the blob radius and a 0.4
    // margin. Defaults: 1.18 × 2 + 2.2 + 0.95 + 0.4 = 5.91.
    v.HalfExtent = (std::fabs(p.RippleAmount) + c.Wobble + 1.0f) * c.Radius + 2.0f * std::fabs(p.CurveAmount) +
                   c.Blob + 0.4f;
    v.Length = c.View - kNearStart;
    // Default 46 × quality 1.0 gives 46 cells.
    v.Cells = std::clamp(Num::RoundEvenToInt(static_cast<float>(p.GridResolution) * raymarchQuality), 8, 64);
    const float width = 2.0f * v.HalfExtent;
    // Cell size comes from the larger extent. Defaults: width 11.82 and length 7.7 give a cell of
    // about 0.257, so Nx = Ny = 46 and Nz = ceil(29.97) = 30.
    const float cell = Num::Max(width, v.Length) / static_cast<float>(v.Cells);
    v.Nx = v.Ny = std::clamp(Num::CeilToInt(width / cell), 2, kMaxCellsPerAxis);
    v.Nz = std::clamp(Num::CeilToInt(v.Length / cell), 2, kMaxCellsPerAxis);
    const float cz = v.Length / static_cast<float>(v.Nz);
    // frac is travel modulo the z cell size, in [0, cz). Shifting the box back by it keeps every z
    // plane at a multiple of cz in world space. Example: cz ≈ 0.257 and travel 1.0 give frac ≈
    // 0.23, so ZStart ≈ 0.07, nearer than 0.3.
    const float frac = travel - std::floor(travel / cz) * cz;
    v.ZStart = kNearStart - frac;
    v.ZEnd = c.View - frac;
    return v;
}

int BlobTunnelSourceEffect::PlaceBalls(const BlobTunnelParams& p, float travel, float ripplePhase,
                                       float wobblePhase) {
    const Clamped c = ClampedOf(p);
    const float s = c.Spacing;
    // Rings run one spacing beyond both ends of the visible stretch so the field at the box faces
    // still feels its neighbours. Defaults at travel 0: first = floor(-0.45) = -1 and last =
    // ceil(15.5) = 16, giving 18 rings and 180 balls.
    const int first = Num::FloorToInt((travel + kNearStart - s) / s);
    const int last = Num::CeilToInt((travel + c.View + s) / s);
    // Computed in 64 bits so tiny spacings or large travel cannot overflow int; the kMaxBalls cap
    // makes the loops below stop at capacity, dropping the far rings.
    const int64_t rings = std::max<int64_t>(0, int64_t{last} - first + 1);
    EnsureBallCapacity(static_cast<int>(std::min<int64_t>(rings * c.Balls, kMaxBalls)));
    const int capacity = static_cast<int>(ballX_.size());

    // The tube centre at the camera's own z. Subtracting it from each ring's centre keeps the
    // camera on the tube axis.
    const float cx0 = p.CurveAmount * std::sin(p.CurveFrequency * travel);
    const float cy0 = p.CurveAmount * std::cos(0.7f * p.CurveFrequency * travel);
    const float angleStep = kTwoPi / static_cast<float>(c.Balls);
    int placed = 0;
    for (int64_t i = first; i <= last && placed < capacity; ++i) {
        const float z = static_cast<float>(i) * s;
        const float rel = z - travel;
        const float ox = p.CurveAmount * std::sin(p.CurveFrequency * z) - cx0;
        const float oy = p.CurveAmount * std::cos(0.7f * p.CurveFrequency * z) - cy0;
        const float q = p.RippleAmount * std::sin(z * p.RippleFrequency + ripplePhase);
        for (int j = 0; j < c.Balls && placed < capacity; ++j) {
            const float fj = static_cast<float>(j);
            const float a = fj * angleStep;
            // The wobble varies per ball by index and z; the ripple q is shared by the whole ring.
            const float r = c.Radius * (c.Wobble * std::sin(2.1f * fj + 1.7f * z + wobblePhase) + 1.0f + q);
            ballX_[static_cast<size_t>(placed)] = std::cos(a) * r + ox;
            ballY_[static_cast<size_t>(placed)] = std::sin(a) * r + oy;
            ballZ_[static_cast<size_t>(placed)] = rel;
            ++placed;
        }
    }
    return placed;
}

void BlobTunnelSourceEffect::Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) {
    // Only the size given at construction draws, because the rasterizer was sized then; any other
    // target is left untouched.
    if (target.Width != width_ || target.Height != height_ || width_ <= 0 || height_ <= 0) return;
    const BlobTunnelParams& p = context.ParamsOrDefault<BlobTunnelParams>();
    const float t = context.LocalTime();
    const float flash = context.State.FlashIntensity;

    // Opaque even inside a layer buffer: the tunnel always owns the whole picture.
    std::fill(target.Pixels.begin(), target.Pixels.end(), Pack(p.BgR, p.BgG, p.BgB));

    // The first call (NaN previous time) or a clock that went back restarts all three phases
    // together.
    const bool restart = std::isnan(previousTime_) || t < previousTime_;
    const float travel = travel_.Advance(p.Speed, t, restart);
    const float ripplePhase = ripple_.Advance(p.RippleSpeed, t, restart);
    const float wobblePhase = wobble_.Advance(p.WobbleSpeed, t, restart);
    previousTime_ = t;
    lastTravel_ = travel;

    lastBalls_ = PlaceBalls(p, travel, ripplePhase, wobblePhase);
    lastVolume_ = VolumeFor(p, travel, context.RaymarchQuality);
    // Reset before the early returns so VertexCount() never reports a previous frame's mesh.
    mesher_.VertexCount = 0;
    if (lastBalls_ == 0) return;

    const Clamped c = ClampedOf(p);
    const Volume& v = lastVolume_;
    const int count = mesher_.Build({.X = ballX_, .Y = ballY_, .Z = ballZ_, .Count = lastBalls_, .Radius = c.Blob},
                                    {.Min = {-v.HalfExtent, -v.HalfExtent, v.ZStart},
                                     .Max = {v.HalfExtent, v.HalfExtent, v.ZEnd},
                                     .Cells = {v.Nx, v.Ny, v.Nz},
                                     .Iso = p.BlobThreshold});
    if (count == 0) return;

    const Rendering::SurfaceMaterial material{
        .ColorR = p.ColorR,
        .ColorG = p.ColorG,
        .ColorB = p.ColorB,
        .Ambient = Num::Min(p.AmbientStrength, 1.2f),
        .Diffuse = p.DiffuseStrength,
        .Specular = p.SpecularStrength,
        .SpecularPower = Num::Max(p.Glossiness, 1.0f),
        .TextureMode = Core::Effects::Params::SurfaceTextureMode::Solid,
        .EnvBlend = Num::Max(p.EnvMapStrength, 0.0f),
        .EnvBlendMode = Core::Effects::Params::SurfaceEnvBlendMode::Additive,
        .TextureFreqU = 1.0f,
        .TextureFreqV = 1.0f,
        .TwoSided = false,
    };
    // Camera at z 0 because the balls are camera-relative. Fog runs from FogStart to the view
    // distance in the background colour, so the far wall fades into the fill.
    rasterizer_.BeginFrame(0.0f, p.FovDegrees, Num::Max(0.1f, p.FogStart), c.View, p.BgR, p.BgG, p.BgB);
    // Inside a tube most of the wall hides behind nearer wall: drawing near first lets the
    // depth test skip shading it.
    const int sorted = nearFirst_.Sort(mesher_.X, mesher_.Y, mesher_.Z, mesher_.NX, mesher_.NY, mesher_.NZ, count,
                                       v.ZStart, v.ZEnd);
    const auto& m = nearFirst_;
    // sorted, not count, bounds the draw; the one zero array serves as both u and v.
    rasterizer_.RasterizeTriangles(target, m.X, m.Y, m.Z, m.NX, m.NY, m.NZ, zeroUv_, zeroUv_, sorted, material, p.LightX,
                                   p.LightY, p.LightZ, flash);
}

} // namespace Orvanti::Effects::Sources
