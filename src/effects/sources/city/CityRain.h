// Screen-space rain over the city view: 300 falling streaks that lighten the pixels they
// cross. Restarts draw from one shared subtractive sequence (seed 7), so a second
// instance continues where the first left it.
#pragma once

#include <array>

#include "city/SeededRandom.h"
#include "rendering/FrameBuffer.h"

namespace Orvanti::Effects::Sources {

class CityRain {
public:
    static constexpr int DropCount = 300;

    CityRain(int width, int height);

    void Render(Rendering::FrameBuffer& target, float dt);

    // The sequence every instance shares; the host drives instances from one thread.
    static City::SeededRandom& SharedRandom();

    std::array<float, DropCount> RainX{}, RainY{}, RainSpeed{};

private:
    int width_;
    int height_;
};

} // namespace Orvanti::Effects::Sources
