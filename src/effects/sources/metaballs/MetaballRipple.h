// Travelling ripples that tilt a metaball surface normal toward the slope of a sine wave
// of height A · sin(F · distance + phase). They change only the shading, never the
// geometry, and work in the balls' own space (before any rotation).
#pragma once

#include <span>

#include "effects/sources/metaballs/RippleMode.h"

namespace Orvanti::Effects::Sources {

struct RippleSettings {
    float Amplitude = 0.0f; // A: the record's amplitude plus the frame's ripple pulse
    float Frequency = 0.0f; // F, radians per unit distance
    float Phase = 0.0f;     // φ = -t · speed
    Core::Effects::Params::RippleMode Mode = Core::Effects::Params::RippleMode::FieldWeighted;
    float DirX = 1.0f, DirY = 0.0f, DirZ = 0.0f; // unit plane-wave direction

    // Ripples apply only above this amplitude and for the three known modes.
    bool Active() const;
};

// The balls whose field reaches a point: centres and the shared squared radius.
struct RippleBalls {
    std::span<const float> X, Y, Z;
    float RadiusSquared = 0.0f;
};

// Unit plane-wave direction from a record's (x, y, z); +x when the vector is 0.0001 long or less.
void NormaliseRippleDirection(float x, float y, float z, float& outX, float& outY, float& outZ);

// Tilts the unit normal n at point p by the settings' mode (nothing when not Active()).
void ApplyRipple(const RippleSettings& ripple, const RippleBalls& balls, float px, float py, float pz, float& nx,
                 float& ny, float& nz);

void ApplyRippleFieldWeighted(const RippleSettings& ripple, const RippleBalls& balls, float px, float py, float pz,
                              float& nx, float& ny, float& nz);
void ApplyRipplePlaneWave(const RippleSettings& ripple, float px, float py, float pz, float& nx, float& ny,
                          float& nz);
void ApplyRippleMultiSource(const RippleSettings& ripple, const RippleBalls& balls, float px, float py, float pz,
                            float& nx, float& ny, float& nz);

} // namespace Orvanti::Effects::Sources
