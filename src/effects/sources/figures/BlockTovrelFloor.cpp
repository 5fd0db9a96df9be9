// The dance floor under the marchers: a one-texel-per-tile texture of diagonal hue bands
// that scroll, breathe with the step tempo and brighten on the flash, mapped on a fixed
// 48 × 48 grid of cells around the camera target. Cells are clipped at the near plane
// here because the rasteriser drops any triangle reaching behind the camera.
#include "effects/sources/figures/BlockTovrelEffect.h"

#include <algorithm>
#include <cmath>

#include "core/ColorKit.h"
#include "core/MathConstants.h"
#include "core/Numeric.h"

namespace Orvanti::Effects::Sources {

namespace Num = Core::Num;
using Vec3 = BlockTovrelEffect::Vec3;
using Core::Effects::Params::SurfaceEnvBlendMode;
using Core::Effects::Params::SurfaceTextureMode;

namespace {
using ::Orvanti::Core::Num::kPi;
// Camera-space depth of the near plane: any triangle corner with Z below it is clipped away in
// EmitFloorTri before rasterising.
constexpr float kNearDepth = 0.05f;
} // namespace

// Converts through ColorKit and repacks the result as X = red, Y = green, Z = blue, which is how
// BuildFloorTex reads the channels.
Vec3 BlockTovrelEffect::HsvToRgb(float h, float s, float v) {
    const auto c = Core::ColorKit::HsvToRgbWrappedTruncated(h, s, v);
    return {c.R, c.G, c.B};
}

// Clamps a tile count to [1, kMaxFloorTiles], so the floor texture is never empty. For example, 0
// becomes 1.
int BlockTovrelEffect::FloorTiles(int tiles) { return std::clamp(tiles, 1, kMaxFloorTiles); }

void BlockTovrelEffect::BuildFloorTex(const BlockTovrelParams& p, int w, int h, float t, float flash) {
    const size_t size = static_cast<size_t>(w) * static_cast<size_t>(h);
    // The buffer only grows. After a larger earlier frame, only the first w × h texels are
    // rewritten, and only those are exposed through the span in RenderDanceFloor.
    if (FloorTex.size() < size) FloorTex.assign(size, 0u);
    // A pulse from 0.4 to 1.0 at Bpm × StepFrequency / 60 cycles per second, with Bpm floored at 1
    // and StepFrequency at 0.01. With the defaults (110 and 1) it runs at about 1.83 Hz.
    const float beat =
        0.7f + 0.3f * std::sin(Num::Max(1.0f, p.Bpm) * t * Num::Max(0.01f, p.StepFrequency) / 60.0f * 2.0f * kPi);
    // The flash adds FloorBeatPulse on top of unit gain, and a negative brightness counts as 0.
    // With flash 1, pulse 0.5, brightness 1 and beat 1, the gain is 1.5; channels above 255 are
    // then clamped by Clamp255.
    const float gain = (flash * p.FloorBeatPulse + 1.0f) * Num::Max(0.0f, p.FloorBrightness) * beat;
    // x + y runs from 0 to w + h − 2, so over the whole texture the hue advances by just under
    // FloorWaveScale cycles along the diagonal.
    const float inv = 1.0f / static_cast<float>(std::max(1, w + h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float hue = t * p.FloorHueSpeed + static_cast<float>(x + y) * p.FloorWaveScale * inv;
            // Wraps the hue into [0, 1). For example, 1.3 becomes 0.3. Texels with equal x + y
            // share a hue, which produces the diagonal bands.
            hue -= std::floor(hue);
            const Vec3 rgb = HsvToRgb(hue, 0.9f, 1.0f);
            // Opaque ARGB: alpha is forced to 0xFF, red goes in bits 16–23, green in bits 8–15 and
            // blue in bits 0–7.
            FloorTex[static_cast<size_t>(y) * w + x] = 0xFF000000u |
                                                       static_cast<uint32_t>(Clamp255(gain * rgb.X)) << 16 |
                                                       static_cast<uint32_t>(Clamp255(gain * rgb.Y)) << 8 |
                                                       static_cast<uint32_t>(Clamp255(gain * rgb.Z));
        }
    }
}

// Clips one triangle against the near plane and fan-splits what remains into zero, one or two
// triangles, appended at index. Returns the index after the last vertex written.
int BlockTovrelEffect::EmitFloorTri(int index, Vec3 normal, const std::array<Vec3, 3>& pos,
                                    const std::array<float, 3>& u, const std::array<float, 3>& v) {
    // Sutherland–Hodgman against the one plane depth = 0.05: at most four corners.
    std::array<Vec3, 4> outPos;
    std::array<float, 4> outU, outV;
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        const bool inI = pos[i].Z >= kNearDepth, inJ = pos[j].Z >= kNearDepth;
        if (inI && count < 4) {
            outPos[count] = pos[i];
            outU[count] = u[i];
            outV[count] = v[i];
            ++count;
        }
        if (inI != inJ && count < 4) {
            // Fraction along edge i→j where Z reaches kNearDepth. The endpoints lie on opposite
            // sides, so the denominator is non-zero. For example, Z from 0.0 to 0.1 gives s = 0.5.
            const float s = (kNearDepth - pos[i].Z) / (pos[j].Z - pos[i].Z);
            outPos[count] = {pos[i].X + (pos[j].X - pos[i].X) * s, pos[i].Y + (pos[j].Y - pos[i].Y) * s,
                             pos[i].Z + (pos[j].Z - pos[i].Z) * s};
            // Texture coordinates use the same s, so the texture stays fixed on the floor where an
            // edge is cut.
            outU[count] = u[i] + (u[j] - u[i]) * s;
            outV[count] = v[i] + (v[j] - v[i]) * s;
            ++count;
        }
    }
    // Fan from corner 0. Four corners (one vertex behind the plane) give two triangles, three
    // corners give one, and a triangle wholly behind the plane gives none.
    for (int k = 1; k + 1 < count; ++k) {
        index = WriteMeshVert(index, outPos[0], normal, outU[0], outV[0]);
        index = WriteMeshVert(index, outPos[k], normal, outU[k], outV[k]);
        index = WriteMeshVert(index, outPos[k + 1], normal, outU[k + 1], outV[k + 1]);
    }
    return index;
}

void BlockTovrelEffect::RenderDanceFloor(Rendering::FrameBuffer& target, const BlockTovrelParams& p,
                                         const Camera& cam, float t, float flash) {
    const int tilesX = FloorTiles(p.FloorTilesX), tilesZ = FloorTiles(p.FloorTilesZ);
    BuildFloorTex(p, tilesX, tilesZ, t, flash);
    // The rasteriser reads FloorTex through this span, so the buffer must not be resized between
    // here and the draw call below.
    Raster.Texture = std::span<const uint32_t>(FloorTex.data(), static_cast<size_t>(tilesX) * tilesZ);
    Raster.TextureWidth = tilesX;
    Raster.TextureHeight = tilesZ;

    const float height = p.FloorY * p.FigureScale;
    // FloorSize acts as the half-extent of the floor square, floored at 1.
    const float half = Num::Max(1.0f, p.FloorSize);
    const Vec3 normal = cam.Direction(Vec3{0.0f, 1.0f, 0.0f});
    // Each cell has two triangles, and each can clip to two triangles of three vertices, giving 12
    // vertices per cell.
    constexpr int kMaxFloorVertices = kFloorCells * kFloorCells * 12;
    EnsureMeshCapacity(kMaxFloorVertices);

    // Maps (u, v) in [0, 1]² onto a square centred on the camera's LookAt in X and Z, then into
    // camera space. The grid parameters double as texture coordinates, so the texture spans the
    // floor exactly once.
    auto corner = [&](float u, float v) {
        return cam.ToCamera(Vec3{cam.LookAt.X - half + 2.0f * half * u, height, cam.LookAt.Z - half + 2.0f * half * v});
    };
    constexpr float kStep = 1.0f / kFloorCells;
    int index = 0;
    for (int j = 0; j < kFloorCells; ++j) {
        const float v0 = static_cast<float>(j) * kStep, v1 = static_cast<float>(j + 1) * kStep;
        for (int i = 0; i < kFloorCells; ++i) {
            const float u0 = static_cast<float>(i) * kStep, u1 = static_cast<float>(i + 1) * kStep;
            const Vec3 a = corner(u0, v0), b = corner(u1, v0), c = corner(u1, v1), d = corner(u0, v1);
            index = EmitFloorTri(index, normal, {a, b, c}, {u0, u1, u1}, {v0, v0, v1});
            index = EmitFloorTri(index, normal, {a, c, d}, {u0, u1, u0}, {v0, v1, v1});
        }
    }
    LastFloorVertices = index;
    // Only the ambient term is non-zero, and the texture mode is Baked, so the floor's colour
    // comes from the texture built above.
    const Rendering::SurfaceMaterial material{
        .ColorR = 1.0f, .ColorG = 1.0f, .ColorB = 1.0f, .Ambient = 1.0f, .Diffuse = 0.0f, .Specular = 0.0f,
        .SpecularPower = 1.0f, .TextureMode = SurfaceTextureMode::Baked, .EnvBlend = 0.0f,
        .EnvBlendMode = SurfaceEnvBlendMode::Additive, .TextureFreqU = 1.0f, .TextureFreqV = 1.0f,
        .TwoSided = false};
    // Skips the draw when every cell was clipped away. The min caps the count at the capacity
    // reserved above.
    if (index > 0)
        Raster.RasterizeTriangles(target, MeshX, MeshY, MeshZ, MeshNX, MeshNY, MeshNZ, MeshU, MeshV,
                                  std::min(index, kMaxFloorVertices), material, p.LightX, p.LightY, p.LightZ, 0.0f);
}

} // namespace Orvanti::Effects::Sources
