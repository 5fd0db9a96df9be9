// The bounding box of drawn pixels on a layer: pixels whose alpha reaches half, so the
// anti-aliased fringe does not widen it.
#pragma once

#include <algorithm>
#include <cstddef>

#include "rendering/FrameBuffer.h"

namespace Orvanti::Tests {

struct InkBounds {
    int MinX = 1 << 30, MinY = 1 << 30, MaxX = -1, MaxY = -1; // inclusive pixel bounds
    bool Empty() const { return MaxX < 0; }
    float CentreX() const { return (MinX + MaxX + 1) * 0.5f; }
    float CentreY() const { return (MinY + MaxY + 1) * 0.5f; }
};

// Rows y0 .. y1 − 1 (all rows when y1 < 0).
inline InkBounds InkBox(const Rendering::FrameBuffer& fb, int y0 = 0, int y1 = -1) {
    if (y1 < 0) y1 = fb.Height;
    InkBounds box;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < fb.Width; ++x)
            if ((fb.Pixels[static_cast<size_t>(y) * fb.Width + x] >> 24) >= 128) {
                box.MinX = std::min(box.MinX, x);
                box.MaxX = std::max(box.MaxX, x);
                box.MinY = std::min(box.MinY, y);
                box.MaxY = std::max(box.MaxY, y);
            }
    return box;
}

} // namespace Orvanti::Tests
