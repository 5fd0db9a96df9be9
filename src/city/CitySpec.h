// The generator's input: plot grid, sizes, heights, build chance and billboard count.
#pragma once

#include <memory>

#include "city/CityColorPalette.h"

namespace Orvanti::Core::City {

struct CitySpec {
    std::shared_ptr<CityColorPalette> Palette = CityColorPalette::Default();
    int Seed = 42;
    int Columns = 12;  // plots across (x)
    int Rows = 40;     // plots along (z)
    float PlotSize = 6.0f;
    float StreetWidth = 2.5f;
    float MinHeight = 2.0f;
    float MaxHeight = 18.0f; // heights reach up to 1.3 × this
    float BuildProbability = 0.78f;
    int BillboardCount = 5;
};

} // namespace Orvanti::Core::City
