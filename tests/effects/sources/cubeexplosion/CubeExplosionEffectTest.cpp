// Cube explosion: cycle timing and seeding, the generator's draw count, debris spawning
// and ageing, step clamping, the cube meshes, background, flash and hostile records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "support/SourceEffectTestContext.h"
#include "effects/sources/cubeexplosion/CubeExplosionEffect.h"
#include "core/json/SceneJson.h"
#include "core/json/TimelineJsonContext.h"
#include "support/TestNumbers.h"

namespace CubeExplosionEffectTestFile {

using Orvanti::Core::Effects::Params::CubeExplosionParams;
using Orvanti::Core::Effects::Params::MakeParams;
using Orvanti::Effects::Sources::CubeExplosionEffect;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Tests::SourceContext;
using Orvanti::Tests::UnsetFrameParams;

namespace {
using TestNumbers::kNaN;
using TestNumbers::kInf;

// Independent xorshift32, advanced `draws` times from the cycle seed.
uint32_t StateAfterDraws(int cycle, int draws) {
    // The seed is (cycle + 1) times the constant, wrapping in 32 bits; the + 1 keeps cycle 0 from
    // seeding with 0, from which this xorshift would only ever return 0.
    uint32_t s = static_cast<uint32_t>(cycle + 1) * 0x9E3779B1u;
    // One pass is one draw, so draws = 0 returns the bare seed, which is the state expected before
    // any random draw of a cycle.
    for (int i = 0; i < draws; ++i) {
        // The 13, 17, 5 shifts in this order must match the effect's generator exactly, or every
        // RngState comparison below drifts from the first draw.
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
    }
    return s;
}

// Calls Advance once per time, in the order given, with the same record, so a test can run an
// effect through a history before comparing it.
void Feed(CubeExplosionEffect& e, const CubeExplosionParams& p, std::initializer_list<float> times) {
    for (float t : times) e.Advance(p, t);
}
} // namespace

// Reading ignores key case and unknown keys and keeps out-of-range values as written; writing
// emits a fixed set of camelCased keys that reads back equal.
TEST(CubeExplosionParamsTest, BindsSixtyCamelCasedKeysWithDefaultsAndKeepsValuesUnchecked) {
    using namespace Orvanti::Sequencing::Timeline;
    EXPECT_TRUE(*ReadRecordText<CubeExplosionParams>("{}", "test") == CubeExplosionParams::Default());
    // "FRACTUREGRID" still binds to FractureGrid, "unknown" is skipped without failing the read,
    // and the negative counts stay negative.
    const auto read = ReadRecordText<CubeExplosionParams>(
        R"({"FRACTUREGRID": 20, "debrisPerChunk": -3, "fogEnd": -5, "loop": false, "unknown": 1})", "test");
    CubeExplosionParams expected;
    expected.FractureGrid = 20;
    expected.DebrisPerChunk = -3;
    expected.FogEnd = -5.0f;
    expected.Loop = false;
    EXPECT_TRUE(*read == expected);

    const json::object written = WriteRecord(expected);
    // The written object has exactly 60 keys in a fixed order, beginning with buildupDuration and
    // ending with fogEnd.
    ASSERT_EQ(written.size(), 60u);
    EXPECT_EQ(std::string(written.begin()->key()), "buildupDuration");
    EXPECT_EQ(std::string((written.end() - 1)->key()), "fogEnd");
    EXPECT_TRUE(written.contains("debrisExplosionStr"));
    EXPECT_TRUE(written.contains("bgR"));
    EXPECT_TRUE(*ReadRecord<CubeExplosionParams>(json::value(written)) == expected);

    // Record equality counts two NaN fields as equal, unlike float ==, so a record holding NaN
    // still compares equal to a copy of itself.
    CubeExplosionParams a, b;
    a.Gravity = b.Gravity = kNaN;
    EXPECT_TRUE(a == b);
    b.FogStart = 13.0f;
    EXPECT_FALSE(a == b);
}

TEST(CubeExplosionEffectTest, CycleIndexExplosionAndSeedFollowTheCycleLength) {
    struct Case {
        const char* name;
        float buildup, simulation, rest;
        bool loop;
        float t;
        int cycle;
        bool exploded;
    };
    // Defaults: cycle 1.4 + 6.5 + 1.6 = 9.5 s; a cycle below 0.1 s counts as 0.1 s.
    const Case cases[] = {
        {"start", 1.4f, 6.5f, 1.6f, true, 0.0f, 0, false},
        {"just before the explosion", 1.4f, 6.5f, 1.6f, true, 1.39f, 0, false},
        {"at the explosion", 1.4f, 6.5f, 1.6f, true, 1.4f, 0, true},
        {"second cycle", 1.4f, 6.5f, 1.6f, true, 9.6f, 1, false},
        {"second cycle exploded", 1.4f, 6.5f, 1.6f, true, 11.0f, 1, true},
        {"loop off stays in cycle 0", 1.4f, 6.5f, 1.6f, false, 100.0f, 0, true},
        {"rest ignored without loop", 1.4f, 6.5f, 100.0f, false, 8.0f, 0, true},
        {"short cycle raised to 0.1 s", 0.0f, 0.0f, 0.0f, true, 0.25f, 2, true},
    };
    // Worked cases: in cycle 1, 9.6 s lies 0.1 s into the cycle, before the 1.4 s build-up; 11.0 s
    // lies 1.5 s in, so it has exploded. With all durations 0 the cycle is 0.1 s, and 0.25 s falls
    // in cycle 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CubeExplosionParams p;
        p.BuildupDuration = c.buildup;
        p.SimulationDuration = c.simulation;
        p.LoopRestDuration = c.rest;
        p.Loop = c.loop;
        CubeExplosionEffect e;
        e.Advance(p, c.t);
        EXPECT_EQ(e.CycleIndex(), c.cycle);
        EXPECT_EQ(e.Exploded(), c.exploded);
        // Before the explosion nothing has been drawn, so the state must equal the bare seed of
        // that cycle.
        if (!c.exploded) { EXPECT_EQ(e.RngState(), StateAfterDraws(c.cycle, 0)); }
    }
    // The seed wraps around in 32 bits: (2 + 1) × 0x9E3779B1 = 0x1DAA66D13.
    CubeExplosionEffect e;
    // 19.5 s is 0.5 s into cycle 2, before its build-up ends, so the state is still the seed for
    // cycle 2.
    e.Advance(CubeExplosionParams{}, 2 * 9.5f + 0.5f);
    EXPECT_EQ(e.RngState(), 0xDAA66D13u);
}

TEST(CubeExplosionEffectTest, ExplosionDrawsInTheDocumentedCount) {
    struct Case {
        int grid, perChunk, draws;
    };
    // 4 draws per chunk (variance + angular), 15 per debris piece; the centre chunk of an
    // odd grid sits exactly on the hero centre on a first frame and draws 3 more.
    const Case cases[] = {
        {4, 7, 64 * 4 + 448 * 15},
        {3, 7, 27 * 4 + 3 + 27 * 7 * 15},
        {1, 0, 1 * 4 + 3},
        {8, 7, 512 * 4 + 2048 * 15},
    };
    // Grid 4 gives 64 chunks and 64 × 7 = 448 pieces. Grid 8 asks for 512 × 7 = 3584 pieces, but
    // only 2048 are drawn. Grid 1 with no debris draws 4 + 3 = 7 times.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid);
        CubeExplosionParams p;
        p.FractureGrid = c.grid;
        p.DebrisPerChunk = c.perChunk;
        CubeExplosionEffect e;
        // At 2.0 s the first call already lies past the 1.4 s build-up, so this single frame both
        // explodes and spawns the debris.
        e.Advance(p, 2.0f);
        EXPECT_EQ(e.RngState(), StateAfterDraws(0, c.draws));
    }
}

TEST(CubeExplosionEffectTest, DebrisFillsThePoolInChunkOrder) {
    struct Case {
        int grid, perChunk, chunks, debris;
    };
    // Grids of 0 or less give one chunk and grid 9 gives the same 512 as grid 8. A per-chunk count
    // of 0 or less spawns nothing. A huge count fills the 2048-piece pool from the first chunk
    // alone.
    const Case cases[] = {
        {4, 7, 64, 448}, {8, 7, 512, 2048}, {0, 7, 1, 7}, {-5, 7, 1, 7}, {9, 1, 512, 512},
        {4, 0, 64, 0},   {4, -3, 64, 0},    {2, 1000000000, 8, 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.grid << " " << c.perChunk);
        CubeExplosionParams p;
        p.FractureGrid = c.grid;
        p.DebrisPerChunk = c.perChunk;
        CubeExplosionEffect e;
        // 1.5 s is past the 1.4 s build-up, and this is the first frame, so the pieces sit where
        // they spawned.
        e.Advance(p, 1.5f); // first frame past the build-up: plain grid, step 0, nothing moves
        ASSERT_EQ(e.ChunkCount(), c.chunks);
        ASSERT_EQ(e.DebrisCount(), c.debris);
        // Each piece lies within a quarter chunk edge of its parent, so the nearest chunk
        // is the parent: pieces come in slot order, perChunk per chunk until the pool is full.
        const auto& ch = e.Chunks();
        const auto& d = e.Debris();
        // The max with 1 only guards the k / per division when the per-chunk count is 0 or less;
        // the piece loop never runs then.
        const int per = std::max(1, std::min(c.perChunk, 2048));
        for (int k = 0; k < e.DebrisCount(); ++k) {
            int nearest = 0;
            float best = kInf;
            for (int i = 0; i < e.ChunkCount(); ++i) {
                const float dx = d.X[k] - ch.X[i], dy = d.Y[k] - ch.Y[i], dz = d.Z[k] - ch.Z[i];
                const float d2 = dx * dx + dy * dy + dz * dz;
                // The strict < keeps the lowest chunk index when two chunks are equally near.
                if (d2 < best) best = d2, nearest = i;
            }
            // For example, with 7 per chunk piece 15 belongs to chunk 2. With the huge count per
            // is 2048, so every piece maps to chunk 0.
            ASSERT_EQ(nearest, k / per) << "piece " << k;
            // Lifetimes lie in 0.6 to 1.0 of DebrisLifetime and half sizes in half the min to half
            // the max size; the 0.9999 and 1.0001 factors leave room for float rounding.
            EXPECT_GE(d.Extra[k], 0.6f * p.DebrisLifetime * 0.9999f);
            EXPECT_LE(d.Extra[k], 1.0f * p.DebrisLifetime);
            EXPECT_GE(d.Half[k], 0.5f * p.DebrisSizeMin * 0.9999f);
            EXPECT_LE(d.Half[k], 0.5f * p.DebrisSizeMax * 1.0001f);
        }
    }
}

TEST(CubeExplosionEffectTest, StepIsClampedAndNeverRunsBackwards) {
    const CubeExplosionParams p;
    struct Case {
        const char* name;
        std::vector<float> times;
        float step; // total simulated seconds after the explosion frame
    };
    const Case cases[] = {
        {"half a second becomes 0.08 s", {1.5f, 2.0f}, 0.08f},
        {"earlier time steps 0", {1.5f, 2.0f, 1.9f}, 0.08f},
        {"small steps add up", {1.5f, 1.5625f}, 0.0625f},
        {"NaN time steps 0", {1.5f, kNaN}, 0.0f},
    };
    // Each level falls linearly with simulated time after the explosion frame at 1.5 s. A step of
    // 0.08 s gives flash 1.3 − 0.224 = 1.076, shake 0.792 and an orbit angle of 0.004.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CubeExplosionEffect e;
        for (float t : c.times) e.Advance(p, t);
        EXPECT_EQ(e.CycleIndex(), 0);
        EXPECT_FLOAT_EQ(e.FlashLevel(), 1.3f - c.step * 2.8f);
        EXPECT_FLOAT_EQ(e.ShakeLevel(), 1.0f - c.step * 2.6f);
        EXPECT_FLOAT_EQ(e.GlowLevel(), 1.0f - c.step / 1.1f);
        EXPECT_FLOAT_EQ(e.OrbitAngle(), c.step * 0.05f);
    }
    // Levels stop at 0; a negative flash stays as it is.
    CubeExplosionParams neg;
    neg.FlashIntensity = -0.5f;
    CubeExplosionEffect e;
    e.Advance(neg, 1.5f);
    // Sixty 0.08 s steps simulate 4.8 s, long past the 1 / 2.6 s that empties the shake and the
    // 1.1 s that empties the glow, so both must have stopped at 0 rather than gone negative.
    for (int i = 1; i <= 60; ++i) e.Advance(neg, 1.5f + 0.08f * static_cast<float>(i));
    EXPECT_EQ(e.FlashLevel(), -0.5f);
    EXPECT_EQ(e.ShakeLevel(), 0.0f);
    EXPECT_EQ(e.GlowLevel(), 0.0f);
}

TEST(CubeExplosionEffectTest, LoopOffKeepsThePiecesWhenTimeGoesBack) {
    CubeExplosionParams p;
    p.Loop = false;
    CubeExplosionEffect e;
    // Frames every 0.05 s from 0 to 2.0 s carry the effect past the 1.4 s explosion.
    for (int i = 0; i <= 40; ++i) e.Advance(p, 0.05f * static_cast<float>(i));
    ASSERT_TRUE(e.Exploded());
    const std::vector<float> y = e.Chunks().Y;
    const int debris = e.DebrisCount();
    // Jumping back to 0 s with looping off counts as a step of 0 within cycle 0, so no state is
    // rebuilt.
    e.Advance(p, 0.0f);
    EXPECT_TRUE(e.Exploded());
    EXPECT_EQ(e.DebrisCount(), debris);
    EXPECT_EQ(e.Chunks().Y, y); // step 0: nothing moved, no new hero cube
}

TEST(CubeExplosionEffectTest, CycleIsAFunctionOfItsOwnFramesOnly) {
    const CubeExplosionParams p;
    CubeExplosionEffect fresh, used;
    // `used` runs through cycle 0 first, while `fresh` first sees 9.5 s, the start of cycle 1.
    // Exact array equality below shows that nothing from cycle 0 survives into cycle 1.
    Feed(used, p, {0.5f, 2.0f, 3.0f, 5.0f, 9.0f});
    // Both effects receive the identical accumulated float times, so rounding in t cannot make
    // them differ.
    for (float t = 9.5f; t < 14.0f; t += 1.0f / 30.0f) {
        fresh.Advance(p, t);
        used.Advance(p, t);
    }
    EXPECT_EQ(fresh.CycleIndex(), 1);
    EXPECT_EQ(fresh.ChunkCount(), used.ChunkCount());
    ASSERT_EQ(fresh.DebrisCount(), used.DebrisCount());
    EXPECT_EQ(fresh.Chunks().X, used.Chunks().X);
    EXPECT_EQ(fresh.Chunks().VY, used.Chunks().VY);
    EXPECT_EQ(fresh.Chunks().RZ, used.Chunks().RZ);
    EXPECT_EQ(fresh.Debris().Z, used.Debris().Z);
    EXPECT_EQ(fresh.Debris().Extra, used.Debris().Extra);
}

TEST(CubeExplosionEffectTest, PiecesSettleOnTheFloorAndDebrisDiesOut) {
    CubeExplosionParams p;
    // 512 × 7 = 3584 requested pieces cap at 2048, which the peak check confirms.
    p.FractureGrid = 8; // 512 chunks, all-pairs contacts, full debris pool
    CubeExplosionEffect e;
    int peak = 0;
    // Stops at 9.4 s, just before the next cycle starts at 9.5 s, so the end state belongs to
    // cycle 0.
    for (float t = 0.0f; t < 9.4f; t += 1.0f / 60.0f) {
        e.Advance(p, t);
        peak = std::max(peak, e.DebrisCount());
        // Debris never collide, so nothing moves them after the floor rule (chunk contacts
        // run after it and may press a chunk into the floor for a step).
        const auto& d = e.Debris();
        for (int i = 0; i < e.DebrisCount(); ++i) {
            ASSERT_GE(d.Y[i], p.FloorY + d.Half[i] - 1e-4f) << t;
            ASSERT_GT(d.Extra[i], 0.0f);
        }
    }
    EXPECT_EQ(peak, 2048);
    const auto& c = e.Chunks();
    // Each chunk must end lower than two full edges above the floor, so it has come down rather
    // than floating.
    for (int i = 0; i < e.ChunkCount(); ++i) EXPECT_LT(c.Y[i], p.FloorY + 4.0f * c.Half[i]) << "chunk " << i;
    EXPECT_EQ(e.DebrisCount(), 0); // every piece lives at most 4.5 s
}

TEST(CubeExplosionEffectTest, CubesAreClosedFlatShadedAndWoundOutward) {
    CubeExplosionParams p;
    p.FractureGrid = 2;
    CubeExplosionEffect e;
    e.Advance(p, 1.5f); // debris carry random angles
    // Only x and y are shifted by the camera; the depth check uses the piece's own z.
    const float camX = 0.3f, camY = -0.2f;
    const int count = e.BuildDebrisMesh(p, camX, camY);
    // 2 × 2 × 2 = 8 chunks with 7 pieces each gives 56 cubes, each of 6 faces × 2 triangles × 3
    // vertices = 36.
    ASSERT_EQ(count, 8 * 7 * 36);
    const auto &X = e.MeshX(), &Y = e.MeshY(), &Z = e.MeshZ(), &NX = e.MeshNX(), &NY = e.MeshNY(), &NZ = e.MeshNZ();
    const auto& d = e.Debris();
    for (int piece = 0; piece < e.DebrisCount(); ++piece) {
        const float cx = d.X[piece] - camX, cy = d.Y[piece] - camY, cz = d.Z[piece], h = d.Half[piece];
        for (int v = piece * 36; v < piece * 36 + 36; v += 3) {
            const float nx = NX[v], ny = NY[v], nz = NZ[v];
            ASSERT_NEAR(nx * nx + ny * ny + nz * nz, 1.0f, 1e-4f);
            for (int k = v; k < v + 3; ++k) {
                EXPECT_EQ(NX[k], nx); // flat shading
                // The vertex's offset from the piece centre, projected onto the face normal,
                // equals the half size, so the vertex lies on that face's plane.
                EXPECT_NEAR((X[k] - cx) * nx + (Y[k] - cy) * ny + (Z[k] - cz) * nz, h, 1e-4f); // on its face
            }
            const float ax = X[v + 1] - X[v], ay = Y[v + 1] - Y[v], az = Z[v + 1] - Z[v];
            const float bx = X[v + 2] - X[v], by = Y[v + 2] - Y[v], bz = Z[v + 2] - Z[v];
            // The cross product of the two triangle edges must point along the face normal.
            const float wx = ay * bz - az * by, wy = az * bx - ax * bz, wz = ax * by - ay * bx;
            EXPECT_GT(wx * nx + wy * ny + wz * nz, 0.0f) << "counter-clockwise from outside";
        }
    }
}

TEST(CubeExplosionEffectTest, ChunksWhollyBehindTheNearLimitAreSkipped) {
    struct Case {
        float z;
        int vertices;
    };
    for (const Case c : {Case{0.1f, 36}, Case{0.0f, 36}, Case{-0.01f, 0}}) {
        CubeExplosionParams p;
        p.FractureGrid = 1;
        p.HeroCubeSize = 0.2f; // half 0.1: drawn while z ≥ 0.2 − 0.2
        p.HeroCubeZ = c.z;
        CubeExplosionEffect e;
        // At time 0 the build-up is still running, so there is exactly one chunk, the hero cube;
        // 36 vertices mean it was drawn and 0 mean it was skipped.
        e.Advance(p, 0.0f);
        EXPECT_EQ(e.BuildChunkMesh(0.0f, 0.0f), c.vertices) << c.z;
    }
    CubeExplosionEffect e;
    // The floor is one quad of two triangles.
    EXPECT_EQ(e.BuildFloor(CubeExplosionParams{}, 0.0f, 0.0f), 6);
    EXPECT_EQ(e.MeshX()[0], -45.0f); // half width max(40, 1.5 × 30)
    EXPECT_EQ(e.MeshZ()[2], 40.0f);  // far edge FogEnd + 10
}

TEST(CubeExplosionEffectTest, BackgroundFlashAndBrightnessBoost) {
    // 0.035 × 255 = 8.925 becomes 9, so channels are rounded rather than truncated. NaN and −1
    // become 0, and 2.0 is clamped to 255.
    EXPECT_EQ(CubeExplosionEffect::ToArgb(0.035f, 0.04f, 0.06f), 0xFF090A0Fu);
    EXPECT_EQ(CubeExplosionEffect::ToArgb(kNaN, 2.0f, -1.0f), 0xFF00FF00u);

    FrameBuffer frame(160, 90);
    const auto defaults = MakeParams(CubeExplosionParams{});
    CubeExplosionEffect e;
    e.Render(
        SourceContext({.Time = 0.0f, .Params = defaults, .Layered = true, .ClipLocal = kNaN}, UnsetFrameParams::None),
        frame);
    EXPECT_EQ(frame.Pixels[0], 0xFF090A0Fu) << "opaque background even in a layer";
    // Samples the middle pixel, where the hero cube is drawn, and the middle of the bottom row,
    // which shows the floor.
    const uint32_t cube = frame.Pixels[45 * 160 + 80];
    const uint32_t floor = frame.Pixels[89 * 160 + 80];
    EXPECT_NE(cube, 0xFF090A0Fu);
    EXPECT_NE(floor, 0xFF090A0Fu);

    CubeExplosionEffect boosted;
    // A context flash of 1 brightens the cube, whose red channel must rise, while the floor pixel
    // must stay exactly as before.
    boosted.Render(SourceContext({.Time = 0.0f, .Params = defaults, .Flash = 1.0f}, UnsetFrameParams::None), frame);
    EXPECT_EQ(frame.Pixels[89 * 160 + 80], floor) << "the floor gets no boost";
    EXPECT_GT(frame.Pixels[45 * 160 + 80] & 0xFF0000u, cube & 0xFF0000u);

    CubeExplosionEffect exploding;
    // The render at 1.5 s is the explosion frame with zero step, so the flash level is the full
    // 1.3.
    exploding.Render(SourceContext({.Time = 1.5f, .Params = defaults}, UnsetFrameParams::None),
                     frame); // flash level 1.3: all white
    for (uint32_t px : frame.Pixels) ASSERT_EQ(px, 0xFFFFFFFFu);
    exploding.Render(SourceContext({.Time = 1.58f, .Params = defaults}, UnsetFrameParams::None),
                     frame); // 1.3 − 0.08 × 2.8 > 1
    EXPECT_EQ(frame.Pixels[0], 0xFFFFFFFFu);
    exploding.Render(SourceContext({.Time = 1.66f, .Params = defaults}, UnsetFrameParams::None),
                     frame); // 0.852: no longer white
    EXPECT_NE(frame.Pixels[0], 0xFFFFFFFFu);
}

TEST(CubeExplosionEffectTest, FlashAddsTruncatedLevelToEveryChannel) {
    struct Case {
        float level;
        uint32_t expected;
    };
    // The level times 255 is truncated and added to each colour channel with a ceiling of 255. At
    // 0.5 that is 127, so 0x10 + 0x7F = 0x8F, and alpha becomes 0xFF. Negative or NaN levels
    // change nothing.
    const Case cases[] = {
        {0.003f, 0x10102030u}, // 0.765 truncates to 0: untouched, alpha too
        {0.5f, 0xFF8F9FAFu},   // + 127
        {1.0f, 0xFFFFFFFFu},
        {-1.0f, 0x10102030u},
        {kNaN, 0x10102030u},
    };
    for (const Case& c : cases) {
        FrameBuffer frame(3, 1);
        std::fill(frame.Pixels.begin(), frame.Pixels.end(), 0x10102030u);
        CubeExplosionEffect::ApplyFlash(frame, c.level);
        EXPECT_EQ(frame.Pixels[2], c.expected) << c.level;
    }
}

TEST(CubeExplosionEffectTest, HostileRecordsAndSizeChangesNeverFail) {
    auto with = [](auto set) {
        CubeExplosionParams p;
        set(p);
        return p;
    };
    const CubeExplosionParams records[] = {
        with([](auto& p) { p.BuildupDuration = kNaN; }),
        with([](auto& p) { p.SimulationDuration = kInf, p.Loop = true; }),
        with([](auto& p) { p.HeroCubeSize = kInf; }),
        with([](auto& p) { p.HeroCubeSize = 0.0f, p.FractureGrid = 8; }),
        with([](auto& p) { p.HeroCubeZ = kNaN; }),
        with([](auto& p) { p.FogEnd = kNaN, p.FogStart = kInf; }),
        with([](auto& p) { p.CameraFovDegrees = 180.0f, p.Gravity = -1e30f; }),
        with([](auto& p) { p.DebrisSizeMax = 1e20f, p.DebrisLifetime = kInf, p.DebrisFadeTime = kNaN; }),
        with([](auto& p) { p.ExplosionStrength = 1e30f, p.LinearDamping = -1e10f; }),
        with([](auto& p) { p.GlowDuration = 0.0f, p.FlashDecay = kNaN, p.CameraShakeAmount = kInf; }),
    };
    for (const auto& p : records) {
        CubeExplosionEffect e;
        FrameBuffer small(64, 36), big(96, 54);
        const auto params = MakeParams(p);
        // Each time is rendered into both sizes in turn. A width of 96 after every pair shows the
        // rasterizer follows the most recent target, even for NaN, infinite or huge times.
        for (float t : {0.0f, 1.0f, 1.5f, 2.0f, 3.0f, 1e9f, kNaN, -kInf}) {
            e.Render(SourceContext({.Time = t, .Params = params}, UnsetFrameParams::None), small);
            e.Render(SourceContext({.Time = t, .Params = params}, UnsetFrameParams::None), big);
            ASSERT_EQ(e.Rasterizer()->Width(), 96);
        }
        // However hostile the sizes, lifetimes or counts, the live debris never exceeds the pool
        // bound.
        EXPECT_LE(e.DebrisCount(), CubeExplosionEffect::MaxDebris);
    }
}

} // namespace CubeExplosionEffectTestFile
