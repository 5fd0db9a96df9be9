// Parameters of the voxel-space terrain. Stored as given; the effect clamps.
#pragma once

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

struct VoxelLandscapeParams {
    float Speed = 1.0f;              // camera advances 8 × Speed units per second along z
    float HeightScale = 2.5f;
    float WaveFrequency = 1.0f;
    float WaveAmplitude = 1.0f;
    float ColorShift = 0.0f;         // colour phase; 0.04 per second is added
    float FogAmount = 0.5f;
    float HorizonGlow = 0.6f;
    float PerspectiveStrength = 1.0f;
    float BeatPulse = 0.0f;          // the flash intensity is added to it
    float TwistAmount = 0.0f;        // used only when > 0
    float CameraHeight = 3.0f;       // above the ground under the camera
    float CameraPitch = 0.0f;
    float TerrainScale = 1.0f;       // noise coordinates divided by max(0.01, this)
    bool NaturalColors = true;
};
ORVANTI_RECORD(VoxelLandscapeParams, Speed, HeightScale, WaveFrequency, WaveAmplitude, ColorShift, FogAmount,
               HorizonGlow, PerspectiveStrength, BeatPulse, TwistAmount, CameraHeight, CameraPitch, TerrainScale,
               NaturalColors)

} // namespace Orvanti::Core::Effects::Params
