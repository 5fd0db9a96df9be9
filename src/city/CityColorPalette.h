// The colours of the generated city. One shared default instance: every spec and every
// default city refers to it, so a change to it shows in all of them.
#pragma once

#include <memory>
#include <vector>

namespace Orvanti::Core::City {

struct Rgb {
    float R = 0.0f;
    float G = 0.0f;
    float B = 0.0f;
};

class CityColorPalette {
public:
    std::vector<Rgb> BuildingColors{{0.18f, 0.20f, 0.28f}, {0.22f, 0.17f, 0.24f}, {0.14f, 0.18f, 0.24f},
                                    {0.26f, 0.22f, 0.17f}};
    std::vector<Rgb> NeonColors{{1.0f, 0.05f, 0.4f}, {0.0f, 0.85f, 1.0f}, {1.0f, 0.45f, 0.0f},
                                {0.1f, 1.0f, 0.2f}, {0.6f, 0.0f, 1.0f}};
    Rgb SkyColor{0.05f, 0.04f, 0.2f};
    Rgb AuxColor{0.04f, 0.04f, 0.06f}; // stored, not read
    Rgb WindowLightColor{0.95f, 0.85f, 0.55f};

    static const std::shared_ptr<CityColorPalette>& Default() {
        static const std::shared_ptr<CityColorPalette> instance = std::make_shared<CityColorPalette>();
        return instance;
    }
};

// Colour i of a palette array, the index reduced modulo its length (negative indices wrap too).
inline const Rgb& PaletteAt(const std::vector<Rgb>& colors, int index) {
    const int n = static_cast<int>(colors.size());
    int i = index % n;
    if (i < 0) i += n;
    return colors[static_cast<size_t>(i)];
}

} // namespace Orvanti::Core::City
