/*
 * Draws the face relief in one fixed pipeline per frame: it fits the sized state to the target,
 * clears to opaque black unless layered, reloads any image whose path changed, builds the grid
 * with blended depth, computes normals, turns and places the grid, expands it to triangles,
 * rasterises it and runs the 2-D passes. The grid steps must keep this order: normals come from
 * the unturned grid, and Place then turns them with the same matrix. The image members persist
 * between frames and change only through RefreshImages.
 */
#include "effects/sources/facerelief/FaceReliefEffect.h"

#include <limits>

#include "core/MathConstants.h"
#include "core/Numeric.h"
#include "effects/sources/facerelief/FaceReliefPostPasses.h"

namespace Orvanti::Effects::Sources {

namespace Num = Core::Num;
using Core::Effects::Params::SurfaceTextureMode;

// Delegates to the loader-taking constructor with the default asset loader.
FaceReliefEffect::FaceReliefEffect(int width, int height) : FaceReliefEffect(width, height, LoadImageFromAssets) {}

FaceReliefEffect::FaceReliefEffect(int width, int height, ImageLoader imageLoader)
    : imageLoader_(std::move(imageLoader)),
      rasterizer_(width, height),
      glowScratch_(static_cast<size_t>(width) * static_cast<size_t>(height)) {}

float FaceReliefEffect::SampleDepth(float u, float v) const {
    // An image that failed to load is empty, so the dome stands in for it.
    return depthMap_.Empty() ? FaceReliefGrid::ParabolicDepth(u, v) : depthMap_.Sample(u, v);
}

float FaceReliefEffect::SampleDepth2(float u, float v) const {
    return depthMap2_.Empty() ? FaceReliefGrid::ParabolicDepth(u, v) : depthMap2_.Sample(u, v);
}

void FaceReliefEffect::EnsureSize(int width, int height) {
    // The pipeline always passes its own size; another size rebuilds the sized state once
    // instead of drawing outside the buffers.
    if (rasterizer_.Width() == width && rasterizer_.Height() == height) return;
    // Both the rasteriser and the glow scratch are rebuilt at the new size, and the scratch is
    // zeroed.
    rasterizer_ = Rendering::TriangleRasterizer(width, height);
    glowScratch_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
}

void FaceReliefEffect::RefreshImages(const FaceReliefParams& p) {
    // The key takes the new path before loading, so a failed path is not tried again
    // until the record's path changes.
    if (p.FaceTexturePath != loadedFaceTexturePath_) {
        loadedFaceTexturePath_ = p.FaceTexturePath;
        LoadFaceImage(imageLoader_, p.FaceTexturePath, faceTexture_);
    }
    if (p.DepthMapPath != loadedDepthMapPath_) {
        loadedDepthMapPath_ = p.DepthMapPath;
        LoadDepthImage(imageLoader_, p.DepthMapPath, depthMap_);
    }
    if (p.DepthMapPath2 != loadedDepthMapPath2_) {
        loadedDepthMapPath2_ = p.DepthMapPath2;
        LoadDepthImage(imageLoader_, p.DepthMapPath2, depthMap2_);
    }
}

void FaceReliefEffect::Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) {
    const FaceReliefParams* given = Core::Effects::Params::ParamsAs<FaceReliefParams>(context.Params);
    const FaceReliefParams& p = given != nullptr ? *given : FaceReliefParams::Default();
    EnsureSize(target.Width, target.Height);
    // A layered render draws over what is already in the target; a standalone one starts from
    // opaque black.
    if (!context.IsLayered) std::fill(target.Pixels.begin(), target.Pixels.end(), 0xFF000000u);
    RefreshImages(p);

    // Only the reveal factor is clamped; for example DepthScale 0.35 with RevealProgress 0.5 gives
    // 0.175, so a depth of 1 moves a vertex to z = −0.175 before placement.
    const float depthAmount = p.DepthScale * Num::Clamp01(p.RevealProgress);
    const float morph = Num::Clamp01(p.DepthMorph);
    grid_.BuildVertices(p.GridResolutionX, p.GridResolutionY, p.FaceScale, depthAmount, [&](float u, float v) {
        // A linear blend of the two depths; morph 0.25 takes 0.75 of the first and 0.25 of the
        // second, and either side falls back to the dome when its image is missing.
        return SampleDepth(u, v) * (1.0f - morph) + SampleDepth2(u, v) * morph;
    });
    grid_.ComputeNormals();
    constexpr float kDegToRad = Num::kPi / 180.0f;
    const auto r = FaceReliefGrid::BuildRotationMatrix(p.YawDegrees * kDegToRad, p.PitchDegrees * kDegToRad,
                                                       p.RollDegrees * kDegToRad);
    // The z offset follows CameraZ, so the grid always sits 3 units along z from the camera.
    grid_.Place(r, p.FaceOffsetX, p.FaceOffsetY, p.CameraZ + 3.0f);
    const int count = grid_.ExpandToTriangles();

    // With a face image, the base colour is white and the mode is Baked; without one, the material
    // uses the solid clay colour.
    const bool textured = !faceTexture_.empty();
    const Rendering::SurfaceMaterial material{
        .ColorR = textured ? 1.0f : kClayR,
        .ColorG = textured ? 1.0f : kClayG,
        .ColorB = textured ? 1.0f : kClayB,
        .Ambient = p.AmbientLight,
        .Diffuse = p.DiffuseStrength,
        .Specular = p.SpecularStrength,
        .SpecularPower = p.SpecularPower,
        .TextureMode = textured ? SurfaceTextureMode::Baked : SurfaceTextureMode::Solid,
        .EnvBlend = 0.0f,
        .TextureFreqU = 1.0f,
        .TextureFreqV = 1.0f,
        .TwoSided = false,
    };
    rasterizer_.Texture = faceTexture_;
    // Texture sides of 0 go with an empty face image.
    rasterizer_.TextureWidth = textured ? kFaceImageSide : 0;
    rasterizer_.TextureHeight = textured ? kFaceImageSide : 0;
    constexpr float kNoFog = std::numeric_limits<float>::max();
    rasterizer_.BeginFrame(p.CameraZ, p.FovDegrees, kNoFog, kNoFog, 0.0f, 0.0f, 0.0f);
    const auto& g = grid_;
    rasterizer_.RasterizeTriangles(target, g.TX, g.TY, g.TZ, g.TNX, g.TNY, g.TNZ, g.TU, g.TV, count, material,
                                   p.LightX, p.LightY, p.LightZ, context.State.FlashIntensity);

    namespace Passes = FaceReliefPasses;
    // Each pass is skipped near its neutral value, and the passes always run in this order: glow,
    // dither, noise, then contrast and brightness.
    if (p.GlowStrength > 0.001f) Passes::ApplyGlow(target, glowScratch_, p.GlowStrength);
    if (p.DitherStrength > 0.001f) Passes::ApplyDither(target, p.DitherStrength);
    // Only the noise seed reads the frame time, so a still pose with no noise gives the same image
    // every frame.
    if (p.NoiseStrength > 0.001f) Passes::ApplyNoise(target, p.NoiseStrength, context.Time);
    if (std::abs(p.Contrast - 1.0f) > 0.002f || std::abs(p.Brightness) > 0.001f)
        Passes::ApplyContrastBrightness(target, p.Contrast, p.Brightness);
}

} // namespace Orvanti::Effects::Sources
