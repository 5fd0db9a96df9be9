// One 32-bit ARGB image (0xAARRGGBB, row-major), fixed size, all zero when made.
// No locking: row-loop bodies write disjoint rows of the same buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Orvanti::Rendering {

class FrameBuffer {
public:
    FrameBuffer(int width, int height);

    // Throws std::logic_error("FrameBuffer sizes must match.") when sizes differ.
    void CopyFrom(const FrameBuffer& source);

    uint32_t* Data() { return Pixels.data(); }
    const uint32_t* Data() const { return Pixels.data(); }
    uint32_t* Row(int y) { return Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(Width); }
    const uint32_t* Row(int y) const { return Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(Width); }
    size_t PixelCount() const { return Pixels.size(); }

    std::vector<uint32_t> Pixels;
    const int Width;
    const int Height;
};

} // namespace Orvanti::Rendering
