// Parameters of the particle field and its three enumerations. Values are stored as given;
// every clamp lives in ParticleSourceEffect, which also reads numbers outside the lists.
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

enum class ParticleDistribution : int32_t { Rings = 0, Disc = 1, Spiral = 2, Explosion = 3, Fountain = 4, Lissajous = 5 };
ORVANTI_ENUM(ParticleDistribution, Rings, Disc, Spiral, Explosion, Fountain, Lissajous)

enum class ParticleShape : int32_t {
    Point = 0, Cross = 1, Circle = 2, Ring = 3, Star = 4, Streak = 5, Square = 6, Diamond = 7
};
ORVANTI_ENUM(ParticleShape, Point, Cross, Circle, Ring, Star, Streak, Square, Diamond)

enum class ParticleColorMode : int32_t { Fixed = 0, Rainbow = 1, Warm = 2, Cool = 3, Fire = 4, Neon = 5, Monochrome = 6 };
ORVANTI_ENUM(ParticleColorMode, Fixed, Rainbow, Warm, Cool, Fire, Neon, Monochrome)

struct ParticleParams {
    float SpawnRate = 1.0f;          // share of MaxParticles drawn, clamped to 0..1
    int32_t MaxParticles = 3200;     // count at full rate; ≤ 0 draws nothing
    ParticleDistribution Distribution = ParticleDistribution::Rings;
    float Spread = 1.0f;             // pattern size: x in frame widths, y in frame heights
    float CenterX = 0.5f;
    float CenterY = 0.5f;
    int32_t SpiralArms = 3;          // below 1 acts as 1
    float SpiralTightness = 1.0f;    // turns of an arm from centre to rim
    float Velocity = 1.0f;
    float Turbulence = 0.0f;         // acts only above 0
    float WobbleAmount = 1.0f;
    float WobbleSpeed = 1.0f;
    float Gravity = 0.0f;            // Fountain only
    float Attraction = 0.0f;         // any non-zero value scales offsets by 1 − 0.3 × it
    ParticleShape Shape = ParticleShape::Cross;
    float Size = 1.0f;               // radius in frame heights / 200
    float SizeVariation = 0.0f;
    float GlowFalloff = 0.55f;
    float StreakLength = 3.0f;       // frame heights / 200
    ParticleColorMode ColorMode = ParticleColorMode::Fixed;
    float Hue = 0.75f;
    float HueRange = 0.15f;
    float HueSpeed = 0.3f;           // turns per second
    float Saturation = 0.8f;
    float Brightness = 0.85f;
    float FlashResponse = 0.5f;
};
ORVANTI_RECORD(ParticleParams, SpawnRate, MaxParticles, Distribution, Spread, CenterX, CenterY, SpiralArms,
               SpiralTightness, Velocity, Turbulence, WobbleAmount, WobbleSpeed, Gravity, Attraction, Shape, Size,
               SizeVariation, GlowFalloff, StreakLength, ColorMode, Hue, HueRange, HueSpeed, Saturation, Brightness,
               FlashResponse)

} // namespace Orvanti::Core::Effects::Params
