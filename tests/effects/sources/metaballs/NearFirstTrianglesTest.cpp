// Near-first triangle order: a permutation of whole triangles, buckets ascending by the
// nearest corner, mesh order kept inside a bucket, and the same tunnel picture as the
// mesh order apart from pixels where two surfaces tie in depth.
#include "effects/sources/metaballs/NearFirstTriangles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "effects/sources/metaballs/BlobTunnelSourceEffect.h"
#include "support/MetaballsTestContext.h"
#include "rendering/TriangleRasterizer.h"

namespace NearFirstTrianglesTestFile {

using Orvanti::Effects::Sources::BlobTunnelSourceEffect;
using Orvanti::Effects::Sources::NearFirstTriangles;
using Orvanti::Tests::SourceContext;
using Orvanti::Tests::UnsetFrameParams;

// Feeds 500 triangles with random depths and traceable coordinates through the sorter. It then
// checks that the output is a permutation of whole triangles, ordered by bucket, with the mesh
// order kept inside each bucket.
TEST(NearFirstTrianglesTest, ReordersWholeTrianglesNearFirstAndKeepsOrderWithinABucket) {
    // A fixed seed keeps the random depths, and so any failure, reproducible.
    std::mt19937 rng(3);
    // The depths reach below the near value 0 and beyond the far value 10, so clamping into the
    // first and last buckets is exercised.
    std::uniform_real_distribution<float> depth(-1.0f, 12.0f), any(-5.0f, 5.0f);
    const int triangles = 500;
    std::vector<float> x, y, z, nx, ny, nz;
    for (int t = 0; t < triangles; ++t)
        for (int k = 0; k < 3; ++k) {
            // X carries the triangle index and Y the corner index, so every sorted corner can be
            // traced back to its source.
            x.push_back(static_cast<float>(t)); // identifies the triangle
            y.push_back(static_cast<float>(k)); // identifies the corner
            // Every 50th triangle has NaN at all three corners; bucketOf places such triangles in
            // bucket 0.
            z.push_back(t % 50 == 0 ? std::numeric_limits<float>::quiet_NaN() : depth(rng));
            nx.push_back(any(rng)), ny.push_back(any(rng)), nz.push_back(any(rng));
        }
    NearFirstTriangles sorter(3 * triangles);
    // A trailing partial triangle is not copied.
    ASSERT_EQ(sorter.Sort(x, y, z, nx, ny, nz, 3 * triangles - 1, 0.0f, 10.0f), 3 * (triangles - 1));
    ASSERT_EQ(sorter.Sort(x, y, z, nx, ny, nz, 3 * triangles, 0.0f, 10.0f), 3 * triangles);

    // Expected bucket: the nearest corner depth scaled over 0..10 into 64 buckets and clamped. For
    // example, 2.5 gives floor(16.0) = 16, -1 gives -7 and clamps to 0, and 12 gives 76 and clamps
    // to 63.
    auto bucketOf = [](const float* corners) {
        const float nearest = std::min({corners[0], corners[1], corners[2]});
        if (std::isnan(nearest)) return 0;
        return std::clamp(static_cast<int>(std::floor(nearest / 10.0f * 64)), 0, 63);
    };
    std::vector<int> seen(triangles, 0);
    int previousBucket = 0, previousTriangle = -1;
    for (int t = 0; t < triangles; ++t) {
        // The source triangle is read back from the X of its first corner.
        const int source = static_cast<int>(sorter.X[3 * t]);
        for (int k = 0; k < 3; ++k) {
            const size_t to = 3 * static_cast<size_t>(t) + k, from = 3 * static_cast<size_t>(source) + k;
            ASSERT_EQ(sorter.Y[to], static_cast<float>(k));
            // NaN never equals NaN, so NaN depths match only as both being NaN.
            ASSERT_TRUE(sorter.Z[to] == z[from] || (std::isnan(sorter.Z[to]) && std::isnan(z[from])));
            ASSERT_EQ(sorter.NX[to], nx[from]);
            ASSERT_EQ(sorter.NY[to], ny[from]);
            ASSERT_EQ(sorter.NZ[to], nz[from]);
        }
        ++seen[source];
        const int bucket = bucketOf(&z[3 * static_cast<size_t>(source)]);
        // Buckets must not decrease; within one bucket, source indices must rise, which shows the
        // sort keeps mesh order.
        ASSERT_GE(bucket, previousBucket) << t;
        if (bucket == previousBucket) {
            ASSERT_GT(source, previousTriangle) << t;
        }
        previousBucket = bucket, previousTriangle = source;
    }
    // Every source triangle appears exactly once.
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));
}

// Renders the tunnel through the effect, which uses near-first order. It then rasterizes the same
// mesh in mesh order and bounds how far the two pictures differ.
TEST(NearFirstTrianglesTest, TunnelPictureMatchesTheMeshOrderApartFromDepthTies) {
    using namespace Orvanti::Core::Effects::Params;
    const int w = 160, h = 90;
    const BlobTunnelParams p;
    BlobTunnelSourceEffect effect(w, h);
    Orvanti::Rendering::FrameBuffer sorted(w, h);
    effect.Render(SourceContext({.Time = 2.5f, .Params = MakeParams(p)}, UnsetFrameParams::None), sorted);
    const auto& mesh = effect.Mesh();
    // Thousands of vertices make the pixel-difference bound meaningful.
    ASSERT_GT(effect.VertexCount(), 3000);

    // The same triangles in mesh order with the material the tunnel uses.
    Orvanti::Rendering::TriangleRasterizer rasterizer(w, h);
    Orvanti::Rendering::FrameBuffer reference(w, h);
    // The reference starts from the tunnel background, packed the same way as the effect packs it.
    std::fill(reference.Pixels.begin(), reference.Pixels.end(), BlobTunnelSourceEffect::Pack(p.BgR, p.BgG, p.BgB));
    // The material is written out to match the tunnel's. If the effect's material changes, this
    // must follow, or the comparison fails for reasons unrelated to ordering.
    const Orvanti::Rendering::SurfaceMaterial material{
        .ColorR = p.ColorR, .ColorG = p.ColorG, .ColorB = p.ColorB, .Ambient = p.AmbientStrength,
        .Diffuse = p.DiffuseStrength, .Specular = p.SpecularStrength, .SpecularPower = p.Glossiness,
        .TextureMode = SurfaceTextureMode::Solid, .EnvBlend = p.EnvMapStrength,
        .EnvBlendMode = SurfaceEnvBlendMode::Additive, .TextureFreqU = 1, .TextureFreqV = 1, .TwoSided = false};
    // Zero texture coordinates suffice because the material is Solid.
    const std::vector<float> zero(static_cast<size_t>(effect.VertexCount()), 0.0f);
    rasterizer.BeginFrame(0.0f, p.FovDegrees, p.FogStart, p.ViewDistance, p.BgR, p.BgG, p.BgB);
    rasterizer.RasterizeTriangles(reference, mesh.X, mesh.Y, mesh.Z, mesh.NX, mesh.NY, mesh.NZ, zero, zero,
                                  effect.VertexCount(), material, p.LightX, p.LightY, p.LightZ, 0.0f);

    int differing = 0, worst = 0;
    for (size_t i = 0; i < sorted.Pixels.size(); ++i) {
        if (sorted.Pixels[i] == reference.Pixels[i]) continue;
        ++differing;
        // Compares the three colour bytes at shifts 0, 8 and 16 and ignores the top byte.
        for (int shift : {0, 8, 16}) {
            const int a = static_cast<int>(sorted.Pixels[i] >> shift & 0xFF);
            const int b = static_cast<int>(reference.Pixels[i] >> shift & 0xFF);
            worst = std::max(worst, std::abs(a - b));
        }
    }
    RecordProperty("differing_pixels", differing);
    RecordProperty("worst_channel_difference", worst);
    // Ties happen only along edges shared by neighbouring triangles, whose shades agree.
    EXPECT_LE(differing, w * h / 200) << "worst channel difference " << worst;
    EXPECT_LE(worst, 8);
}

} // namespace NearFirstTrianglesTestFile
