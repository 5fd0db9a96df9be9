// The marching figures' model: how cubes are shared over the bones, when each row
// assembles, what the flash does to a cube and how the limbs pose. Expected values are
// worked by hand from the formulas (per-bone counts, morph windows, limb directions).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "core/MathConstants.h"
#include "effects/sources/figures/BlockTovrelEffect.h"

namespace BlockTovrelModelTestFile {

using Orvanti::Effects::Sources::BlockTovrelEffect;
using Orvanti::Core::Effects::Params::BlockTovrelParams;
using Vec3 = BlockTovrelEffect::Vec3;

namespace {
using Orvanti::Core::Num::kPi;

std::array<int, 15> CountsPerBone(const BlockTovrelEffect& e) {
    std::array<int, 15> counts{};
    for (int i = 0; i < e.CubeCount; ++i) ++counts[e.CubeBone[i]];
    return counts;
}

float Dot(Vec3 a, Vec3 b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
float Dist(Vec3 a, Vec3 b) { return std::sqrt(Dot({a.X - b.X, a.Y - b.Y, a.Z - b.Z}, {a.X - b.X, a.Y - b.Y, a.Z - b.Z})); }
} // namespace

TEST(BlockTovrelModelTest, CubePlanSharesCubesOverBonesByLength) {
    struct Case {
        int n;
        std::array<int, 15> counts;
    };
    const Case cases[] = {
        {1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
        {5, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}},
        {15, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        // the single extra cube goes to the lower of the two equally long thighs
        {16, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1}},
        {24, {1, 2, 1, 1, 2, 2, 2, 2, 1, 1, 1, 2, 2, 2, 2}},
        {200, {10, 14, 10, 10, 15, 14, 15, 13, 6, 6, 11, 19, 19, 19, 19}},
    };
    BlockTovrelEffect e(8, 8);
    for (const Case& c : cases) {
        e.BuildCubePlan(c.n);
        EXPECT_EQ(e.CubeCount, c.n);
        EXPECT_EQ(e.PlanCubes, c.n);
        EXPECT_EQ(CountsPerBone(e), c.counts) << "n = " << c.n;
        // ordered by bone, then along the bone, each cube centred in its share
        for (int i = 1; i < e.CubeCount; ++i) EXPECT_LE(e.CubeBone[i - 1], e.CubeBone[i]);
        for (int i = 0; i < e.CubeCount; ++i)
            EXPECT_FLOAT_EQ(e.CubeShare[i], 1.0f / static_cast<float>(c.counts[e.CubeBone[i]]));
    }
    e.BuildCubePlan(24);
    EXPECT_EQ(e.CubeBone[1], 1);
    EXPECT_FLOAT_EQ(e.CubeAlong[1], 0.25f);
    EXPECT_FLOAT_EQ(e.CubeAlong[2], 0.75f);
}

TEST(BlockTovrelModelTest, SortByLengthKeepsEqualLengthsInIndexOrder) {
    std::array<int, 15> order{};
    for (int i = 0; i < 15; ++i) order[i] = i;
    BlockTovrelEffect::SortByLenDesc(order);
    const std::array<int, 15> expected = {11, 13, 12, 14, 4, 6, 1, 5, 7, 10, 2, 3, 0, 8, 9};
    EXPECT_EQ(order, expected);
}

TEST(BlockTovrelModelTest, RenderClampsTheCubeCountAndRebuildsOnlyOnChange) {
    BlockTovrelEffect e(32, 18);
    Orvanti::Rendering::FrameBuffer fb(32, 18);
    auto render = [&](int cubes) {
        BlockTovrelParams p;
        p.BodyCubes = cubes;
        p.Rows = 1;
        p.Cols = 1;
        e.Render(Orvanti::Rendering::EffectContext::Simple(1.0f, 1.0f / 60, Orvanti::Core::Effects::Params::MakeParams(p)), fb);
    };
    for (auto [asked, planned] : std::array<std::pair<int, int>, 4>{{{0, 1}, {-5, 1}, {201, 200}, {24, 24}}}) {
        render(asked);
        EXPECT_EQ(e.PlanCubes, planned) << asked;
    }
    render(10);
    EXPECT_EQ(e.CubeCount, 10);
    EXPECT_EQ(e.CubeBone.size(), 200u); // arrays keep their largest size
    render(24);
    EXPECT_EQ(e.CubeCount, 24);
}

TEST(BlockTovrelModelTest, TimedMorphAssemblesRowByRow) {
    BlockTovrelParams p;
    p.Morph = -1.0f;
    p.MorphStart = 3.0f;
    p.MorphDuration = 4.0f;
    p.MorphStaggerRow = 0.6f;
    p.MorphJitter = 0.0f;
    struct Case {
        int row;
        float t, morph;
    };
    const Case cases[] = {{0, 2.0f, 0.0f}, {0, 3.0f, 0.0f}, {0, 5.0f, 0.5f}, {0, 7.0f, 1.0f}, {0, 9.0f, 1.0f},
                          {2, 4.2f, 0.0f}, {2, 6.2f, 0.5f}, {2, 8.2f, 1.0f}, {2, 7.0f, 0.7f}};
    for (const Case& c : cases)
        EXPECT_NEAR(BlockTovrelEffect::MarcherMorph(p, c.row, 3, c.t), c.morph, 1e-5f) << c.row << " @ " << c.t;

    // a NaN morph also selects the timed sweep
    p.Morph = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NEAR(BlockTovrelEffect::MarcherMorph(p, 0, 0, 5.0f), 0.5f, 1e-5f);

    // without a duration each marcher switches at its start
    p.MorphDuration = 0.0f;
    EXPECT_EQ(BlockTovrelEffect::MarcherMorph(p, 1, 0, 3.59f), 0.0f);
    EXPECT_EQ(BlockTovrelEffect::MarcherMorph(p, 1, 0, 3.6f), 1.0f);

    // jitter delays a marcher by its hash times the jitter times the duration
    p.MorphDuration = 4.0f;
    p.MorphJitter = 0.5f;
    const float h = BlockTovrelEffect::Hash01(1, 2);
    const float start = 3.0f + 0.6f + 0.5f * h * 4.0f;
    EXPECT_NEAR(BlockTovrelEffect::MarcherMorph(p, 1, 2, start + 1.0f), 0.25f, 1e-5f);
}

TEST(BlockTovrelModelTest, HandSetMorphSpansEveryRowAndJitter) {
    BlockTovrelParams p;
    p.Rows = 9;
    p.MorphStaggerRow = 3.3f; // stagger f = clamp01(3.3 / 4) = 0.825
    for (float jitter : {0.0f, 0.25f, 3.0f}) {
        p.MorphJitter = jitter;
        for (int r = 0; r < 9; ++r) {
            p.Morph = 1.0f;
            EXPECT_EQ(BlockTovrelEffect::MarcherMorph(p, r, 4, 0.0f), 1.0f) << r;
            p.Morph = 0.0f;
            EXPECT_EQ(BlockTovrelEffect::MarcherMorph(p, r, 4, 100.0f), 0.0f) << r;
        }
    }
    // hand-worked: rows 3, f = 0.5, no jitter: S = 2; row 1 at morph 0.5 → 2·0.5 − 0.5 = 0.5
    p.Rows = 3;
    p.MorphDuration = 4.0f;
    p.MorphStaggerRow = 2.0f;
    p.MorphJitter = 0.0f;
    p.Morph = 0.5f;
    EXPECT_FLOAT_EQ(BlockTovrelEffect::MarcherMorph(p, 0, 0, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(BlockTovrelEffect::MarcherMorph(p, 1, 0, 0.0f), 0.5f);
    EXPECT_FLOAT_EQ(BlockTovrelEffect::MarcherMorph(p, 2, 0, 0.0f), 0.0f);
    // a zero duration divides the stagger by 1 instead
    p.MorphDuration = 0.0f;
    p.MorphStaggerRow = 0.25f; // f = 0.25, S = 1.5
    EXPECT_FLOAT_EQ(BlockTovrelEffect::MarcherMorph(p, 2, 0, 0.0f), 0.25f);
}

TEST(BlockTovrelModelTest, ScatteredCubesSitOnTheBoneWithoutScatterDistance) {
    BlockTovrelEffect e(8, 8);
    BlockTovrelParams p;
    e.BuildCubePlan(24);
    e.BuildPersonJoints(p, 0.3f, p.EnergyLevel);
    for (int k = 0; k < e.CubeCount; ++k) {
        const auto f = e.GetCubeFrame(p, k, 1.0f, 1.1f, 0.0f, 0.0f);
        const auto bone = BlockTovrelEffect::BonePairs[e.CubeBone[k]];
        const Vec3 a = e.Joints[bone[0]], b = e.Joints[bone[1]];
        const float s = e.CubeAlong[k];
        const Vec3 onBone{a.X + (b.X - a.X) * s, a.Y + (b.Y - a.Y) * s, a.Z + (b.Z - a.Z) * s};
        EXPECT_LT(Dist(f.Centre, onBone), 1e-6f) << k;
        // a scattered cube with distance lies exactly that far off, along its fixed direction
        const auto g = e.GetCubeFrame(p, k, 1.0f, 1.1f, 0.75f, 0.0f);
        EXPECT_NEAR(Dist(g.Centre, onBone), 0.75f, 1e-5f) << k;
        // the axes form a right-handed orthonormal frame
        EXPECT_NEAR(Dot(f.Axis, f.Side), 0.0f, 1e-5f);
        EXPECT_NEAR(Dot(f.Axis, f.Third), 0.0f, 1e-5f);
        EXPECT_NEAR(Dot(f.Side, f.Side), 1.0f, 1e-5f);
        EXPECT_NEAR(f.HalfWidth, BlockTovrelEffect::BoneRadii[e.CubeBone[k]], 1e-7f);
        EXPECT_NEAR(f.HalfLength, Dist(a, b) * 0.5f * e.CubeShare[k] * 1.1f, 1e-6f);
    }
}

TEST(BlockTovrelModelTest, FlashMovesCubesOnlyAboveItsThreshold) {
    BlockTovrelEffect e(8, 8);
    BlockTovrelParams p;
    e.BuildCubePlan(24);
    e.BuildPersonJoints(p, 1.0f, p.EnergyLevel);
    const auto base = e.GetCubeFrame(p, 5, 1.0f, 1.1f, 0.0f, 1.0f);

    auto f = base;
    BlockTovrelEffect::ApplyFlash(p, f, 5, 3, 0.0001f);
    EXPECT_EQ(f.Centre.X, base.Centre.X);
    EXPECT_EQ(f.Axis.Y, base.Axis.Y);

    // full flash, purely outward: straight away from the point above the pelvis
    p.FlashOutward = 1.0f;
    p.FlashBurst = 1.2f;
    f = base;
    BlockTovrelEffect::ApplyFlash(p, f, 5, 3, 1.0f);
    const Vec3 from{0.0f, 0.46f, 0.0f};
    EXPECT_NEAR(Dist(f.Centre, base.Centre), 1.2f, 1e-5f);
    EXPECT_NEAR(Dist(f.Centre, from), Dist(base.Centre, from) + 1.2f, 1e-5f);

    // no spin leaves the axes; a tiny flash with spin turns them a little, still orthonormal
    p.FlashSpin = 0.0f;
    f = base;
    BlockTovrelEffect::ApplyFlash(p, f, 5, 3, 1.0f);
    EXPECT_EQ(f.Axis.X, base.Axis.X);
    EXPECT_EQ(f.Side.Z, base.Side.Z);
    p.FlashSpin = 5.0f;
    f = base;
    BlockTovrelEffect::ApplyFlash(p, f, 5, 3, 0.001f);
    const float turned = Dist(f.Axis, base.Axis) + Dist(f.Side, base.Side) + Dist(f.Third, base.Third);
    EXPECT_GT(turned, 0.0f);
    EXPECT_LT(turned, 0.05f);
    EXPECT_NEAR(Dot(f.Axis, f.Side), 0.0f, 1e-5f);
    EXPECT_NEAR(Dot(f.Third, f.Third), 1.0f, 1e-5f);
    // the rotation angle lies in 0.4..1.4 × flash × spin: compare with the axis angle bound
    f = base;
    BlockTovrelEffect::ApplyFlash(p, f, 5, 3, 0.1f); // angle 0.2..0.7 rad
    const float chord = Dist(f.Axis, base.Axis);    // at most 2 sin(angle / 2)
    EXPECT_LE(chord, 2.0f * std::sin(0.7f / 2.0f) + 1e-5f);
}

TEST(BlockTovrelModelTest, LimbsFollowRaiseSwingAndFootLift) {
    BlockTovrelEffect e(8, 8);
    BlockTovrelParams p;
    p.ArmRaise = 1.0f;
    p.ArmSwing = 0.0f;
    e.BuildPersonJoints(p, 0.7f, 1.0f);
    // arms straight up: elbow 0.3 and hand a further 0.27 above the shoulder
    EXPECT_NEAR(e.Joints[5].Y - e.Joints[3].Y, 0.3f, 1e-5f);
    EXPECT_NEAR(e.Joints[7].Y - e.Joints[5].Y, 0.27f, 1e-5f);
    EXPECT_NEAR(e.Joints[8].Z, 0.0f, 1e-5f);

    // phase π/2: s1 = 1 lifts the −x foot, the +x foot (s2 = −1) stays on its leg
    BlockTovrelParams q;
    q.StepHeight = 0.1f;
    q.LegSwing = 0.7f;
    const float e1 = 0.85f;
    e.BuildPersonJoints(q, kPi / 2.0f, e1);
    const float thigh = 0.7f * e1, shinA = 0.4f * 0.7f * e1 + 0.25f, shinB = -0.4f * 0.7f * e1 + 0.25f;
    const float kneeL = 0.42f - 0.4f * std::cos(thigh), kneeR = 0.42f - 0.4f * std::cos(-thigh);
    EXPECT_NEAR(e.Joints[11].Y, kneeL, 1e-5f);
    EXPECT_NEAR(e.Joints[13].Y, kneeL - 0.38f * std::cos(shinA) + 0.1f * e1, 1e-5f);
    EXPECT_NEAR(e.Joints[14].Y, kneeR - 0.38f * std::cos(shinB), 1e-5f);
    EXPECT_NEAR(e.Joints[13].Z, 0.4f * std::sin(thigh) + 0.38f * std::sin(shinA), 1e-5f);
}

TEST(BlockTovrelModelTest, DirectionsAreUnitAndDependOnTheirSeeds) {
    for (int k = 0; k < 50; ++k) {
        for (const Vec3 v : {BlockTovrelEffect::ScatterDir(k), BlockTovrelEffect::BurstDir(k, 7),
                             BlockTovrelEffect::SpinAxis(k, 7)})
            EXPECT_NEAR(Dot(v, v), 1.0f, 1e-5f);
    }
    // hand-worked hash: a = b = 0 gives 0; the formula is the shared 24-bit one
    EXPECT_EQ(BlockTovrelEffect::Hash01(0, 0), 0.0f);
    uint32_t h = (1u * 73856093u) ^ (2u * 19349663u);
    h ^= h >> 13;
    h *= 0x85EBCA6Bu;
    h ^= h >> 16;
    EXPECT_EQ(BlockTovrelEffect::Hash01(1, 2), static_cast<float>(h & 0xFFFFFFu) / 16777216.0f);
    EXPECT_NE(Dist(BlockTovrelEffect::BurstDir(3, 0), BlockTovrelEffect::BurstDir(3, 1)), 0.0f);
}

} // namespace BlockTovrelModelTestFile
