/*
 * Places up to 256 blobs into a Blob2DRenderer as a pure function of seed and time. Each blob
 * takes its start point, radius, speed and heading from five hashes of its index. It then travels
 * in a straight line and is folded back, with mirror bounces, into a box centred in the frame
 * whose sides are `bounds` of the frame's. Emit makes one AddBlob call per blob, with strength and
 * weight 1, and keeps no state of its own.
 */
#include "rendering/Blob2DFieldMotion.h"

#include <algorithm>
#include <cmath>

#include "core/Hash01.h"
#include "core/Numeric.h"
#include "core/MathConstants.h"

namespace Orvanti::Effects::Sources {

namespace {
// Position along one axis folded into [0, extent) with mirror bounces, then offset.
float Fold(float p, float extent, float origin) {
    // One period is a full out-and-back trip. With extent 100, p = 250 gives q = 50 and so origin
    // + 50, while p = 150 gives q = 150, past the extent, and so origin + 200 − 150 = origin + 50
    // on the way back.
    const float period = 2.0f * extent;
    const float q = p - period * std::floor(p / period);
    return q < extent ? origin + q : origin + period - q;
}
} // namespace

float Blob2DFieldMotion::Hash01(int index, int seed) { return Core::Hash01(index, seed); }

void Blob2DFieldMotion::Emit(Blob2DRenderer& renderer, int count, float baseRadius, float radiusVariation,
                             float speed, float speedVariation, float bounds, int seed, float time, int width,
                             int height) {
    using Core::Num::WrapAdd;
    // Zero or negative counts still emit one blob, and anything past 256 is cut to 256.
    const int n = std::clamp(count, 1, 256);
    const float rv = Core::Num::Clamp(radiusVariation, 0.0f, 1.0f);
    const float sv = Core::Num::Clamp(speedVariation, 0.0f, 1.0f);
    // A floor of 0.05 keeps the box from collapsing. With width 1000 and bounds 0.5, rx is 500 and
    // ox is 250, so the box spans columns 250 to 750.
    const float b = std::max(0.05f, bounds);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float rx = w * b, ry = h * b;
    const float ox = (w - rx) * 0.5f, oy = (h - ry) * 0.5f;
    // Radius and speed both scale with frame height, and the radius is never under one pixel.
    const float base = std::max(1.0f, baseRadius * h);
    const float vScale = h * speed;
    for (int i = 0; i < n; ++i) {
        const float h0 = Hash01(i, seed);
        // Each distinct seed offset, added through WrapAdd, gives the blob its own hash for x, y,
        // radius, speed and heading.
        const float h1 = Hash01(i, WrapAdd(seed, 4177));
        const float h2 = Hash01(i, WrapAdd(seed, 8353));
        const float h3 = Hash01(i, WrapAdd(seed, 1259));
        const float h4 = Hash01(i, WrapAdd(seed, 6113));
        // h2 in [0, 1) becomes a factor of 1 ± rv. With rv 0.5, h2 = 0 gives half the base radius.
        const float radius = std::max(1.0f, (1.0f + (2.0f * h2 - 1.0f) * rv) * base);
        const float v = vScale * (1.0f + (2.0f * h3 - 1.0f) * sv);
        const float theta = h4 * ::Orvanti::Core::Num::kTwoPi;
        const float px = rx * h0 + std::cos(theta) * v * time;
        const float py = ry * h1 + std::sin(theta) * v * time;
        renderer.AddBlob(Fold(px, rx, ox), Fold(py, ry, oy), radius, 1.0f, 1.0f);
    }
}

} // namespace Orvanti::Effects::Sources
