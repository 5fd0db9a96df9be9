// Source records from the show's scenes, for the benchmarks that time them and measure how far
// their 4-lane kernels move the picture.
#pragma once

#include "effects/sources/bumpmap/BumpMapParams.h"
#include "effects/sources/landscape/MountainLandscapeParams.h"
#include "effects/sources/landscape/VoxelLandscapeParams.h"
#include "effects/sources/tunnel/VortexTunnelParams.h"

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

// assets/scenes/mountain-landscape.json: 0 the sunset, 1 the violet record; both fly above the
// hills, where the defaults fly inside them for much of the time.
inline Core::Effects::Params::MountainLandscapeParams ShowMountainLandscape(int which) {
    Core::Effects::Params::MountainLandscapeParams p;
    if (which == 0) {
        p.FlySpeed = 40, p.FlyHeight = 85, p.Horizon = 0.4f, p.Octaves = 5, p.SkyMode = 0, p.HazeDensity = 0.7f;
    } else {
        p.FlySpeed = 70, p.FlyHeight = 105, p.Horizon = 0.36f, p.HeightScale = 70, p.SkyMode = 3, p.ColorPalette = 3;
        p.TerrainColorShift = 0.1f, p.SpecularStrength = 0.8f, p.LightAngle = 2.2f;
    }
    return p;
}

// The show's vortex tunnel: 0 its drop (spun vortices), 1 its crash (a still field); both graded.
inline Core::Effects::Params::VortexTunnelParams ShowVortexTunnel(int which) {
    Core::Effects::Params::VortexTunnelParams p;
    if (which == 0) {
        p.VortexCount = 3, p.Octaves = 2, p.ScrollSpeed = 0.5f, p.SpinSpeed = 0.12f, p.VortexSpin0 = 0.5f;
        p.VortexSpin2 = -0.4f, p.FeedbackAmount = 0.45f, p.HueSpeed = 0.08f, p.Contrast = 1.35f, p.PaletteFreq = 1.6f;
        p.PaletteShiftB = 0.25f;
    } else {
        p.ScrollSpeed = 0.9f, p.SpinSpeed = 0.3f, p.FeedbackAmount = 0.2f, p.Contrast = 1.3f;
    }
    return p;
}

} // namespace Orvanti::Bench
