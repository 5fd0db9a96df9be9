// Builds the whole city from a spec: buildings with meshes, culling chunks, billboards
// on tall buildings near the route, the route and three traffic lanes. Every random
// choice comes from one seeded sequence drawn in a fixed order, so a spec always gives
// the same city.
#pragma once

#include <vector>

#include "city/CityModel.h"
#include "city/CitySpec.h"
#include "city/SeededRandom.h"

namespace Orvanti::City {

class CityGenerator {
public:
    // Throws std::invalid_argument naming the fault for a spec the generator cannot
    // build (too few rows or columns, crossed height bounds, empty colour sets, ...).
    static Core::City::CompiledCity Generate(const Core::City::CitySpec& spec);

    // Lanes 0 and 1 on the central street in opposite directions, lane 2 flying at y = 12.
    static std::vector<Core::City::VehicleLane> GenerateLanes(const Core::City::CitySpec& spec, float laneLength,
                                                              SeededRandom& rng);

    static void Validate(const Core::City::CitySpec& spec);
};

} // namespace Orvanti::City
