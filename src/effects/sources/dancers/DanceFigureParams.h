// Parameters of the capsule dance figure. Values are stored as given; every clamp lives in
// DanceFigureSourceEffect. Lengths are body units, strokes and dots are pixels.
#pragma once

#include <cstdint>

#include "core/WideRecord.h"
#include "effects/sources/dancers/DanceMode.h"

namespace Orvanti::Core::Effects::Params {

// PickEmitJoint maps Hands and Feet to a random side, Head to the head, Hips to the pelvis and All
// to a random joint index.
enum class ParticleEmitJoints : int32_t { Hands = 0, Feet = 1, Head = 2, Hips = 3, All = 4 };
ORVANTI_ENUM(ParticleEmitJoints, Hands, Feet, Head, Hips, All)

struct DanceFigureParams {
    // Scaled by 255 and clamped to a byte; it is the alpha of the silhouette and the outline, not
    // of glow or particles.
    float Opacity = 1.0f;
    // Every colour channel in this record is scaled by 255 and clamped to a byte before drawing.
    float ColorR = 1.0f;
    float ColorG = 0.2f;
    float ColorB = 0.6f;
    // Drawn only when OutlineWidth exceeds 0.1 px, and the band drawer skips widths under 0.5 px.
    bool OutlineEnabled = false;
    float OutlineWidth = 1.5f;
    float OutlineR = 0.0f;
    float OutlineG = 0.0f;
    float OutlineB = 0.0f;
    // Glow also needs GlowRadius above 0.5 px and GlowIntensity above 0.001.
    bool GlowEnabled = true;
    // Pixel width of the band outside each capsule edge; brightness falls as (1 - d/GlowRadius)
    // squared across it.
    float GlowRadius = 3.0f;
    float GlowIntensity = 0.6f;
    float GlowR = 1.0f;
    float GlowG = 0.4f;
    float GlowB = 0.8f;
    // Also the radius of the head disc, drawn as a zero-length capsule.
    float HeadRadius = 0.06f;        // the head centre sits 1.5 × this above the neck top
    float NeckLength = 0.04f;
    float TorsoLength = 0.32f;
    float ShoulderWidth = 0.2f;
    float HipWidth = 0.16f;
    float UpperArmLength = 0.16f;
    float LowerArmLength = 0.16f;
    float UpperLegLength = 0.22f;
    float LowerLegLength = 0.22f;
    // Capsule radius of the twelve limb bones; TorsoThickness serves the two torso bones. Both are
    // multiplied by pixels per body unit.
    float LimbThickness = 0.025f;
    float TorsoThickness = 0.06f;
    float Bpm = 120.0f;
    Params::DanceMode DanceMode = Params::DanceMode::Sway;
    float EnergyLevel = 0.7f;
    float HipSwayAmount = 0.05f;
    float HipSwaySpeed = 0.5f;
    float HipVerticalAmount = 0.02f;
    float HipVerticalSpeed = 1.0f;
    float KneeBendAmount = 0.15f;
    float KneeBendSpeed = 1.0f;
    float ArmSwingAmount = 0.4f;
    float ArmSwingSpeed = 0.5f;
    float ArmPhaseSpread = 1.0f;
    float ArmFoldAmount = 0.3f;
    float HeadBobAmount = 0.015f;
    float HeadBobSpeed = 1.0f;
    float HeadTiltAmount = 0.1f;
    float HeadTiltSpeed = 0.25f;
    float TorsoTiltAmount = 0.12f;
    float TorsoTiltSpeed = 0.5f;
    float ShoulderShrugAmount = 0.03f;
    float ShoulderShrugSpeed = 1.0f;
    float StepHeight = 0.05f;
    float StepSpeed = 1.0f;
    float SpinSpeed = 0.0f;
    // With CenterY, the screen fractions where the body origin lands for particles: screen x = X·u
    // + width·CenterX.
    float CenterX = 0.5f;
    float CenterY = 0.85f;
    float Scale = 0.55f;
    float OrbitAmount = 0.0f;
    float OrbitSpeed = 0.1f;
    float ZoomAmount = 0.0f;
    float ZoomSpeed = 0.05f;
    float TiltAmount = 0.0f;
    float TiltSpeed = 0.1f;
    float CamShake = 0.0f;
    bool ParticlesEnabled = false;
    // Below zero counts as zero; at most six particles are born per update, so 30 take five
    // updates to appear from an empty pool.
    int32_t ParticleCount = 30;      // the pool holds at most 500
    ParticleEmitJoints ParticleEmit = ParticleEmitJoints::Hands;
    // Body units per second, in a random direction.
    float ParticleSpeed = 0.3f;
    // Floored at 0.1 s when spawned.
    float ParticleLifetime = 1.0f;
    // Pixel radius of each particle disc, floored at 1.
    float ParticleSize = 1.5f;
    float ParticleColorR = 1.0f;
    float ParticleColorG = 0.6f;
    float ParticleColorB = 1.0f;
    float ParticleGravity = -0.05f;  // positive pulls up
    // Adds colour to the pixel instead of blending over it.
    bool ParticleAdditive = true;
};
// The two groups name all 71 members in declaration order, 26 then 45.
ORVANTI_RECORD_WIDE(DanceFigureParams,
                    (Opacity, ColorR, ColorG, ColorB, OutlineEnabled, OutlineWidth, OutlineR, OutlineG, OutlineB, GlowEnabled, GlowRadius, GlowIntensity, GlowR, GlowG, GlowB, HeadRadius, NeckLength, TorsoLength, ShoulderWidth, HipWidth, UpperArmLength, LowerArmLength, UpperLegLength, LowerLegLength, LimbThickness, TorsoThickness),
                    (Bpm, DanceMode, EnergyLevel, HipSwayAmount, HipSwaySpeed, HipVerticalAmount, HipVerticalSpeed, KneeBendAmount, KneeBendSpeed, ArmSwingAmount, ArmSwingSpeed, ArmPhaseSpread, ArmFoldAmount, HeadBobAmount, HeadBobSpeed, HeadTiltAmount, HeadTiltSpeed, TorsoTiltAmount, TorsoTiltSpeed, ShoulderShrugAmount, ShoulderShrugSpeed, StepHeight, StepSpeed, SpinSpeed, CenterX, CenterY, Scale, OrbitAmount, OrbitSpeed, ZoomAmount, ZoomSpeed, TiltAmount, TiltSpeed, CamShake, ParticlesEnabled, ParticleCount, ParticleEmit, ParticleSpeed, ParticleLifetime, ParticleSize, ParticleColorR, ParticleColorG, ParticleColorB, ParticleGravity, ParticleAdditive))

} // namespace Orvanti::Core::Effects::Params
