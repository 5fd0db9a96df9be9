#include "effects/sources/raymarch/FloorCeilingEffect.h"

#include <algorithm>
#include <cmath>

#include "core/ColorKit.h"
#include "core/Numeric.h"
#include "rendering/ParallelRender.h"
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

void FloorCeilingEffect::RenderRow(const FrameConst& f, uint32_t* pixels, const uint32_t* floorTexture,
                                   const uint32_t* ceilTexture, int y) {
    uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(f.Width);
    if (y == f.HorizonRow) {
        std::fill(row, row + f.Width, 0xFF000000u);
        return;
    }
    // 64-bit: a horizon fraction far off the frame saturates the row to the int range.
    const int64_t dy = int64_t{y} - f.HorizonRow;
    const bool floor = dy > 0;
    const uint32_t* texture = floor ? floorTexture : ceilTexture;
    const float scale = floor ? f.FloorTexScale : f.CeilTexScale;
    const float amp = floor ? f.FloorWarpAmp : f.CeilWarpAmp;
    const float freq = floor ? f.FloorWarpFreq : f.CeilWarpFreq;
    const float fogDens = floor ? f.FloorFogDens : f.CeilFogDens;
    const float phase = f.Time * (floor ? f.FloorWarpSpeed : f.CeilWarpSpeed);

    const float H = static_cast<float>(f.Height);
    const float d = f.CamHeight * H / std::fabs(static_cast<float>(dy));
    const float x0 = d * f.RayLeftX + f.CamX;
    const float z0 = d * f.RayLeftZ + f.CamZ;
    const float sx = d * f.RayStepX;
    const float sz = d * f.RayStepZ;

    // Kept share and fog bytes bounded so that odd fog settings never carry into the
    // neighbouring channel.
    const int vis = Clamp(ToInt(H / (d * fogDens + H) * 256.0f), 0, 256);
    const int inv = 256 - vis;
    const int fR = Core::ColorKit::ByteTruncated(255.0f * f.FogColorR) * inv;
    const int fG = Core::ColorKit::ByteTruncated(255.0f * f.FogColorG) * inv;
    const int fB = Core::ColorKit::ByteTruncated(255.0f * f.FogColorB) * inv;

    const float side = floor ? 1.0f : -1.0f;
    const float h = floor ? f.CamHeight : -f.CamHeight;
    const float specR = 255.0f * f.LightColorR;
    const float specG = 255.0f * f.LightColorG;
    const float specB = 255.0f * f.LightColorB;
    const float bumpScale = f.BumpStrength * kInv765;

    for (int i = 0; i < f.Width; ++i) {
        const float fi = static_cast<float>(i);
        const float x = fi * sx + x0;
        const float z = fi * sz + z0;
        const int u = ToInt(((std::sin(z * freq + phase) * amp + x) * scale) * 256.0f) & 255;
        const int v = ToInt(((std::cos(x * freq + phase) * amp + z) * scale) * 256.0f) & 255;
        const uint32_t texel = texture[(v << 8) | u];
        int r = static_cast<int>((texel >> 16) & 255u);
        int g = static_cast<int>((texel >> 8) & 255u);
        int b = static_cast<int>(texel & 255u);

        if (f.Lit) {
            float nx = 0.0f, ny = side, nz = 0.0f;
            if (f.Bumped) {
                const int left = BrightnessSum(texture, v, u - 1);
                const int right = BrightnessSum(texture, v, u + 1);
                const int up = BrightnessSum(texture, v - 1, u);
                const int down = BrightnessSum(texture, v + 1, u);
                nx = static_cast<float>(left - right) * bumpScale;
                nz = static_cast<float>(up - down) * bumpScale;
                const float invLen = 1.0f / std::sqrt(nx * nx + ny * ny + nz * nz);
                nx *= invLen;
                ny *= invLen;
                nz *= invLen;
            }
            const float nl = std::max(0.0f, nx * f.LightDirX + ny * f.LightDirY + nz * f.LightDirZ);
            float vx = f.CamX - x, vy = h, vz = f.CamZ - z;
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
            r = LitChannel(static_cast<float>(r) * light + specular * specR);
            g = LitChannel(static_cast<float>(g) * light + specular * specG);
            b = LitChannel(static_cast<float>(b) * light + specular * specB);
        }

        const uint32_t R = static_cast<uint32_t>((r * vis + fR) >> 8);
        const uint32_t G = static_cast<uint32_t>((g * vis + fG) >> 8);
        const uint32_t B = static_cast<uint32_t>((b * vis + fB) >> 8);
        row[i] = 0xFF000000u | (R << 16) | (G << 8) | B;
    }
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
    // One pointer captured: the pool's body stays inside std::function's own storage.
    Rendering::ParallelRender::For(H, [&job](int start, int end) {
        for (int y = start; y < end; ++y) RenderRow(job.Frame, job.Pixels, job.Floor, job.Ceil, y);
    });
}

} // namespace Orvanti::Effects::Sources
