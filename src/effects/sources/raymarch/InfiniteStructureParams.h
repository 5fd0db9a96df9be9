// Settings of the infinite structure: shapes and how they combine, how space repeats and
// moves, the camera, lighting, fog, march limits and the dot-grid look. Stored as given;
// every clamp lives in the effect. Absent JSON keys take the member defaults below, while
// an effect without a record of this type uses Default(), the OrganicBlobField preset:
// the two differ on purpose.
#pragma once

#include <cstdint>

#include "core/Record.h"
#include "core/WideRecord.h"
#include "effects/sources/raymarch/StructurePreset.h"
#include "effects/sources/sdf/StructureBlendMode.h"
#include "effects/sources/sdf/StructureRepeatMode.h"
#include "effects/sources/sdf/StructureShapeType.h"

namespace Orvanti::Core::Effects::Params {

struct InfiniteStructureParams {
    StructurePreset Preset = StructurePreset::OrganicBlobField;  // stored only; loads nothing
    StructureShapeType PrimaryShape = StructureShapeType::Sphere;
    StructureShapeType SecondaryShape = StructureShapeType::Box;    // used while SecondaryScale > 0.01
    StructureShapeType TertiaryShape = StructureShapeType::Torus;   // used while TertiaryScale > 0.01
    StructureBlendMode BlendMode = StructureBlendMode::SmoothUnion;
    bool PerCellShapeVariation = false;  // one shape per cell; forces the scalar rows
    StructureRepeatMode RepeatMode = StructureRepeatMode::MirrorTile;
    float CellSizeX = 4.0f;
    float CellSizeY = 4.0f;
    float CellSizeZ = 4.0f;
    float PrimaryScale = 0.8f;
    float SecondaryScale = 0.5f;
    float TertiaryScale = 0.2f;
    float Thickness = 0.12f;
    float Roundness = 0.08f;
    float Smoothness = 0.3f;
    float ShellThickness = 0.05f;
    float HollowAmount = 0.0f;           // hollows every surface when > 0.001
    float Density = 0.5f;                // stored only
    float OpenSpaceBias = 0.35f;
    float CorridorBias = 0.0f;           // empty ball around each cell centre when > 0.001
    float CenterVoidRadius = 0.0f;       // empty channel along z when > 0.001
    float LayerAmount = 0.0f;
    float RibFrequency = 4.0f;
    float WarpStrength = 0.25f;
    float WarpFrequency = 0.7f;
    float WarpSpeed = 0.3f;
    float FlowAmount = 0.0f;
    float NoiseLikeOffsetAmount = 0.1f;
    float BreathingAmount = 0.05f;
    float PulseAmount = 0.04f;
    float RotationRate = 0.0f;           // radians per second about y
    float FieldDrift = 0.0f;
    float TwistAmount = 0.0f;
    float BendAmount = 0.0f;
    float CamPosX = 0.0f;
    float CamPosY = 0.0f;
    float CamPosZ = 0.0f;
    float CamYaw = 0.0f;                 // radians per second
    float CamPitch = 0.0f;               // radians per second; positive looks down
    float CamRoll = 0.0f;                // radians per second; |x| ≤ 0.001 is no roll
    float CamSpeed = 2.0f;               // units per second along the view axis
    float RealCamSpeed = 0.0f;           // any Real… rate switches to the integrating camera
    float CameraProximityFade = 0.0f;
    float CameraNudgeStrength = 0.0f;
    float RealCamYaw = 0.0f;
    float RealCamPitch = 0.0f;
    float RealCamRoll = 0.0f;
    float FovDegrees = 80.0f;            // vertical
    int32_t DotSpacing = 0;              // ≥ 1 selects the dot grid
    int32_t DotSize = 1;                 // arm length + 1; below 1 acts as 1
    float LightX = 1.2f;
    float LightY = 2.0f;
    float LightZ = -0.8f;
    float AmbientStrength = 0.15f;
    float SpecularStrength = 0.5f;
    float Glossiness = 32.0f;
    float FresnelStrength = 0.3f;
    float ShadowStrength = 0.0f;         // stored only
    float AoStrength = 0.3f;
    float BaseColorAR = 0.15f;           // upward faces
    float BaseColorAG = 0.45f;
    float BaseColorAB = 0.8f;
    float BaseColorBR = 0.7f;            // downward faces
    float BaseColorBG = 0.2f;
    float BaseColorBB = 0.25f;
    float AccentColorR = 0.9f;           // specular tint and the inside colour
    float AccentColorG = 0.8f;
    float AccentColorB = 0.4f;
    float GlowColorR = 0.3f;
    float GlowColorG = 0.7f;
    float GlowColorB = 1.0f;
    float FogColorR = 0.02f;
    float FogColorG = 0.03f;
    float FogColorB = 0.06f;
    float FogDensity = 0.12f;
    float GlowAmount = 0.3f;
    int32_t MaxSteps = 56;               // lowered by the raymarch quality
    float MaxDistance = 28.0f;
    float HitEpsilon = 0.003f;
    float StepScale = 0.85f;
    float NormalEpsilon = 0.003f;

    // The OrganicBlobField preset, built once; what the effect uses without a record.
    static const InfiniteStructureParams& Default();
    // A new record for a preset; Custom and unknown values give the member defaults.
    static InfiniteStructureParams FromPreset(StructurePreset preset);

    static InfiniteStructureParams BuildOrganicBlobField();
    static InfiniteStructureParams BuildCrystalLattice();
    static InfiniteStructureParams BuildAlienTunnel();
    static InfiniteStructureParams BuildBioMechanicalCells();
    static InfiniteStructureParams BuildHybrid();
    static InfiniteStructureParams BuildOrganicMesh();
    static InfiniteStructureParams BuildPsychedelicVeils();
};
ORVANTI_RECORD_WIDE(InfiniteStructureParams,
    (Preset, PrimaryShape, SecondaryShape, TertiaryShape, BlendMode, PerCellShapeVariation, RepeatMode, CellSizeX,
     CellSizeY, CellSizeZ, PrimaryScale, SecondaryScale, TertiaryScale, Thickness, Roundness, Smoothness,
     ShellThickness, HollowAmount, Density, OpenSpaceBias, CorridorBias, CenterVoidRadius, LayerAmount, RibFrequency,
     WarpStrength, WarpFrequency, WarpSpeed, FlowAmount, NoiseLikeOffsetAmount, BreathingAmount, PulseAmount,
     RotationRate, FieldDrift, TwistAmount, BendAmount, CamPosX, CamPosY, CamPosZ, CamYaw, CamPitch, CamRoll),
    (CamSpeed, RealCamSpeed, CameraProximityFade, CameraNudgeStrength, RealCamYaw, RealCamPitch, RealCamRoll,
     FovDegrees, DotSpacing, DotSize, LightX, LightY, LightZ, AmbientStrength, SpecularStrength, Glossiness,
     FresnelStrength, ShadowStrength, AoStrength, BaseColorAR, BaseColorAG, BaseColorAB, BaseColorBR, BaseColorBG,
     BaseColorBB, AccentColorR, AccentColorG, AccentColorB, GlowColorR, GlowColorG, GlowColorB, FogColorR, FogColorG,
     FogColorB, FogDensity, GlowAmount, MaxSteps, MaxDistance, HitEpsilon, StepScale, NormalEpsilon))

} // namespace Orvanti::Core::Effects::Params
