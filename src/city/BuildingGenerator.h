// Turns one building into triangles: five lit faces of its box (no bottom) with a
// style-dependent material, and self-lit quads for neon bands and a roof light.
#pragma once

#include "city/CityColorPalette.h"
#include "city/CityModel.h"

namespace Orvanti::City {

class BuildingGenerator {
public:
    static constexpr int BodyCapacity = 30;
    static constexpr int EmissiveCapacity = 48;

    static Core::City::BuildingMesh Tessellate(const Core::City::BuildingDef& building,
                                               const Core::City::CityColorPalette& palette);

    static Rendering::SurfaceMaterial BodyMaterial(int style, const Core::City::Rgb& color);
};

} // namespace Orvanti::City
