/*
 * Checks the city scene's moving parts: how a building turns into body and emissive quads, how the
 * camera route runs along streets to billboards and is sampled with Catmull-Rom, how the camera
 * director turns time into route position, banking and approach states, and how vehicles wrap
 * along their lanes. The route and director tests share the 10-column, 50-row spec from SmallSpec.
 * Its expected route numbers fit a corridor spacing of p = 5.5 + 2.5 = 8 and a length of L = 50 ×
 * 8 = 400.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "city/BuildingGenerator.h"
#include "city/CameraDirector.h"
#include "city/RouteGenerator.h"
#include "city/VehicleSystem.h"

namespace CityMotionTestFile {

namespace {

using namespace Orvanti::City;
using namespace Orvanti::Core::City;

TEST(BuildingTessellationTest, EmissiveQuadCountsFollowNeonStyleAndRoofLight) {
    // Emissive counts are vertices at six per quad, so 12 is two quads and 42 is seven; band is
    // the expected height of the first emissive quad, or 0 to skip that check.
    struct Case {
        int style, neon;
        float intensity, roof, height;
        int emissive;
        float band;
    };
    const Case cases[] = {
        {0, -1, 0.0f, 0.3f, 2.0f, 0, 0},      // no neon, roof light at the threshold: none
        {0, -1, 0.0f, 0.31f, 2.0f, 6, 0},     // roof light only
        {1, 2, 0.5f, 0.1f, 2.0f, 12, 0.15f},  // two upper bands, minimum band height
        {3, 1, 0.9f, 0.9f, 20.0f, 42, 1.0f},  // all seven quads; band 0.05 × 20
        {3, 1, 0.0005f, 0.1f, 20.0f, 0, 0},   // intensity too small for bands
    };
    for (const Case& c : cases) {
        BuildingDef b{.X = 4, .Z = 10, .Width = 3, .Depth = 4, .Height = c.height, .NeonIndex = c.neon,
                      .NeonIntensity = c.intensity, .RoofLight = c.roof, .Style = c.style};
        const BuildingMesh m = BuildingGenerator::Tessellate(b, *CityColorPalette::Default());
        // Thirty body vertices make five six-vertex faces: four walls and a roof, with no bottom
        // face.
        EXPECT_EQ(m.BodyVertexCount, 30);
        EXPECT_EQ(m.EmissiveVertexCount, c.emissive) << "style " << c.style;
        // For the height-2 case 0.05 × 2 gives 0.1, so the 0.15 expected there is the lower limit,
        // not the scaled height.
        if (c.band > 0) { EXPECT_NEAR(m.EmY[2] - m.EmY[0], c.band, 1e-5f); }
        for (int i = 0; i < 30; ++i) {
            const size_t k = static_cast<size_t>(i);
            // Each body vertex sits at a texture corner and has an axis-aligned unit normal, so
            // the absolute components sum to exactly 1.
            EXPECT_TRUE(m.U[k] == 0.0f || m.U[k] == 1.0f);
            EXPECT_TRUE(m.V[k] == 0.0f || m.V[k] == 1.0f);
            EXPECT_FLOAT_EQ(std::fabs(m.NX[k]) + std::fabs(m.NY[k]) + std::fabs(m.NZ[k]), 1.0f);
            // The footprint spans X ± Width / 2, which is 4 ± 1.5, giving 2.5 to 5.5.
            EXPECT_GE(m.X[k], 2.5f);
            EXPECT_LE(m.X[k], 5.5f);
            EXPECT_GE(m.Y[k], 0.0f); // no bottom face below ground
        }
    }
    // No neon: the roof light takes the window colour.
    BuildingDef plain{.Width = 1, .Depth = 1, .Height = 5, .NeonIndex = -1, .RoofLight = 0.9f};
    const BuildingMesh m = BuildingGenerator::Tessellate(plain, *CityColorPalette::Default());
    EXPECT_FLOAT_EQ(m.EmissiveMaterial.ColorR, 0.95f);
    EXPECT_FLOAT_EQ(m.EmissiveMaterial.ColorB, 0.55f);
    // The roof light quad sits 0.02 above the roof at Height 5.
    EXPECT_FLOAT_EQ(m.EmY[0], 5.02f);
}

// Only the grid size varies; plot and street sizes are fixed so route coordinates come out in
// steps of 8.
CitySpec SmallSpec(int columns, int rows) {
    CitySpec s;
    s.Columns = columns;
    s.Rows = rows;
    s.PlotSize = 5.5f;
    s.StreetWidth = 2.5f;
    return s;
}

TEST(CityRouteTest, RouteWithoutBillboardsRunsTheCentralStreet) {
    const CityRoute r = RouteGenerator::Generate(SmallSpec(10, 50), {});
    ASSERT_EQ(r.Count, 5);
    const float L = 400.0f, p = 8.0f;
    // Five points where the route only runs 392 units each way from the centre, so the end points
    // are padding; the first to last span is 408 − (−392) = 800, the expected TotalLength.
    const float z[5] = {-(L - p), 0, L - p, L, L + p};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(r.Z[static_cast<size_t>(i)], z[i]);
        EXPECT_FLOAT_EQ(r.X[static_cast<size_t>(i)], 0.0f);
        EXPECT_FLOAT_EQ(r.Y[static_cast<size_t>(i)], 1.8f);
    }
    EXPECT_FLOAT_EQ(r.TotalLength, 2 * L);
    // t = 0 is the phantom first point; sampling clamps below 0.
    EXPECT_FLOAT_EQ(r.SamplePosition(0.0f).Z, -(L - p));
    EXPECT_FLOAT_EQ(r.SamplePosition(-0.5f).Z, -(L - p));
    EXPECT_FLOAT_EQ(r.SampleForward(0.0f).Z, 1.0f);
}

TEST(CityRouteTest, TurnsFollowStreetsAndBillboardsAreReached) {
    BillboardDef near{.X = 12, .Z = 20}; // plot column 6 (even): corridor 6 at x = 8; approach clamps to lastZ + 2p
    BillboardDef far{.X = -20, .Z = 200};
    const BillboardDef list[] = {far, near}; // sorted by z inside
    const CityRoute r = RouteGenerator::Generate(SmallSpec(10, 50), list);
    const float p = 8.0f;
    bool passesNear = false, passesFar = false;
    // The loop starts at the second leg and stops before the last point, so it skips the legs that
    // touch the padding points.
    for (int i = 2; i < r.Count - 1; ++i) {
        const size_t k = static_cast<size_t>(i);
        const float dx = std::fabs(r.X[k] - r.X[k - 1]), dz = r.Z[k] - r.Z[k - 1];
        // Axis-parallel legs: one corridor across, or forward along z.
        EXPECT_TRUE((dx == 0.0f && dz > 0.0f) || (std::fabs(dx - p) < 1e-4f && dz == 0.0f)) << i;
        // Each billboard counts as reached when a route point lies in its corridor 1.5 short of
        // its z: x = 8 for the near one and x = −24 for the far one.
        if (r.X[k] == 8.0f && r.Z[k] == near.Z - 1.5f) passesNear = true;
        if (r.X[k] == -24.0f && r.Z[k] == far.Z - 1.5f) passesFar = true;
    }
    EXPECT_TRUE(passesNear);
    EXPECT_TRUE(passesFar);
}

TEST(CityRouteTest, CatmullRomHitsControlPointsAndMidpoint) {
    // At t = 0 and t = 1 the curve passes through the middle two control points. With evenly
    // spaced points it is linear, and with the symmetric 0, 0, 1, 1 it reaches 0.5 halfway.
    EXPECT_FLOAT_EQ(CityRoute::CatmullRom(0, 1, 2, 3, 0), 1.0f);
    EXPECT_FLOAT_EQ(CityRoute::CatmullRom(0, 1, 2, 3, 1), 2.0f);
    EXPECT_FLOAT_EQ(CityRoute::CatmullRom(0, 1, 2, 3, 0.5f), 1.5f);
    EXPECT_FLOAT_EQ(CityRoute::CatmullRom(0, 0, 1, 1, 0.5f), 0.5f);
}

// The billboard-free route: five points on x = 0, 800 long.
CityRoute StraightRoute() { return RouteGenerator::Generate(SmallSpec(10, 50), {}); }

TEST(CameraDirectorTest, RouteTimeAndFirstStep) {
    CameraDirector d(StraightRoute(), 5.0f);
    EXPECT_FLOAT_EQ(d.Right.X, -1.0f); // +x is on the left of the screen
    EXPECT_FLOAT_EQ(d.Up.Y, 1.0f);
    d.Update(30.0f);
    // RouteT is time × speed over route length, wrapped to [0, 1): 30 × 5 / 800 = 0.1875.
    EXPECT_FLOAT_EQ(d.RouteT, std::fmod(30.0f * 5.0f / 800.0f, 1.0f));
    EXPECT_FLOAT_EQ(d.LastTime, 30.0f);
    d.Update(10.0f); // backwards: position follows at once
    // 10 × 5 / 800 = 0.0625.
    EXPECT_FLOAT_EQ(d.RouteT, 10.0f * 5.0f / 800.0f);
    d.Update(-5.0f); // negative time: negative parameter, sampled at the start
    EXPECT_LT(d.RouteT, 0.0f);
    // −392 is the route's first point, where sampling below 0 clamps.
    EXPECT_FLOAT_EQ(d.Position.Z, -392.0f);

    // A route with no points leaves the director untouched, so LastTime keeps its initial −1.
    CameraDirector frozen(CityRoute{}, 5.0f);
    frozen.Update(3.0f);
    EXPECT_EQ(frozen.LastTime, -1.0f);
}

TEST(CameraDirectorTest, BankingIsLimitedAndDecays) {
    CameraDirector d(StraightRoute(), 5.0f);
    d.Roll = 0.2f;
    d.PrevForwardX = d.Forward.X;
    d.UpdateBanking(0.12f);
    // With forward x unchanged between calls, a 0.12 s step scales roll by e^−1, from 0.2 to about
    // 0.0736.
    EXPECT_NEAR(d.Roll, 0.2f * std::exp(-1.0f), 1e-6f);
    // A sharp turn towards +x: negative roll, clamped at 0.3.
    for (int i = 0; i < 50; ++i) {
        // Resetting PrevForwardX every pass repeats the same full reversal, so roll keeps being
        // pushed towards its limit.
        d.PrevForwardX = -1.0f;
        d.Forward = {1, 0, 0};
        d.UpdateBanking(1.0f);
        EXPECT_GE(d.Roll, -0.3f - 1e-6f);
    }
    EXPECT_NEAR(d.Roll, -0.3f, 1e-5f);
}

TEST(CameraDirectorTest, StateDurationsOneTransitionPerUpdate) {
    CameraDirector d(StraightRoute(), 5.0f);
    d.Update(1.0f);
    BillboardDef b{.X = 4, .Y = 6, .Z = 50};
    d.StartApproach(b);
    d.Update(2.5f); // 1.5 s of 3
    EXPECT_EQ(d.State, DirectorState::Approaching);
    d.Update(4.0f); // 3.0 s: arrive
    EXPECT_EQ(d.State, DirectorState::Fullscreen);
    EXPECT_FLOAT_EQ(d.Position.X, 4.0f);
    EXPECT_FLOAT_EQ(d.Position.Y, 6.0f);
    // Arrival places the camera at the billboard's x and y, 3 units short of its z of 50, facing
    // +z with no roll.
    EXPECT_FLOAT_EQ(d.Position.Z, 47.0f);
    EXPECT_FLOAT_EQ(d.Forward.Z, 1.0f);
    EXPECT_EQ(d.Roll, 0.0f);
    // 7.9 s after arriving, fullscreen still holds.
    d.Update(11.9f);
    EXPECT_EQ(d.State, DirectorState::Fullscreen);
    d.Update(100.0f); // a huge step moves on one state only
    EXPECT_EQ(d.State, DirectorState::Departing);
    // Departing starts from the fullscreen position.
    EXPECT_FLOAT_EQ(d.Position.Z, 47.0f);
    d.Update(101.0f);
    // Departing lasts more than 1 s and at most 2 s from its start at 100.
    EXPECT_EQ(d.State, DirectorState::Departing);
    d.Update(102.0f);
    EXPECT_EQ(d.State, DirectorState::Cruising);
    EXPECT_FLOAT_EQ(d.Position.Z, d.Route.SamplePosition(d.RouteT).Z); // back on the route
}

TEST(VehicleSystemTest, LanesWrapAround) {
    std::vector<VehicleLane> lanes(2);
    // Each lane moves its vehicles by lane Speed × SpeedFactor × dt, along Direction.
    lanes[0] = {.Vehicles = {VehicleDef{.Position = 99.0f, .SpeedFactor = 1.0f}}, .Direction = 1, .Speed = 2, .Length = 100};
    lanes[1] = {.Vehicles = {VehicleDef{.Position = 1.0f, .SpeedFactor = 0.5f}}, .Direction = -1, .Speed = 8, .Length = 100};
    VehicleSystem v(lanes, CityColorPalette::Default());
    v.Update(1.0f);
    // 99 + 2 × 1 × 1 = 101, less the length 100.
    EXPECT_FLOAT_EQ(lanes[0].Vehicles[0].Position, 1.0f);  // 101 → 1
    // 1 − 8 × 0.5 × 1 = −3, plus the length 100.
    EXPECT_FLOAT_EQ(lanes[1].Vehicles[0].Position, 97.0f); // -3 → 97
    v.Update(150.0f); // more than two lane lengths: stays outside until later steps
    // 1 + 2 × 150 = 301, less one length of 100, gives 201.
    EXPECT_FLOAT_EQ(lanes[0].Vehicles[0].Position, 201.0f);
}

} // namespace

} // namespace CityMotionTestFile
