// Settings of the marching cube figures: the grid of marchers, their step, the morph from
// the scattered cloud, the flash burst, cube and blob bodies, dance floor, camera, wire
// look, colours, solid shading and an optional texture program. Stored as given: every
// clamp lives in BlockTovrelEffect. Two describe lists, as the record has 76 members.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/IEffectParams.h"
#include "core/Record.h"
#include "textures/TextureProgram.h"

namespace Orvanti::Core::Effects::Params {

struct BlockTovrelParams {
    int32_t Rows = 5;
    int32_t Cols = 7;
    float Spacing = 0.95f;
    float DepthSpacing = 1.15f;
    float CubeSize = 0.42f;
    // The step rate is Bpm × StepFrequency / 60 per second. The floor pulse floors Bpm at 1 and
    // StepFrequency at 0.01.
    float Bpm = 110.0f;
    float StepFrequency = 1.0f;
    float MarchSpeed = 0.9f;
    float CubeBob = 0.14f;
    float StepHeight = 0.1f;
    float ArmSwing = 0.55f;
    // Multiplied by π and added to the arm angles: 0 leaves the arms hanging and 1 points them up.
    float ArmRaise = 0.0f;
    float LegSwing = 0.7f;
    float PhaseStaggerCol = 0.35f;
    float PhaseStaggerRow = 0.15f;
    float EnergyLevel = 0.85f;
    float MorphStart = 3.0f;
    // At or below 0.001 the time-driven morph becomes a jump at its start. With Morph ≥ 0 it
    // instead divides MorphStaggerRow to give the row stagger.
    float MorphDuration = 4.0f;
    float MorphStaggerRow = 0.6f;
    float SproutArc = 0.35f;
    // Negative (the default) selects the time-driven morph. Values from 0 to 1 set the morph
    // progress by hand.
    float Morph = -1.0f;
    float MorphScatter = 0.75f;
    // A negative jitter counts as 0 in MarcherMorph.
    float MorphJitter = 0.25f;
    float FlashBurst = 1.2f;
    // Blend weight between the outward radial push (1) and the hashed burst direction (0).
    float FlashOutward = 0.7f;
    float FlashSpin = 5.0f;
    // Multiplies joint positions, cube widths, the flash push distance and the floor height.
    float FigureScale = 1.0f;
    int32_t BodyCubes = 24;
    // Multiplies each cube's share of its bone's length: 1 tiles the bone exactly, and values
    // above 1 overlap the cubes.
    float CubeFill = 1.1f;
    float BlobAmount = 0.0f;
    float BlobRadius = 0.22f;
    float BlobThreshold = 0.35f;
    int32_t BlobGridRes = 22;
    bool DanceFloor = false;
    // Multiplied by FigureScale to give the floor height.
    float FloorY = -0.36f;
    // Used as the half-extent of the floor square, floored at 1.
    float FloorSize = 26.0f;
    // One texel per tile, with each count clamped to [1, kMaxFloorTiles].
    int32_t FloorTilesX = 48;
    int32_t FloorTilesZ = 48;
    float FloorHueSpeed = 0.15f;
    // Approximate number of hue cycles across the floor texture's diagonal.
    float FloorWaveScale = 3.0f;
    // Fraction added to the floor's gain at full flash.
    float FloorBeatPulse = 0.5f;
    float FloorBrightness = 1.0f;
    float CamX = 0.0f;
    float CamY = 1.1f;
    float CamZ = -6.5f;
    float CamYaw = 0.0f;
    float CamPitch = 0.12f;
    float FovDegrees = 70.0f;
    float CamOrbit = 0.04f;
    float CamDolly = 0.0f;
    float CamFollow = 1.0f;
    bool AdditiveWire = true;
    float LineThickness = 0.9f;
    float Glow = 0.9f;
    float DepthFadeFar = 26.0f;
    float DepthFadeFloor = 0.22f;
    float ColorAR = 0.35f;
    float ColorAG = 0.9f;
    float ColorAB = 1.0f;
    float ColorBR = 1.0f;
    float ColorBG = 0.35f;
    float ColorBB = 0.85f;
    bool ColorByMorph = true;
    float BgR = 0.02f;
    float BgG = 0.02f;
    float BgB = 0.05f;
    bool FillFaces = false;
    float AmbientStrength = 0.18f;
    float DiffuseStrength = 0.8f;
    float SpecularStrength = 0.4f;
    float Glossiness = 32.0f;
    float LightX = 0.4f;
    float LightY = 0.9f;
    float LightZ = -0.6f;
    float EnvMapStrength = 0.0f;
    std::shared_ptr<const Textures::TextureStudio::TextureProgram> TextureProgram;  // null: untextured
    // The shared default instance.
    static const BlockTovrelParams& Default();
};

// ORVANTI_RECORD spelled out: Boost.Describe takes at most 52 members per list.
BOOST_DESCRIBE_BASES(BlockTovrelParams)
BOOST_DESCRIBE_PROTECTED_MEMBERS(BlockTovrelParams)
BOOST_DESCRIBE_PRIVATE_MEMBERS(BlockTovrelParams)
inline auto boost_public_member_descriptor_fn(BlockTovrelParams**) {
    // The two lists together name every member in declaration order. A member left out of both is
    // not described, and so is not bound.
    return boost::describe::detail::member_descriptor_fn_impl<boost::describe::mod_public>(
        0 BOOST_DESCRIBE_PP_FOR_EACH(BOOST_DESCRIBE_MEMBER_IMPL, BlockTovrelParams,
            Rows, Cols, Spacing, DepthSpacing, CubeSize, Bpm, StepFrequency, MarchSpeed, CubeBob, StepHeight, ArmSwing, ArmRaise, LegSwing, PhaseStaggerCol, PhaseStaggerRow, EnergyLevel, MorphStart, MorphDuration, MorphStaggerRow, SproutArc, Morph, MorphScatter, MorphJitter, FlashBurst, FlashOutward, FlashSpin, FigureScale, BodyCubes, CubeFill, BlobAmount, BlobRadius, BlobThreshold, BlobGridRes, DanceFloor, FloorY, FloorSize, FloorTilesX, FloorTilesZ, FloorHueSpeed, FloorWaveScale)
          BOOST_DESCRIBE_PP_FOR_EACH(BOOST_DESCRIBE_MEMBER_IMPL, BlockTovrelParams,
            FloorBeatPulse, FloorBrightness, CamX, CamY, CamZ, CamYaw, CamPitch, FovDegrees, CamOrbit, CamDolly, CamFollow, AdditiveWire, LineThickness, Glow, DepthFadeFar, DepthFadeFloor, ColorAR, ColorAG, ColorAB, ColorBR, ColorBG, ColorBB, ColorByMorph, BgR, BgG, BgB, FillFaces, AmbientStrength, DiffuseStrength, SpecularStrength, Glossiness, LightX, LightY, LightZ, EnvMapStrength, TextureProgram));
}
ORVANTI_RECORD_TRAITS(BlockTovrelParams)

inline const BlockTovrelParams& BlockTovrelParams::Default() { return DefaultOf<BlockTovrelParams>(); }

} // namespace Orvanti::Core::Effects::Params
