// The sixteen-joint skeleton both dancers move, and the camera that maps it to pixels. The
// pose is a pure function of time and record: nothing carries over between frames, so any
// frame time can be drawn directly. Both records name their inputs alike, so the pose reads
// either through a template; only the head lift (neck top to head centre) differs.
#pragma once

#include <array>
#include <cmath>

#include "core/MathConstants.h"
#include "core/Numeric.h"
#include "effects/sources/dancers/DanceMode.h"

namespace Orvanti::Effects::Sources {

struct DancerPoint {
    float X = 0.0f;
    float Y = 0.0f;
};

class DancerPose {
public:
    static constexpr int kJointCount = 16;
    using Joints = std::array<DancerPoint, kJointCount>;
    using DanceMode = Core::Effects::Params::DanceMode;

    // Joint indices; left is the −x side of the body plane.
    enum Joint : int {
        Head = 0, NeckTop = 1, Chest = 2, Pelvis = 3, LeftShoulder = 4, RightShoulder = 5, LeftElbow = 6,
        RightElbow = 7, LeftHand = 8, RightHand = 9, LeftHip = 10, RightHip = 11, LeftKnee = 12, RightKnee = 13,
        LeftFoot = 14, RightFoot = 15,
    };

    Joints Body{};    // body units, y up, pelvis sways about the origin
    Joints Screen{};  // pixels of the target, y down

    static float ModeAmplitudeMultiplier(DanceMode mode) {
        switch (mode) {
        case DanceMode::Step: return 1.1f;
        case DanceMode::Bounce: return 1.3f;
        case DanceMode::Spin: return 0.9f;
        case DanceMode::Vogue: return 1.2f;
        case DanceMode::Idle: return 0.4f;
        default: return 1.0f;
        }
    }

    // Pixels per body unit without the zoom; strokes, heads and particles are sized with it.
    template <class P>
    static float ScalePxPerUnit(const P& p, int height) {
        return Core::Num::Max(0.01f, p.Scale) * static_cast<float>(height);
    }

    template <class P>
    const Joints& UpdatePose(float t, const P& p, float headLift) {
        using Core::Num::kPi, Core::Num::kTwoPi;
        const float beat = Core::Num::Max(1.0f, p.Bpm) * t / 60.0f * kTwoPi;
        const bool steps = p.DanceMode == DanceMode::Step || p.DanceMode == DanceMode::Bounce;
        const float a = Core::Num::Max(0.0f, p.EnergyLevel) * ModeAmplitudeMultiplier(p.DanceMode);
        auto dir = [](float phi) { return DancerPoint{std::sin(phi), std::cos(phi)}; };
        auto along = [](DancerPoint from, float length, DancerPoint d) {
            return DancerPoint{from.X + length * d.X, from.Y + length * d.Y};
        };
        Joints& j = Body;

        const DancerPoint pelvis{p.HipSwayAmount * std::sin(beat * p.HipSwaySpeed) * a,
                                 p.HipVerticalAmount * std::cos(beat * p.HipVerticalSpeed) * a};
        j[Pelvis] = pelvis;
        j[LeftHip] = {pelvis.X - 0.5f * p.HipWidth, pelvis.Y};
        j[RightHip] = {pelvis.X + 0.5f * p.HipWidth, pelvis.Y};

        const float tilt = p.TorsoTiltAmount * std::sin(beat * p.TorsoTiltSpeed) * a;
        const DancerPoint spine = dir(tilt);
        j[Chest] = along(pelvis, p.TorsoLength, spine);
        j[NeckTop] = along(j[Chest], p.NeckLength, spine);

        const float headAngle = tilt + p.HeadTiltAmount * std::sin(beat * p.HeadTiltSpeed) * a;
        const float headDistance = headLift + std::fabs(std::sin(beat * p.HeadBobSpeed)) * p.HeadBobAmount * a;
        j[Head] = along(j[NeckTop], headDistance, dir(headAngle));

        // The shoulder line turns by rot(tilt), the other way from the spine's dir(tilt).
        const float shrug = p.ShoulderShrugAmount * std::sin(beat * p.ShoulderShrugSpeed) * a;
        const float half = 0.5f * p.ShoulderWidth;
        const float c = std::cos(tilt), s = std::sin(tilt);
        auto rot = [&](float x, float y) { return DancerPoint{x * c - y * s, x * s + y * c}; };
        const DancerPoint ls = rot(-half, shrug), rs = rot(half, shrug);
        j[LeftShoulder] = {j[Chest].X + ls.X, j[Chest].Y + ls.Y};
        j[RightShoulder] = {j[Chest].X + rs.X, j[Chest].Y + rs.Y};

        // Arm angles are absolute: they do not follow the torso tilt.
        const float phi = beat * p.ArmSwingSpeed;
        const float spread = p.ArmPhaseSpread * kPi;
        const float swingL = p.ArmSwingAmount * std::sin(phi) * a;
        const float swingR = p.ArmSwingAmount * std::sin(spread + phi) * a;
        const float foldL = (0.5f * std::sin(phi + kPi / 2.0f) + 0.5f) * p.ArmFoldAmount * a;
        const float foldR = (0.5f * std::sin((p.ArmPhaseSpread + 0.5f) * kPi + phi) + 0.5f) * p.ArmFoldAmount * a;
        const float upperL = kPi + swingL, upperR = kPi - swingR;
        j[LeftElbow] = along(j[LeftShoulder], p.UpperArmLength, dir(upperL));
        j[RightElbow] = along(j[RightShoulder], p.UpperArmLength, dir(upperR));
        j[LeftHand] = along(j[LeftElbow], p.LowerArmLength, dir(upperL + foldL));
        j[RightHand] = along(j[RightElbow], p.LowerArmLength, dir(upperR - foldR));

        const float kappa = beat * p.KneeBendSpeed;
        const float sigma = beat * p.StepSpeed;
        const float kneeL = (0.5f * std::sin(kappa) + 0.5f) * p.KneeBendAmount * a;
        const float kneeR = (0.5f * std::sin(kPi + kappa) + 0.5f) * p.KneeBendAmount * a;
        const float stepL = steps ? std::sin(sigma) * -0.15f * a : 0.0f;
        const float stepR = steps ? std::sin(sigma + kPi) * -0.15f * a : 0.0f;
        const float thighL = kPi + stepL, thighR = kPi + stepR;
        j[LeftKnee] = along(j[LeftHip], p.UpperLegLength, dir(thighL));
        j[RightKnee] = along(j[RightHip], p.UpperLegLength, dir(thighR));
        j[LeftFoot] = along(j[LeftKnee], p.LowerLegLength, dir(thighL + kneeL));
        j[RightFoot] = along(j[RightKnee], p.LowerLegLength, dir(thighR - kneeR));
        if (steps) {
            j[LeftFoot].Y += Core::Num::Max(0.0f, std::sin(sigma)) * p.StepHeight * a;
            j[RightFoot].Y += Core::Num::Max(0.0f, std::sin(sigma + kPi)) * p.StepHeight * a;
        }
        return Body;
    }

    // Called after UpdatePose with the same time. The camera runs on plain seconds.
    template <class P>
    void ProjectToScreen(float t, const P& p, int width, int height) {
        using Core::Num::kPi, Core::Num::kTwoPi;
        const float w = static_cast<float>(width), h = static_cast<float>(height);
        const float turn = kTwoPi * t;
        const float scale = Core::Num::Max(0.01f, (std::sin(turn * p.ZoomSpeed) * p.ZoomAmount + 1.0f) * p.Scale) * h;
        float rho = p.OrbitAmount * std::sin(turn * p.OrbitSpeed) + p.TiltAmount * std::sin(turn * p.TiltSpeed);
        if (p.DanceMode == DanceMode::Spin) rho += t * p.SpinSpeed * kPi / 180.0f;
        float dx = 0.0f, dy = 0.0f;
        if (p.CamShake > 0.001f) {
            dx = w * p.CamShake * 0.02f * std::sin(47.3f * t);
            dy = h * p.CamShake * 0.02f * std::cos(53.1f * t);
        }
        const float c = std::cos(rho), s = std::sin(rho);
        const float cx = w * p.CenterX, cy = h * p.CenterY;
        for (int i = 0; i < kJointCount; ++i) {
            const DancerPoint b = Body[i];
            Screen[i] = {(b.X * c - b.Y * s) * scale + cx + dx, cy - (b.Y * c + b.X * s) * scale + dy};
        }
    }
};

} // namespace Orvanti::Effects::Sources
