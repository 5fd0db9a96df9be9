// What one seamless procedural texture looks like: style, seed, frequency, warp, octaves,
// colour cycling and tone, plus the time its users generate it at. Scene files carry it
// as a JSON string; FromJson reads that string strictly and never throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/Record.h"
#include "textures/TextureStyleVariant.h"

namespace Orvanti::Core::Textures {

struct ProceduralTextureParams {
    TextureStyleVariant Style = TextureStyleVariant::LiquidPlasma;
    int32_t Seed = 0;
    float Frequency = 2.0f;
    float WarpStrength = 0.5f;
    int32_t Octaves = 4;      // fBm octaves; FractalDream uses at least 5
    float ColorSpeed = 0.3f;  // hue turns per second of generation time
    float Contrast = 1.0f;
    float Brightness = 1.0f;
    float Saturation = 1.0f;
    float Time = 0.0f;        // seconds; the generator takes its time as an argument

    // Strict reading: exact-case camelCase keys, unknown keys ignored, no comments, no
    // trailing commas, numbers only as numbers, style by member name or integer.
    // Blank text, JSON null and every failure give nullopt.
    static std::optional<ProceduralTextureParams> FromJson(std::string_view json);
};
ORVANTI_RECORD(ProceduralTextureParams, Style, Seed, Frequency, WarpStrength, Octaves, ColorSpeed, Contrast,
               Brightness, Saturation, Time)

} // namespace Orvanti::Core::Textures
