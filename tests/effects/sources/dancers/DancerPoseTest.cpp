/*
 * Checks the dancer skeleton and its pixel helpers against hand-worked values.
 * DancerPose::UpdatePose builds body-space joints from a time, a DanceFigureParams record and a
 * head lift. ProjectToScreen then fills Screen for a given target size, and these tests always
 * call UpdatePose first. The joint indices used here are 0 head, 1 neck, 2 chest, 3 pelvis, 4 and
 * 5 shoulders, 6 the left elbow the forearm starts from, 8 and 9 hands, 10 left hip and 15 right
 * foot. The DancerPixels cases are worked out by hand in integer arithmetic.
 */
#include "effects/sources/dancers/DancerPose.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effects/sources/dancers/DanceFigureParams.h"
#include "effects/sources/dancers/DancerPixels.h"

namespace DancerPoseTestFile {

using namespace Orvanti::Effects::Sources;
using Orvanti::Core::Effects::Params::DanceFigureParams;
using Orvanti::Core::Effects::Params::DanceMode;

namespace {
// Both coordinates must be within 1e-5, and the label names the joint in any failure.
void ExpectNear(DancerPoint p, float x, float y, const char* what) {
    EXPECT_NEAR(p.X, x, 1e-5f) << what;
    EXPECT_NEAR(p.Y, y, 1e-5f) << what;
}
} // namespace

TEST(DancerPoseTest, ZeroEnergyGivesTheRestPoseInEveryMode) {
    // Mode 9 is tested together with 0–5, so every mode number checked here must give the rest
    // pose when the energy is zero or negative.
    for (int mode : {0, 1, 2, 3, 4, 5, 9}) {
        for (float energy : {0.0f, -2.0f}) {
            DanceFigureParams p;
            p.DanceMode = static_cast<DanceMode>(mode);
            p.EnergyLevel = energy;
            DancerPose pose;
            // The lift is the head's height above the neck: the head is expected at TorsoLength +
            // NeckLength + lift.
            const float lift = 0.09f;
            const auto& j = pose.UpdatePose(3.7f, p, lift);
            const float top = p.TorsoLength + p.NeckLength;
            const float sh = 0.5f * p.ShoulderWidth, hip = 0.5f * p.HipWidth;
            ExpectNear(j[3], 0, 0, "pelvis");
            ExpectNear(j[2], 0, p.TorsoLength, "chest");
            ExpectNear(j[1], 0, top, "neck");
            ExpectNear(j[0], 0, top + lift, "head");
            ExpectNear(j[4], -sh, p.TorsoLength, "left shoulder");
            ExpectNear(j[5], sh, p.TorsoLength, "right shoulder");
            // Hands hang straight down from the shoulders, so each lies both arm lengths below
            // shoulder height.
            ExpectNear(j[8], -sh, p.TorsoLength - p.UpperArmLength - p.LowerArmLength, "left hand");
            ExpectNear(j[9], sh, p.TorsoLength - p.UpperArmLength - p.LowerArmLength, "right hand");
            ExpectNear(j[10], -hip, 0, "left hip");
            // The pelvis is the origin, so the hips sit at height 0 and the right foot lies both
            // leg lengths below its hip.
            ExpectNear(j[15], hip, -p.UpperLegLength - p.LowerLegLength, "right foot");
        }
    }
}

TEST(DancerPoseTest, TimeZeroLiftsThePelvisAndFoldsTheLeftForearm) {
    DanceFigureParams p;
    DancerPose pose;
    const auto& j = pose.UpdatePose(0.0f, p, 0.09f);
    const float a = p.EnergyLevel;
    // At time zero the pelvis is raised by exactly HipVerticalAmount × EnergyLevel.
    ExpectNear(j[3], 0, p.HipVerticalAmount * a, "pelvis");
    // Left upper arm hangs straight down (angle π); the forearm turns by the full fold.
    const float fold = p.ArmFoldAmount * a;
    // Only the vector from the left elbow (6) to the left hand (8) is compared, so the elbow's own
    // position does not matter.
    const float dx = j[8].X - j[6].X, dy = j[8].Y - j[6].Y;
    // Angles put sine on x and cosine on y, so π points straight down: sin π = 0 and cos π = −1,
    // before the fold is added.
    EXPECT_NEAR(dx, p.LowerArmLength * std::sin(3.14159265f + fold), 1e-5f);
    EXPECT_NEAR(dy, p.LowerArmLength * std::cos(3.14159265f + fold), 1e-5f);
}

// Bpm 1 and −40 must give the same pose, and mode 42 must pose like a default-constructed record.
TEST(DancerPoseTest, TempoBelowOneAndUnknownModesFallBack) {
    DanceFigureParams slow, zero, sway, odd;
    slow.Bpm = 1.0f;
    zero.Bpm = -40.0f;
    odd.DanceMode = static_cast<DanceMode>(42);
    DancerPose a, b, c, d;
    for (float t : {0.3f, 11.0f}) {
        a.UpdatePose(t, slow, 0.09f);
        b.UpdatePose(t, zero, 0.09f);
        c.UpdatePose(t, sway, 0.09f);
        d.UpdatePose(t, odd, 0.09f);
        for (int i = 0; i < DancerPose::kJointCount; ++i) {
            ExpectNear(b.Body[i], a.Body[i].X, a.Body[i].Y, "bpm");
            ExpectNear(d.Body[i], c.Body[i].X, c.Body[i].Y, "mode");
        }
    }
    // An unlisted mode scales the motion by 1, while Idle scales it by 0.4.
    EXPECT_FLOAT_EQ(DancerPose::ModeAmplitudeMultiplier(static_cast<DanceMode>(42)), 1.0f);
    EXPECT_FLOAT_EQ(DancerPose::ModeAmplitudeMultiplier(DanceMode::Idle), 0.4f);
}

TEST(DancerPoseTest, CameraPlacesSpinsAndFloorsTheZoom) {
    DanceFigureParams p;
    p.EnergyLevel = 0.0f;
    DancerPose pose;
    pose.UpdatePose(0.0f, p, 0.09f);
    pose.ProjectToScreen(0.0f, p, 200, 100);
    // Still camera: pelvis at the centre point, chest TorsoLength × Scale × height above it.
    ExpectNear(pose.Screen[3], 100.0f, 85.0f, "pelvis");
    // Screen y grows downward, so the chest's offset is subtracted: TorsoLength × Scale × 100 px.
    ExpectNear(pose.Screen[2], 100.0f, 85.0f - p.TorsoLength * p.Scale * 100.0f, "chest");

    // Spin: 90° after one second at 90°/s turns the chest to the right of the pelvis.
    p.DanceMode = DanceMode::Spin;
    p.SpinSpeed = 90.0f;
    pose.UpdatePose(1.0f, p, 0.09f);
    pose.ProjectToScreen(1.0f, p, 200, 100);
    // After the quarter turn the whole torso length shows up as an x offset and the y difference
    // vanishes.
    EXPECT_NEAR(pose.Screen[2].X - pose.Screen[3].X, -p.TorsoLength * p.Scale * 100.0f, 1e-3f);
    EXPECT_NEAR(pose.Screen[2].Y, pose.Screen[3].Y, 1e-3f);

    // A zoom swing of 1 or more bottoms out at 0.01 × height per unit (t = 0.75 / ZoomSpeed: sine −1).
    p.DanceMode = DanceMode::Sway;
    p.ZoomAmount = 3.0f;
    p.ZoomSpeed = 1.0f;
    pose.UpdatePose(0.75f, p, 0.09f);
    pose.ProjectToScreen(0.75f, p, 200, 100);
    // With the floor in force, the torso spans TorsoLength × 0.01 × 100 px no matter what Scale
    // is.
    EXPECT_NEAR(pose.Screen[3].Y - pose.Screen[2].Y, p.TorsoLength * 0.01f * 100.0f, 1e-3f);
    // Scale 0 hits the same floor: 0.01 × 100 = 1 px per unit.
    EXPECT_FLOAT_EQ(DancerPose::ScalePxPerUnit(DanceFigureParams{.Scale = 0.0f}, 100), 1.0f);
}

TEST(DancerPixelsTest, IntegerBlendsMatchHandWorkedValues) {
    struct Case {
        uint32_t Old;
        int Alpha, R, G, B;
        uint32_t Expected;
    };
    // (a × src + old × (255 − a)) >> 8; alpha = min(255, a + old alpha).
    const Case over[] = {
        {0xFF000000u, 255, 255, 178, 216, 0xFFFEB1D7u},  // 254, 177, 215
        {0xFF000000u, 255, 255, 255, 255, 0xFFFEFEFEu},
        {0xFF000000u, 127, 255, 178, 216, 0xFF7E586Bu},  // 126, 88, 107
        {0x00000000u, 0, 9, 9, 9, 0x00000000u},
        {0x80FFFFFFu, 0, 0, 0, 0, 0x80FEFEFEu},          // weight 0 still scales by 255/256
        {0xF0102030u, 100, 200, 100, 50, 0xFF573A30u},
    };
    // Third case: 127 × 255 = 32385, and 32385 >> 8 = 126 = 0x7E for red. Sixth case: red is (100
    // × 200 + 0x10 × 155) >> 8 = 22480 >> 8 = 87 = 0x57, and alpha 0xF0 + 100 saturates to 255.
    for (const Case& c : over) {
        uint32_t px = c.Old;
        DancerPixels::AlphaOverPixel(&px, 0, c.Alpha, c.R, c.G, c.B);
        EXPECT_EQ(px, c.Expected) << std::hex << c.Old << " a=" << std::dec << c.Alpha;
    }
    // min(255, old + (a × src) >> 8); amounts above 255 saturate.
    const Case add[] = {
        {0x00000000u, 127, 255, 153, 204, 0x7F7E4B65u},
        {0xFF808080u, 600, 255, 10, 0, 0xFFFF9780u},
        {0x10000000u, 2000000000, 255, 255, 255, 0xFFFFFFFFu},
    };
    // Second case: red is 128 + (600 × 255) >> 8 = 725, which clamps to 255; green is 128 + 6000
    // >> 8 = 151 = 0x97; blue stays 0x80.
    for (const Case& c : add) {
        uint32_t px = c.Old;
        DancerPixels::AdditivePixel(&px, 0, c.Alpha, c.R, c.G, c.B);
        EXPECT_EQ(px, c.Expected) << std::hex << c.Old << " a=" << std::dec << c.Alpha;
    }
    // ClampByte truncates 178.5 to 178, clamps to 0..255, and sends NaN to 0 and +∞ to 255.
    EXPECT_EQ(DancerPixels::ClampByte(-0.2f * 255), 0);
    EXPECT_EQ(DancerPixels::ClampByte(1.5f * 255), 255);
    EXPECT_EQ(DancerPixels::ClampByte(178.5f), 178);
    EXPECT_EQ(DancerPixels::ClampByte(std::nanf("")), 0);
    EXPECT_EQ(DancerPixels::ClampByte(INFINITY), 255);
}

} // namespace DancerPoseTestFile
