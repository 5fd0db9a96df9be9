/*
 * Draws a turning dot sphere with simulated tentacles. Render clamps the step and the counts,
 * builds a rotation from the absolute time, and draws the sphere dots as glows. For each tentacle
 * it then runs Simulate and draws every segment as five glows. Last, it scans for non-finite state
 * and forces a fresh Initialize. Initialize spreads the roots along a Fibonacci spiral with
 * straight radial chains. Simulate pins each root to the rotated sphere and pulls every later
 * point toward one segment length along the previous link, either by damped springs or by a lagged
 * direction. All drawing goes through PlotGlow, PlotPixel, ScaleColor and AddColors and saturates
 * per channel.
 */
#include "effects/sources/sprites/TentacleSphereSourceEffect.h"

#include <algorithm>
#include <cmath>

#include "core/MathConstants.h"
#include "core/Numeric.h"
#include "effects/sources/PixelMath.h"

namespace Orvanti::Effects::Sources {

using Core::Effects::Params::TentacleSphereParams;
using Rendering::EffectContext;
using Rendering::FrameBuffer;

namespace {

using ::Orvanti::Core::Num::kPi;
using ::Orvanti::Core::Num::kTwoPi;
// Azimuth step between successive roots; with the acos latitudes it spreads roots evenly over the
// sphere.
constexpr float kFibonacciTurn = 10.166408f; // π(1 + √5)
// A long stall advances the springs by at most 1/20 s per frame.
constexpr float kMaxStep = 0.05f;
constexpr float kCameraDistance = 3.0f;

struct Screen {
    const FrameBuffer* Target;
    float W, H, Aspect;
};

// Camera at z = −3 looking along +z, focal length 1 on the vertical axis.
bool Project(const Screen& sc, float x, float y, float z, int64_t& column, int64_t& row) {
    // Points at or behind 0.05 in front of the camera, and NaN depths, are not drawn.
    const float zc = z + kCameraDistance;
    if (!(zc >= 0.05f)) return false;
    // Example at 1280 × 720: the centre (0, 0, 0) has zc = 3 and lands at column 640, row 360; y =
    // 0.5 at z = 0 lands at row 300.
    column = TruncOrMin((x / (sc.Aspect * zc) + 1.0f) * 0.5f * sc.W);
    row = TruncOrMin(sc.H * ((1.0f - y / zc) * 0.5f));
    return true;
}

uint32_t ScaleColor(uint32_t colour, float factor) {
    // The factor is applied in steps of 1/256. Example: 0.5 gives k = 128 and turns channel 200
    // into 100. Factors above 1 brighten up to 255, and negative ones give 0.
    const int64_t k = TruncOrMin(factor * 256.0f);
    const auto channel = [&](int shift) {
        const int64_t v = (static_cast<int64_t>((colour >> shift) & 0xFFu) * k) >> 8;
        return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 255)) << shift;
    };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

uint32_t AddColors(uint32_t a, uint32_t b) {
    // Per-channel add capped at 255, with alpha forced opaque.
    const auto channel = [&](int shift) { return std::min(255u, ((a >> shift) & 0xFFu) + ((b >> shift) & 0xFFu)) << shift; };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

void PlotPixel(FrameBuffer& t, int64_t x, int64_t y, uint32_t colour, float weight) {
    if (x < 0 || x >= t.Width || y < 0 || y >= t.Height) return;
    uint32_t& px = t.Pixels[static_cast<size_t>(y) * static_cast<size_t>(t.Width) + static_cast<size_t>(x)];
    px = AddColors(px, ScaleColor(colour, weight));
}

void PlotGlow(FrameBuffer& t, int64_t column, int64_t row, uint32_t colour, float radius) {
    // Pixels within r get weight 1 − dist / r, so the glow fades to zero half a pixel past the
    // radius.
    const float r = radius + 0.5f;
    if (std::isnan(r)) return;
    // Saturating, so a huge dot covers the frame; the loops below are clipped to it.
    const int64_t reach = std::max<int64_t>(1, Core::Num::ToInt64(r));
    // Clipped to the frame; a centre far outside it leaves dy0 > dy1 or dx0 > dx1 and draws
    // nothing.
    const int64_t dy0 = std::max(-reach, -row), dy1 = std::min(reach, static_cast<int64_t>(t.Height) - 1 - row);
    const int64_t dx0 = std::max(-reach, -column), dx1 = std::min(reach, static_cast<int64_t>(t.Width) - 1 - column);
    for (int64_t dy = dy0; dy <= dy1; ++dy)
        for (int64_t dx = dx0; dx <= dx1; ++dx) {
            const float fx = static_cast<float>(dx), fy = static_cast<float>(dy);
            const float dist = std::sqrt(fx * fx + fy * fy);
            if (dist <= r) PlotPixel(t, column + dx, row + dy, colour, Core::Num::Clamp(1.0f - dist / r, 0.0f, 1.0f));
        }
}

bool Finite(float v) { return std::isfinite(v); }

// Each glow is drawn pixel by pixel, so `dots` glows of one radius cost dots × (2r + 2)²
// pixels. The radius is capped so that they touch each frame pixel 64 times on average at
// most: with the default detail at 1280 × 720 that is 237 px against the default 4 px, so
// only sizes about 50 times the default look smaller than asked. Without it a size of 1e30
// spent most of a minute on one 2560 × 1440 frame. NaN stays NaN (PlotGlow skips it).
float CappedGlowRadius(float radius, int64_t dots, const Screen& sc) {
    constexpr float kMaxCoverage = 64.0f;
    // The cap solves dots × (2c + 2)² = 64 × W × H for c. Example for the tentacles, with 8 × 9 ×
    // 5 = 360 glows at 1280 × 720: the budget is 163840, giving a cap of about 201 px. The 0.5
    // floor keeps the cap positive when dots outnumber pixels.
    const float budget = kMaxCoverage * sc.W * sc.H / static_cast<float>(std::max<int64_t>(1, dots));
    const float cap = std::max(0.5f, 0.5f * std::sqrt(budget) - 1.0f);
    return radius > cap ? cap : radius;
}

} // namespace

// R = Rz · Ry · Rx applied to column vectors.
struct TentacleSphereSourceEffect::Rotation {
    // Row-major; Apply multiplies this matrix by the column vector (x, y, z).
    float M[3][3];
    Vec3 Apply(float x, float y, float z) const {
        return Vec3{M[0][0] * x + M[0][1] * y + M[0][2] * z, M[1][0] * x + M[1][1] * y + M[1][2] * z,
                    M[2][0] * x + M[2][1] * y + M[2][2] * z};
    }
};

// Index 0 is the sphere colour and index 1 the tentacle colour; scheme 0 and any unlisted value
// share the default pair.
std::array<uint32_t, 2> TentacleSphereSourceEffect::SchemeColors(int scheme) {
    switch (scheme) {
    case 1: return {0xFFC800B4u, 0xFFFF00DCu};
    case 2: return {0xFFDCA000u, 0xFFFFCC00u};
    case 3: return {0xFFB4C8FFu, 0xFFDCF0FFu};
    default: return {0xFF00C8B4u, 0xFF00FFDCu};
    }
}

TentacleSphereSourceEffect::Vec3 TentacleSphereSourceEffect::Normalize(Vec3 v) {
    const float length = std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
    // A near-zero vector, from coincident points or a zero sphere radius, yields +y instead of
    // dividing by almost nothing.
    if (length < 0.0001f) return Vec3{0.0f, 1.0f, 0.0f};
    const float inv = 1.0f / length;
    return Vec3{v.X * inv, v.Y * inv, v.Z * inv};
}

void TentacleSphereSourceEffect::Initialize(int tentacles, int segments, float radius, float segmentLength) {
    for (int k = 0; k < tentacles; ++k) {
        // Roots are spaced evenly in cos θ. Example with 8 tentacles: k = 0 gives acos(0.875) ≈
        // 0.505 rad, and k = 7 mirrors it at acos(−0.875).
        RootTheta[k] = std::acos(1.0f - (static_cast<float>(k) + 0.5f) * 2.0f / static_cast<float>(tentacles));
        RootPhi[k] = static_cast<float>(k) * kFibonacciTurn;
        const float st = std::sin(RootTheta[k]);
        const Vec3 d{st * std::cos(RootPhi[k]), std::cos(RootTheta[k]), st * std::sin(RootPhi[k])};
        for (int s = 0; s < segments; ++s) {
            const int i = kMaxSegments * k + s;
            // Chains start straight and outward in the unrotated frame; the first Simulate moves
            // each root onto the rotated sphere.
            const float reach = radius + static_cast<float>(s) * segmentLength;
            PosX[i] = d.X * reach;
            PosY[i] = d.Y * reach;
            PosZ[i] = d.Z * reach;
            VelX[i] = VelY[i] = VelZ[i] = 0.0f;
            DirX[i] = d.X;
            DirY[i] = d.Y;
            DirZ[i] = d.Z;
        }
    }
    IsInitialized = true;
    // Only the tentacle count is recorded, so Render compares just that, not the segment count or
    // the lengths.
    InitializedCount = tentacles;
}

void TentacleSphereSourceEffect::Simulate(const TentacleSphereParams& p, const Rotation& rot, int k, int segments,
                                          float dt) {
    const int base = kMaxSegments * k;
    const float st = std::sin(RootTheta[k]);
    const Vec3 d{st * std::cos(RootPhi[k]), std::cos(RootTheta[k]), st * std::sin(RootPhi[k])};
    const Vec3 rd = rot.Apply(d.X, d.Y, d.Z);
    // Uses the current SphereRadius, not the radius given to Initialize.
    const Vec3 root{rd.X * p.SphereRadius, rd.Y * p.SphereRadius, rd.Z * p.SphereRadius};
    PosX[base] = root.X;
    PosY[base] = root.Y;
    PosZ[base] = root.Z;
    const bool lag = p.PhysicsMode == 1;
    const float keep = Core::Num::Clamp(p.LagFactor, 0.0f, 0.999f);
    // Frame-rate independent: at dt = 1/60, follow = 1 − keep, so the default 0.12 closes 88 % of
    // the gap. dt = 0 gives follow 0 and no change, while keep 0 with dt > 0 snaps straight to the
    // guide.
    const float follow = 1.0f - std::pow(keep, 60.0f * dt);
    for (int s = 1; s < segments; ++s) {
        const int i = base + s;
        // Points go root outward, so i − 1 and i − 2 already hold this frame's positions. The
        // first segment points from the sphere centre through the root; later ones follow the
        // previous link.
        const Vec3 g = s == 1 ? Normalize(root)
                              : Normalize(Vec3{PosX[i - 1] - PosX[i - 2], PosY[i - 1] - PosY[i - 2],
                                               PosZ[i - 1] - PosZ[i - 2]});
        if (lag) {
            const Vec3 dir = Normalize(Vec3{DirX[i] + (g.X - DirX[i]) * follow, DirY[i] + (g.Y - DirY[i]) * follow,
                                            DirZ[i] + (g.Z - DirZ[i]) * follow});
            DirX[i] = dir.X;
            DirY[i] = dir.Y;
            DirZ[i] = dir.Z;
            // Lag mode places the point exactly SegmentLength from its predecessor, so segment
            // lengths never stretch.
            PosX[i] = PosX[i - 1] + p.SegmentLength * dir.X;
            PosY[i] = PosY[i - 1] + p.SegmentLength * dir.Y;
            PosZ[i] = PosZ[i - 1] + p.SegmentLength * dir.Z;
        } else {
            const float tx = PosX[i - 1] + p.SegmentLength * g.X;
            const float ty = PosY[i - 1] + p.SegmentLength * g.Y;
            const float tz = PosZ[i - 1] + p.SegmentLength * g.Z;
            // Massless spring toward the target with velocity damping; the velocity is updated
            // before the position uses it. A large SpringStrength × dt can grow without bound,
            // which the end of Render catches.
            VelX[i] += ((tx - PosX[i]) * p.SpringStrength - p.Damping * VelX[i]) * dt;
            VelY[i] += ((ty - PosY[i]) * p.SpringStrength - p.Damping * VelY[i]) * dt;
            VelZ[i] += ((tz - PosZ[i]) * p.SpringStrength - p.Damping * VelZ[i]) * dt;
            PosX[i] += VelX[i] * dt;
            PosY[i] += VelY[i] * dt;
            PosZ[i] += VelZ[i] * dt;
        }
    }
}

void TentacleSphereSourceEffect::Render(const EffectContext& context, FrameBuffer& target) {
    const TentacleSphereParams& p = context.ParamsOrDefault<TentacleSphereParams>();
    // A negative step becomes 0, freezing the simulation for that frame.
    const float dt = Core::Num::Clamp(context.DeltaTime, 0.0f, kMaxStep);
    const float t = context.Time;
    const int n = std::clamp(p.TentacleCount, 1, kMaxTentacles);
    const int m = std::clamp(p.SegmentCount, 2, kMaxSegments);
    if (!IsInitialized || n != InitializedCount) Initialize(n, m, p.SphereRadius, p.SegmentLength);

    // Angles come from the absolute time rather than being accumulated, so the pose depends on
    // time alone.
    const float ax = t * p.RotSpeedX, ay = t * p.RotSpeedY, az = t * p.RotSpeedZ;
    const float cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay);
    const float cz = std::cos(az), sz = std::sin(az);
    const Rotation rot{{{cy * cz, cz * sx * sy - cx * sz, cz * cx * sy + sx * sz},
                        {cy * sz, cz * cx + sx * sy * sz, sz * cx * sy - cz * sx},
                        {-sy, sx * cy, cx * cy}}};
    const auto [sphereColour, tentacleColour] = SchemeColors(p.ColorScheme);
    const float W = static_cast<float>(target.Width), H = static_cast<float>(target.Height);
    const Screen sc{&target, W, H, W / H};

    // Sphere dots. The caps only guard against a hostile detail hanging the frame: at
    // 2048 × 4096 the dots of a frame-filling sphere are already less than a pixel apart.
    constexpr int kMaxRings = 2048, kMaxSectors = 4096;
    // The defaults give 12 rings and 20 sectors. The loop draws rings + 1 latitude circles, and at
    // the poles sin θ = 0, so all sectors of those rings fall on one point.
    const int rings = std::min(kMaxRings, std::max(8, TruncOrMin(p.SphereDetail * 12.0f)));
    const int sectors = std::min(kMaxSectors, std::max(12, TruncOrMin(p.SphereDetail * 20.0f)));
    // The default ParticleSize at 720 pixels is 4.32 px; the cap is computed for (rings + 1) ×
    // sectors dots.
    const float dotRadius = CappedGlowRadius(H * p.ParticleSize / 200.0f, int64_t{rings + 1} * sectors, sc);
    for (int i = 0; i <= rings; ++i) {
        const float theta = static_cast<float>(i) * kPi / static_cast<float>(rings);
        const float st = std::sin(theta), ct = std::cos(theta);
        for (int j = 0; j < sectors; ++j) {
            const float phi = static_cast<float>(j) * kTwoPi / static_cast<float>(sectors);
            const float px = st * std::cos(phi), py = ct, pz = st * std::sin(phi);
            // Shading uses the unrotated dot position, so the lit side turns with the sphere. The
            // light vector has length about 1, so the colour factor stays within 0.35..1.
            const float shade = std::max(0.0f, 0.424f * px + 0.566f * py - 0.707f * pz);
            const Vec3 q = rot.Apply(px, py, pz);
            int64_t col = 0, row = 0;
            // No depth order or occlusion: back dots are drawn too, and the additive glow makes
            // the draw order irrelevant.
            if (Project(sc, q.X * p.SphereRadius, q.Y * p.SphereRadius, q.Z * p.SphereRadius, col, row))
                PlotGlow(target, col, row, ScaleColor(sphereColour, shade * 0.65f + 0.35f), dotRadius);
        }
    }

    for (int k = 0; k < n; ++k) {
        Simulate(p, rot, k, m, dt);
        const int base = kMaxSegments * k;
        for (int s = 0; s + 1 < m; ++s) {
            // u falls from 1 at the root to 1 / (m − 1) at the last segment, dimming the colour
            // toward 0.4 and narrowing the glow.
            const float u = 1.0f - static_cast<float>(s) / static_cast<float>(m - 1);
            const uint32_t colour = ScaleColor(tentacleColour, u * 0.6f + 0.4f);
            const float radius =
                CappedGlowRadius((u * p.TentacleWidth * 0.55f + 0.2f) * H / 200.0f, int64_t{n} * (m - 1) * 5, sc);
            const int a = base + s, b = a + 1;
            // Both ends are sampled, so each inner joint is drawn twice, as f = 1 of one segment
            // and f = 0 of the next.
            for (float f : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
                int64_t col = 0, row = 0;
                if (Project(sc, PosX[a] + (PosX[b] - PosX[a]) * f, PosY[a] + (PosY[b] - PosY[a]) * f,
                            PosZ[a] + (PosZ[b] - PosZ[a]) * f, col, row))
                    PlotGlow(target, col, row, colour, radius);
            }
        }
    }
    // Springs that diverged (huge stiffness or step) hold non-finite points for good; start
    // them afresh on the next frame instead of leaving the tentacles gone for the rest of the run.
    bool diverged = false;
    // The scan stops at the first non-finite position or velocity; direction arrays are not
    // checked.
    for (int k = 0; k < n && !diverged; ++k)
        for (int s = 0; s < m; ++s) {
            const int i = kMaxSegments * k + s;
            if (!Finite(PosX[i]) || !Finite(PosY[i]) || !Finite(PosZ[i]) || !Finite(VelX[i]) || !Finite(VelY[i]) ||
                !Finite(VelZ[i])) {
                diverged = true;
                break;
            }
        }
    if (diverged) IsInitialized = false;
}

} // namespace Orvanti::Effects::Sources
