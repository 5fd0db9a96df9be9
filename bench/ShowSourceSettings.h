// Source records from the show's scenes, for the benchmarks that time them and measure how far
// their 4-lane kernels move the picture.
#pragma once

#include "effects/sources/bumpmap/BumpMapParams.h"
#include "effects/sources/landscape/VoxelLandscapeParams.h"

namespace Orvanti::Bench {

// assets/scenes/demo-drop2-bump.json
inline Core::Effects::Params::BumpMapParams ShowBumpMap() {
    return {.ObjectR = 1.0f, .ObjectG = 0.55f, .ObjectB = 0.3f, .SpecularPower = 20, .LightOrbitSpeed = 1.4f,
            .HeightPattern = 2, .BumpAmplitude = 1.3f, .ScrollX = -0.08f, .ScrollY = 0.12f, .HeightColorize = 0.7f,
            .FlashSpecBoost = 1.0f};
}

// assets/scenes/demo-breakdown.json, its camera pitch where the envelope ends.
inline Core::Effects::Params::VoxelLandscapeParams ShowVoxelLandscape() {
    return {.Speed = 0.6f, .ColorShift = 2.0f, .FogAmount = 0.8f, .CameraHeight = 3.5f, .CameraPitch = 0.25f,
            .NaturalColors = false};
}

} // namespace Orvanti::Bench
