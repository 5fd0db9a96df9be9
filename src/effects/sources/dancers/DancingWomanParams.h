// Parameters of the distance-field dancing woman. Values are stored as given; every clamp
// lives in DancingWomanSourceEffect. Lengths are body units, OutlineWidth and GlowRadius pixels.
#pragma once

#include <cstdint>

#include "core/WideRecord.h"
#include "effects/sources/dancers/DanceMode.h"

namespace Orvanti::Core::Effects::Params {

// The effect tests the number itself: anything but Outline fills, Outline and
// FilledAndOutline draw the band.
enum class DancingWomanRenderMode : int32_t { Filled = 0, Outline = 1, FilledAndOutline = 2 };
// The names follow the enumerators' declaration order, matching their values 0, 1 and 2.
ORVANTI_ENUM(DancingWomanRenderMode, Filled, Outline, FilledAndOutline)

struct DancingWomanParams {
    // Scaled by 255 and clamped to a byte, this is the alpha for both fill and outline, so values
    // above 1 act as 1.
    float Opacity = 1.0f;
    // Fill colour channels in 0..1, each scaled by 255 and clamped to a byte before blending.
    float ColorR = 1.0f;
    float ColorG = 0.7f;
    float ColorB = 0.85f;
    DancingWomanRenderMode RenderMode = DancingWomanRenderMode::Filled;
    // Half of this, at least 0.5 px, is the band's half-width, and coverage fades over one more
    // pixel. For example, 1.5 gives full coverage where |d| ≤ 0.25, falling to none at 1.25. The
    // whole width also pads the drawing box, even when no outline is drawn.
    float OutlineWidth = 1.5f;
    float OutlineColorR = 0.0f;
    float OutlineColorG = 0.0f;
    float OutlineColorB = 0.0f;
    // The glow is drawn only if GlowRadius > 0.5 and GlowIntensity > 0.001 as well. The radius
    // widens the drawing box only while this is set.
    bool GlowEnabled = false;
    // Distance outside the body, in pixels, at which the glow reaches zero, with a quadratic
    // falloff. For example, at radius 4 and distance 2, f = 0.5, so intensity 0.5 gives a weight
    // of about 32.
    float GlowRadius = 4.0f;
    // Not capped: above 1 the additive weight passes 255 and the channels saturate.
    float GlowIntensity = 0.5f;
    float GlowR = 1.0f;
    float GlowG = 0.6f;
    float GlowB = 0.8f;
    float HeadRadiusX = 0.05f;
    float HeadRadiusY = 0.065f;      // the head centre sits 1.4 × this above the neck top
    float ChinTaper = 0.6f;
    float NeckLength = 0.045f;
    float NeckRadiusTop = 0.018f;
    float NeckRadiusBot = 0.025f;
    // Pelvis to chest along the tilted spine; NeckLength continues from the chest to the neck top.
    float TorsoLength = 0.32f;
    float BustWidth = 0.1f;
    float BustHeight = 0.08f;
    float BustSize = 0.025f;
    float WaistWidth = 0.062f;
    float WaistHeight = 0.05f;
    // Spacing of the two hip joints, half on each side of the pelvis; ShoulderWidth does the same
    // around the chest.
    float HipWidth = 0.105f;
    float HipHeight = 0.08f;
    float ShoulderWidth = 0.16f;
    float UpperArmLength = 0.16f;
    float LowerArmLength = 0.16f;
    float UpperLegLength = 0.26f;
    float LowerLegLength = 0.24f;
    float UpperArmThicknessTop = 0.03f;
    float UpperArmThicknessBot = 0.022f;
    float LowerArmThicknessTop = 0.02f;
    float LowerArmThicknessBot = 0.015f;
    // The largest of HeadRadiusY, this, 0.6 × HairFullness and 0.6 × HipWidth, times pixels per
    // unit, is the box margin around the joints. With the defaults (0.065, 0.06, 0.051, 0.063),
    // the head wins.
    float ThighThicknessTop = 0.06f;
    float ThighThicknessBot = 0.038f;
    float CalfThicknessTop = 0.038f;
    float CalfBulgeAmount = 0.012f;
    float CalfBulgePosition = 0.3f;  // fraction from knee to foot
    float AnkleThickness = 0.018f;
    float HandSize = 0.018f;
    float FootSize = 0.022f;
    bool HairEnabled = true;
    // Body units from the head centre towards the neck top, converted with the unzoomed pixel
    // scale.
    float HairLength = 0.32f;
    float HairFullness = 0.085f;
    float HairBackOffset = 0.01f;    // kept for scene files; draws nothing
    // Clamped to 0..0.95. At 0.18 a 1/60 s frame covers 82% of the gap, and a 1/30 s frame covers
    // 1 − 0.18² ≈ 97%.
    float HairLagFactor = 0.18f;     // part of the distance left after each 1/60 s
    float HairWaveAmount = 0.015f;
    float HairWaveSpeed = 1.0f;
    // Floored at 1. The beat phase is Bpm × t / 60 × 2π, and every *Speed below multiplies it.
    float Bpm = 120.0f;
    Params::DanceMode DanceMode = Params::DanceMode::Sway;
    // Floored at 0 and multiplied by the mode factor, this scales every motion amount.
    float EnergyLevel = 0.7f;
    float HipSwayAmount = 0.05f;
    float HipSwaySpeed = 0.5f;
    float HipVerticalAmount = 0.02f;
    float HipVerticalSpeed = 1.0f;
    float KneeBendAmount = 0.15f;
    float KneeBendSpeed = 1.0f;
    float ArmSwingAmount = 0.4f;
    float ArmSwingSpeed = 0.5f;
    // Offset between the two arms' swing phases, in multiples of π.
    float ArmPhaseSpread = 1.0f;
    float ArmFoldAmount = 0.3f;
    float HeadBobAmount = 0.012f;
    float HeadBobSpeed = 1.0f;
    float HeadTiltAmount = 0.1f;
    float HeadTiltSpeed = 0.25f;
    float TorsoTiltAmount = 0.1f;
    float TorsoTiltSpeed = 0.5f;
    float ShoulderShrugAmount = 0.025f;
    float ShoulderShrugSpeed = 1.0f;
    // Only Step and Bounce lift the feet, each foot by its positive half-sine times this.
    float StepHeight = 0.04f;
    float StepSpeed = 1.0f;
    // Degrees per second added to the camera rotation, only in Spin mode.
    float SpinSpeed = 0.0f;
    float CenterX = 0.5f;
    float CenterY = 0.92f;
    // Fraction of target height per body unit, floored at 0.01. For example, 0.8 on 1080 rows
    // gives 864 px.
    float Scale = 0.8f;
    float OrbitAmount = 0.0f;
    float OrbitSpeed = 0.08f;
    // Zooms the camera only; strokes, hair and margins use the unzoomed scale.
    float ZoomAmount = 0.0f;
    float ZoomSpeed = 0.05f;
    float TiltAmount = 0.0f;
    float TiltSpeed = 0.1f;
    // Above 0.001, the frame shakes by up to this × 2% of width and height.
    float CamShake = 0.0f;
};
ORVANTI_RECORD_WIDE(DancingWomanParams,
                    (Opacity, ColorR, ColorG, ColorB, RenderMode, OutlineWidth, OutlineColorR, OutlineColorG, OutlineColorB, GlowEnabled, GlowRadius, GlowIntensity, GlowR, GlowG, GlowB, HeadRadiusX, HeadRadiusY, ChinTaper, NeckLength, NeckRadiusTop, NeckRadiusBot, TorsoLength, BustWidth, BustHeight, BustSize, WaistWidth, WaistHeight, HipWidth, HipHeight, ShoulderWidth, UpperArmLength, LowerArmLength, UpperLegLength, LowerLegLength, UpperArmThicknessTop, UpperArmThicknessBot, LowerArmThicknessTop, LowerArmThicknessBot, ThighThicknessTop, ThighThicknessBot, CalfThicknessTop, CalfBulgeAmount, CalfBulgePosition, AnkleThickness, HandSize, FootSize),
                    (HairEnabled, HairLength, HairFullness, HairBackOffset, HairLagFactor, HairWaveAmount, HairWaveSpeed, Bpm, DanceMode, EnergyLevel, HipSwayAmount, HipSwaySpeed, HipVerticalAmount, HipVerticalSpeed, KneeBendAmount, KneeBendSpeed, ArmSwingAmount, ArmSwingSpeed, ArmPhaseSpread, ArmFoldAmount, HeadBobAmount, HeadBobSpeed, HeadTiltAmount, HeadTiltSpeed, TorsoTiltAmount, TorsoTiltSpeed, ShoulderShrugAmount, ShoulderShrugSpeed, StepHeight, StepSpeed, SpinSpeed, CenterX, CenterY, Scale, OrbitAmount, OrbitSpeed, ZoomAmount, ZoomSpeed, TiltAmount, TiltSpeed, CamShake))

} // namespace Orvanti::Core::Effects::Params
