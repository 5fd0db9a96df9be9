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

// The segments of one call: ends, 0xRRGGBB colours (higher bits ignored) and intensities;
// arrays shorter than Count limit it.
struct WireSegments {
    std::span<const float> X0, Y0, Z0, X1, Y1, Z1;
    std::span<const uint32_t> Colours;
    std::span<const float> Intensities;
    int Count = 0;
};

// Thickness is the core radius and Glow the feather width, in pixels; the depth fade
// (FadeNear → FadeFar, never below FadeFloor) applies when FadeFar > FadeNear + 0.001.
struct WireStyle {
    float Thickness = 1.0f;
    float Glow = 1.0f;
    bool Additive = true;
    float FadeNear = 0.0f;
    float FadeFar = 0.0f;
    float FadeFloor = 0.0f;
};

class WireRenderer {
public:
    WireRenderer(int width, int height);

    // Camera z and vertical field of view for the frame; clears the depth buffer.
    void BeginFrame(float cameraZ, float fovDegrees);

    void DrawSegments(FrameBuffer& target, const WireSegments& segments, const WireStyle& style);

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
    int ProjectSegments(const WireSegments& segments);

    float aspect_;
    // Per segment, written before the bands start and only read by them.
    std::vector<float> sx0_, sy0_, d0_, sx1_, sy1_, d1_;
    std::vector<uint8_t> drawable_;
};

} // namespace Orvanti::Rendering
