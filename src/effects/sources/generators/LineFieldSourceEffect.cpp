/*
 * Covers the view with a grid of short strokes whose direction follows a flow field animated over
 * time. The grid spacing and stroke length scale with the target height. Each point's angle comes
 * from sines of its normalised position and the time, and it sets both the stroke direction and
 * its colour. DrawLine writes only the stroke pixels and clips them to the target.
 */
#include "effects/sources/generators/LineFieldSourceEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/Numeric.h"
#include "core/MathConstants.h"

namespace Orvanti::Effects::Sources {

namespace Num = Core::Num;

namespace {
using ::Orvanti::Core::Num::kPi;
}

void LineFieldSourceEffect::DrawLine(Rendering::FrameBuffer& target, int x0, int y0, int x1, int y1, uint32_t color) {
    // Bresenham with one combined error term. Each step moves in x, in y or in both, until the end
    // point is drawn.
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx - dy;
    int x = x0, y = y0;
    for (;;) {
        if (x >= 0 && x < target.Width && y >= 0 && y < target.Height) target.Row(y)[x] = color;
        if (x == x1 && y == y1) break;
        const int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
}

void LineFieldSourceEffect::Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) {
    const int W = target.Width, H = target.Height;
    if (W <= 0 || H <= 0) return;
    const float t = context.Time;
    // The grid step is 4% of the height, at least 4 pixels, and strokes reach len either side of
    // their point. At H = 720 that gives a spacing of 28 and len 18.
    const int spacing = std::max(H * 8 / 200, 4);
    const float len = static_cast<float>(std::max(H * 5 / 200, 2));
    const int first = spacing / 2;
    for (int y = first; y < H; y += spacing) {
        const float ny = static_cast<float>(y) / static_cast<float>(H);
        const float fy = static_cast<float>(y);
        for (int x = first; x < W; x += spacing) {
            const float nx = static_cast<float>(x) / static_cast<float>(W);
            const float fx = static_cast<float>(x);
            const float angle = 0.5f * std::sin(3.1f * nx - 2.4f * ny + 0.3f * t) +
                                std::sin(6.2f * nx + 0.7f * t) * std::cos(4.8f * ny + 0.5f * t) * kPi;
            const float ca = std::cos(angle), sa = std::sin(angle);
            // Saturating conversions keep a non-finite time from reaching undefined casts;
            // such strokes collapse to a point.
            const int x0 = Num::ToInt(fx - len * ca), y0 = Num::ToInt(fy - len * sa);
            const int x1 = Num::ToInt(fx + len * ca), y1 = Num::ToInt(fy + len * sa);
            // Each channel is a linear function of this value, then masked to one byte.
            const float hue = (angle / kPi + 1.0f) * 0.5f;
            const uint32_t r = static_cast<uint32_t>(Num::ToInt(hue * 40.0f + 20.0f)) & 0xFFu;
            const uint32_t g = static_cast<uint32_t>(Num::ToInt((1.0f - hue) * 80.0f + 150.0f)) & 0xFFu;
            const uint32_t b = static_cast<uint32_t>(Num::ToInt(hue * 75.0f + 180.0f)) & 0xFFu;
            DrawLine(target, x0, y0, x1, y1, 0xFF000000u | (r << 16) | (g << 8) | b);
        }
    }
}

} // namespace Orvanti::Effects::Sources
