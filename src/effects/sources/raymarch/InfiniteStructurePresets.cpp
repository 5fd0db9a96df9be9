// The seven hand-tuned looks of the infinite structure: each is the member-default record
// with its own column of changes. Only FromPreset reaches them (the static default and the
// manual mode); a scene file's "preset" key loads nothing.
#include "effects/sources/raymarch/InfiniteStructureParams.h"

namespace Orvanti::Core::Effects::Params {

using Shape = StructureShapeType;

// A function-local static is built on its first call, and C++ makes that first build thread-safe.
// Every effect without a record shares this one object through the returned reference.
const InfiniteStructureParams& InfiniteStructureParams::Default() {
    static const InfiniteStructureParams instance = FromPreset(StructurePreset::OrganicBlobField);
    return instance;
}

// Returns a fresh record by value each call, so a caller may change it without touching Default().
InfiniteStructureParams InfiniteStructureParams::FromPreset(StructurePreset preset) {
    switch (preset) {
    case StructurePreset::OrganicBlobField: return BuildOrganicBlobField();
    case StructurePreset::CrystalLattice: return BuildCrystalLattice();
    case StructurePreset::AlienTunnel: return BuildAlienTunnel();
    case StructurePreset::BioMechanicalCells: return BuildBioMechanicalCells();
    case StructurePreset::Hybrid: return BuildHybrid();
    case StructurePreset::OrganicMesh: return BuildOrganicMesh();
    case StructurePreset::PsychedelicVeils: return BuildPsychedelicVeils();
    default: return InfiniteStructureParams{};
    }
}

// Keeps the member defaults for the primary Sphere, SmoothUnion blending, MirrorTile repeat and
// 4-unit cells. HollowAmount 0.25 is above 0.001, so hollowing is on.
InfiniteStructureParams InfiniteStructureParams::BuildOrganicBlobField() {
    InfiniteStructureParams p;
    p.Preset = StructurePreset::OrganicBlobField;
    p.SecondaryShape = Shape::HollowSphere;
    p.TertiaryShape = Shape::Gyroid;
    p.PrimaryScale = 0.85f;
    p.SecondaryScale = 0.55f;
    p.TertiaryScale = 0.18f;
    p.Smoothness = 0.4f;
    p.ShellThickness = 0.06f;
    p.HollowAmount = 0.25f;
    p.OpenSpaceBias = 0.38f;
    // Warp 0.38 × 0.6 = 0.228 is above 0.1, so Render caps the step factor at 1/1.228 ≈ 0.814,
    // below the 0.9 set further down.
    p.WarpStrength = 0.38f;
    p.WarpFrequency = 0.6f;
    p.WarpSpeed = 0.28f;
    p.NoiseLikeOffsetAmount = 0.12f;
    p.BreathingAmount = 0.07f;
    p.CamSpeed = 1.8f;
    p.AmbientStrength = 0.18f;
    p.SpecularStrength = 0.35f;
    p.FresnelStrength = 0.4f;
    p.AoStrength = 0.35f;
    p.BaseColorAR = 0.1f;
    p.BaseColorAG = 0.4f;
    p.BaseColorBR = 0.6f;
    p.BaseColorBG = 0.15f;
    p.BaseColorBB = 0.35f;
    p.GlowColorR = 0.25f;
    p.GlowColorG = 0.8f;
    p.FogColorR = 0.01f;
    p.FogColorG = 0.02f;
    p.FogDensity = 0.11f;
    p.GlowAmount = 0.4f;
    // At raymarch quality 0.5 this gives 24 steps; at 0.4 it rounds to 19 and is raised back to
    // 24.
    p.MaxSteps = 48;
    p.StepScale = 0.9f;
    return p;
}

// Intersection blending with 3.5-unit cubic cells.
InfiniteStructureParams InfiniteStructureParams::BuildCrystalLattice() {
    InfiniteStructureParams p;
    p.Preset = StructurePreset::CrystalLattice;
    p.PrimaryShape = Shape::Octahedron;
    p.TertiaryShape = Shape::RoundedBox;
    p.BlendMode = StructureBlendMode::Intersection;
    p.CellSizeX = 3.5f;
    p.CellSizeY = 3.5f;
    p.CellSizeZ = 3.5f;
    p.PrimaryScale = 0.9f;
    p.SecondaryScale = 0.8f;
    p.TertiaryScale = 0.0f;
    p.Roundness = 0.04f;
    p.Smoothness = 0.04f;
    p.OpenSpaceBias = 0.3f;
    // Warp 0.06 × 1.2 = 0.072 stays below 0.1, so no warp cap applies and the step factor of 0.8
    // is used as set.
    p.WarpStrength = 0.06f;
    p.WarpFrequency = 1.2f;
    p.WarpSpeed = 0.1f;
    p.BreathingAmount = 0.02f;
    p.PulseAmount = 0.01f;
    p.CamSpeed = 1.5f;
    p.AmbientStrength = 0.12f;
    p.SpecularStrength = 0.9f;
    p.Glossiness = 80.0f;
    p.FresnelStrength = 0.6f;
    p.AoStrength = 0.2f;
    p.BaseColorAR = 0.7f;
    p.BaseColorAG = 0.85f;
    p.BaseColorAB = 1.0f;
    p.BaseColorBR = 0.85f;
    p.BaseColorBG = 0.7f;
    p.BaseColorBB = 1.0f;
    p.AccentColorR = 1.0f;
    p.AccentColorG = 0.95f;
    p.AccentColorB = 0.8f;
    p.GlowColorR = 0.6f;
    p.GlowColorG = 0.8f;
    p.FogColorB = 0.08f;
    p.FogDensity = 0.09f;
    p.GlowAmount = 0.15f;
    // At quality 0.5 this gives 32 steps.
    p.MaxSteps = 64;
    p.StepScale = 0.8f;
    return p;
}

// CorridorBias 0.5 and CenterVoidRadius 0.3 are both above 0.001, so both empty regions are
// carved. Cells are 6 units long in z.
InfiniteStructureParams InfiniteStructureParams::BuildAlienTunnel() {
    InfiniteStructureParams p;
    p.Preset = StructurePreset::AlienTunnel;
    p.PrimaryShape = Shape::TunnelBias;
    p.SecondaryShape = Shape::Sphere;
    p.TertiaryShape = Shape::Capsule;
    p.CellSizeX = 5.0f;
    p.CellSizeY = 5.0f;
    p.CellSizeZ = 6.0f;
    p.PrimaryScale = 1.0f;
    p.SecondaryScale = 0.4f;
    p.TertiaryScale = 0.25f;
    p.OpenSpaceBias = 0.2f;
    p.CorridorBias = 0.5f;
    p.CenterVoidRadius = 0.3f;
    // Warp 0.3 × 0.5 = 0.15 gives a cap of about 0.870, above the default step factor of 0.85,
    // which therefore stands.
    p.WarpStrength = 0.3f;
    p.WarpFrequency = 0.5f;
    p.WarpSpeed = 0.35f;
    p.BreathingAmount = 0.06f;
    p.PulseAmount = 0.05f;
    // With yaw and pitch left at 0 the camera moves along +z; by t = 10 it has covered 30 units,
    // five 6-unit cells.
    p.CamSpeed = 3.0f;
    p.LightX = 0.3f;
    p.LightY = 1.5f;
    p.LightZ = 1.0f;
    p.AmbientStrength = 0.1f;
    p.SpecularStrength = 0.4f;
    p.FresnelStrength = 0.35f;
    p.AoStrength = 0.4f;
    p.BaseColorAR = 0.05f;
    p.BaseColorAG = 0.25f;
    p.BaseColorAB = 0.12f;
    p.BaseColorBR = 0.4f;
    p.BaseColorBG = 0.12f;
    p.BaseColorBB = 0.08f;
    p.AccentColorR = 0.2f;
    p.AccentColorG = 0.9f;
    p.GlowColorR = 0.1f;
    p.GlowColorG = 0.9f;
    p.GlowColorB = 0.3f;
    p.FogColorR = 0.01f;
    p.FogColorG = 0.04f;
    p.FogColorB = 0.02f;
    p.FogDensity = 0.14f;
    p.GlowAmount = 0.45f;
    p.MaxSteps = 60;
    return p;
}

// Keeps the default MaxSteps of 56 and step factor of 0.85. HollowAmount 0.35 turns hollowing on.
InfiniteStructureParams InfiniteStructureParams::BuildBioMechanicalCells() {
    InfiniteStructureParams p;
    p.Preset = StructurePreset::BioMechanicalCells;
    p.PrimaryShape = Shape::Capsule;
    p.SecondaryShape = Shape::Shell;
    p.CellSizeX = 4.5f;
    p.CellSizeY = 4.5f;
    p.CellSizeZ = 4.5f;
    p.PrimaryScale = 0.75f;
    p.SecondaryScale = 0.55f;
    p.TertiaryScale = 0.3f;
    p.Thickness = 0.15f;
    p.Smoothness = 0.25f;
    p.ShellThickness = 0.07f;
    p.HollowAmount = 0.35f;
    p.OpenSpaceBias = 0.32f;
    // Warp 0.2 × 0.8 = 0.16 gives a cap of about 0.862, so the default 0.85 stands.
    p.WarpStrength = 0.2f;
    p.WarpFrequency = 0.8f;
    p.WarpSpeed = 0.22f;
    p.BreathingAmount = 0.04f;
    p.PulseAmount = 0.06f;
    p.AmbientStrength = 0.14f;
    p.SpecularStrength = 0.55f;
    p.Glossiness = 40.0f;
    p.AoStrength = 0.4f;
    p.BaseColorAR = 0.2f;
    p.BaseColorAG = 0.18f;
    p.BaseColorAB = 0.15f;
    p.BaseColorBR = 0.5f;
    p.BaseColorBG = 0.3f;
    p.BaseColorBB = 0.08f;
    p.AccentColorG = 0.5f;
    p.AccentColorB = 0.1f;
    p.GlowColorR = 0.8f;
    p.GlowColorG = 0.4f;
    p.GlowColorB = 0.1f;
    p.FogColorR = 0.04f;
    p.FogColorG = 0.02f;
    p.FogColorB = 0.01f;
    p.FogDensity = 0.13f;
    p.GlowAmount = 0.25f;
    return p;
}

// Warp 0.18 × 0.75 = 0.135 gives a cap of about 0.881, just below the 0.9 set at the end.
InfiniteStructureParams InfiniteStructureParams::BuildHybrid() {
    InfiniteStructureParams p;
    p.Preset = StructurePreset::Hybrid;
    p.PrimaryShape = Shape::Octahedron;
    p.SecondaryShape = Shape::Sphere;
    p.TertiaryShape = Shape::Gyroid;
    p.SecondaryScale = 0.6f;
    p.TertiaryScale = 0.15f;
    p.Roundness = 0.06f;
    p.Smoothness = 0.18f;
    p.OpenSpaceBias = 0.33f;
    p.WarpStrength = 0.18f;
    p.WarpFrequency = 0.75f;
    p.WarpSpeed = 0.2f;
    p.BreathingAmount = 0.04f;
    p.PulseAmount = 0.03f;
    p.CamSpeed = 2.2f;
    p.AmbientStrength = 0.14f;
    p.SpecularStrength = 0.65f;
    p.Glossiness = 48.0f;
    p.FresnelStrength = 0.45f;
    p.AoStrength = 0.28f;
    p.BaseColorAR = 0.5f;
    p.BaseColorAG = 0.6f;
    p.BaseColorAB = 0.85f;
    p.BaseColorBR = 0.65f;
    p.BaseColorBG = 0.35f;
    p.BaseColorBB = 0.6f;
    p.AccentColorR = 0.95f;
    p.AccentColorG = 0.85f;
    p.AccentColorB = 0.6f;
    p.GlowColorR = 0.5f;
    p.FogColorG = 0.02f;
    p.FogColorB = 0.05f;
    p.FogDensity = 0.1f;
    p.GlowAmount = 0.22f;
    p.MaxSteps = 52;
    p.StepScale = 0.9f;
    return p;
}

// Tile repeat, and both SecondaryScale and TertiaryScale are 0, below the 0.01 that brings those
// shapes in; the noise offset, breathing and pulse are all zeroed.
InfiniteStructureParams InfiniteStructureParams::BuildOrganicMesh() {
    InfiniteStructureParams p;
    p.Preset = StructurePreset::OrganicMesh;
    p.PrimaryShape = Shape::StrutLattice;
    p.RepeatMode = StructureRepeatMode::Tile;
    p.PrimaryScale = 0.22f;
    p.SecondaryScale = 0.0f;
    p.TertiaryScale = 0.0f;
    p.Thickness = 0.0f;
    p.Roundness = 0.0f;
    p.Smoothness = 0.1f;
    p.OpenSpaceBias = 0.0f;
    p.LayerAmount = 0.12f;
    p.RibFrequency = 5.0f;
    p.WarpStrength = 0.35f;
    p.WarpFrequency = 0.45f;
    p.WarpSpeed = 0.25f;
    p.NoiseLikeOffsetAmount = 0.0f;
    p.BreathingAmount = 0.0f;
    p.PulseAmount = 0.0f;
    // Starts the eye 2 units off the axis in x and y, half of the default 4-unit cell.
    p.CamPosX = 2.0f;
    p.CamPosY = 2.0f;
    p.CamSpeed = 2.6f;
    p.AmbientStrength = 0.12f;
    p.SpecularStrength = 0.72f;
    p.Glossiness = 44.0f;
    p.FresnelStrength = 0.68f;
    p.AoStrength = 0.38f;
    p.BaseColorAR = 0.85f;
    p.BaseColorAG = 0.35f;
    p.BaseColorAB = 0.3f;
    p.BaseColorBR = 0.3f;
    p.BaseColorBG = 0.4f;
    p.BaseColorBB = 0.78f;
    p.AccentColorR = 0.25f;
    p.AccentColorG = 0.95f;
    p.GlowColorG = 0.85f;
    p.GlowColorB = 0.45f;
    p.FogColorB = 0.05f;
    p.FogDensity = 0.14f;
    p.GlowAmount = 0.22f;
    p.MaxSteps = 64;
    return p;
}

// The only preset with nonzero closed-form yaw and pitch and a RotationRate. At t = 10 the view
// has turned 0.5 rad and tilted 0.3 rad downward.
InfiniteStructureParams InfiniteStructureParams::BuildPsychedelicVeils() {
    InfiniteStructureParams p;
    p.Preset = StructurePreset::PsychedelicVeils;
    p.PrimaryShape = Shape::Capsule;
    p.SecondaryShape = Shape::Octahedron;
    p.CellSizeX = 2.2f;
    p.CellSizeY = 7.0f;
    p.CellSizeZ = 3.2f;
    p.PrimaryScale = 0.12f;
    p.SecondaryScale = 0.4f;
    p.TertiaryScale = 0.3f;
    p.Thickness = 0.06f;
    p.Roundness = 0.02f;
    p.Smoothness = 0.22f;
    p.OpenSpaceBias = 0.34f;
    // Warp 0.55 × 0.42 = 0.231 gives a cap of about 0.812, below the 0.88 set further down.
    p.WarpStrength = 0.55f;
    p.WarpFrequency = 0.42f;
    p.WarpSpeed = 0.55f;
    p.FlowAmount = 0.4f;
    p.NoiseLikeOffsetAmount = 0.22f;
    p.BreathingAmount = 0.3f;
    p.PulseAmount = 0.12f;
    p.RotationRate = 0.12f;
    p.TwistAmount = 0.35f;
    p.BendAmount = 0.18f;
    p.CamYaw = 0.05f;
    p.CamPitch = 0.03f;
    p.CamSpeed = 2.4f;
    // tan 44° ≈ 0.966 against 0.839 at the default 80°, a wider view.
    p.FovDegrees = 88.0f;
    p.LightX = 0.6f;
    p.LightY = 1.8f;
    p.LightZ = -1.2f;
    p.AmbientStrength = 0.18f;
    p.SpecularStrength = 0.85f;
    p.Glossiness = 42.0f;
    p.FresnelStrength = 0.8f;
    p.BaseColorAR = 1.0f;
    p.BaseColorAG = 0.22f;
    p.BaseColorAB = 0.85f;
    p.BaseColorBR = 0.15f;
    p.BaseColorBG = 0.92f;
    p.BaseColorBB = 1.0f;
    p.AccentColorR = 1.0f;
    p.AccentColorG = 0.95f;
    p.AccentColorB = 0.3f;
    p.GlowColorR = 0.95f;
    p.GlowColorG = 0.4f;
    p.FogColorR = 0.04f;
    p.FogColorG = 0.01f;
    p.FogColorB = 0.1f;
    p.FogDensity = 0.13f;
    p.GlowAmount = 0.55f;
    // At quality 0.5 this gives 27 steps.
    p.MaxSteps = 54;
    p.MaxDistance = 26.0f;
    // Render's inside test compares the eye's distance with this value, so the solid inside fill
    // starts a little further from a surface than with the default 0.003.
    p.HitEpsilon = 0.004f;
    p.StepScale = 0.88f;
    p.NormalEpsilon = 0.004f;
    return p;
}

} // namespace Orvanti::Core::Effects::Params
