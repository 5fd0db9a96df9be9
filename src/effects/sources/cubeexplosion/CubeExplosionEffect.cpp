/*
 * Simulates a cube that trembles, bursts into chunks and debris, and tumbles onto a floor, then
 * rasterizes the result. Render calls Advance and then Draw. Advance maps effect time to a cycle
 * and a time within that cycle. When the cycle changes it reseeds the generator and rebuilds the
 * cube, fires the explosion once per cycle, steps physics and decays the flash, shake and glow.
 * Draw builds camera-relative triangles into one shared vertex scratch. Because each pass
 * overwrites that scratch, each pass is rasterized before the next is built. Pools are parallel
 * arrays trimmed by count, and expired debris is removed by swapping it with the last slot.
 */
#include "effects/sources/cubeexplosion/CubeExplosionEffect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/MathConstants.h"
#include "core/Numeric.h"
#include "effects/sources/OpaqueColor.h"

namespace Orvanti::Effects::Sources {

namespace Num = Core::Num;
using Rendering::FrameBuffer;
using Rendering::SurfaceMaterial;

namespace {
using ::Orvanti::Core::Num::kTwoPi;
// Caps each physics step, so a 2 s jump forward in time advances the simulation by only 0.08 s.
constexpr float kMaxStep = 0.08f;
// Seed multiplier. The seed uses index+1 so that cycle 0 starts from this value itself, because an
// xorshift state of 0 would stay 0.
constexpr uint32_t kGolden = 0x9E3779B1u;

float Length3(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }
} // namespace

// Every array is sized to capacity once; slots at or beyond the live count hold stale values.
CubeExplosionEffect::Pool::Pool(int capacity)
    : X(capacity), Y(capacity), Z(capacity), VX(capacity), VY(capacity), VZ(capacity), RX(capacity), RY(capacity),
      RZ(capacity), WX(capacity), WY(capacity), WZ(capacity), Half(capacity), Extra(capacity) {}

// A NaN lastTime_ marks "no previous frame", so the first Advance steps by 0.
CubeExplosionEffect::CubeExplosionEffect()
    : chunks_(MaxChunks), debris_(MaxDebris), meshX_(MeshCapacity), meshY_(MeshCapacity), meshZ_(MeshCapacity),
      meshNX_(MeshCapacity), meshNY_(MeshCapacity), meshNZ_(MeshCapacity),
      lastTime_(std::numeric_limits<float>::quiet_NaN()) {}

// The rasterizer is rebuilt only when the target size changes; Draw repeats this check because it
// can be called directly.
void CubeExplosionEffect::Render(const Rendering::EffectContext& context, FrameBuffer& target) {
    const Params& p = context.ParamsOrDefault<Params>();
    if (!rasterizer_ || rasterizer_->Width() != target.Width || rasterizer_->Height() != target.Height)
        rasterizer_ = std::make_unique<Rendering::TriangleRasterizer>(target.Width, target.Height);
    const float t = context.LocalTime();
    Advance(p, t);
    Draw(p, t, context.State.FlashIntensity, target);
}

// A deterministic value in [0,1) from the fractional part of a scaled sine. Tremble and shake use
// it so they never advance rngState_, which keeps the Rand01 draws of a cycle the same.
float CubeExplosionEffect::Hash11(float x) {
    const float v = std::sin(x * 12.9898f) * 43758.547f;
    return v - std::floor(v);
}

// Xorshift step. The low 24 bits divided by 2^24 give [0,1), so 0x800000 maps to 0.5.
float CubeExplosionEffect::Rand01() {
    uint32_t s = rngState_;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    rngState_ = s;
    return static_cast<float>(s & 0xFFFFFFu) / 16777216.0f;
}

void CubeExplosionEffect::Advance(const Params& p, float t) {
    // With buildup 2, simulation 5 and loop rest 1, the length is 8, so t = 17 gives cycle 2 at
    // cycle time 1.
    float length = p.BuildupDuration + p.SimulationDuration + (p.Loop ? p.LoopRestDuration : 0.0f);
    if (length < 0.1f) length = 0.1f;
    int index = 0;
    float cycleTime;
    if (p.Loop) {
        index = Num::FloorToInt(t / length);
        cycleTime = t - static_cast<float>(index) * length;
    } else {
        // Without looping, the index stays 0 and the cycle time holds at its end.
        cycleTime = std::min(t, length);
    }

    // The first frame always lands here, because cycleIndex_ starts at -1. Clearing lastTime_
    // makes the cycle's first step 0.
    if (index != cycleIndex_) {
        cycleIndex_ = index;
        exploded_ = false;
        rngState_ = (static_cast<uint32_t>(index) + 1u) * kGolden;
        ResetHeroCube(p);
        debrisCount_ = 0;
        flashLevel_ = shakeLevel_ = glowLevel_ = 0.0f;
        lastTime_ = std::numeric_limits<float>::quiet_NaN();
    }

    // Fires once per cycle. The impulse draws before the debris do, so a fixed sequence of Rand01
    // values goes to each.
    if (!exploded_ && cycleTime >= p.BuildupDuration) {
        ApplyExplosionImpulse(p);
        SpawnDebris(p);
        exploded_ = true;
        flashLevel_ = p.FlashIntensity;
        shakeLevel_ = 1.0f;
        glowLevel_ = 1.0f;
    }

    // A backwards jump (a seek back) or the first frame gives no step rather than a negative one.
    float dt = (std::isnan(lastTime_) || t < lastTime_) ? 0.0f : t - lastTime_;
    lastTime_ = t;
    // A NaN step (NaN time) counts as no step, so the state never turns NaN from it.
    dt = dt > 0.0f ? std::min(dt, kMaxStep) : 0.0f;

    if (exploded_)
        StepPhysics(p, dt);
    else
        StepBuildup(p, cycleTime, dt);

    if (flashLevel_ > 0.0f) flashLevel_ = std::max(0.0f, flashLevel_ - dt * p.FlashDecay);
    if (shakeLevel_ > 0.0f) shakeLevel_ = std::max(0.0f, shakeLevel_ - dt * p.CameraShakeDecay);
    if (glowLevel_ > 0.0f) {
        // The glow fades linearly over GlowDuration; for example, 0.5 s gives a rate of 2 per
        // second. Durations of 0.01 or less fall back to a rate of 2.
        const float rate = p.GlowDuration > 0.01f ? 1.0f / p.GlowDuration : 2.0f;
        glowLevel_ = std::max(0.0f, glowLevel_ - dt * rate);
    }
    orbitAngle_ += dt * p.CameraOrbitSpeed;
}

// Lays out n³ chunks with ix varying fastest; StepBuildup recovers grid coordinates from that
// order. n is clamped to 1..8, so at most 512 chunks fit under MaxChunks. With n = 3, the offsets
// are -s, 0 and s around the centre. Extra gets half³ as the mass.
void CubeExplosionEffect::ResetHeroCube(const Params& p) {
    const int n = std::clamp(p.FractureGrid, 1, 8);
    const float s = p.HeroCubeSize / static_cast<float>(n);
    const float mid = static_cast<float>(n - 1) * 0.5f;
    Pool& c = chunks_;
    chunkCount_ = 0;
    for (int iz = 0; iz < n; ++iz)
        for (int iy = 0; iy < n; ++iy)
            for (int ix = 0; ix < n && chunkCount_ < MaxChunks; ++ix) {
                const int k = chunkCount_++;
                c.X[k] = (static_cast<float>(ix) - mid) * s + p.HeroCubeX;
                c.Y[k] = (static_cast<float>(iy) - mid) * s + p.HeroCubeY;
                c.Z[k] = (static_cast<float>(iz) - mid) * s + p.HeroCubeZ;
                c.VX[k] = c.VY[k] = c.VZ[k] = 0.0f;
                c.RX[k] = c.RY[k] = c.RZ[k] = 0.0f;
                c.WX[k] = c.WY[k] = c.WZ[k] = 0.0f;
                c.Half[k] = s * 0.5f;
                c.Extra[k] = c.Half[k] * c.Half[k] * c.Half[k];
            }
}

void CubeExplosionEffect::StepBuildup(const Params& p, float cycleTime, float dt) {
    // Buildup runs on progress squared, so at half time q is 0.25 and both the shrink and the
    // tremble are a quarter of their full amount.
    const float progress = cycleTime / std::max(0.01f, p.BuildupDuration);
    const float q = progress * progress;
    const float scale = 1.0f - q * p.BuildupCompression;
    const float a = q * p.BuildupTremble;
    const int n = std::clamp(p.FractureGrid, 1, 8);
    const float s = p.HeroCubeSize / static_cast<float>(n);
    const float mid = static_cast<float>(n - 1) * 0.5f;
    Pool& c = chunks_;
    for (int i = 0; i < chunkCount_; ++i) {
        const float fi = static_cast<float>(i);
        const float ix = static_cast<float>(i % n), iy = static_cast<float>((i / n) % n),
                    iz = static_cast<float>(i / (n * n));
        // Positions are rebuilt from the grid each frame, so the jitter never accumulates; only
        // the spin in RY carries over between frames.
        c.X[i] = (ix - mid) * s * scale + p.HeroCubeX + (Hash11(17.0f * fi + 91.0f * cycleTime) - 0.5f) * 2.0f * a;
        c.Y[i] = (iy - mid) * s * scale + p.HeroCubeY + (Hash11(103.0f * cycleTime + 31.0f * fi) - 0.5f) * 2.0f * a;
        c.Z[i] = (iz - mid) * s * scale + p.HeroCubeZ + (Hash11(41.0f * fi + 89.0f * cycleTime) - 0.5f) * 2.0f * a;
        c.RY[i] += dt * p.BuildupSpinSpeed;
    }
}

// Drives each chunk outward from the cube centre. Speed grows with distance: at d = reach the base
// is 1.4 times ExplosionStrength, and near the centre it is about 0.6 times. Variance then scales
// that by 1 ± ExplosionVariance.
void CubeExplosionEffect::ApplyExplosionImpulse(const Params& p) {
    Pool& c = chunks_;
    const float reach = std::max(0.01f, 0.5f * p.HeroCubeSize);
    for (int i = 0; i < chunkCount_; ++i) {
        float dx = c.X[i] - p.HeroCubeX, dy = c.Y[i] - p.HeroCubeY, dz = c.Z[i] - p.HeroCubeZ;
        float d = Length3(dx, dy, dz);
        // A chunk at the centre (n odd) has no direction, so it gets a random one.
        if (d < 0.01f) {
            dx = Rand01() - 0.5f;
            dy = Rand01() - 0.5f;
            dz = Rand01() - 0.5f;
            d = Length3(dx, dy, dz);
        }
        const float ux = dx / d, uy = dy / d, uz = dz / d;
        const float base = (d * 0.8f / reach + 0.6f) * p.ExplosionStrength;
        const float speed = base * ((Rand01() - 0.5f) * 2.0f * p.ExplosionVariance + 1.0f);
        c.VX[i] = ux * speed;
        c.VY[i] = uy * speed + p.ExplosionUpwardBias;
        c.VZ[i] = uz * speed;
        c.WX[i] = (Rand01() - 0.5f) * 2.0f * p.AngularKick;
        c.WY[i] = (Rand01() - 0.5f) * 2.0f * p.AngularKick;
        c.WZ[i] = (Rand01() - 0.5f) * 2.0f * p.AngularKick;
    }
}

void CubeExplosionEffect::SpawnDebris(const Params& p) {
    if (p.DebrisPerChunk <= 0) return;
    const Pool& c = chunks_;
    Pool& d = debris_;
    for (int ci = 0; ci < chunkCount_ && debrisCount_ < MaxDebris; ++ci) {
        for (int j = 0; j < p.DebrisPerChunk && debrisCount_ < MaxDebris; ++j) {
            const int k = debrisCount_++;
            d.X[k] = c.X[ci] + (Rand01() - 0.5f) * c.Half[ci];
            d.Y[k] = c.Y[ci] + (Rand01() - 0.5f) * c.Half[ci];
            d.Z[k] = c.Z[ci] + (Rand01() - 0.5f) * c.Half[ci];

            float rx = d.X[k] - p.HeroCubeX, ry = d.Y[k] - p.HeroCubeY, rz = d.Z[k] - p.HeroCubeZ;
            float f = Length3(rx, ry, rz);
            // A piece at the centre falls back to flying straight up.
            if (f < 0.01f) {
                rx = 0.0f, ry = 1.0f, rz = 0.0f;
                f = 1.0f;
            }
            rx /= f, ry /= f, rz /= f;

            float gx = (Rand01() - 0.5f) * 2.0f;
            float gy = (Rand01() - 0.5f) * 2.0f;
            float gz = (Rand01() - 0.5f) * 2.0f;
            const float g = Length3(gx, gy, gz);
            if (g > 0.001f) gx /= g, gy /= g, gz /= g;

            float ex = rx * 0.45f + gx * 0.55f, ey = ry * 0.45f + gy * 0.55f + 0.35f, ez = rz * 0.45f + gz * 0.55f;
            const float h = Length3(ex, ey, ez);
            if (h > 0.001f) ex /= h, ey /= h, ez /= h;

            const float speed = (Rand01() * 0.6f + 0.6f) * p.DebrisExplosionStr;
            d.VX[k] = ex * speed;
            d.VY[k] = ey * speed;
            d.VZ[k] = ez * speed;
            d.RX[k] = Rand01() * kTwoPi;
            d.RY[k] = Rand01() * kTwoPi;
            d.RZ[k] = Rand01() * kTwoPi;
            d.WX[k] = (Rand01() - 0.5f) * 2.0f * p.AngularKick * 1.5f;
            d.WY[k] = (Rand01() - 0.5f) * 2.0f * p.AngularKick * 1.5f;
            d.WZ[k] = (Rand01() - 0.5f) * 2.0f * p.AngularKick * 1.5f;
            d.Half[k] = (Rand01() * (p.DebrisSizeMax - p.DebrisSizeMin) + p.DebrisSizeMin) * 0.5f;
            d.Extra[k] = (Rand01() * 0.4f + 0.6f) * p.DebrisLifetime;
        }
    }
}

void CubeExplosionEffect::StepPhysics(const Params& p, float dt) {
    // A zero step leaves all state untouched, so paused or repeated frames change nothing.
    if (!(dt > 0.0f)) return;
    // exp(-k·dt) damping gives the same decay over a second whatever the frame rate.
    const float lin = std::exp(-p.LinearDamping * dt);
    const float ang = std::exp(-p.AngularDamping * dt);

    // Gravity, damping and integration shared by chunks and debris; true when below the floor.
    auto integrate = [&](Pool& s, int i) {
        s.VY[i] -= dt * p.Gravity;
        s.VX[i] *= lin, s.VY[i] *= lin, s.VZ[i] *= lin;
        s.WX[i] *= ang, s.WY[i] *= ang, s.WZ[i] *= ang;
        s.X[i] += dt * s.VX[i], s.Y[i] += dt * s.VY[i], s.Z[i] += dt * s.VZ[i];
        s.RX[i] += dt * s.WX[i], s.RY[i] += dt * s.WY[i], s.RZ[i] += dt * s.WZ[i];
        // A piece that is not below FloorY plus its half size is left as is. Otherwise it is set
        // to rest on the floor and its horizontal speed is scaled by Friction.
        if (!(p.FloorY + s.Half[i] > s.Y[i])) return false;
        s.Y[i] = p.FloorY + s.Half[i];
        s.VX[i] *= p.Friction, s.VZ[i] *= p.Friction;
        return true;
    };

    Pool& c = chunks_;
    for (int i = 0; i < chunkCount_; ++i) {
        if (integrate(c, i)) {
            // Only a downward velocity is reflected, so a piece already moving up keeps its speed.
            if (c.VY[i] < 0.0f) c.VY[i] = -c.VY[i] * p.Bounce;
            c.WX[i] *= 0.85f, c.WY[i] *= 0.85f, c.WZ[i] *= 0.85f;
        }
    }

    // Collisions run after integration so they separate this step's new positions.
    if (p.ChunkCollisions) ResolveChunkCollisions();

    Pool& d = debris_;
    int i = 0;
    while (i < debrisCount_) {
        d.Extra[i] -= dt;
        // An expired piece is swapped with the last one, and i does not advance, so the swapped-in
        // piece is still stepped this frame.
        if (d.Extra[i] <= 0.0f) {
            --debrisCount_;
            if (i != debrisCount_) SwapDebris(i, debrisCount_);
            continue;
        }
        if (integrate(d, i) && d.VY[i] < 0.0f) d.VY[i] = -d.VY[i] * p.Bounce * 0.7f;
        ++i;
    }
}

// Treats chunks as spheres of radius 1.3 times half and tests every pair. With 512 chunks, that is
// about 131k pairs. The overlap is shared inversely to mass, so the lighter chunk moves more. Two
// equal chunks overlapping by 0.2 each move 0.05, which closes half the gap per pass.
void CubeExplosionEffect::ResolveChunkCollisions() {
    Pool& c = chunks_;
    for (int i = 0; i < chunkCount_; ++i) {
        const float ri = 1.3f * c.Half[i];
        for (int j = i + 1; j < chunkCount_; ++j) {
            const float r = ri + 1.3f * c.Half[j];
            const float dx = c.X[j] - c.X[i], dy = c.Y[j] - c.Y[i], dz = c.Z[j] - c.Z[i];
            const float d2 = dx * dx + dy * dy + dz * dz;
            if (!(d2 < r * r)) continue;
            float d = std::sqrt(d2);
            float nx = 1.0f, ny = 0.0f, nz = 0.0f;
            // Coincident centres get +x as the normal.
            if (d < 0.0001f) {
                d = 1.0f;
            } else {
                nx = dx / d, ny = dy / d, nz = dz / d;
            }
            const float mi = c.Extra[i], mj = c.Extra[j], m = mi + mj;
            const float pushI = mj / m * (r - d) * 0.5f, pushJ = mi / m * (r - d) * 0.5f;
            c.X[i] -= nx * pushI, c.Y[i] -= ny * pushI, c.Z[i] -= nz * pushI;
            c.X[j] += nx * pushJ, c.Y[j] += ny * pushJ, c.Z[j] += nz * pushJ;
            const float v = (c.VX[j] - c.VX[i]) * nx + (c.VY[j] - c.VY[i]) * ny + (c.VZ[j] - c.VZ[i]) * nz;
            if (v < 0.0f) {
                // Approaching pairs only. The -1.25 factor turns a relative approach speed v into
                // a separation of 0.25·v, whatever the masses.
                const float impulse = v * -1.25f / m;
                c.VX[i] -= nx * mj * impulse, c.VY[i] -= ny * mj * impulse, c.VZ[i] -= nz * mj * impulse;
                c.VX[j] += nx * mi * impulse, c.VY[j] += ny * mi * impulse, c.VZ[j] += nz * mi * impulse;
            }
        }
    }
}

// Every array is swapped so the slots stay aligned.
void CubeExplosionEffect::SwapDebris(int i, int j) {
    Pool& d = debris_;
    for (std::vector<float>* a : {&d.X, &d.Y, &d.Z, &d.VX, &d.VY, &d.VZ, &d.RX, &d.RY, &d.RZ, &d.WX, &d.WY, &d.WZ,
                                  &d.Half, &d.Extra})
        std::swap((*a)[i], (*a)[j]);
}

// ---- drawing ----

uint32_t CubeExplosionEffect::ToArgb(float r, float g, float b) { return OpaqueRounded(r, g, b); }

// Adds the same amount to each channel and saturates at 255; level 0.2 adds 51.
void CubeExplosionEffect::ApplyFlash(FrameBuffer& target, float level) {
    const int a = Num::ToInt(Num::Min(255.0f, level * 255.0f));
    if (a <= 0) return;
    const uint32_t add = static_cast<uint32_t>(a);
    for (uint32_t& px : target.Pixels) {
        const uint32_t r = std::min(255u, ((px >> 16) & 0xFFu) + add);
        const uint32_t g = std::min(255u, ((px >> 8) & 0xFFu) + add);
        const uint32_t b = std::min(255u, (px & 0xFFu) + add);
        px = 0xFF000000u | r << 16 | g << 8 | b;
    }
}

void CubeExplosionEffect::Draw(const Params& p, float t, float sequencerFlash, FrameBuffer& target) {
    if (!rasterizer_ || rasterizer_->Width() != target.Width || rasterizer_->Height() != target.Height)
        rasterizer_ = std::make_unique<Rendering::TriangleRasterizer>(target.Width, target.Height);
    std::fill(target.Pixels.begin(), target.Pixels.end(), ToArgb(p.BgR, p.BgG, p.BgB));

    // Shake comes from Hash11 of t, so the same time always gives the same offset.
    const float shake = shakeLevel_ * p.CameraShakeAmount;
    const float shakeX = (Hash11(t * 37.1f) - 0.5f) * 2.0f * shake;
    const float shakeY = (Hash11(t * 53.7f + 11.0f) - 0.5f) * 2.0f * shake;
    // The camera only translates in x and y; the meshes are shifted by -cam, and z is never
    // offset.
    const float camX = std::sin(orbitAngle_) * 0.6f + p.CameraDriftX + p.HeroCubeX + shakeX;
    const float camY = p.CameraDriftY + p.HeroCubeY + shakeY;
    // Floor triangles get no flash; chunks and debris get the sequencer flash plus the effect's
    // own flash.
    const float extra = sequencerFlash + flashLevel_;

    using Core::Effects::Params::SurfaceTextureMode;
    const SurfaceMaterial floor{.ColorR = p.FloorColorR, .ColorG = p.FloorColorG, .ColorB = p.FloorColorB,
                                .Ambient = 0.35f, .Diffuse = 0.65f, .Specular = 0.05f, .SpecularPower = 8.0f,
                                .TextureMode = SurfaceTextureMode::Solid, .TextureFreqU = 8.0f, .TextureFreqV = 8.0f};
    const SurfaceMaterial chunk{
        .ColorR = p.BaseColorR, .ColorG = p.BaseColorG, .ColorB = p.BaseColorB,
        .Ambient = Num::Min(1.2f, p.AmbientStrength + glowLevel_ * p.GlowStrength * 0.6f),
        .Diffuse = p.DiffuseStrength, .Specular = p.SpecularStrength, .SpecularPower = p.Glossiness,
        .TextureMode = SurfaceTextureMode::Solid, .TextureFreqU = 8.0f, .TextureFreqV = 8.0f};
    const SurfaceMaterial debris{
        .ColorR = p.DebrisColorR, .ColorG = p.DebrisColorG, .ColorB = p.DebrisColorB,
        .Ambient = Num::Min(1.3f, p.AmbientStrength + 0.1f + glowLevel_ * p.GlowStrength * 0.8f),
        .Diffuse = 0.9f * p.DiffuseStrength, .Specular = 0.8f * p.SpecularStrength,
        .SpecularPower = 0.6f * p.Glossiness, .TextureMode = SurfaceTextureMode::Solid, .TextureFreqU = 8.0f,
        .TextureFreqV = 8.0f};

    Rendering::TriangleRasterizer& r = *rasterizer_;
    r.BeginFrame(0.0f, p.CameraFovDegrees, p.FogStart, p.FogEnd, p.BgR, p.BgG, p.BgB);
    auto draw = [&](int count, const SurfaceMaterial& material, float flash) {
        r.RasterizeTriangles(target, meshX_, meshY_, meshZ_, meshNX_, meshNY_, meshNZ_, count, material, p.LightX,
                             p.LightY, p.LightZ, flash);
    };
    // Each pass rasterizes before the next builder overwrites the scratch from vertex 0.
    draw(BuildFloor(p, camX, camY), floor, 0.0f);
    if (const int n = BuildChunkMesh(camX, camY); n > 0) draw(n, chunk, extra);
    if (const int n = BuildDebrisMesh(p, camX, camY); n > 0) draw(n, debris, extra);

    // The overlay brightens the whole frame after all passes.
    if (flashLevel_ > 0.001f) ApplyFlash(target, flashLevel_);
}

void CubeExplosionEffect::PutVertex(int index, float x, float y, float z, const float* n) {
    meshX_[index] = x, meshY_[index] = y, meshZ_[index] = z;
    meshNX_[index] = n[0], meshNY_[index] = n[1], meshNZ_[index] = n[2];
}

// Two triangles spanning ±w in x and z from 0.5 to FogEnd + 10. FogEnd 30 gives w = 45 and a far
// edge at 40, so the floor runs past the fog end.
int CubeExplosionEffect::BuildFloor(const Params& p, float camX, float camY) {
    const float w = Num::Max(40.0f, 1.5f * p.FogEnd);
    const float y = p.FloorY - camY;
    const float f = p.FogEnd + 10.0f;
    static constexpr float up[3] = {0.0f, 1.0f, 0.0f};
    PutVertex(0, -w - camX, y, 0.5f, up);
    PutVertex(1, w - camX, y, 0.5f, up);
    PutVertex(2, w - camX, y, f, up);
    PutVertex(3, -w - camX, y, 0.5f, up);
    PutVertex(4, w - camX, y, f, up);
    PutVertex(5, -w - camX, y, f, up);
    return 6;
}

int CubeExplosionEffect::BuildChunkMesh(float camX, float camY) {
    const Pool& c = chunks_;
    int count = 0;
    for (int i = 0; i < chunkCount_; ++i) {
        // Skips chunks whose centre is more than two half sizes behind z = 0.2; no corner of a
        // rotated cube reaches that far (√3 half).
        if (c.Z[i] < 0.2f - 2.0f * c.Half[i]) continue;
        count = EmitCube(count, c.X[i] - camX, c.Y[i] - camY, c.Z[i], c.RX[i], c.RY[i], c.RZ[i], c.Half[i]);
    }
    return count;
}

int CubeExplosionEffect::BuildDebrisMesh(const Params& p, float camX, float camY) {
    const Pool& d = debris_;
    const float fade = std::max(0.01f, p.DebrisFadeTime);
    int count = 0;
    for (int i = 0; i < debrisCount_; ++i) {
        const float life = d.Extra[i];
        // Debris shrinks over its last fade seconds: with fade 0.5 and 0.25 s left, it is drawn at
        // half size.
        const float size = d.Half[i] * (fade > life ? life / fade : 1.0f);
        if (size < 0.01f || d.Z[i] < 0.2f - 2.0f * size) continue;
        count = EmitCube(count, d.X[i] - camX, d.Y[i] - camY, d.Z[i], d.RX[i], d.RY[i], d.RZ[i], size);
        // Stops once another 36-vertex cube would not fit in the scratch.
        if (count + 36 > MeshCapacity) break;
    }
    return count;
}

int CubeExplosionEffect::EmitCube(int index, float x, float y, float z, float rx, float ry, float rz, float h) {
    const float cx = std::cos(rx), sx = std::sin(rx), cy = std::cos(ry), sy = std::sin(ry), cz = std::cos(rz),
                sz = std::sin(rz);
    // a, b and c are the cube's local axes after the three rotations. Each face uses one of them,
    // or its negation, as the normal and the other two as spans.
    const float a[3] = {cy * cz, cy * sz, -sy};
    const float b[3] = {sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy};
    const float c[3] = {cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy};
    const float na[3] = {-a[0], -a[1], -a[2]}, nb[3] = {-b[0], -b[1], -b[2]}, nc[3] = {-c[0], -c[1], -c[2]};
    index = EmitFace(index, x, y, z, h, a, b, c);
    index = EmitFace(index, x, y, z, h, na, c, b);
    index = EmitFace(index, x, y, z, h, b, c, a);
    index = EmitFace(index, x, y, z, h, nb, a, c);
    index = EmitFace(index, x, y, z, h, c, a, b);
    index = EmitFace(index, x, y, z, h, nc, b, a);
    return index;
}

// The face centre sits h along n, and the corners are ±h along u and v, as two triangles sharing
// the (-1,-1)–(1,1) diagonal. Writes past MeshCapacity are skipped, but the index still advances
// by 6.
int CubeExplosionEffect::EmitFace(int index, float x, float y, float z, float h, const float* n, const float* u,
                                  const float* v) {
    const float fx = x + n[0] * h, fy = y + n[1] * h, fz = z + n[2] * h;
    const float ux = u[0] * h, uy = u[1] * h, uz = u[2] * h;
    const float vx = v[0] * h, vy = v[1] * h, vz = v[2] * h;
    const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 6; ++k) {
        const int at = index + k;
        if (at >= MeshCapacity) continue;
        const float su = corners[k][0], sv = corners[k][1];
        PutVertex(at, fx + su * ux + sv * vx, fy + su * uy + sv * vy, fz + su * uz + sv * vz, n);
    }
    return index + 6;
}

} // namespace Orvanti::Effects::Sources
