// Compositing a finished layer into the frame (Over, Additive and the photo modes) and the
// partial-opacity mix that weakens a modifier. 8-bit channel maths with weights out of
// 256; every kernel has a scalar and a 4-pixel form that give identical pixels.
// Not here: the blob-masked composite (Blob2DRenderer) and the frame post effects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/frame/LayerBlendMode.h"
#include "rendering/FrameBuffer.h"

namespace Orvanti::Rendering {

class BlendModes {
public:
    // By blend mode: Additive, Multiply/Screen/SoftLight (photo 0/1/2), Over for the rest.
    static void Composite(FrameBuffer& destination, const FrameBuffer& source, float opacity,
                          Core::LayerBlendMode mode, bool simd);
    // What else the composite's single pass does, band by band while the rows are in cache:
    // lay `Fill` down first, copy the finished rows into `ResultCopy` and the source rows into
    // `SourceCopy` (both of the destination's size). The same bytes as separate passes.
    struct Extras {
        std::optional<uint32_t> Fill;
        FrameBuffer* ResultCopy = nullptr;
        FrameBuffer* SourceCopy = nullptr;
    };
    static void Composite(FrameBuffer& destination, const FrameBuffer& source, float opacity,
                          Core::LayerBlendMode mode, bool simd, const Extras& extras);
    static void BlendOver(FrameBuffer& destination, const FrameBuffer& source, float opacity, bool simd);
    static void BlendAdditive(FrameBuffer& destination, const FrameBuffer& source, float opacity, bool simd);
    static void BlendPhoto(FrameBuffer& destination, const FrameBuffer& source, float opacity, int photoMode,
                           bool simd);
    static int PhotoChannel(int d, int s, int photoMode);
    // modified = input × (1 − opacity) + modified × opacity, every channel including alpha.
    static void BlendPartialOpacity(const FrameBuffer& input, FrameBuffer& modified, float opacity, bool simd);

    // Opacity weights out of 256: Over and photo modes stop at 1, Additive does not.
    static int OverWeight(float opacity);
    static int AdditiveWeight(float opacity);
};

// The span kernels themselves, public so tests and benchmarks can hold the two forms side
// by side. The 4-pixel forms finish the last count % 4 pixels with the scalar formula.
namespace BlendSpans {
void OverScalar(uint32_t* d, const uint32_t* s, size_t count, int k);
void OverSimd(uint32_t* d, const uint32_t* s, size_t count, int k);
void AdditiveScalar(uint32_t* d, const uint32_t* s, size_t count, int k);
void AdditiveSimd(uint32_t* d, const uint32_t* s, size_t count, int k);
void PhotoScalar(uint32_t* d, const uint32_t* s, size_t count, int k, int photoMode);
void PhotoSimd(uint32_t* d, const uint32_t* s, size_t count, int k, int photoMode);
void PartialOpacityScalar(const uint32_t* input, uint32_t* modified, size_t count, float opacity);
void PartialOpacitySimd(const uint32_t* input, uint32_t* modified, size_t count, float opacity);
} // namespace BlendSpans

} // namespace Orvanti::Rendering
