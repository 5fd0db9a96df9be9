// Shared plumbing of the full-frame pixel kernels: rows split over the pool and handed out
// as flat spans, and 4-pixel loads/stores with channel unpacking for the 4-lane forms.
#pragma once

#include <smmintrin.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "core/Float4.h"
#include "rendering/FrameBuffer.h"
#include "rendering/ParallelRender.h"

namespace Orvanti::Rendering::PixelSpans {

using Core::Int4;

// body(firstPixel, pixelCount) per chunk of whole rows.
template <class Body>
void ForEachRowSpan(int width, int height, const Body& body) {
    ParallelRender::RowRanges(height, [&body, width](int start, int end) {
        body(static_cast<size_t>(start) * static_cast<size_t>(width),
             static_cast<size_t>(end - start) * static_cast<size_t>(width));
    });
}

// Kernels over two buffers take the size of the first; a shorter second buffer is refused
// before any pixel is written.
inline void RequireCovers(const FrameBuffer& first, const FrameBuffer& second) {
    if (second.PixelCount() < first.PixelCount()) throw std::invalid_argument("Frame buffers differ in size.");
}

inline Int4 Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint32_t* p, Int4 v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v.v); }

// Byte `shift / 8` of each pixel as a 0..255 lane.
inline Int4 Channel(Int4 pixels, int shift) { return pixels.ShiftRightLogical(shift) & Int4(255); }

inline Int4 Pack(Int4 a, Int4 r, Int4 g, Int4 b) {
    return a.ShiftLeft(24) | r.ShiftLeft(16) | g.ShiftLeft(8) | b;
}

// 16-byte stores: the plain loop for a non-zero word is not turned into a fast fill.
inline void FillPixels(uint32_t* p, size_t count, uint32_t value) {
    const Int4 v(static_cast<int32_t>(value));
    size_t i = 0;
    for (; i + 4 <= count; i += 4) Store(p + i, v);
    for (; i < count; ++i) p[i] = value;
}

constexpr uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }
constexpr uint32_t ChannelOf(uint32_t p, int shift) { return (p >> shift) & 255u; }

} // namespace Orvanti::Rendering::PixelSpans
