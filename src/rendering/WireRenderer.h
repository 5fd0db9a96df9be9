// Glowing 3-D line segments: both ends projected by a camera on the z axis, each pixel
// near a projected segment covered by its distance (full inside the core, fading across
// the feather), scaled by intensity and an optional depth fade, then added (saturating)
// or blended with a depth test of the renderer's own. Rows run in bands on the pool.
// No clipping: a segment with an end at or behind the near limit is dropped whole.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "rendering/FrameBuffer.h"

namespace Orvanti::Rendering {

class WireRenderer {
public:
    WireRenderer(int width, int height);

    // Camera z and vertical field of view for the frame; clears the depth buffer.
    void BeginFrame(float cameraZ, float fovDegrees);

    // colours are 0xRRGGBB (higher bits ignored); thickness is the core radius and glow
    // the feather width, in pixels; the fade (fadeNear → fadeFar, never below fadeFloor)
    // applies when fadeFar > fadeNear + 0.001.
    void DrawSegments(FrameBuffer& target, std::span<const float> x0, std::span<const float> y0,
                      std::span<const float> z0, std::span<const float> x1, std::span<const float> y1,
                      std::span<const float> z1, std::span<const uint32_t> colours,
                      std::span<const float> intensities, int count, float thickness, float glow, bool additive,
                      float fadeNear, float fadeFar, float fadeFloor);

    const int Width;
    const int Height;
    float CameraZ = -3.0f;
    float Focal = 1.0f;
    std::vector<float> Depth; // camera-space depth of the last strong line pixel

private:
    struct Projected {
        bool InFront;
        float Sx, Sy, Depth;
    };
    Projected Project(float x, float y, float z) const;
    void EnsureScratch(int count);

    float aspect_;
    // Per segment, written before the bands start and only read by them.
    std::vector<float> sx0_, sy0_, d0_, sx1_, sy1_, d1_;
    std::vector<uint8_t> drawable_;
};

} // namespace Orvanti::Rendering
