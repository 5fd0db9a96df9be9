// Glowing 3-D line segments: both ends projected by a camera on the z axis, each pixel
// near a projected segment covered by its distance (full inside the core, fading across
// the feather), scaled by intensity and an optional depth fade, then added (saturating)
// or blended with a depth test of the renderer's own. Rows run in bands on the pool.
// No clipping: a segment with an end at or behind the near limit is dropped whole.
// Line width is held within a per-call budget of pixel work (HeldRadii): no thickness or
// glow can make a call's work grow past it.
#pragma once

#include <atomic>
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

    // Core radius and outer radius (core + feather) a call draws with. Each segment costs
    // about (2 outer + 1)² pixel visits beyond its length, so `drawable` segments may spend
    // kWidthBudgetFrames target-sized frames of visits on width; wider lines shrink, core
    // and feather by one factor, to that outer radius, never below kMinHeldOuter. Within
    // the budget the radii are exactly max(0.5, thickness) and that + max(0.5, glow).
    struct Radii {
        float Core, Outer;
    };
    static constexpr double kWidthBudgetFrames = 16.0;
    static constexpr float kMinHeldOuter = 8.0f; // above every line a shipped scene draws (2.3)
    static Radii HeldRadii(float thickness, float glow, int drawable, int width, int height);

    // Pixels visited (distance worked out) by the last DrawSegments call.
    int64_t LastPixelVisits() const { return visits_.load(std::memory_order_relaxed); }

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
    // Returns the usable count; `drawable` gets how many of those are drawn.
    int ProjectSegments(const WireSegments& segments, int& drawable);

    float aspect_;
    // Per segment, written before the bands start and only read by them.
    std::vector<float> sx0_, sy0_, d0_, sx1_, sy1_, d1_;
    std::vector<uint8_t> drawable_;
    std::atomic<int64_t> visits_{0};
};

} // namespace Orvanti::Rendering
