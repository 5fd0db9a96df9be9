#include "effects/sources/raymarch/FloorCeilingEffect.h"

#include <algorithm>
#include <cmath>

#include "core/ColorKit.h"
#include "core/Numeric.h"
#include "core/Float4.h"
#include "rendering/ParallelRender.h"
#include "rendering/SimdMath.h"
#include "rendering/SimdSwitch.h"
#include "textures/ProceduralTextureGenerator.h"

namespace Orvanti::Effects::Sources {

using Core::Num::Clamp;
using Core::Num::ToInt;

namespace {
constexpr float kInv765 = 0.0013071896f;  // 1 / (3 × 255)
constexpr int kTexelCount = FloorCeilingEffect::TextureSize * FloorCeilingEffect::TextureSize;

inline int BrightnessSum(const uint32_t* texture, int v, int u) {
    const uint32_t c = texture[((v & 255) << 8) | (u & 255)];
    return static_cast<int>(((c >> 16) & 255u) + ((c >> 8) & 255u) + (c & 255u));
}

// A lit channel: at least 255 gives 255, at most 0 (or NaN) gives 0.
inline int LitChannel(float v) {
    if (v >= 255.0f) return 255;
    if (!(v > 0.0f)) return 0;
    return ToInt(v);
}
} // namespace

FloorCeilingEffect::FloorCeilingEffect() : floorTexture_(kTexelCount), ceilTexture_(kTexelCount) {}

void FloorCeilingEffect::MakeTexture(int32_t style, int32_t seed, std::vector<uint32_t>& texture) {
    Core::Textures::ProceduralTextureParams record;
    record.Style = static_cast<Core::Textures::TextureStyleVariant>(Clamp<int32_t>(style, 0, 4));
    record.Seed = seed;
    record.Frequency = 2.0f;
    record.WarpStrength = 0.5f;
    record.Octaves = 4;
    record.ColorSpeed = 0.3f;
    record.Contrast = 1.0f;
    record.Brightness = 1.0f;
    record.Saturation = 1.0f;
    record.Time = 0.0f;
    Core::Textures::ProceduralTextureGenerator::Generate(record, 0.0f, texture, TextureSize, TextureSize);
    ++texturesMade_;
}

void FloorCeilingEffect::EnsureTextures(const Params& p) {
    // The key holds the raw style: two styles that clamp alike still count as a change.
    const std::pair<int32_t, int32_t> floorKey{p.FloorStyle, p.FloorSeed};
    if (floorKey != floorKey_) {
        floorKey_ = floorKey;
        MakeTexture(p.FloorStyle, p.FloorSeed, floorTexture_);
    }
    const std::pair<int32_t, int32_t> ceilKey{p.CeilStyle, p.CeilSeed};
    if (ceilKey != ceilKey_) {
        ceilKey_ = ceilKey;
        MakeTexture(p.CeilStyle, p.CeilSeed, ceilTexture_);
    }
}

FloorCeilingEffect::FrameConst FloorCeilingEffect::MakeFrameConst(const Params& p, float t, int width, int height) {
    FrameConst f;
    const float angle = p.CameraAngle + t * p.CameraRotSpeed;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    f.CamX = p.CameraX + c * p.CameraSpeed * t;
    f.CamZ = p.CameraZ + p.CameraSpeed * s * t;
    f.CamHeight = p.CameraHeight;
    const float k = std::tan(p.FieldOfView * 0.017453292f * 0.5f);
    f.RayLeftX = c - s * k;
    f.RayLeftZ = s + c * k;
    const float rightX = c + s * k;
    const float rightZ = s - c * k;
    f.RayStepX = (rightX - f.RayLeftX) / static_cast<float>(width);
    f.RayStepZ = (rightZ - f.RayLeftZ) / static_cast<float>(width);
    f.Width = width;
    f.Height = height;
    f.HorizonRow = ToInt(static_cast<float>(height) * p.HorizonFraction);
    f.Time = t;
    f.FloorTexScale = p.FloorTexScale;
    f.FloorWarpAmp = p.FloorWarpAmp;
    f.FloorWarpFreq = p.FloorWarpFreq;
    f.FloorWarpSpeed = p.FloorWarpSpeed;
    f.FloorFogDens = p.FloorFogDens;
    f.CeilTexScale = p.CeilTexScale;
    f.CeilWarpAmp = p.CeilWarpAmp;
    f.CeilWarpFreq = p.CeilWarpFreq;
    f.CeilWarpSpeed = p.CeilWarpSpeed;
    f.CeilFogDens = p.CeilFogDens;
    f.FogColorR = p.FogColorR;
    f.FogColorG = p.FogColorG;
    f.FogColorB = p.FogColorB;
    const float lenSq = p.LightDirX * p.LightDirX + p.LightDirY * p.LightDirY + p.LightDirZ * p.LightDirZ;
    if (lenSq > 0.000001f) {
        const float len = std::sqrt(lenSq);
        f.LightDirX = p.LightDirX / len;
        f.LightDirY = p.LightDirY / len;
        f.LightDirZ = p.LightDirZ / len;
    }
    f.LightColorR = p.LightColorR;
    f.LightColorG = p.LightColorG;
    f.LightColorB = p.LightColorB;
    f.AmbientStrength = p.AmbientStrength;
    f.DiffuseStrength = p.DiffuseStrength;
    f.SpecularStrength = p.SpecularStrength;
    f.Shininess = p.Shininess;
    f.BumpStrength = p.BumpStrength;
    f.Lit = p.DiffuseStrength + p.SpecularStrength > 0.001f;
    f.Bumped = f.Lit && p.BumpStrength > 0.001f;
    return f;
}

namespace {
// What one row needs besides the frame's constants: its plane, its ray span and its fog.
struct RowConst {
    const uint32_t* Texture;
    float Scale, Amp, Freq, Phase;
    float X0, Z0, Sx, Sz;
    int Vis, FogR, FogG, FogB;
    float Side, H, SpecR, SpecG, SpecB, BumpScale;
};

// Row y, not the horizon row.
RowConst MakeRowConst(const FloorCeilingEffect::FrameConst& f, const uint32_t* floorTexture, const uint32_t* ceilTexture,
                      int y) {
    // 64-bit: a horizon fraction far off the frame saturates the row to the int range.
    const int64_t dy = int64_t{y} - f.HorizonRow;
    const bool floor = dy > 0;
    RowConst r;
    r.Texture = floor ? floorTexture : ceilTexture;
    r.Scale = floor ? f.FloorTexScale : f.CeilTexScale;
    r.Amp = floor ? f.FloorWarpAmp : f.CeilWarpAmp;
    r.Freq = floor ? f.FloorWarpFreq : f.CeilWarpFreq;
    const float fogDens = floor ? f.FloorFogDens : f.CeilFogDens;
    r.Phase = f.Time * (floor ? f.FloorWarpSpeed : f.CeilWarpSpeed);

    const float H = static_cast<float>(f.Height);
    const float d = f.CamHeight * H / std::fabs(static_cast<float>(dy));
    r.X0 = d * f.RayLeftX + f.CamX;
    r.Z0 = d * f.RayLeftZ + f.CamZ;
    r.Sx = d * f.RayStepX;
    r.Sz = d * f.RayStepZ;

    // Kept share and fog bytes bounded so that odd fog settings never carry into the
    // neighbouring channel.
    r.Vis = Clamp(ToInt(H / (d * fogDens + H) * 256.0f), 0, 256);
    const int inv = 256 - r.Vis;
    r.FogR = Core::ColorKit::ByteTruncated(255.0f * f.FogColorR) * inv;
    r.FogG = Core::ColorKit::ByteTruncated(255.0f * f.FogColorG) * inv;
    r.FogB = Core::ColorKit::ByteTruncated(255.0f * f.FogColorB) * inv;

    r.Side = floor ? 1.0f : -1.0f;
    r.H = floor ? f.CamHeight : -f.CamHeight;
    r.SpecR = 255.0f * f.LightColorR;
    r.SpecG = 255.0f * f.LightColorG;
    r.SpecB = 255.0f * f.LightColorB;
    r.BumpScale = f.BumpStrength * kInv765;
    return r;
}

// Texel (u, v) seen at world point (x, z): lit when the frame is, then fogged.
inline uint32_t ShadeTexel(const FloorCeilingEffect::FrameConst& f, const RowConst& rc, int u, int v, float x, float z) {
    const uint32_t* texture = rc.Texture;
    const uint32_t texel = texture[(v << 8) | u];
    int r = static_cast<int>((texel >> 16) & 255u);
    int g = static_cast<int>((texel >> 8) & 255u);
    int b = static_cast<int>(texel & 255u);

    if (f.Lit) {
        float nx = 0.0f, ny = rc.Side, nz = 0.0f;
        if (f.Bumped) {
            const int left = BrightnessSum(texture, v, u - 1);
            const int right = BrightnessSum(texture, v, u + 1);
            const int up = BrightnessSum(texture, v - 1, u);
            const int down = BrightnessSum(texture, v + 1, u);
            nx = static_cast<float>(left - right) * rc.BumpScale;
            nz = static_cast<float>(up - down) * rc.BumpScale;
            const float invLen = 1.0f / std::sqrt(nx * nx + ny * ny + nz * nz);
            nx *= invLen;
            ny *= invLen;
            nz *= invLen;
        }
        const float nl = std::max(0.0f, nx * f.LightDirX + ny * f.LightDirY + nz * f.LightDirZ);
        float vx = f.CamX - x, vy = rc.H, vz = f.CamZ - z;
        const float invView = 1.0f / std::sqrt(vx * vx + vy * vy + vz * vz);
        vx *= invView;
        vy *= invView;
        vz *= invView;
        float hx = vx + f.LightDirX, hy = vy + f.LightDirY, hz = vz + f.LightDirZ;
        const float invHalf = 1.0f / std::sqrt(hx * hx + hy * hy + hz * hz);
        hx *= invHalf;
        hy *= invHalf;
        hz *= invHalf;
        const float nh = nx * hx + ny * hy + nz * hz;
        const float spec = nh > 0.0f ? std::pow(nh, f.Shininess) : 0.0f;
        const float light = nl * f.DiffuseStrength + f.AmbientStrength;
        const float specular = spec * f.SpecularStrength;
        r = LitChannel(static_cast<float>(r) * light + specular * rc.SpecR);
        g = LitChannel(static_cast<float>(g) * light + specular * rc.SpecG);
        b = LitChannel(static_cast<float>(b) * light + specular * rc.SpecB);
    }

    const uint32_t R = static_cast<uint32_t>((r * rc.Vis + rc.FogR) >> 8);
    const uint32_t G = static_cast<uint32_t>((g * rc.Vis + rc.FogG) >> 8);
    const uint32_t B = static_cast<uint32_t>((b * rc.Vis + rc.FogB) >> 8);
    return 0xFF000000u | (R << 16) | (G << 8) | B;
}

// Pixel i of the row with libm's sine and cosine.
inline uint32_t ShadeExact(const FloorCeilingEffect::FrameConst& f, const RowConst& rc, int i) {
    const float fi = static_cast<float>(i);
    const float x = fi * rc.Sx + rc.X0;
    const float z = fi * rc.Sz + rc.Z0;
    const int u = ToInt(((std::sin(z * rc.Freq + rc.Phase) * rc.Amp + x) * rc.Scale) * 256.0f) & 255;
    const int v = ToInt(((std::cos(x * rc.Freq + rc.Phase) * rc.Amp + z) * rc.Scale) * 256.0f) & 255;
    return ShadeTexel(f, rc, u, v, x, z);
}

// Num::ToInt(value) & 255 on four lanes: the conversion gives INT_MIN (low byte 0) past the
// int range and for NaN, where Num::ToInt gives 0 for NaN and below, INT_MAX (low byte 255)
// from 2^31 up.
Core::Int4 WrapByte4(Core::Float4 value) {
    using Core::Int4;
    const Int4 top = Core::FloatToBits(value >= Core::Float4(2147483648.0f));
    return (Core::TruncateToInt(value) & Int4(255)) | (top & Int4(255));
}
} // namespace

void FloorCeilingEffect::RenderRow(const FrameConst& f, uint32_t* pixels, const uint32_t* floorTexture,
                                   const uint32_t* ceilTexture, int y) {
    uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(f.Width);
    if (y == f.HorizonRow) {
        std::fill(row, row + f.Width, 0xFF000000u);
        return;
    }
    const RowConst rc = MakeRowConst(f, floorTexture, ceilTexture, y);
    for (int i = 0; i < f.Width; ++i) row[i] = ShadeExact(f, rc, i);
}

// RenderRow with the warp's sine and cosine four pixels at a time (the texel lookups and, when
// lit, the shading stay per pixel). Along a row both warp angles grow by a fixed step, so
// SimdMath::SinCosFine is evaluated every kSeedGroups groups of four and the groups between
// turn the previous group's sine and cosine on by four steps (angle addition). The rounding
// of those turns and of the polynomial moves a coordinate across a texel edge now and then.
// Against the exact path (bench/KernelAgreementBench, 60 frames at 1280×720, defaults):
// 2,740 of 55.3 million pixels differ, single pixels showing the neighbouring texel, worst
// channel difference 96. Rows whose angles pass 1024 (a camera far out) take the polynomial
// for every group; past about 1e4 it loses precision: other texels there, never outside the
// texture.
void FloorCeilingEffect::RenderRowSimd(const FrameConst& f, uint32_t* pixels, const uint32_t* floorTexture,
                                       const uint32_t* ceilTexture, int y) {
    using Core::Float4;
    using Core::Int4;
    using Rendering::SimdMath;
    constexpr int kSeedGroups = 8;
    constexpr float kTurnLimit = 1024.0f;
    uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(f.Width);
    if (y == f.HorizonRow) {
        std::fill(row, row + f.Width, 0xFF000000u);
        return;
    }
    const RowConst rc = MakeRowConst(f, floorTexture, ceilTexture, y);
    const Float4 sx(rc.Sx), sz(rc.Sz), x0(rc.X0), z0(rc.Z0), freq(rc.Freq), phase(rc.Phase), amp(rc.Amp);
    const Float4 scale(rc.Scale), texels(256.0f), lanes(0.0f, 1.0f, 2.0f, 3.0f);
    const Int4 fogG(rc.FogG), byteMask(255);
    const Int4 alpha(static_cast<int32_t>(0xFF000000u));
    const __m128i vis16 = _mm_set1_epi16(static_cast<int16_t>(rc.Vis)), pairMask = _mm_set1_epi32(0x00FF00FF);
    const __m128i fogRB = _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(rc.FogR) << 16) | static_cast<uint32_t>(rc.FogB)));
    // Both angles are linear in the pixel index, so their ends bound them.
    const float end = static_cast<float>(f.Width);
    const float angles[4] = {rc.Z0 * rc.Freq + rc.Phase, (end * rc.Sz + rc.Z0) * rc.Freq + rc.Phase,
                             rc.X0 * rc.Freq + rc.Phase, (end * rc.Sx + rc.X0) * rc.Freq + rc.Phase};
    bool turn = true;
    for (float a : angles) turn = turn && std::fabs(a) <= kTurnLimit;
    const float stepZ = 4.0f * rc.Sz * rc.Freq, stepX = 4.0f * rc.Sx * rc.Freq;
    const Float4 turnSinZ(std::sin(stepZ)), turnCosZ(std::cos(stepZ)), turnSinX(std::sin(stepX)),
        turnCosX(std::cos(stepX));
    Float4 sinZ, cosZ, sinX, cosX;
    int i = 0;
    for (int group = 0; i + 4 <= f.Width; i += 4, ++group) {
        const Float4 fi = Float4(static_cast<float>(i)) + lanes;  // exact, as static_cast<float>(i + lane)
        const Float4 x = fi * sx + x0;
        const Float4 z = fi * sz + z0;
        if (!turn || group % kSeedGroups == 0) {
            SimdMath::SinCosFine(z * freq + phase, sinZ, cosZ);
            SimdMath::SinCosFine(x * freq + phase, sinX, cosX);
        } else {
            const Float4 sz1 = sinZ * turnCosZ + cosZ * turnSinZ, sx1 = sinX * turnCosX + cosX * turnSinX;
            cosZ = cosZ * turnCosZ - sinZ * turnSinZ;
            cosX = cosX * turnCosX - sinX * turnSinX;
            sinZ = sz1;
            sinX = sx1;
        }
        const Int4 u = WrapByte4(((sinZ * amp + x) * scale) * texels);
        const Int4 v = WrapByte4(((cosX * amp + z) * scale) * texels);
        alignas(16) int32_t index[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(index), (v.ShiftLeft(8) | u).v);
        if (f.Lit) {
            alignas(16) int32_t us[4], vs[4];
            alignas(16) float xs[4], zs[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(us), u.v);
            _mm_store_si128(reinterpret_cast<__m128i*>(vs), v.v);
            x.Store(xs);
            z.Store(zs);
            for (int l = 0; l < 4; ++l) row[i + l] = ShadeTexel(f, rc, us[l], vs[l], xs[l], zs[l]);
            continue;
        }
        const uint32_t* t = rc.Texture;
        const __m128i texel = _mm_setr_epi32(static_cast<int32_t>(t[index[0]]), static_cast<int32_t>(t[index[1]]),
                                             static_cast<int32_t>(t[index[2]]), static_cast<int32_t>(t[index[3]]));
        // The fog blend in 16-bit halves (red with blue, green alone): c × vis + fog × (256 − vis)
        // is at most 255 × 256, so the 16-bit products give the 32-bit ones' bytes.
        const __m128i redBlue = _mm_and_si128(texel, pairMask);
        const __m128i green = _mm_and_si128(_mm_srli_epi32(texel, 8), byteMask.v);
        const __m128i rb = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(redBlue, vis16), fogRB), 8);
        const __m128i gg = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(green, vis16), fogG.v), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i),
                         _mm_or_si128(_mm_or_si128(alpha.v, rb), _mm_slli_epi32(gg, 8)));
    }
    for (; i < f.Width; ++i) row[i] = ShadeExact(f, rc, i);
}

void FloorCeilingEffect::Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) {
    const Params& p = context.ParamsOrDefault<Params>();
    EnsureTextures(p);
    const int W = target.Width;
    const int H = target.Height;
    if (W <= 0 || H <= 0) return;

    struct Job {
        FrameConst Frame;
        uint32_t* Pixels;
        const uint32_t* Floor;
        const uint32_t* Ceil;
    };
    const Job job{MakeFrameConst(p, context.Time, W, H), target.Pixels.data(), floorTexture_.data(),
                  ceilTexture_.data()};
    if (Rendering::UseSimdKernels.load(std::memory_order_relaxed))
        Rendering::ParallelRender::For(H, [&job](int start, int end) {
            for (int y = start; y < end; ++y) RenderRowSimd(job.Frame, job.Pixels, job.Floor, job.Ceil, y);
        });
    else
        Rendering::ParallelRender::For(H, [&job](int start, int end) {
            for (int y = start; y < end; ++y) RenderRow(job.Frame, job.Pixels, job.Floor, job.Ceil, y);
        });
}

} // namespace Orvanti::Effects::Sources
