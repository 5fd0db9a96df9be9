/*
 * Tests the city generator and its seeded random source. The random source is compared value by
 * value with a separate 64-bit transcription of a subtractive generator, and its mapping calls are
 * checked against single raw samples. The generator is checked for repeatability through a byte
 * hash of its buildings, billboards, vehicles and route, for the exact layout of the flythrough
 * city, for grid and range invariants across several seeds and column counts, for the extremes of
 * build probability and billboard count, and for errors that name the bad field. A last test reads
 * default-constructed model objects.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "city/CityGenerator.h"
#include "city/SeededRandom.h"
#include "effects/sources/city/CityFlythroughSourceEffect.h"

namespace CityGeneratorTestFile {

namespace {

using namespace Orvanti::City;
using namespace Orvanti::Core::City;

// Every test starts from the spec the flythrough effect builds its city from, so the exact counts
// below belong to that city.
CitySpec FlythroughSpec() { return Orvanti::Effects::Sources::CityFlythroughSourceEffect::FlythroughSpec(); }

// Hashes every generated value so two cities can be compared whole.
uint64_t Fingerprint(const CompiledCity& c) {
    // Each byte is xor-ed into the state, which is then multiplied by a fixed odd constant, so a
    // change in any byte changes the hash with overwhelming likelihood.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    // Structs are hashed as raw bytes over sizeof, while meshes and chunks are left out of the
    // hash.
    for (const auto& b : c.Buildings) mix(&b, sizeof b);
    for (const auto& b : c.Billboards) mix(&b, sizeof b);
    for (const auto& l : c.Lanes)
        for (const auto& v : l.Vehicles) mix(&v, sizeof v);
    // The route arrays are hashed as size × 4 bytes, one float per element.
    mix(c.Route.X.data(), c.Route.X.size() * 4);
    mix(c.Route.Z.data(), c.Route.Z.size() * 4);
    return h;
}

// A slow textbook transcription of the subtractive generator with 64-bit arithmetic.
std::vector<int64_t> ReferenceSamples(int64_t seed, int count) {
    // M is the modulus; after each subtraction M is added back when the result is negative,
    // keeping every value in [0, M).
    const int64_t M = 2147483647;
    int64_t sa[56] = {};
    // Only the magnitude of the seed is used, and in 64-bit arithmetic negating the smallest
    // 32-bit int cannot overflow.
    int64_t mj = 161803398 - (seed < 0 ? -seed : seed);
    sa[55] = mj;
    int64_t mk = 1;
    int ii = 0;
    // The other 54 slots are filled in the scattered order 21, 42, 8, and so on, each step adding
    // 21 modulo 55, and each value is the difference of the previous two.
    for (int i = 1; i < 55; ++i) {
        ii = (ii + 21) % 55;
        sa[ii] = mk;
        mk = mj - mk;
        if (mk < 0) mk += M;
        mj = sa[ii];
    }
    // Four passes subtract from each slot the slot 31 places further on, wrapping within 1 to 55,
    // to stir the seeded table.
    for (int k = 0; k < 4; ++k)
        for (int i = 1; i < 56; ++i) {
            sa[i] -= sa[1 + (i + 30) % 55];
            if (sa[i] < 0) sa[i] += M;
        }
    // The two read indices start 21 apart and both wrap from 55 back to 1, so slot 0 is never read
    // after seeding.
    int a = 0, b = 21;
    std::vector<int64_t> out;
    for (int n = 0; n < count; ++n) {
        if (++a >= 56) a = 1;
        if (++b >= 56) b = 1;
        // Each output is the difference of the two slots and is written back into the first one,
        // so the table moves on with every draw.
        int64_t r = sa[a] - sa[b];
        if (r == M) r = M - 1;
        if (r < 0) r += M;
        sa[a] = r;
        out.push_back(r);
    }
    return out;
}

TEST(SeededRandomTest, MatchesTextbookSequenceAndMapsOutputs) {
    for (int seed : {0, 1, 7, 42, 123456}) {
        SeededRandom rng(seed);
        const auto ref = ReferenceSamples(seed, 200);
        // 200 draws go more than three times round the 55-slot table, so the recurrence is checked
        // well past the seeded values.
        for (int i = 0; i < 200; ++i) ASSERT_EQ(rng.Next(), ref[static_cast<size_t>(i)]) << "seed " << seed << " #" << i;
    }
    // Each call consumes one sample; Next(max) truncates the scaled double.
    SeededRandom a(42), b(42);
    const int64_t r0 = a.Next();
    // NextDouble scales one raw sample by 1/M, so its value follows from the first raw draw of an
    // identically seeded generator.
    EXPECT_DOUBLE_EQ(b.NextDouble(), r0 * (1.0 / 2147483647.0));
    const int64_t r1 = a.Next();
    // Next(10) uses the second draw, scales it to [0, 1), multiplies by 10 and truncates, giving 0
    // to 9.
    EXPECT_EQ(b.Next(10), static_cast<int>(r1 * (1.0 / 2147483647.0) * 10));
    EXPECT_EQ(b.Next(0), 0);
    EXPECT_THROW(b.Next(-1), std::invalid_argument);
    // Negative seeds use the magnitude; the smallest int does not overflow.
    EXPECT_EQ(SeededRandom(-42).Next(), SeededRandom(42).Next());
    SeededRandom extreme(INT32_MIN);
    EXPECT_GE(extreme.Next(), 0);
}

TEST(CityGeneratorTest, SameSeedSameCityOtherSeedDiffers) {
    const CompiledCity a = CityGenerator::Generate(FlythroughSpec());
    const CompiledCity b = CityGenerator::Generate(FlythroughSpec());
    EXPECT_EQ(Fingerprint(a), Fingerprint(b));
    CitySpec other = FlythroughSpec();
    other.Seed = 43;
    // Changing only the seed must change at least one hashed byte.
    EXPECT_NE(Fingerprint(CityGenerator::Generate(other)), Fingerprint(a));
}

TEST(CityGeneratorTest, FlythroughCityFacts) {
    const CompiledCity c = CityGenerator::Generate(FlythroughSpec());
    // These counts hold exactly for the flythrough seed; a change in the order or number of random
    // draws shows up here.
    EXPECT_EQ(c.Buildings.size(), 404u);
    EXPECT_EQ(c.Meshes.size(), c.Buildings.size());
    ASSERT_EQ(c.Billboards.size(), 5u);
    const float expectedX[5] = {-4, 4, -4, -12, 12};
    for (int k = 0; k < 5; ++k) {
        const BillboardDef& b = c.Billboards[static_cast<size_t>(k)];
        EXPECT_EQ(b.Index, k);
        EXPECT_FLOAT_EQ(b.X, expectedX[k]) << k;
        // Each billboard triggers 14 units before its own Z, and its width is 1.7777778 times its
        // height.
        EXPECT_FLOAT_EQ(b.TriggerZ, b.Z - 14.0f);
        EXPECT_FLOAT_EQ(b.Height, b.Width / 1.7777778f);
        EXPECT_LE(b.Width, 5.5f);
        EXPECT_EQ(b.NormalZ, -1.0f);
        EXPECT_EQ(b.ApproachSeconds, 3.0f);
        EXPECT_EQ(b.HoldSeconds, 8.0f);
        EXPECT_EQ(b.DepartSeconds, 2.0f);
    }
    EXPECT_FLOAT_EQ(c.Width, 80.0f);
    EXPECT_FLOAT_EQ(c.Length, 400.0f);
    EXPECT_EQ(c.ChunkColumns, 3);
    EXPECT_EQ(c.ChunkRows, 9);
    // Chunks form a full grid: 3 columns by 9 rows gives 27.
    EXPECT_EQ(c.Chunks.size(), 27u);
    EXPECT_EQ(c.Route.Count, 36);
    EXPECT_NEAR(c.Route.TotalLength, 496.0f, 1.0f);
    ASSERT_EQ(c.Lanes.size(), 3u);
    EXPECT_EQ(c.Lanes[0].Vehicles.size(), 5u);
    EXPECT_EQ(c.Lanes[1].Vehicles.size(), 5u);
    EXPECT_EQ(c.Lanes[2].Vehicles.size(), 3u);
    EXPECT_EQ(c.Lanes[2].Y, 12.0f);
    // The palette is compared as a pointer, so the city must share the default palette object
    // rather than hold a copy of it.
    EXPECT_EQ(c.Palette, CityColorPalette::Default());
}

TEST(CityGeneratorTest, InvariantsHoldForSeveralSpecs) {
    for (int seed : {1, 42, 99}) {
        for (int cols : {3, 10, 13}) {
            CitySpec s = FlythroughSpec();
            s.Seed = seed;
            s.Columns = cols;
            s.Rows = 23;
            const CompiledCity c = CityGenerator::Generate(s);
            // p is the grid pitch: one plot plus one street.
            const float p = s.PlotSize + s.StreetWidth;
            std::vector<int> seen(c.Buildings.size(), 0);
            for (size_t ci = 0; ci < c.Chunks.size(); ++ci)
                for (int bi : c.Chunks[ci].BuildingIndices) {
                    ++seen[static_cast<size_t>(bi)];
                    EXPECT_EQ(c.Buildings[static_cast<size_t>(bi)].ChunkIndex, static_cast<int>(ci));
                }
            for (int n : seen) EXPECT_EQ(n, 1);
            for (const BuildingDef& b : c.Buildings) {
                // Buildings stay inside the city's width, with a small allowance for float error.
                EXPECT_LE(std::fabs(b.X) + b.Width / 2, c.Width / 2 + 1e-3f);
                // Widths run from 60 percent of a plot up to a whole plot, and heights may exceed
                // MaxHeight by up to 30 percent.
                EXPECT_GE(b.Width, 0.6f * s.PlotSize - 1e-4f);
                EXPECT_LE(b.Width, s.PlotSize + 1e-4f);
                EXPECT_GE(b.Height, s.MinHeight);
                EXPECT_LE(b.Height, 1.3f * s.MaxHeight);
                // Plot centres lie on the grid.
                const float col = (b.X + c.Width / 2) / p - 0.5f;
                EXPECT_NEAR(col, std::round(col), 1e-4f);
                // Every building taller than 80 percent of MaxHeight must have style 2.
                if (b.Height > 0.8f * s.MaxHeight) { EXPECT_EQ(b.Style, 2); }
            }
            EXPECT_GE(c.Route.Count, 4);
            EXPECT_GT(c.Route.TotalLength, 0.0f);
            for (const auto& lane : c.Lanes)
                for (const auto& v : lane.Vehicles) {
                    // Vehicle positions lie along the city, from 0 up to its length.
                    EXPECT_GE(v.Position, 0.0f);
                    EXPECT_LE(v.Position, c.Length);
                }
        }
    }
}

TEST(CityGeneratorTest, BuildProbabilityExtremesAndNoBillboards) {
    CitySpec all = FlythroughSpec();
    all.BuildProbability = 1.0f;
    // With probability 1 every plot of the flythrough grid gets a building, 500 in all.
    EXPECT_EQ(CityGenerator::Generate(all).Buildings.size(), 500u);
    CitySpec none = FlythroughSpec();
    none.BuildProbability = 0.0f;
    const CompiledCity empty = CityGenerator::Generate(none);
    EXPECT_TRUE(empty.Buildings.empty());
    EXPECT_TRUE(empty.Billboards.empty()); // nothing to stand on
    CitySpec zero = FlythroughSpec();
    // A negative count is treated like zero rather than rejected.
    zero.BillboardCount = -3;
    EXPECT_TRUE(CityGenerator::Generate(zero).Billboards.empty());
}

TEST(CityGeneratorTest, InvalidDescriptionFailsWithClearError) {
    // Each bad spec must throw std::invalid_argument with the offending field's name in its
    // message; accepting the spec counts as a failure.
    auto expectError = [](CitySpec s, const char* what) {
        try {
            CityGenerator::Generate(s);
            ADD_FAILURE() << "accepted: " << what;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(what), std::string::npos) << e.what();
        }
    };
    CitySpec s = FlythroughSpec();
    s.Rows = 1;
    expectError(s, "Rows");
    s = FlythroughSpec();
    s.Columns = 1;
    expectError(s, "Columns");
    s = FlythroughSpec();
    s.MinHeight = 30.0f;
    s.MaxHeight = 10.0f;
    expectError(s, "MinHeight");
    s = FlythroughSpec();
    // NaN is included because any ordered comparison with NaN is false, so a check built only from
    // < and > would let it through.
    s.PlotSize = std::nanf("");
    expectError(s, "PlotSize");
    s = FlythroughSpec();
    // A fresh palette is made so that clearing its neon colors leaves the shared default
    // untouched.
    s.Palette = std::make_shared<CityColorPalette>();
    s.Palette->NeonColors.clear();
    expectError(s, "NeonColors");
    // One column is fine without billboards.
    s = FlythroughSpec();
    s.Columns = 1;
    s.BillboardCount = 0;
    EXPECT_NO_THROW(CityGenerator::Generate(s));
}

TEST(CityModelTest, DefaultsShareThePaletteAndAreSafeToRead) {
    CitySpec spec;
    EXPECT_EQ(spec.Palette, CityColorPalette::Default());
    CompiledCity city;
    EXPECT_EQ(city.Palette, CityColorPalette::Default());
    EXPECT_TRUE(city.Buildings.empty());
    EXPECT_EQ(city.Route.Count, 0);
    const Vec3f p = city.Route.SamplePosition(0.5f); // an empty route samples a fixed point
    EXPECT_EQ(p.X, 0.0f);
    EXPECT_EQ(p.Z, 0.0f);
    // An empty route points forward along +Z.
    const Vec3f f = city.Route.SampleForward(0.5f);
    EXPECT_EQ(f.Z, 1.0f);
    BillboardDef b;
    EXPECT_EQ(b.ApproachSeconds, 3.0f);
    EXPECT_EQ(b.HoldSeconds, 8.0f);
    EXPECT_EQ(b.DepartSeconds, 2.0f);
    EXPECT_EQ(b.Width, 0.0f);
}

} // namespace

} // namespace CityGeneratorTestFile
