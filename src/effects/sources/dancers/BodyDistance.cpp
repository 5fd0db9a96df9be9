/*
 * Turns the projected joints into up to 22 primitive shapes and measures the body's signed pixel
 * distance as one running union of them. Build clears the list and adds the head, optional hair,
 * neck, three torso ellipses, optional bust discs, limbs, two-piece calves, hands and feet; the
 * most it adds is 22, the array's size. Build also stores the torso frame's cosine and sine, which
 * Eval reads, so Build must run before Eval.
 */
#include "effects/sources/dancers/BodyDistance.h"

#include <algorithm>
#include <cmath>

#include "core/Numeric.h"

namespace Orvanti::Effects::Sources {

using Core::Effects::Params::DancingWomanParams;
namespace Num = Core::Num;

// Axis distance minus a radius interpolated from ra to rb by the clamped projection h; a=(0,0),
// b=(10,0), ra=4, rb=2, p=(5,5) gives h=0.5, axis distance 5, radius 3, result 2.
float BodyDistance::TaperedCapsuleSdf(DancerPoint p, DancerPoint a, DancerPoint b, float ra, float rb) {
    const float ex = b.X - a.X, ey = b.Y - a.Y;
    const float lengthSq = ex * ex + ey * ey;
    const float px = p.X - a.X, py = p.Y - a.Y;
    // A segment shorter than 0.001 px becomes a circle of the mean radius.
    if (lengthSq < 1e-6f) return std::sqrt(px * px + py * py) - (ra + rb) / 2.0f;
    const float h = Num::Clamp((px * ex + py * ey) / lengthSq, 0.0f, 1.0f);
    const float dx = px - h * ex, dy = py - h * ey;
    return std::sqrt(dx * dx + dy * dy) - ((1.0f - h) * ra + h * rb);
}

// Exact on the axis of the smaller radius only; good enough for anti-aliasing and glow.
float BodyDistance::EllipseSdf(DancerPoint p, DancerPoint c, float rx, float ry) {
    // Half-pixel floors keep the divisions below off zero.
    rx = Num::Max(0.5f, rx);
    ry = Num::Max(0.5f, ry);
    const float dx = (p.X - c.X) / rx, dy = (p.Y - c.Y) / ry;
    // With rx=10, ry=5, a point 10 px out on y gives (2-1)*5=5, exact, but 20 px out on x gives 5
    // against a true 10.
    return (std::sqrt(dx * dx + dy * dy) - 1.0f) * Num::Min(rx, ry);
}

float BodyDistance::SmoothMin(float a, float b, float k) {
    if (k <= 1e-5f) return Num::Min(a, b);
    if (!std::isfinite(a)) return b;
    if (!std::isfinite(b)) return a;
    // Where the two values differ by k or more, h saturates and the plain minimum comes out; at
    // a=b the result dips k/4 below both.
    const float h = Num::Clamp(0.5f + 0.5f * (b - a) / k, 0.0f, 1.0f);
    return (a - b) * h + b - k * h * (1.0f - h);
}

void BodyDistance::Build(const DancingWomanParams& p, const DancerPose::Joints& j, float s, DancerPoint hairEnd,
                         float hairPhase) {
    // Widths scale with s above pixel floors; at s=100 they are 4, 2.5 and 1.5.
    const float kHair = Num::Max(3.0f, 0.04f * s), kTorso = Num::Max(2.0f, 0.025f * s),
                kLimb = Num::Max(1.5f, 0.015f * s);
    count_ = 0;
    auto add = [&](Kind type, DancerPoint a, DancerPoint b, float r0, float r1, float k) {
        shapes_[static_cast<size_t>(count_++)] = Shape{type, a, b, r0, r1, k};
    };
    auto mix = [](DancerPoint a, float wa, DancerPoint b, float wb) {
        return DancerPoint{wa * a.X + wb * b.X, wa * a.Y + wb * b.Y};
    };
    using J = DancerPose::Joint;

    // Head and hair root stay aligned with the screen whatever the figure's turn.
    add(Kind::Ellipse, {j[J::Head].X, j[J::Head].Y + 0.15f * p.ChinTaper * s * p.HeadRadiusY}, {},
        (1.0f - 0.15f * p.ChinTaper) * s * p.HeadRadiusX, s * p.HeadRadiusY, 0.0f);
    // Hair needs fullness and length both past half a pixel; its far end sways sideways by
    // sin(hairPhase) times the wave amount.
    if (p.HairEnabled && s * p.HairFullness > 0.5f && s * p.HairLength > 0.5f)
        add(Kind::Capsule, {j[J::Head].X, j[J::Head].Y - 0.4f * s * p.HeadRadiusY},
            {hairEnd.X + std::sin(hairPhase) * s * p.HairWaveAmount, hairEnd.Y}, 0.55f * s * p.HairFullness,
            0.3f * s * p.HairFullness, kHair);
    add(Kind::Capsule, j[J::NeckTop], j[J::Chest], s * p.NeckRadiusTop, s * p.NeckRadiusBot, kTorso);

    // Torso frame: the mirror image of the neck-to-pelvis axis (upright gives the screen axes).
    const float ax = j[J::Pelvis].X - j[J::NeckTop].X, ay = j[J::Pelvis].Y - j[J::NeckTop].Y;
    const float length = std::sqrt(ax * ax + ay * ay);
    const float theta = std::atan2(ax / length, ay / length);
    // Stored for Eval's FrameEllipse rotation; an upright axis (ax=0, ay>0) gives cos 1, sin 0.
    cosTheta_ = std::cos(theta);
    sinTheta_ = std::sin(theta);
    // Bust, waist and hips sit 35%, 65% and 93% of the way from neck top to pelvis.
    const DancerPoint bust = mix(j[J::NeckTop], 0.65f, j[J::Pelvis], 0.35f);
    add(Kind::FrameEllipse, bust, {}, s * p.BustWidth, s * p.BustHeight, kTorso);
    add(Kind::FrameEllipse, mix(j[J::NeckTop], 0.35f, j[J::Pelvis], 0.65f), {}, s * p.WaistWidth, s * p.WaistHeight,
        kTorso);
    add(Kind::FrameEllipse, mix(j[J::NeckTop], 0.07f, j[J::Pelvis], 0.93f), {}, s * p.HipWidth, s * p.HipHeight,
        kTorso);
    if (s * p.BustSize > 0.5f) {
        // Offsets along the frame's x axis, so the discs turn with the torso.
        const float qx = 0.45f * s * p.BustWidth * cosTheta_, qy = 0.45f * s * p.BustWidth * sinTheta_;
        add(Kind::Disc, {bust.X - qx, bust.Y - qy}, {}, s * p.BustSize, 0.0f, kLimb);
        add(Kind::Disc, {bust.X + qx, bust.Y + qy}, {}, s * p.BustSize, 0.0f, kLimb);
    }

    add(Kind::Capsule, j[J::LeftShoulder], j[J::LeftElbow], s * p.UpperArmThicknessTop, s * p.UpperArmThicknessBot,
        kLimb);
    add(Kind::Capsule, j[J::RightShoulder], j[J::RightElbow], s * p.UpperArmThicknessTop,
        s * p.UpperArmThicknessBot, kLimb);
    add(Kind::Capsule, j[J::LeftElbow], j[J::LeftHand], s * p.LowerArmThicknessTop, s * p.LowerArmThicknessBot,
        kLimb);
    add(Kind::Capsule, j[J::RightElbow], j[J::RightHand], s * p.LowerArmThicknessTop, s * p.LowerArmThicknessBot,
        kLimb);
    add(Kind::Disc, j[J::LeftHand], {}, s * p.HandSize, 0.0f, kLimb);
    add(Kind::Disc, j[J::RightHand], {}, s * p.HandSize, 0.0f, kLimb);
    add(Kind::Capsule, j[J::LeftHip], j[J::LeftKnee], s * p.ThighThicknessTop, s * p.ThighThicknessBot, kLimb);
    add(Kind::Capsule, j[J::RightHip], j[J::RightKnee], s * p.ThighThicknessTop, s * p.ThighThicknessBot, kLimb);

    // Keeps the bulge strictly between knee and foot; c=0.3, knee (0,0), foot (0,100) puts it at
    // (0,30).
    const float c = Num::Clamp(p.CalfBulgePosition, 0.05f, 0.95f);
    const DancerPoint bulgeL = mix(j[J::LeftKnee], 1.0f - c, j[J::LeftFoot], c);
    const DancerPoint bulgeR = mix(j[J::RightKnee], 1.0f - c, j[J::RightFoot], c);
    const float calfTop = s * p.CalfThicknessTop, calfBulge = s * (p.CalfThicknessTop + p.CalfBulgeAmount),
                ankle = s * p.AnkleThickness;
    add(Kind::Capsule, j[J::LeftKnee], bulgeL, calfTop, calfBulge, kLimb);
    add(Kind::Capsule, bulgeL, j[J::LeftFoot], calfBulge, ankle, kLimb);
    add(Kind::Capsule, j[J::RightKnee], bulgeR, calfTop, calfBulge, kLimb);
    add(Kind::Capsule, bulgeR, j[J::RightFoot], calfBulge, ankle, kLimb);
    add(Kind::Disc, j[J::LeftFoot], {}, s * p.FootSize, 0.0f, kLimb);
    add(Kind::Disc, j[J::RightFoot], {}, s * p.FootSize, 0.0f, kLimb);
}

// Folded in build order, so each K blends its shape with all earlier ones; no shapes returns 0.
float BodyDistance::Eval(DancerPoint p) const {
    float d = 0.0f;
    for (int i = 0; i < count_; ++i) {
        const Shape& sh = shapes_[static_cast<size_t>(i)];
        float e;
        switch (sh.Type) {
        case Kind::Ellipse: e = EllipseSdf(p, sh.A, sh.R0, sh.R1); break;
        case Kind::FrameEllipse: {
            const float rx = p.X - sh.A.X, ry = p.Y - sh.A.Y;
            // Rotates the offset by minus theta into the torso frame.
            const DancerPoint local{rx * cosTheta_ + ry * sinTheta_, -rx * sinTheta_ + ry * cosTheta_};
            e = EllipseSdf(local, {}, sh.R0, sh.R1);
            break;
        }
        case Kind::Capsule: e = TaperedCapsuleSdf(p, sh.A, sh.B, sh.R0, sh.R1); break;
        default: {
            const float dx = p.X - sh.A.X, dy = p.Y - sh.A.Y;
            e = std::sqrt(dx * dx + dy * dy) - sh.R0;
            break;
        }
        }
        // The first shape seeds d, so its K is ignored.
        d = i == 0 ? e : SmoothMin(d, e, sh.K);
    }
    return d;
}

} // namespace Orvanti::Effects::Sources
