// Settings of the vortex tunnel: six vortex centres with their per-vortex factors, the
// octave stack, feedback, colour and the texture description. Stored as given: every
// clamp lives in the effect. The member list is longer than one describe macro takes, so
// it is declared in two halves below (same derived equality, hash, text and JSON).
// A texture program, when set, wins over the procedural-texture text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/Record.h"
#include "textures/TextureProgram.h"

namespace Orvanti::Core::Effects::Params {
struct VortexTunnelParams {
    int32_t VortexCount = 3;  // 1..6 when used
    float VortexCx0 = 0.0f;  // -1 left edge .. +1 right edge
    float VortexCy0 = 0.0f;
    float VortexCx1 = -0.6f;  // -1 left edge .. +1 right edge
    float VortexCy1 = 0.0f;
    float VortexCx2 = 0.6f;  // -1 left edge .. +1 right edge
    float VortexCy2 = 0.0f;
    float VortexCx3 = 0.0f;  // -1 left edge .. +1 right edge
    float VortexCy3 = -0.5f;
    float VortexCx4 = 0.0f;  // -1 left edge .. +1 right edge
    float VortexCy4 = 0.5f;
    float VortexCx5 = 0.4f;  // -1 left edge .. +1 right edge
    float VortexCy5 = -0.3f;
    float VortexSign0 = 1.0f;
    float VortexSign1 = -1.0f;
    float VortexSign2 = 1.0f;
    float VortexSign3 = -1.0f;
    float VortexSign4 = 1.0f;
    float VortexSign5 = -1.0f;
    float VortexWeight0 = 1.0f;
    float VortexWeight1 = 0.7f;
    float VortexWeight2 = 0.7f;
    float VortexWeight3 = 0.5f;
    float VortexWeight4 = 0.5f;
    float VortexWeight5 = 0.5f;
    float VortexSpin0 = 0.0f;
    float VortexSpin1 = 0.0f;
    float VortexSpin2 = 0.0f;
    float VortexSpin3 = 0.0f;
    float VortexSpin4 = 0.0f;
    float VortexSpin5 = 0.0f;
    float VortexScroll0 = 0.0f;
    float VortexScroll1 = 0.0f;
    float VortexScroll2 = 0.0f;
    float VortexScroll3 = 0.0f;
    float VortexScroll4 = 0.0f;
    float VortexScroll5 = 0.0f;
    float VortexWarp0 = 1.0f;
    float VortexWarp1 = 1.0f;
    float VortexWarp2 = 1.0f;
    float VortexWarp3 = 1.0f;
    float VortexWarp4 = 1.0f;
    float VortexWarp5 = 1.0f;
    int32_t Octaves = 2;  // 1..4
    float OctaveScale = 2.0f;  // at least 0.5
    float OctaveWeight = 0.5f;  // 0..1
    float SpinSpeed = 0.05f;  // turns of U per second
    float ScrollSpeed = 0.15f;  // units of V per second
    float WarpAmount = 1.0f;  // at least 0
    float FeedbackAmount = 0.4f;  // 0..0.95
    float FeedbackWarpAmount = 0.05f;  // not clamped
    float MotionBlurAmount = 0.2f;  // 0..0.95
    bool IsolateFeedback = true;  // own last output as previous frame
    float HueShift = 0.0f;  // turns
    float HueSpeed = 0.02f;  // turns per second
    float Brightness = 1.0f;  // at least 0
    float Contrast = 1.0f;  // at least 0
    bool UseCosinePalette = true;  // false: 256x256 texture
    float PaletteBaseLevel = 0.15f;
    float PaletteAmplitude = 0.55f;
    float PaletteFreq = 1.0f;
    float PaletteVMod = 0.3f;
    float PaletteShiftR = 0.7f;
    float PaletteShiftG = 0.5f;
    float PaletteShiftB = 0.0f;
    std::string ProceduralTextureJson = "";  // used when no texture program is set
    std::shared_ptr<const Textures::TextureStudio::TextureProgram> TextureProgram;  // null: none
    // The shared default instance.
    static const VortexTunnelParams& Default();
};

// ORVANTI_RECORD spelled out: Boost.Describe takes at most 52 members per list, so the
// public member list is the concatenation of two lists.
BOOST_DESCRIBE_BASES(VortexTunnelParams)
BOOST_DESCRIBE_PROTECTED_MEMBERS(VortexTunnelParams)
BOOST_DESCRIBE_PRIVATE_MEMBERS(VortexTunnelParams)
inline auto boost_public_member_descriptor_fn(VortexTunnelParams**) {
    return boost::describe::detail::member_descriptor_fn_impl<boost::describe::mod_public>(
        0 BOOST_DESCRIBE_PP_FOR_EACH(BOOST_DESCRIBE_MEMBER_IMPL, VortexTunnelParams,
            VortexCount, VortexCx0, VortexCy0, VortexCx1, VortexCy1, VortexCx2, VortexCy2, VortexCx3, VortexCy3, VortexCx4, VortexCy4, VortexCx5, VortexCy5, VortexSign0, VortexSign1, VortexSign2, VortexSign3, VortexSign4, VortexSign5, VortexWeight0, VortexWeight1, VortexWeight2, VortexWeight3, VortexWeight4, VortexWeight5, VortexSpin0, VortexSpin1, VortexSpin2, VortexSpin3, VortexSpin4, VortexSpin5, VortexScroll0, VortexScroll1, VortexScroll2, VortexScroll3, VortexScroll4, VortexScroll5, VortexWarp0, VortexWarp1, VortexWarp2)
          BOOST_DESCRIBE_PP_FOR_EACH(BOOST_DESCRIBE_MEMBER_IMPL, VortexTunnelParams,
            VortexWarp3, VortexWarp4, VortexWarp5, Octaves, OctaveScale, OctaveWeight, SpinSpeed, ScrollSpeed,
            WarpAmount, FeedbackAmount, FeedbackWarpAmount, MotionBlurAmount, IsolateFeedback, HueShift,
            HueSpeed, Brightness, Contrast, UseCosinePalette, PaletteBaseLevel, PaletteAmplitude, PaletteFreq,
            PaletteVMod, PaletteShiftR, PaletteShiftG, PaletteShiftB, ProceduralTextureJson, TextureProgram));
}
ORVANTI_RECORD_TRAITS(VortexTunnelParams)

inline const VortexTunnelParams& VortexTunnelParams::Default() {
    static const VortexTunnelParams instance{};
    return instance;
}
} // namespace Orvanti::Core::Effects::Params
