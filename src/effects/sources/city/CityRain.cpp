/*
 * Moves and draws a fixed set of rain streaks in screen space. The constructor scatters the drops
 * over the given size. Each Render moves every drop down by its own speed and respawns drops that
 * passed the bottom. It then lightens a short vertical run of pixels under each drop.
 */
#include "effects/sources/city/CityRain.h"

#include <algorithm>

#include "core/Numeric.h"

namespace Orvanti::Effects::Sources {

// A function-local static, so the scatter and every respawn in every instance draw from one
// sequence, and the layout depends on the order instances are built and rendered.
City::SeededRandom& CityRain::SharedRandom() {
    static City::SeededRandom random(7);
    return random;
}

CityRain::CityRain(int width, int height) : width_(width), height_(height) {
    auto& rng = SharedRandom();
    for (int j = 0; j < DropCount; ++j) {
        const size_t k = static_cast<size_t>(j);
        RainX[k] = static_cast<float>(rng.NextDouble()) * static_cast<float>(width);
        RainY[k] = static_cast<float>(rng.NextDouble()) * static_cast<float>(height);
        // Speed is 80 to 140 pixels per second at height 200 and scales with height; at height 400
        // it is 160 to 280.
        RainSpeed[k] = (static_cast<float>(rng.NextDouble()) * 60.0f + 80.0f) *
                       (static_cast<float>(height) / 200.0f);
    }
}

void CityRain::Render(Rendering::FrameBuffer& target, float dt) {
    auto& rng = SharedRandom();
    const int w = std::min(width_, target.Width);
    const int h = std::min(height_, target.Height);
    // Streak length scales the same way, so height 400 gives 6 rows; it never drops below 2.
    const int streak = std::max(2, Core::Num::ToInt(static_cast<float>(height_) * 3.0f / 200.0f));
    for (int j = 0; j < DropCount; ++j) {
        const size_t k = static_cast<size_t>(j);
        RainY[k] += dt * RainSpeed[k];
        if (RainY[k] >= static_cast<float>(height_)) {
            // The drop respawns up to 20 rows above the top and slides in, with a new column.
            RainY[k] = -static_cast<float>(rng.NextDouble() * 20.0);
            RainX[k] = static_cast<float>(rng.NextDouble() * width_);
        }
        const int x = Core::Num::ToInt(RainX[k]);
        const int y0 = Core::Num::ToInt(RainY[k]);
        if (x < 0 || x >= w) continue;
        // Rows clipped first so a drop far outside costs nothing.
        const int first = std::max(y0, 0);
        const int last = std::min(y0 + streak - 1, h - 1);
        for (int y = first; y <= last; ++y) {
            uint32_t& px = target.Row(y)[x];
            const int r = static_cast<int>((px >> 16) & 0xFF), g = static_cast<int>((px >> 8) & 0xFF),
                      b = static_cast<int>(px & 0xFF);
            // Each channel moves 56/256 of the way toward a pale grey-blue, so a black pixel's red
            // becomes 35.
            const int nr = r + (((160 - r) * 56) >> 8);
            const int ng = g + (((165 - g) * 56) >> 8);
            const int nb = b + (((180 - b) * 56) >> 8);
            px = 0xFF000000u | (static_cast<uint32_t>(nr) << 16) | (static_cast<uint32_t>(ng) << 8) |
                 static_cast<uint32_t>(nb);
        }
    }
}

} // namespace Orvanti::Effects::Sources
