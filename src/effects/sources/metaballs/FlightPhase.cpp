#include "effects/sources/metaballs/FlightPhase.h"

#include <cmath>

namespace Orvanti::Effects::Sources {

float FlightPhase::Advance(float speed, float t, bool restart) {
    if (restart) {
        offset_ = 0.0;
    } else {
        offset_ -= (static_cast<double>(speed) - static_cast<double>(speed_)) * static_cast<double>(t);
        // One frame of NaN or infinite speed would poison every later frame of the clip.
        if (!std::isfinite(offset_)) offset_ = 0.0;
    }
    speed_ = speed;
    const float product = speed * t;
    return offset_ == 0.0 ? product : static_cast<float>(static_cast<double>(product) + offset_);
}

} // namespace Orvanti::Effects::Sources
