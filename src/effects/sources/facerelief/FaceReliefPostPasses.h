// The face relief's 2-D finishing passes over the whole target: glow onto the eight
// neighbours of bright pixels, a fixed dither pattern, time-seeded noise, and contrast with
// brightness. Every pass except the glow leaves every pixel opaque. Rows run on the worker
// pool and give exactly the pixels of one walk in pixel order: the dither and noise
// generator jumps ahead to each row band's first pixel, and the glow gathers its
// neighbours' light (all additions are non-negative, so one cap at 255 equals a cap per
// addition).
#pragma once

#include <cstdint>
#include <vector>

#include "rendering/FrameBuffer.h"

namespace Orvanti::Effects::Sources::FaceReliefPasses {

// scratch must hold at least the target's pixel count (it holds each pixel's outgoing light).
void ApplyGlow(Rendering::FrameBuffer& target, std::vector<uint32_t>& scratch, float strength);
void ApplyDither(Rendering::FrameBuffer& target, float strength);
void ApplyNoise(Rendering::FrameBuffer& target, float strength, float time);
void ApplyContrastBrightness(Rendering::FrameBuffer& target, float contrast, float brightness);

// The shared walk of dither and noise: one offset in -a..a per pixel, added to r, g and b.
void ApplyOffsetPattern(Rendering::FrameBuffer& target, int amplitude, uint32_t seed);
// The noise seed of a frame time.
uint32_t NoiseSeed(float time);
// The generator state after n steps from state.
uint32_t JumpAhead(uint32_t state, uint64_t n);

} // namespace Orvanti::Effects::Sources::FaceReliefPasses
