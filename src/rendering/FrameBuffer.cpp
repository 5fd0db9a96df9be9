/*
 * Builds zero-filled ARGB buffers, with negative sizes clamped to zero, and copies pixels between
 * buffers of equal size.
 */
#include "rendering/FrameBuffer.h"

#include <algorithm>
#include <stdexcept>

namespace Orvanti::Rendering {

FrameBuffer::FrameBuffer(int width, int height)
    : Pixels(static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)), 0u),
      Width(std::max(width, 0)),
      Height(std::max(height, 0)) {}

void FrameBuffer::CopyFrom(const FrameBuffer& source) {
    // The check must come first, because std::copy writes source.Pixels.size() entries with no
    // bounds check.
    if (source.Width != Width || source.Height != Height) throw std::logic_error("FrameBuffer sizes must match.");
    std::copy(source.Pixels.begin(), source.Pixels.end(), Pixels.begin());
}

} // namespace Orvanti::Rendering
