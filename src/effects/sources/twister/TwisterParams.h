// Parameters of the twister columns, with its palette and texture enumerations.
// Values are stored as given; every clamp lives in TwisterSourceEffect.
#pragma once

#include <cstdint>
#include <string>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

enum class TwisterPalette : int32_t { Gradient = 0, Fire = 1, Ice = 2, Neon = 3, Rainbow = 4, Copper = 5 };
ORVANTI_ENUM(TwisterPalette, Gradient, Fire, Ice, Neon, Rainbow, Copper)

enum class TwisterTexture : int32_t { None = 0, Checker = 1, Stripes = 2, Plasma = 3, Image = 4 };
ORVANTI_ENUM(TwisterTexture, None, Checker, Stripes, Plasma, Image)

struct TwisterParams {
    int32_t TwisterCount = 3;        // columns; ≤ 0 draws 1, above 8 draws 8
    float Spacing = 0.25f;           // column centre distance, frame widths
    float BaseWidth = 0.15f;         // span half-width at full shade, frame widths
    float Amplitude = 0.12f;         // sideways sway, frame widths
    float Frequency = 4.0f;          // twist turns over the frame height
    float Speed = 2.0f;              // radians per second
    float PhaseOffset = 2.094f;      // radians from one column to the next
    TwisterPalette Palette = TwisterPalette::Copper;
    float HighlightStrength = 0.6f;
    float SecondHarmonic = 0.3f;
    float AmbientLight = 0.15f;
    bool PerspectiveEnabled = true;
    float NearScale = 1.2f;          // top row
    float FarScale = 0.4f;           // approached at the bottom row
    float DepthDimming = 0.4f;
    TwisterTexture TextureType = TwisterTexture::None;
    std::string TextureFilePath;     // image of the Image texture
    float TextureScale = 1.0f;
    float TextureScroll = 0.5f;      // texture v per second
    bool PsychedelicMode = false;
    float WarpFrequency = 3.0f;
    float WarpAmplitude = 0.5f;
    float HueCycleSpeed = 0.3f;
    float LfoFreqMod = 0.3f;
    float LfoAmpMod = 0.2f;
    float NonlinearWidth = 0.3f;
    bool AdditiveBlend = true;       // only with two or more columns
    float FlashResponse = 0.5f;
    float BgR = 0.0f;
    float BgG = 0.0f;
    float BgB = 0.05f;
};
ORVANTI_RECORD(TwisterParams, TwisterCount, Spacing, BaseWidth, Amplitude, Frequency, Speed, PhaseOffset, Palette,
               HighlightStrength, SecondHarmonic, AmbientLight, PerspectiveEnabled, NearScale, FarScale,
               DepthDimming, TextureType, TextureFilePath, TextureScale, TextureScroll, PsychedelicMode,
               WarpFrequency, WarpAmplitude, HueCycleSpeed, LfoFreqMod, LfoAmpMod, NonlinearWidth, AdditiveBlend,
               FlashResponse, BgR, BgG, BgB)
ORVANTI_ASSET_PATHS(TwisterParams, TextureFilePath)

} // namespace Orvanti::Core::Effects::Params
