// Settings of the text layer and its four enumerations. Values are stored as given
// (an absent text or font name stays absent); every clamp and fallback lives in the effect.
// The six LetterBurst members are read and written but move nothing on screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

enum class TextAlignment : int32_t { Left = 0, Center = 1, Right = 2 };
ORVANTI_ENUM(TextAlignment, Left, Center, Right)

enum class TextAnimationMode : int32_t {
    Static = 0, ScrollLeft = 1, ScrollRight = 2, SineScroll = 3, Typewriter = 4, WaveIn = 5, Greets = 6,
    VerticalScroll = 7, PerspectiveScroll = 8, LetterBurst = 9, VerticalRotated = 10, VerticalStacked = 11
};
ORVANTI_ENUM(TextAnimationMode, Static, ScrollLeft, ScrollRight, SineScroll, Typewriter, WaveIn, Greets,
             VerticalScroll, PerspectiveScroll, LetterBurst, VerticalRotated, VerticalStacked)

enum class TextColorMode : int32_t { Fixed = 0, Rainbow = 1, Plasma = 2, Gradient = 3, CopperBars = 4, Fire = 5 };
ORVANTI_ENUM(TextColorMode, Fixed, Rainbow, Plasma, Gradient, CopperBars, Fire)

enum class TextLetterEffect : int32_t { None = 0, SineWave = 1, Bounce = 2, Elastic = 3, Jelly = 4 };
ORVANTI_ENUM(TextLetterEffect, None, SineWave, Bounce, Elastic, Jelly)

struct TextParams {
    std::optional<std::string> Text = "ZOZUVAV"; // "\n" (two characters) breaks a line
    std::optional<std::string> FontName = "Arial";
    float FontSize = 0.24f;          // fraction of min(H, W / 1.6)
    bool Bold = true;
    float X = 0.5f;                  // anchor, fraction of W
    float Y = 0.5f;                  // anchor, fraction of H
    TextAlignment Alignment = TextAlignment::Center;
    TextAnimationMode AnimationMode = TextAnimationMode::Static;
    float ScrollSpeed = 60.0f;       // size units (min(H, W / 1.6) / 200) per second
    bool ScrollLoop = true;
    float SineAmplitude = 0.08f;     // fraction of H
    float SineFrequency = 0.4f;      // radians per character
    float TypewriterSpeed = 8.0f;    // characters per second
    TextLetterEffect LetterEffect = TextLetterEffect::None;
    float LetterWobbleAmount = 0.03f; // fraction of H
    float LetterWobbleSpeed = 3.0f;   // radians per second
    float LetterPhaseSpread = 0.5f;   // radians per character
    float LetterSpacing = 0.0f;       // pixels added to every advance
    float LineSpacing = 1.1f;         // multiple of the line height
    TextColorMode ColorMode = TextColorMode::Fixed;
    float ColorR = 0.86f;
    float ColorG = 0.86f;
    float ColorB = 1.0f;
    float HueSpeed = 0.5f;
    float HueOffset = 0.0f;
    float GradientEndR = 1.0f;
    float GradientEndG = 0.3f;
    float GradientEndB = 0.3f;
    bool GlowEnabled = true;
    float GlowR = 0.47f;
    float GlowG = 0.16f;
    float GlowB = 0.75f;
    float GlowRadius = 3.0f;          // pixels, truncated
    float GlowIntensity = 0.7f;       // also the shadow's opacity
    bool ShadowEnabled = false;
    float ShadowOffsetX = 2.0f;
    float ShadowOffsetY = 2.0f;
    float ShadowR = 0.0f;
    float ShadowG = 0.0f;
    float ShadowB = 0.0f;
    float ShockAmount = 0.18f;        // shock per unit of flash
    float ShockZoom = 0.35f;
    float ShockJitter = 0.01f;
    float PulseAmount = 0.05f;
    float PulseSpeed = 1.4f;          // cycles per second
    float FlashResponse = 0.5f;
    float GreetsSlideInDuration = 0.6f;
    float GreetsHoldDuration = 2.0f;
    float GreetsSlideOutDuration = 0.5f;
    float GreetsTiltAmount = 0.1f;
    float GreetsLetterSpread = 0.3f;
    bool GreetsLoop = true;
    float VerticalScrollSpeed = 30.0f; // size units per second, positive moves up
    float VerticalScrollSpacing = 1.4f;
    float VerticalScrollEdgeFade = 0.1f;
    bool VerticalScrollLoop = true;
    float PerspectiveMinScale = 0.2f;
    float PerspectiveTilt = 0.4f;
    float LetterBurstAssembleDuration = 0.6f;
    float LetterBurstHoldDuration = 1.5f;
    float LetterBurstDisperseDuration = 0.4f;
    float LetterBurstSpread = 0.6f;
    int32_t LetterBurstSeed = 42;
    bool LetterBurstLoop = true;
};
// ORVANTI_RECORD spelled out: Boost.Describe takes at most 52 members per list, so the
// public member list is the concatenation of two lists.
BOOST_DESCRIBE_BASES(TextParams)
BOOST_DESCRIBE_PROTECTED_MEMBERS(TextParams)
BOOST_DESCRIBE_PRIVATE_MEMBERS(TextParams)
inline auto boost_public_member_descriptor_fn(TextParams**) {
    return boost::describe::detail::member_descriptor_fn_impl<boost::describe::mod_public>(
        0 BOOST_DESCRIBE_PP_FOR_EACH(BOOST_DESCRIBE_MEMBER_IMPL, TextParams,
            Text, FontName, FontSize, Bold, X, Y, Alignment, AnimationMode, ScrollSpeed, ScrollLoop, SineAmplitude, SineFrequency, TypewriterSpeed, LetterEffect, LetterWobbleAmount, LetterWobbleSpeed, LetterPhaseSpread, LetterSpacing, LineSpacing, ColorMode, ColorR, ColorG, ColorB, HueSpeed, HueOffset, GradientEndR, GradientEndG, GradientEndB, GlowEnabled, GlowR, GlowG, GlowB)
          BOOST_DESCRIBE_PP_FOR_EACH(BOOST_DESCRIBE_MEMBER_IMPL, TextParams,
            GlowRadius, GlowIntensity, ShadowEnabled, ShadowOffsetX, ShadowOffsetY, ShadowR, ShadowG, ShadowB, ShockAmount, ShockZoom, ShockJitter, PulseAmount, PulseSpeed, FlashResponse, GreetsSlideInDuration, GreetsHoldDuration, GreetsSlideOutDuration, GreetsTiltAmount, GreetsLetterSpread, GreetsLoop, VerticalScrollSpeed, VerticalScrollSpacing, VerticalScrollEdgeFade, VerticalScrollLoop, PerspectiveMinScale, PerspectiveTilt, LetterBurstAssembleDuration, LetterBurstHoldDuration, LetterBurstDisperseDuration, LetterBurstSpread, LetterBurstSeed, LetterBurstLoop));
}
ORVANTI_RECORD_TRAITS(TextParams)

} // namespace Orvanti::Core::Effects::Params
