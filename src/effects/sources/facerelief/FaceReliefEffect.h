// Face relief: a depth image (or the built-in dome) pushes a grid toward the camera,
// optionally blended toward a second depth image; the grid is turned, coloured by a face
// image or plain clay, drawn by the triangle rasteriser and finished by 2-D passes. It has
// no motion of its own: the frame time only seeds the noise pass. Images are tried once
// per path change; one instance renders from one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "effects/sources/ISourceEffect.h"
#include "effects/sources/facerelief/FaceReliefGrid.h"
#include "effects/sources/facerelief/FaceReliefImages.h"
#include "effects/sources/facerelief/FaceReliefParams.h"
#include "rendering/TriangleRasterizer.h"

namespace Orvanti::Effects::Sources {

class FaceReliefEffect final : public ISourceEffect {
public:
    using FaceReliefParams = Core::Effects::Params::FaceReliefParams;

    static constexpr float kClayR = 0.88f, kClayG = 0.72f, kClayB = 0.6f;

    FaceReliefEffect(int width, int height);
    // Tests and hosts may route the images elsewhere; the default reads assets.
    FaceReliefEffect(int width, int height, ImageLoader imageLoader);

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;

    // Depth of the first (second) image at (u, v), or the dome without one.
    float SampleDepth(float u, float v) const;
    float SampleDepth2(float u, float v) const;

    const FaceReliefGrid& Grid() const { return grid_; }
    const DepthImage& FirstDepthImage() const { return depthMap_; }
    const DepthImage& SecondDepthImage() const { return depthMap2_; }
    const std::vector<uint32_t>& FaceImage() const { return faceTexture_; }

private:
    void EnsureSize(int width, int height);
    void RefreshImages(const FaceReliefParams& p);

    ImageLoader imageLoader_;
    Rendering::TriangleRasterizer rasterizer_;
    FaceReliefGrid grid_;
    std::vector<uint32_t> glowScratch_;
    std::vector<uint32_t> faceTexture_; // 256 x 256 when present
    DepthImage depthMap_;
    DepthImage depthMap2_;
    std::string loadedFaceTexturePath_;
    std::string loadedDepthMapPath_;
    std::string loadedDepthMapPath2_;
};

} // namespace Orvanti::Effects::Sources
