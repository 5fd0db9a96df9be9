// The model half of the marching figures: skeleton tables, the cube plan that spreads the
// cubes over the bones, the morph, the pose, the cube frames and the flash burst. Pure
// functions of the clip time, the record and the flash, apart from the cached plan.
#include "effects/sources/figures/BlockTovrelEffect.h"

#include <cmath>

#include "core/Hash01.h"
#include "core/MathConstants.h"
#include "core/Numeric.h"
#include "effects/sources/figures/FigureVector.h"

namespace Orvanti::Effects::Sources {

namespace Num = Core::Num;
using namespace FigureVector;
using Vec3 = BlockTovrelEffect::Vec3;

namespace {
using ::Orvanti::Core::Num::kPi;


// Even spread over the sphere from one seed and two salts.
Vec3 SphereDir(int32_t seed, int32_t saltA, int32_t saltB) {
    // Height y is uniform in [−1, 1] and the angle phi uniform around the axis, which spreads
    // directions evenly over the sphere. The Max guards against a tiny negative value under the
    // root from rounding.
    const float y = 2.0f * BlockTovrelEffect::Hash01(seed, saltA) - 1.0f;
    const float phi = 2.0f * kPi * BlockTovrelEffect::Hash01(seed, saltB);
    const float rho = std::sqrt(Num::Max(0.0f, 1.0f - y * y));
    return {std::cos(phi) * rho, y, std::sin(phi) * rho};
}

// Quaternion rotation of v about the unit axis s by angle (right-handed).
Vec3 Rotate(Vec3 v, Vec3 s, float angle) {
    // Builds the quaternion as q = axis × sin(angle/2), w = cos(angle/2). The axis must be unit
    // length, or the result is scaled as well as rotated.
    const float h = angle * 0.5f, sh = std::sin(h);
    const Vec3 q{s.X * sh, s.Y * sh, s.Z * sh};
    const float w = std::cos(h);
    // v' = v + 2w (q × v) + 2 q × (q × v)
    const Vec3 t = Scale(Cross(q, v), 2.0f);
    return Add(Add(v, Scale(t, w)), Cross(q, t));
}
} // namespace

// Each bone joins two indices into Joints. The chains 3→5→7 and 4→6→8 swing with ArmSwing, and
// 9→11→13 and 10→12→14 with LegSwing in BuildPersonJoints.
const std::array<std::array<int, 2>, BlockTovrelEffect::kBones> BlockTovrelEffect::BonePairs = {{
    {0, 1}, {1, 2}, {1, 3}, {1, 4}, {3, 5}, {5, 7}, {4, 6}, {6, 8},
    {2, 9}, {2, 10}, {9, 10}, {9, 11}, {11, 13}, {10, 12}, {12, 14},
}};
// These weight how cubes are shared among bones in BuildCubePlan and SortByLenDesc. The limb
// entries equal the segment lengths used in BuildPersonJoints.
const std::array<float, BlockTovrelEffect::kBones> BlockTovrelEffect::BoneLengths = {
    0.2f, 0.27f, 0.201f, 0.201f, 0.3f, 0.27f, 0.3f, 0.27f, 0.114f, 0.114f, 0.22f, 0.4f, 0.38f, 0.4f, 0.38f};
// Half-width of each bone's cubes before widthScale and FigureScale are applied in GetCubeFrame.
const std::array<float, BlockTovrelEffect::kBones> BlockTovrelEffect::BoneRadii = {
    0.13f, 0.13f, 0.075f, 0.075f, 0.065f, 0.055f, 0.065f, 0.055f, 0.1f, 0.1f, 0.1f, 0.085f, 0.07f, 0.085f, 0.07f};
// The 12 cube edges over corner indices 0–7. The two ends of each edge differ in exactly one bit
// of the index (1, 2 or 4).
const std::array<std::array<int, 2>, 12> BlockTovrelEffect::CubeEdges = {{
    {0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7},
}};

float BlockTovrelEffect::Hash01(int32_t a, int32_t b) { return Core::Hash01(a, b); }

Vec3 BlockTovrelEffect::ScatterDir(int k) { return SphereDir(k, 11, 23); }

Vec3 BlockTovrelEffect::BurstDir(int k, int m) {
    // Wrapping arithmetic keeps the mixed seed defined when k × 131 overflows.
    return SphereDir(Num::WrapAdd(m, Num::WrapMul(131, k)), 37, 53);
}

Vec3 BlockTovrelEffect::SpinAxis(int k, int m) {
    return SphereDir(Num::WrapAdd(Num::WrapAdd(Num::WrapMul(197, k), Num::WrapMul(7, m)), 1), 61, 89);
}

// Unit direction in the Y–Z plane. Angle 0 points straight down (−Y), a positive angle swings
// toward +Z, and π points straight up.
Vec3 BlockTovrelEffect::LimbDir(float angle) { return {0.0f, -std::cos(angle), std::sin(angle)}; }

float BlockTovrelEffect::Clamp01(float x) {
    if (x < 0.0f) return 0.0f;
    if (x > 1.0f) return 1.0f;
    return x;
}

float BlockTovrelEffect::Smooth(float x) {
    const float y = Clamp01(x);
    // Smoothstep on the clamped input. For example, 0.25 gives 0.15625 and 0.5 gives 0.5.
    return y * y * (3.0f - 2.0f * y);
}

void BlockTovrelEffect::SortByLenDesc(std::span<int> order) {
    // Insertion sort that moves a bone ahead only when strictly longer: ties keep their order.
    for (size_t i = 1; i < order.size(); ++i) {
        const int key = order[i];
        size_t j = i;
        // With the table above, bones 11 and 13 (0.4) come first with 11 ahead of 13, followed by
        // 12 and 14 (0.38).
        while (j > 0 && BoneLengths[key] > BoneLengths[order[j - 1]]) {
            order[j] = order[j - 1];
            --j;
        }
        order[j] = key;
    }
}

// Assigns n cubes to bones. Above kBones, every bone gets one cube and the rest are shared in
// proportion to length by largest remainder. Otherwise the n longest bones get one cube each. The
// result fills CubeBone, CubeAlong and CubeShare.
void BlockTovrelEffect::BuildCubePlan(int n) {
    std::array<int, kBones> counts{};
    if (n > kBones) {
        counts.fill(1);
        const int extra = n - kBones;
        float sum = 0.0f;
        for (float len : BoneLengths) sum += len;
        std::array<float, kBones> remainder{};
        int given = 0;
        for (int j = 0; j < kBones; ++j) {
            // The lengths sum to 4.02. With the default 24 cubes and 15 bones, extra is 9, and
            // even bone 11 gets q = 9 × 0.4 / 4.02 ≈ 0.90, so no bone gets a whole extra cube
            // here.
            const float q = static_cast<float>(extra) * BoneLengths[j] / sum;
            const int whole = Num::ToInt(q);
            counts[j] += whole;
            remainder[j] = q - static_cast<float>(whole);
            given += whole;
        }
        // Each pick sets that remainder to −1, so a bone takes at most one leftover. Ties go to
        // the lower index because the comparison is strict. In the default case the nine leftovers
        // go to bones 11–14, 4, 6, 1, 5 and 7.
        for (int left = extra - given; left > 0; --left) {
            int best = 0;
            float bestValue = -1.0f;
            for (int j = 0; j < kBones; ++j) {
                if (remainder[j] > bestValue) {
                    bestValue = remainder[j];
                    best = j;
                }
            }
            ++counts[best];
            remainder[best] = -1.0f;
        }
    } else {
        std::array<int, kBones> order{};
        for (int j = 0; j < kBones; ++j) order[j] = j;
        SortByLenDesc(order);
        for (int i = 0; i < n; ++i) counts[order[i]] = 1;
    }
    // The plan arrays only grow. A larger earlier plan leaves stale entries past CubeCount.
    if (CubeBone.size() < static_cast<size_t>(n)) {
        CubeBone.assign(n, 0);
        CubeAlong.assign(n, 0.0f);
        CubeShare.assign(n, 0.0f);
    }
    // Cubes are listed bone by bone. A bone with c cubes places cube k at (k + 0.5)/c along it, so
    // c = 2 gives 0.25 and 0.75, each with share 0.5.
    int i = 0;
    for (int j = 0; j < kBones; ++j) {
        if (counts[j] <= 0) continue;
        const float share = 1.0f / static_cast<float>(counts[j]);
        for (int k = 0; k < counts[j]; ++k, ++i) {
            CubeBone[i] = j;
            CubeAlong[i] = (static_cast<float>(k) + 0.5f) * share;
            CubeShare[i] = share;
        }
    }
    CubeCount = i;
    // PlanCubes records the n this plan was built for.
    PlanCubes = n;
}

// A non-negative Morph sets progress directly. The span is chosen so the last row, at the largest
// jitter hash, reaches exactly 1 when Morph is 1. A negative Morph runs on time from MorphStart
// over MorphDuration.
float BlockTovrelEffect::MarcherMorph(const BlockTovrelParams& p, int row, int col, float t) {
    const float h = Hash01(row, col);
    const float j = Num::Max(0.0f, p.MorphJitter);
    if (p.Morph >= 0.0f) {
        const float d = p.MorphDuration > 0.001f ? p.MorphDuration : 1.0f;
        const float f = Clamp01(p.MorphStaggerRow / d);
        const float span = f * (static_cast<float>(p.Rows) - 1.0f) + 1.0f + j;
        return Clamp01(span * p.Morph - (static_cast<float>(row) * f + j * h));
    }
    // Start time with the defaults: for row 2 with hash 0.5, start = 3 + 1.2 + 0.25 × 0.5 × 4 =
    // 4.7, so progress reaches 0.5 at t = 6.7.
    const float start = p.MorphStart + static_cast<float>(row) * p.MorphStaggerRow + j * h * p.MorphDuration;
    if (p.MorphDuration > 0.001f) return Clamp01((t - start) / p.MorphDuration);
    // With no usable duration, the morph jumps from 0 to 1 at its start time.
    return t >= start ? 1.0f : 0.0f;
}

// Fixed torso joints lie in the z = 0 plane, scaled by FigureScale. Limb joints chain outward
// through LimbDir. s1 and s2 are half a cycle apart, so opposite limbs alternate, and energy
// scales every swing. ArmRaise 1 adds π, turning the arms upward.
void BlockTovrelEffect::BuildPersonJoints(const BlockTovrelParams& p, float phase, float energy) {
    const float fs = p.FigureScale;
    const float s1 = std::sin(phase);
    const float s2 = std::sin(phase + kPi);
    const float e = energy;
    const float raise = kPi * p.ArmRaise;
    auto at = [fs](float x, float y) { return Vec3{x * fs, y * fs, 0.0f}; };
    Joints[0] = at(0.0f, 0.92f);
    Joints[1] = at(0.0f, 0.72f);
    Joints[2] = at(0.0f, 0.45f);
    Joints[3] = at(-0.2f, 0.7f);
    Joints[4] = at(0.2f, 0.7f);
    Joints[5] = Add(Joints[3], Scale(LimbDir(raise + s2 * p.ArmSwing * e), 0.3f * fs));
    Joints[6] = Add(Joints[4], Scale(LimbDir(raise + s1 * p.ArmSwing * e), 0.3f * fs));
    Joints[7] = Add(Joints[5], Scale(LimbDir(0.6f * s2 * p.ArmSwing * e + raise), 0.27f * fs));
    Joints[8] = Add(Joints[6], Scale(LimbDir(0.6f * s1 * p.ArmSwing * e + raise), 0.27f * fs));
    Joints[9] = at(-0.11f, 0.42f);
    Joints[10] = at(0.11f, 0.42f);
    Joints[11] = Add(Joints[9], Scale(LimbDir(s1 * p.LegSwing * e), 0.4f * fs));
    Joints[12] = Add(Joints[10], Scale(LimbDir(s2 * p.LegSwing * e), 0.4f * fs));
    Joints[13] = Add(Joints[11], Scale(LimbDir(0.4f * s1 * p.LegSwing * e + 0.25f), 0.38f * fs));
    Joints[14] = Add(Joints[12], Scale(LimbDir(0.4f * s2 * p.LegSwing * e + 0.25f), 0.38f * fs));
    // Each foot lifts only while its own sine is positive, so the two feet rise on alternate
    // halves of the step.
    Joints[13].Y += fs * p.StepHeight * Num::Max(0.0f, s1) * e;
    Joints[14].Y += fs * p.StepHeight * Num::Max(0.0f, s2) * e;
}

BlockTovrelEffect::CubeFrame BlockTovrelEffect::GetCubeFrame(const BlockTovrelParams& p, int k, float widthScale,
                                                             float fill, float scatter, float morphSmooth) const {
    const int b = CubeBone[k];
    const Vec3 p0 = Joints[BonePairs[b][0]];
    const Vec3 p1 = Joints[BonePairs[b][1]];
    const Vec3 d = Sub(p1, p0);
    const float len = Length(d);
    CubeFrame f;
    f.Axis = len > 0.00001f ? Scale(d, 1.0f / len) : Vec3{0.0f, 1.0f, 0.0f};
    // Switches the reference vector when the bone is nearly vertical, so the cross product never
    // comes from two almost parallel vectors.
    const Vec3 reference = std::fabs(f.Axis.Y) > 0.9f ? Vec3{0.0f, 0.0f, 1.0f} : Vec3{0.0f, 1.0f, 0.0f};
    f.Side = Normalise(Cross(reference, f.Axis));
    f.Third = Cross(f.Axis, f.Side);
    const float along = CubeAlong[k];
    const Vec3 onBone = Add(Scale(p0, 1.0f - along), Scale(p1, along));
    const Vec3 scattered = Add(onBone, Scale(ScatterDir(k), scatter));
    // morphSmooth 1 keeps the cube on its bone, and 0 leaves it at the scattered point.
    f.Centre = Add(Scale(onBone, morphSmooth), Scale(scattered, 1.0f - morphSmooth));
    // With fill 1 a bone's cubes tile its length exactly. For example, a 0.4 bone with two cubes
    // and fill 1.1 gives a half-length of 0.4 × 0.5 × 0.5 × 1.1 = 0.11.
    f.HalfLength = len * 0.5f * CubeShare[k] * fill;
    f.HalfWidth = widthScale * BoneRadii[b] * p.FigureScale;
    return f;
}

void BlockTovrelEffect::ApplyFlash(const BlockTovrelParams& p, CubeFrame& frame, int k, int m, float flash) {
    // Written as a negated comparison so that a NaN flash also returns early.
    if (!(flash > 0.0001f)) return;
    const float fs = p.FigureScale;
    const Vec3 burst = BurstDir(k, m);
    // Offsets are measured from a point 0.46 × FigureScale above the origin. A cube at that point
    // uses its burst direction instead of a radial one.
    const Vec3 v = Sub(frame.Centre, Vec3{0.0f, 0.46f * fs, 0.0f});
    const float vLen = Length(v);
    const Vec3 radial = vLen > 0.0001f ? Scale(v, 1.0f / vLen) : burst;
    const Vec3 dir = Add(Scale(radial, p.FlashOutward), Scale(burst, 1.0f - p.FlashOutward));
    frame.Centre = Add(frame.Centre, Scale(Normalise(dir), flash * p.FlashBurst * fs));
    const float angle = flash * p.FlashSpin * (Hash01(k, Num::WrapAdd(m, 71)) + 0.4f);
    // The spin is skipped at zero angle. All three axes turn by the same rotation, so the frame
    // stays orthonormal.
    if (angle != 0.0f || std::isnan(angle)) {
        const Vec3 axis = SpinAxis(k, m);
        frame.Axis = Rotate(frame.Axis, axis, angle);
        frame.Side = Rotate(frame.Side, axis, angle);
        frame.Third = Rotate(frame.Third, axis, angle);
    }
}

} // namespace Orvanti::Effects::Sources
