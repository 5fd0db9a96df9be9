// Parameters of the Emblo logo: screen placement and size, ring and letter geometry, the
// ring's spring, the fixed turn, material, light and camera. Stored as given; the sector
// lower limits live in the effect.
#pragma once

#include <cstdint>

#include "core/IEffectParams.h"
#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

struct EmbloParams {
    float ScreenX = 0.12f;        // origin, fraction of the width from the left
    float ScreenY = 0.85f;        // origin, fraction of the height from the top
    float Scale = 0.18f;          // one model unit, fraction of the frame height
    float RingRadius = 1.0f;
    float RingThickness = 0.1f;   // tube radius
    float LetterScale = 0.62f;
    float LetterDepth = 0.18f;    // thickness relative to LetterScale
    int32_t RingSectors = 32;     // below 8 gives 8
    int32_t RingTubeSectors = 8;  // below 3 gives 3
    float LetterBounceY = 0.0f;   // letter height, and the spring's target
    float RingFollowSpring = 60.0f;
    float RingFollowDamping = 9.0f;
    float RotateX = 0.0f;         // radians, applied first
    float RotateY = 0.0f;
    float RotateZ = 0.0f;         // applied last
    float ColorR = 0.95f;
    float ColorG = 0.95f;
    float ColorB = 0.95f;
    float Ambient = 0.3f;
    float Diffuse = 0.8f;
    float Specular = 0.6f;
    float Shininess = 32.0f;
    float LightX = 0.5f;
    float LightY = -1.0f;
    float LightZ = -0.8f;
    float CameraZ = -3.5f;
    float FovDegrees = 50.0f;

    // The shared default instance, used when a layer carries no EmbloParams.
    static const EmbloParams& Default();
};
ORVANTI_RECORD(EmbloParams, ScreenX, ScreenY, Scale, RingRadius, RingThickness, LetterScale, LetterDepth, RingSectors,
               RingTubeSectors, LetterBounceY, RingFollowSpring, RingFollowDamping, RotateX, RotateY, RotateZ, ColorR,
               ColorG, ColorB, Ambient, Diffuse, Specular, Shininess, LightX, LightY, LightZ, CameraZ, FovDegrees)

inline const EmbloParams& EmbloParams::Default() { return DefaultOf<EmbloParams>(); }

} // namespace Orvanti::Core::Effects::Params
