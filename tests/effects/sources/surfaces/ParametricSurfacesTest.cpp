// The five parametric surfaces: points and normals at hand-worked (u, v), closure of the
// u seam, the cylinder's band edges at grid values, and the numeric normals checked
// against the geometric outward direction over a whole grid.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "effects/sources/surfaces/CylinderSurface.h"
#include "effects/sources/surfaces/RoundedBoxSurface.h"
#include "effects/sources/surfaces/SphereSurface.h"
#include "effects/sources/surfaces/TorusSurface.h"
#include "effects/sources/surfaces/TwistedTorusSurface.h"

namespace ParametricSurfacesTestFile {

using namespace Orvanti::Effects::Sources::Surfaces;

namespace {
struct Vec {
    float x, y, z;
};

Vec Point(const IParametricSurface& s, float u, float v) {
    Vec p{};
    s.Sample(u, v, p.x, p.y, p.z);
    return p;
}

Vec Normal(const IParametricSurface& s, float u, float v) {
    Vec n{};
    s.SampleNormal(u, v, n.x, n.y, n.z);
    return n;
}

float Length(Vec a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void ExpectNear(Vec actual, Vec expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

const TorusSurface kTorus;
const SphereSurface kSphere;
const RoundedBoxSurface kRoundedBox;
const CylinderSurface kCylinder;
const TwistedTorusSurface kTwisted;
const double kPi = 3.14159265358979;
} // namespace

TEST(ParametricSurfacesTest, PointsAndNormalsAtHandWorkedParameters) {
    const float c72 = static_cast<float>(std::cos(0.4 * kPi)), s72 = static_cast<float>(std::sin(0.4 * kPi));
    struct Case {
        const char* name;
        const IParametricSurface* surface;
        float u, v;
        Vec point, normal;
        float normalTolerance;
    };
    const Case cases[] = {
        // torus: ring 0.55, tube 0.25
        {"torus outer equator", &kTorus, 0.0f, 0.0f, {0.8f, 0, 0}, {1, 0, 0}, 1e-6f},
        {"torus inner equator", &kTorus, 0.0f, 0.5f, {0.3f, 0, 0}, {-1, 0, 0}, 1e-6f},
        {"torus top of tube on +z", &kTorus, 0.25f, 0.25f, {0, 0.25f, 0.55f}, {0, 1, 0}, 1e-6f},
        {"torus bottom of tube on -x", &kTorus, 0.5f, 0.75f, {-0.55f, -0.25f, 0}, {0, -1, 0}, 1e-6f},
        // sphere: radius 0.75, v = 0 the top pole
        {"sphere top pole", &kSphere, 0.3f, 0.0f, {0, 0.75f, 0}, {0, 1, 0}, 1e-6f},
        {"sphere bottom pole", &kSphere, 0.7f, 1.0f, {0, -0.75f, 0}, {0, -1, 0}, 1e-6f},
        {"sphere equator on +z", &kSphere, 0.25f, 0.5f, {0, 0, 0.75f}, {0, 0, 1}, 1e-6f},
        {"sphere 45° north on +x", &kSphere, 0.0f, 0.25f, {0.53033f, 0.53033f, 0}, {0.707107f, 0.707107f, 0}, 1e-6f},
        // rounded box: the sphere's parametrisation at 0.65, numeric normal
        {"box equator on +x", &kRoundedBox, 0.0f, 0.5f, {0.65f, 0, 0}, {1, 0, 0}, 1e-3f},
        {"box equator on -z", &kRoundedBox, 0.75f, 0.5f, {0, 0, -0.65f}, {0, 0, -1}, 1e-3f},
        // cylinder: radius 0.5, caps at ±0.9, bands of v
        {"cylinder bottom centre", &kCylinder, 0.4f, 0.0f, {0, -0.9f, 0}, {0, -1, 0}, 0},
        {"cylinder bottom cap half way", &kCylinder, 0.0f, 0.05f, {0.25f, -0.9f, 0}, {0, -1, 0}, 0},
        {"cylinder wall foot", &kCylinder, 0.25f, 0.1f, {0, -0.9f, 0.5f}, {0, 0, 1}, 1e-6f},
        {"cylinder wall middle", &kCylinder, 0.5f, 0.5f, {-0.5f, 0, 0}, {-1, 0, 0}, 1e-6f},
        {"cylinder wall top", &kCylinder, 0.0f, 0.9f, {0.5f, 0.9f, 0}, {1, 0, 0}, 1e-6f},
        {"cylinder top cap half way", &kCylinder, 0.0f, 0.95f, {0.25f, 0.9f, 0}, {0, 1, 0}, 0},
        {"cylinder top centre", &kCylinder, 0.9f, 1.0f, {0, 0.9f, 0}, {0, 1, 0}, 0},
        // twisted torus: tube angle 2.5 θ + 2π v
        {"twisted at the seam", &kTwisted, 0.0f, 0.0f, {0.8f, 0, 0}, {1, 0, 0}, 1e-3f},
        // u = 0.2: θ = 0.4π, φ = π, the inner equator
        {"twisted inner equator", &kTwisted, 0.2f, 0.0f, {0.3f * c72, 0, 0.3f * s72}, {-c72, 0, -s72}, 1e-3f},
    };
    for (const Case& c : cases) {
        ExpectNear(Point(*c.surface, c.u, c.v), c.point, 2e-6f, std::string(c.name) + " point");
        ExpectNear(Normal(*c.surface, c.u, c.v), c.normal, c.normalTolerance, std::string(c.name) + " normal");
    }
}

TEST(ParametricSurfacesTest, SeamClosesAndTheTwistedTorusComesBackHalfATurnRound) {
    const IParametricSurface* plain[] = {&kTorus, &kSphere, &kRoundedBox, &kCylinder};
    for (const IParametricSurface* s : plain)
        for (float v : {0.0f, 0.13f, 0.5f, 0.77f, 1.0f}) ExpectNear(Point(*s, 1.0f, v), Point(*s, 0.0f, v), 2e-6f, "seam");
    for (float v : {0.0f, 0.13f, 0.5f, 0.77f})
        ExpectNear(Point(kTwisted, 1.0f, v), Point(kTwisted, 0.0f, v + 0.5f), 2e-6f, "twisted seam");
}

TEST(ParametricSurfacesTest, CylinderBandEdgesAreStrictAndMeetWithoutAGap) {
    // v = 0.1 and v = 0.9 (as floats) are wall, with the sideways normal.
    ExpectNear(Point(kCylinder, 0.0f, 0.1f), {0.5f, -0.9f, 0}, 1e-6f, "0.1");
    ExpectNear(Normal(kCylinder, 0.0f, 0.1f), {1, 0, 0}, 0, "0.1 normal");
    ExpectNear(Point(kCylinder, 0.0f, 0.9f), {0.5f, 0.9f, 0}, 1e-6f, "0.9");
    ExpectNear(Normal(kCylinder, 0.0f, 0.9f), {1, 0, 0}, 0, "0.9 normal");
    // One float further the caps take over, at the rim: the profile has no gap.
    const float below = std::nextafter(0.1f, 0.0f), above = std::nextafter(0.9f, 1.0f);
    ExpectNear(Point(kCylinder, 0.0f, below), {0.5f, -0.9f, 0}, 1e-6f, "below 0.1");
    ExpectNear(Normal(kCylinder, 0.0f, below), {0, -1, 0}, 0, "below 0.1 normal");
    ExpectNear(Point(kCylinder, 0.0f, above), {0.5f, 0.9f, 0}, 1e-6f, "above 0.9");
    ExpectNear(Normal(kCylinder, 0.0f, above), {0, 1, 0}, 0, "above 0.9 normal");
    // The grid's row 9 of 10 is 9 × 0.1f, which rounds one float above 0.9f: a cap corner
    // (on the rim, so the point is the same; only its normal is the cap's).
    EXPECT_EQ(9.0f * (1.0f / 10.0f), above);
}

TEST(ParametricSurfacesTest, NumericNormalsAreOutwardUnitVectorsAwayFromThePoles) {
    // Rounded box: outward is the direction from the centre. Twisted torus: outward is
    // away from the nearest point of the tube's centre circle (radius 0.55 in x-z).
    for (int i = 0; i <= 32; ++i) {
        for (int j = 1; j < 32; ++j) {
            const float u = static_cast<float>(i) / 32.0f, v = static_cast<float>(j) / 32.0f;
            const Vec p = Point(kRoundedBox, u, v);
            EXPECT_NEAR(Length(p), 0.65f, 1e-6f);
            const Vec n = Normal(kRoundedBox, u, v);
            EXPECT_NEAR(Length(n), 1.0f, 1e-4f) << u << "," << v;
            EXPECT_GT(Dot(n, p) / Length(p), 0.999f) << u << "," << v;
        }
        for (int j = 0; j <= 32; ++j) {
            const float u = static_cast<float>(i) / 32.0f, v = static_cast<float>(j) / 32.0f;
            const Vec p = Point(kTwisted, u, v);
            const float ring = std::sqrt(p.x * p.x + p.z * p.z);
            const Vec fromCircle{p.x - 0.55f * p.x / ring, p.y, p.z - 0.55f * p.z / ring};
            EXPECT_NEAR(Length(fromCircle), 0.25f, 1e-5f);
            const Vec n = Normal(kTwisted, u, v);
            EXPECT_NEAR(Length(n), 1.0f, 1e-4f) << u << "," << v;
            EXPECT_GT(Dot(n, fromCircle) / 0.25f, 0.999f) << u << "," << v;
        }
    }
}

TEST(ParametricSurfacesTest, RoundedBoxNormalVanishesAtThePoles) {
    // Both u-samples fall on the pole: du is exactly zero and the product stays unnormalised.
    const Vec top = Normal(kRoundedBox, 0.3f, 0.0f);
    EXPECT_EQ(top.x, 0.0f);
    EXPECT_EQ(top.y, 0.0f);
    EXPECT_EQ(top.z, 0.0f);
    EXPECT_LT(Length(Normal(kRoundedBox, 0.3f, 1.0f)), 1e-4f);
}

TEST(ParametricSurfacesTest, ClosedFormNormalsAreUnitAndOutward) {
    for (int i = 0; i <= 16; ++i)
        for (int j = 0; j <= 16; ++j) {
            const float u = static_cast<float>(i) / 16.0f, v = static_cast<float>(j) / 16.0f;
            const Vec sp = Point(kSphere, u, v), sn = Normal(kSphere, u, v);
            EXPECT_NEAR(Length(sn), 1.0f, 1e-6f);
            ExpectNear(sn, {sp.x / 0.75f, sp.y / 0.75f, sp.z / 0.75f}, 1e-6f, "sphere");
            const Vec tp = Point(kTorus, u, v), tn = Normal(kTorus, u, v);
            const float ring = std::sqrt(tp.x * tp.x + tp.z * tp.z);
            ExpectNear(tn, {(tp.x - 0.55f * tp.x / ring) / 0.25f, tp.y / 0.25f, (tp.z - 0.55f * tp.z / ring) / 0.25f},
                       1e-5f, "torus");
        }
}

} // namespace ParametricSurfacesTestFile
