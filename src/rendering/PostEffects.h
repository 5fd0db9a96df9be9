// The frame post effects after the layers: flash, bloom boost, vignette, and the combined
// pass that does two or three of them in one sweep. Scalar and 4-pixel forms agree except
// the single bloom pass, whose scalar form divides the channel sum by 3 in integers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rendering/FrameBuffer.h"

namespace Orvanti::Rendering {

// Squared distance from the frame centre over the half diagonal, per pixel: 0 in the
// centre, 1 in the corners. Built on first use and again only when the size changes.
class VignetteTable {
public:
    void Ensure(int width, int height);
    const float* Data() const { return entries_.data(); }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    std::vector<float> entries_;
    int width_ = -1;
    int height_ = -1;
};

class PostEffects {
public:
    static void ApplyFlash(FrameBuffer& buffer, float flash, bool simd);
    static void ApplyBloom(FrameBuffer& buffer, float boost, bool simd);
    static void ApplyVignette(FrameBuffer& buffer, float strength, VignetteTable& table, bool simd);
    static void ApplyPostFx(FrameBuffer& buffer, float flash, float boost, float vignette, VignetteTable& table,
                            bool simd);
};

namespace PostSpans {
// Per-call constants of the combined pass.
struct PostFxConstants {
    int Flash;          // added to each colour channel first
    float BoostThird;   // boost / 3
    float Vignette;
    const float* Table; // vignette entries aligned with the span
};
void FlashScalar(uint32_t* p, size_t count, int f);
void FlashSimd(uint32_t* p, size_t count, int f);
void BloomScalar(uint32_t* p, size_t count, float boost);
void BloomSimd(uint32_t* p, size_t count, float boost);
void VignetteScalar(uint32_t* p, const float* table, size_t count, float strength);
void VignetteSimd(uint32_t* p, const float* table, size_t count, float strength);
void PostFxScalar(uint32_t* p, size_t count, const PostFxConstants& c);
void PostFxSimd(uint32_t* p, size_t count, const PostFxConstants& c);
} // namespace PostSpans

} // namespace Orvanti::Rendering
