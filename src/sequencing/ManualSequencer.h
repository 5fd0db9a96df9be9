// The keyboard-driven sequencer of manual mode: a flat set of manual controls changed by
// numbered key commands, a pulse envelope and a two-second double-resolution switch. Every
// fixed step the host calls Update then GetState, in both modes.
#pragma once

#include <array>
#include <string>

#include "sequencing/ManualEventState.h"
#include "core/frame/SequencerState.h"
#include "effects/modifiers/ColorGradingParams.h"
#include "effects/modifiers/ContourParams.h"
#include "effects/modifiers/DistortionMapParams.h"
#include "effects/modifiers/GlitcherParams.h"
#include "effects/modifiers/KaleidoscopeParams.h"
#include "effects/sources/blobs/BlobFieldParams.h"
#include "effects/sources/blobs/BlobText2DParams.h"
#include "effects/sources/blobs/TwisterBarParams.h"
#include "effects/sources/bumpmap/BumpMapParams.h"
#include "effects/sources/cannabis/CannabisLeafParams.h"
#include "effects/sources/landscape/MountainLandscapeParams.h"
#include "effects/sources/landscape/VoxelLandscapeParams.h"
#include "effects/sources/particles/ParticleParams.h"
#include "effects/sources/pip/PictureInPictureParams.h"
#include "effects/sources/polarwarp/PolarWarpParams.h"
#include "effects/sources/raymarch/AlienLifeformParams.h"
#include "effects/sources/raymarch/FloorCeilingParams.h"
#include "effects/sources/metaballs/MetaballParams.h"
#include "effects/sources/sprites/TentacleSphereParams.h"
#include "effects/sources/sprites/VectorBallsParams.h"
#include "effects/sources/raymarch/InfiniteStructureParams.h"
#include "effects/sources/raymarch/TubeWeaveParams.h"
#include "effects/sources/dancers/DanceFigureParams.h"
#include "effects/sources/dancers/DancingWomanParams.h"
#include "effects/sources/twister/TwisterParams.h"
#include "effects/sources/facerelief/FaceReliefParams.h"
#include "effects/sources/objmesh/ObjMeshParams.h"
#include "effects/sources/emblo/EmbloParams.h"
#include "effects/sources/tubemesh/TubeMeshParams.h"
#include "effects/sources/surfaces/MorphSurfaceParams.h"
#include "effects/sources/cubeexplosion/CubeExplosionParams.h"
#include "effects/sources/rotozoom/RotoZoomParams.h"
#include "effects/sources/text/TextParams.h"
#include "effects/sources/tunnel/TunnelParams.h"
#include "effects/sources/tunnel/VortexTunnelParams.h"
#include "textures/ProceduralTextureParams.h"

namespace Orvanti::Sequencing {

// Keeps every manual-mode control as a public field the host reads and sets directly. Update and
// GetState are its sequencer calls, and OnKeyPressed is the input path between them. The builders
// below turn the settings blocks into effect records on demand.
class ManualSequencer final : public ISequencer {
public:
    // Defaulted: every field takes its in-class initialiser, including InfiniteStructureBlock
    // loaded from its preset.
    ManualSequencer();

    // Advances the pulse and counts the double-resolution timer down by deltaTime, switching
    // DoubleResolution off when the timer reaches zero or below.
    void Update(float time, float deltaTime) override;
    // A fresh snapshot; clears the two one-shot flags so each reaches exactly one snapshot.
    SequencerState GetState() override;
    // Codes outside the handled ranges change nothing.
    void OnKeyPressed(int code);

    // Key 12 triggers it with PulseAttack and PulseRelease; its level becomes FlashIntensity in
    // each snapshot.
    ManualEventState Pulse;
    // With these values a pulse rises over 0.03 and falls over 0.35 in deltaTime's units, 0.38 in
    // all; Trigger raises anything below 0.0001 to that floor.
    float PulseAttack = 0.03f;
    float PulseRelease = 0.35f;
    // The controls keys change; GetState hands a copy with the pulse as flash level.
    SequencerState State;
    // Key 30 sets it to 2, and Update lowers it only while State.DoubleResolution is on.
    float DoubleResolutionTimer = 0.0f;

    // Read by the host to make the manual posterize and bloom records.
    int PosterizeBands = 4;
    float PosterizeMix = 1.0f;
    float BloomStrength = 0.6f;
    float BloomRadius = 6.0f;
    float BloomThreshold = 0.35f;

    // ---- parameter builders ---------------------------------------------------------
    // One settings block per record manual mode builds, starting at the record's defaults;
    // each builder returns a new record from its block and changes nothing. Every effect
    // and modifier adds its block and builder here beside its record.
    Core::Textures::ProceduralTextureParams ProceduralTextureBlock;
    // Builders copy these blocks at call time, so a change to a block shows in the next record
    // built.
    Core::Effects::Params::KaleidoscopeParams KaleidoscopeBlock;
    Core::Effects::Params::ColorGradingParams ColorGradingBlock;
    Core::Effects::Params::DistortionMapParams DistortionMapBlock;
    Core::Effects::Params::GlitcherParams GlitcherBlock;
    Core::Effects::Params::ContourParams ContourBlock; // only Amount and Boost are read
    Core::Effects::Params::TunnelParams TunnelBlock;   // Zoom, BreakupAmount, CenterStability not read
    Core::Effects::Params::RotoZoomParams RotoZoomBlock;
    Core::Effects::Params::PolarWarpParams PolarWarpBlock;
    Core::Effects::Params::VortexTunnelParams VortexTunnelBlock; // holds no texture program
    Core::Effects::Params::TwisterParams TwisterBlock;
    Core::Effects::Params::DanceFigureParams DanceFigureBlock;
    Core::Effects::Params::DancingWomanParams DancingWomanBlock;
    Core::Effects::Params::MountainLandscapeParams MountainLandscapeBlock;
    Core::Effects::Params::VoxelLandscapeParams VoxelLandscapeBlock;
    Core::Effects::Params::BumpMapParams BumpMapBlock;
    Core::Effects::Params::CannabisLeafParams CannabisLeafBlock;
    Core::Effects::Params::MetaballParams MetaballBlock;
    Core::Effects::Params::TwisterBarParams TwisterBarBlock;
    Core::Effects::Params::BlobText2DParams BlobText2DBlock; // its own text: the text effect's command leaves it
    Core::Effects::Params::BlobFieldParams BlobFieldBlock;
    Core::Effects::Params::ParticleParams ParticleBlock;
    Core::Effects::Params::VectorBallsParams VectorBallsBlock;
    Core::Effects::Params::TentacleSphereParams TentacleSphereBlock;
    Core::Effects::Params::PictureInPictureParams PipBlock;
    // Loaded from the OrganicBlobField preset (every member but Preset); no key reloads it.
    Core::Effects::Params::InfiniteStructureParams InfiniteStructureBlock =
        Core::Effects::Params::InfiniteStructureParams::FromPreset(Core::Effects::Params::StructurePreset::OrganicBlobField);
    // BuildInfiniteStructureParams writes this into the record's Preset, so the block's own Preset
    // member never reaches a record.
    Core::Effects::Params::StructurePreset InfiniteStructurePreset = Core::Effects::Params::StructurePreset::OrganicBlobField;
    Core::Effects::Params::FloorCeilingParams FloorCeilingBlock;
    Core::Effects::Params::TubeWeaveParams TubeWeaveBlock; // 13 members are read, see the builder
    Core::Effects::Params::AlienLifeformParams AlienLifeformBlock; // six members are not read
    Core::Effects::Params::FaceReliefParams FaceReliefBlock;
    Core::Effects::Params::ObjMeshParams ObjMeshBlock;
    Core::Effects::Params::EmbloParams EmbloBlock;
    Core::Effects::Params::TubeMeshParams TubeMeshBlock; // holds no texture program
    Core::Effects::Params::MorphSurfaceParams MorphSurfaceBlock; // holds no texture program
    Core::Effects::Params::CubeExplosionParams CubeExplosionBlock;
    Core::Effects::Params::TextParams TextBlock; // its Text is the one member a command changes

    // Most builders return a plain copy of their block; those with bodies overwrite some members
    // first.
    Core::Textures::ProceduralTextureParams BuildProceduralTextureParams() const { return ProceduralTextureBlock; }
    Core::Effects::Params::KaleidoscopeParams BuildKaleidoscopeParams() const { return KaleidoscopeBlock; }
    Core::Effects::Params::ColorGradingParams BuildColorGradingParams() const { return ColorGradingBlock; }
    Core::Effects::Params::DistortionMapParams BuildDistortionMapParams() const { return DistortionMapBlock; }
    Core::Effects::Params::GlitcherParams BuildGlitcherParams() const { return GlitcherBlock; }
    // Zoom, BreakupAmount and CenterStability come from a default-constructed TunnelParams, so
    // edits to those three in TunnelBlock have no effect on the record.
    Core::Effects::Params::TunnelParams BuildTunnelParams() const {
        Core::Effects::Params::TunnelParams record = TunnelBlock;
        const Core::Effects::Params::TunnelParams defaults;
        record.Zoom = defaults.Zoom;
        record.BreakupAmount = defaults.BreakupAmount;
        record.CenterStability = defaults.CenterStability;
        return record;
    }
    Core::Effects::Params::RotoZoomParams BuildRotoZoomParams() const { return RotoZoomBlock; }
    Core::Effects::Params::PolarWarpParams BuildPolarWarpParams() const { return PolarWarpBlock; }
    Core::Effects::Params::VortexTunnelParams BuildVortexTunnelParams() const { return VortexTunnelBlock; }
    Core::Effects::Params::TwisterParams BuildTwisterParams() const { return TwisterBlock; }
    Core::Effects::Params::DanceFigureParams BuildDanceFigureParams() const { return DanceFigureBlock; }
    Core::Effects::Params::DancingWomanParams BuildDancingWomanParams() const { return DancingWomanBlock; }
    Core::Effects::Params::MountainLandscapeParams BuildMountainLandscapeParams() const { return MountainLandscapeBlock; }
    Core::Effects::Params::VoxelLandscapeParams BuildVoxelLandscapeParams() const { return VoxelLandscapeBlock; }
    Core::Effects::Params::BumpMapParams BuildBumpMapParams() const { return BumpMapBlock; }
    Core::Effects::Params::CannabisLeafParams BuildCannabisLeafParams() const { return CannabisLeafBlock; }
    Core::Effects::Params::FloorCeilingParams BuildFloorCeilingParams() const { return FloorCeilingBlock; }
    Core::Effects::Params::MetaballParams BuildMetaballParams() const { return MetaballBlock; }
    Core::Effects::Params::TwisterBarParams BuildTwisterBarParams() const { return TwisterBarBlock; }
    Core::Effects::Params::BlobText2DParams BuildBlobText2DParams() const { return BlobText2DBlock; }
    Core::Effects::Params::BlobFieldParams BuildBlobFieldParams() const { return BlobFieldBlock; }
    Core::Effects::Params::ParticleParams BuildParticleParams() const { return ParticleBlock; }
    Core::Effects::Params::VectorBallsParams BuildVectorBallsParams() const { return VectorBallsBlock; }
    Core::Effects::Params::TentacleSphereParams BuildTentacleSphereParams() const { return TentacleSphereBlock; }
    Core::Effects::Params::PictureInPictureParams BuildPipParams() const { return PipBlock; }
    // The block is copied as is except Preset, which comes from InfiniteStructurePreset.
    Core::Effects::Params::InfiniteStructureParams BuildInfiniteStructureParams() const {
        Core::Effects::Params::InfiniteStructureParams record = InfiniteStructureBlock;
        record.Preset = InfiniteStructurePreset;
        return record;
    }
    // Reloads every member from the given preset and then restores the block's previous Preset
    // member; InfiniteStructurePreset is not touched, so a later build still reports that preset.
    void LoadInfFromPreset(Core::Effects::Params::StructurePreset preset) {
        const Core::Effects::Params::StructurePreset kept = InfiniteStructureBlock.Preset;
        InfiniteStructureBlock = Core::Effects::Params::InfiniteStructureParams::FromPreset(preset);
        InfiniteStructureBlock.Preset = kept;
    }
    // BlobRadiusVariation, StretchAmount, the two wobbles, AmbientStrength and ShadowSoftness
    // keep their defaults.
    Core::Effects::Params::AlienLifeformParams BuildAlienLifeformParams() const {
        Core::Effects::Params::AlienLifeformParams record = AlienLifeformBlock;
        // A default-constructed record supplies those six values, whatever the block holds.
        const Core::Effects::Params::AlienLifeformParams defaults;
        record.BlobRadiusVariation = defaults.BlobRadiusVariation;
        record.StretchAmount = defaults.StretchAmount;
        record.IndependentMotionAmount = defaults.IndependentMotionAmount;
        record.PerBlobNoiseAmount = defaults.PerBlobNoiseAmount;
        record.AmbientStrength = defaults.AmbientStrength;
        record.ShadowSoftness = defaults.ShadowSoftness;
        return record;
    }
    // The defaults with the thirteen manual settings of the woven tube.
    Core::Effects::Params::TubeWeaveParams BuildTubeWeaveParams() const {
        // Starts from TubeWeaveParams::Default instead of the block, so only the thirteen members
        // copied below follow TubeWeaveBlock; every other member takes the Default value even if
        // the block differs.
        Core::Effects::Params::TubeWeaveParams record = Core::Effects::Params::TubeWeaveParams::Default();
        record.InnerTwistRate = TubeWeaveBlock.InnerTwistRate;
        record.InnerTwistSpeed = TubeWeaveBlock.InnerTwistSpeed;
        record.TentaclesPerRing = TubeWeaveBlock.TentaclesPerRing;
        record.TentacleRadiusMax = TubeWeaveBlock.TentacleRadiusMax;
        record.TentacleLagPerSegment = TubeWeaveBlock.TentacleLagPerSegment;
        record.CamForwardSpeed = TubeWeaveBlock.CamForwardSpeed;
        record.FogDensity = TubeWeaveBlock.FogDensity;
        record.TentacleDensity = TubeWeaveBlock.TentacleDensity;
        record.TentacleSag = TubeWeaveBlock.TentacleSag;
        record.EnvMapStrength = TubeWeaveBlock.EnvMapStrength;
        record.EmissivePulseStrength = TubeWeaveBlock.EmissivePulseStrength;
        record.EmissivePulseSpeed = TubeWeaveBlock.EmissivePulseSpeed;
        record.EmissivePulseDensity = TubeWeaveBlock.EmissivePulseDensity;
        return record;
    }
    Core::Effects::Params::FaceReliefParams BuildFaceReliefParams() const { return FaceReliefBlock; }
    Core::Effects::Params::ObjMeshParams BuildObjMeshParams() const { return ObjMeshBlock; }
    Core::Effects::Params::EmbloParams BuildEmbloParams() const { return EmbloBlock; }
    Core::Effects::Params::TubeMeshParams BuildTubeMeshParams() const { return TubeMeshBlock; }
    Core::Effects::Params::MorphSurfaceParams BuildMorphSurfaceParams() const { return MorphSurfaceBlock; }
    Core::Effects::Params::CubeExplosionParams BuildCubeExplosionParams() const { return CubeExplosionBlock; }
    // The six LetterBurst members keep their defaults.
    Core::Effects::Params::TextParams BuildTextParams() const {
        // Copied from the block, so the Text set by keys 27..29 is carried; the LetterBurst
        // members are then reset from a default-constructed TextParams.
        Core::Effects::Params::TextParams record = TextBlock;
        const Core::Effects::Params::TextParams defaults;
        record.LetterBurstAssembleDuration = defaults.LetterBurstAssembleDuration;
        record.LetterBurstHoldDuration = defaults.LetterBurstHoldDuration;
        record.LetterBurstDisperseDuration = defaults.LetterBurstDisperseDuration;
        record.LetterBurstSpread = defaults.LetterBurstSpread;
        record.LetterBurstSeed = defaults.LetterBurstSeed;
        record.LetterBurstLoop = defaults.LetterBurstLoop;
        return record;
    }
    // The contour colour stays white in manual mode.
    Core::Effects::Params::ContourParams BuildContourParams() const {
        // A default-constructed record, so every member except Amount and Boost keeps its default,
        // colour included.
        Core::Effects::Params::ContourParams record;
        record.Amount = ContourBlock.Amount;
        record.Boost = ContourBlock.Boost;
        return record;
    }
};

} // namespace Orvanti::Sequencing
