// Plans the camera route along the city's streets: from the central street at the near
// end, through the corridor beside each billboard's building, back to the central street
// at the far end. Axis-parallel legs, stored as Catmull-Rom control points at eye height.
#pragma once

#include <span>

#include "city/CityModel.h"
#include "city/CitySpec.h"

namespace Orvanti::City {

class RouteGenerator {
public:
    static constexpr float EyeHeight = 1.8f;

    // Needs Rows ≥ 2, and Columns ≥ 2 when there are billboards.
    static Core::City::CityRoute Generate(const Core::City::CitySpec& spec,
                                          std::span<const Core::City::BillboardDef> billboards);
};

} // namespace Orvanti::City
