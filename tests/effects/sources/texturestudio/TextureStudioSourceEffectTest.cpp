/*
 * Tests for the texture-studio source, which runs a texture program into a square texture and maps
 * it across the frame with scale, time-driven scroll and either wrapping or edge clamping. A slow
 * per-pixel Reference rebuilds the expected frame from the effect's own Texture() and
 * TextureEdge(), so each test renders through Render, reads the cached texture back and compares
 * whole frames. Other tests check that output is opaque, that the program reruns only when its
 * content changes, that a missing program or record falls back to the default program, and that
 * steady frames allocate nothing.
 */
#include "effects/sources/texturestudio/TextureStudioSourceEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "support/SourceEffectTestContext.h"
#include "support/HeapProbe.h"
#include "textures/TextureProgramRunner.h"
#include "support/TestNumbers.h"

namespace TextureStudioSourceEffectTestFile {

using namespace Orvanti::Effects::Sources;
using Orvanti::Core::Effects::Params::MakeParams;
using Orvanti::Core::Effects::Params::TextureStudioParams;
using Orvanti::Core::Textures::TextureStudio::TextureOp;
using Orvanti::Core::Textures::TextureStudio::TextureProgram;
using Orvanti::Core::Textures::TextureStudio::TextureProgramRunner;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Tests::SourceContext;
using Orvanti::Tests::UnsetFrameParams;

namespace {

using TestNumbers::kNaN;

// Builds a source context at the given frame time with clip-local time fixed at 0, so any change
// in output comes from Time.
void Render(TextureStudioSourceEffect& fx, const TextureStudioParams& p, FrameBuffer& fb, float time,
            bool layered = true) {
    fx.Render(SourceContext({.Time = time, .Params = MakeParams(p), .Layered = layered, .ClipLocal = 0.0f},
                            UnsetFrameParams::None),
              fb);
}

// Wraps an op list in a program of the given size with 2 layers. Each call makes a new list, so
// equal content lives in distinct arrays.
std::shared_ptr<const TextureProgram> Program(int size, std::vector<std::optional<TextureOp>> ops) {
    return std::make_shared<const TextureProgram>(
        TextureProgram{size, 2, 0, std::make_shared<const std::vector<std::optional<TextureOp>>>(std::move(ops))});
}

TextureOp Op(const char* name, const char* channel, float value) {
    TextureOp op;
    op.Op = name;
    op.Channel = channel;
    op.Value = value;
    return op;
}

// Converts float to int by truncation toward zero, saturating at the int range and giving 0 for
// NaN. The checks come first because casting an out-of-range float is undefined.
int TruncSat(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0f) return 2147483647;
    if (v <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int>(v);
}

// Slow reference: the mapping as stated, pixel by pixel.
std::vector<uint32_t> Reference(const std::vector<uint32_t>& tex, int E, int W, int H, const TextureStudioParams& p,
                                float t) {
    // Scale at or below 0.0001 counts as 1. NaN fails that test and stays NaN, which makes every
    // coordinate NaN and so reads texel 0.
    const float s = p.Scale <= 0.0001f ? 1.0f : p.Scale;
    // Texels per pixel: with E 256, W 200 and scale 0.5 the step is 2.56.
    const float stepX = static_cast<float>(E) / static_cast<float>(W) / s;
    const float stepY = static_cast<float>(E) / static_cast<float>(H) / s;
    std::vector<uint32_t> out(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int iu = TruncSat(static_cast<float>(x) * stepX + p.ScrollX * t);
            const int iv = TruncSat(static_cast<float>(y) * stepY + t * p.ScrollY);
            // Wrapping masks with E − 1, which relies on a power-of-two edge; -1 & 255 gives 255,
            // while clamping pins -1 to 0.
            const int tx = p.Tile ? (iu & (E - 1)) : std::clamp(iu, 0, E - 1);
            const int ty = p.Tile ? (iv & (E - 1)) : std::clamp(iv, 0, E - 1);
            // Alpha is forced to 255 whatever the texel holds.
            out[static_cast<size_t>(y) * W + x] = tex[static_cast<size_t>(ty) * E + tx] | 0xFF000000u;
        }
    return out;
}

} // namespace

TEST(TextureStudioSourceEffect, ScaleTwoShowsHalfTheTextureEachWay) {
    TextureStudioSourceEffect fx;
    FrameBuffer fb(1280, 720);
    const TextureStudioParams p{.Scale = 2};
    Render(fx, p, fb, 0.0f);
    ASSERT_EQ(fx.TextureEdge(), 256);
    const std::vector<uint32_t>& tex = fx.Texture();
    // 256 texels / 1280 columns / 2 = 0.1 texel per column; 256 / 720 / 2 per row.
    int maxTx = 0, maxTy = 0;
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; x += 3) {
            const int tx = static_cast<int>(static_cast<float>(x) * 0.1f);
            const int ty = static_cast<int>(static_cast<float>(y) * (256.0f / 720.0f / 2.0f));
            maxTx = std::max(maxTx, tx);
            maxTy = std::max(maxTy, ty);
            ASSERT_EQ(fb.Pixels[static_cast<size_t>(y) * 1280 + x], tex[static_cast<size_t>(ty) * 256 + tx] | 0xFF000000u)
                << x << "," << y;
        }
    // Column 1279 gives 127.9 and row 719 gives 719 × 256 / 1440 ≈ 127.8; both truncate to 127,
    // exactly half the texture each way.
    EXPECT_EQ(maxTx, 127);
    EXPECT_EQ(maxTy, 127);
    // The reference must also agree on every pixel, not just the sampled columns.
    EXPECT_EQ(Reference(tex, 256, 1280, 720, p, 0.0f), fb.Pixels);
}

TEST(TextureStudioSourceEffect, MappingMatchesTheReferenceForScrollWrapAndClamp) {
    constexpr int W = 200, H = 120;
    TextureStudioSourceEffect fx;
    FrameBuffer fb(W, H);
    struct Case { TextureStudioParams P; float T; };
    const Case cases[] = {
        {{}, 0.0f},
        {{.Scale = 0.5f, .ScrollX = 10, .ScrollY = 3}, 7.25f},
        {{.Scale = 3, .ScrollX = -40, .ScrollY = -17}, 2.0f},            // negative coordinates wrap
        {{.ScrollX = -0.5f, .ScrollY = 0.25f}, 1.0f},                    // (-1, 1) all land on texel 0
        {{.Scale = 1.5f, .ScrollX = 1000, .ScrollY = -1000, .Tile = false}, 1.0f}, // edge texels smeared
        {{.Scale = 2, .ScrollX = 30, .Tile = false}, 1.0f},
        {{.ScrollX = 1e30f, .ScrollY = kNaN}, 3.0f},                     // saturates, NaN reads texel 0
        {{.Scale = kNaN}, 0.0f},
    };
    // One effect serves every case, so the texture is built once and each case only remaps it.
    for (const Case& c : cases) {
        Render(fx, c.P, fb, c.T);
        ASSERT_EQ(fx.TextureEdge(), 256);
        EXPECT_EQ(Reference(fx.Texture(), 256, W, H, c.P, c.T), fb.Pixels)
            << "scale " << c.P.Scale << " scroll " << c.P.ScrollX << "," << c.P.ScrollY << " tile " << c.P.Tile;
    }

    // Past the far edge without wrapping, every column shows the last texel column.
    Render(fx, {.ScrollX = 1000, .Tile = false}, fb, 1.0f);
    for (int y = 0; y < H; ++y)
        for (int x = 1; x < W; ++x) ASSERT_EQ(fb.Pixels[static_cast<size_t>(y) * W + x], fb.Pixels[static_cast<size_t>(y) * W]);
    // Just left of the origin the truncation still reads texel 0, not the last one.
    Render(fx, {.ScrollX = -0.5f}, fb, 1.0f);
    // -0.5 truncates to 0; flooring would give -1, which wraps to texel 255.
    EXPECT_EQ(fb.Pixels[0], fx.Texture()[0] | 0xFF000000u);
}

TEST(TextureStudioSourceEffect, ScaleZeroOrNegativeCountsAsOne) {
    TextureStudioSourceEffect fx;
    FrameBuffer one(160, 90), other(160, 90);
    Render(fx, {.Scale = 1, .ScrollX = 5}, one, 2.0f);
    // 0.0001 sits exactly on the cutoff, so it also counts as one.
    for (float s : {0.0f, -2.0f, 0.0001f}) {
        Render(fx, {.Scale = s, .ScrollX = 5}, other, 2.0f);
        EXPECT_EQ(one.Pixels, other.Pixels) << s;
    }
}

TEST(TextureStudioSourceEffect, ScrollRepeatsAfterOneTextureWidth) {
    // 10 texels a second over a 256-texel texture: the same picture every 25.6 seconds.
    TextureStudioSourceEffect fx;
    FrameBuffer start(320, 180), later(320, 180), between(320, 180);
    const TextureStudioParams p{.ScrollX = 10};
    Render(fx, p, start, 0.0f);
    Render(fx, p, later, 25.6f);
    // 12.8 s is 128 texels in, half a width, so this frame must differ.
    Render(fx, p, between, 12.8f);
    EXPECT_EQ(start.Pixels, later.Pixels);
    EXPECT_NE(start.Pixels, between.Pixels);
    // The frame time drives the scroll, not the clip-local time.
    fx.Render(SourceContext({.Time = 12.8f, .Params = MakeParams(p), .Layered = true, .ClipLocal = 0.0f},
                            UnsetFrameParams::None),
              later);
    EXPECT_EQ(between.Pixels, later.Pixels);
}

TEST(TextureStudioSourceEffect, AlwaysOpaqueWhateverTheTexelsAlpha) {
    // Red 200 written, then the alpha channel cleared: every texel is transparent red.
    const auto transparentRed = Program(64, {Op("clear", "r", 200), Op("clear", "a", 0)});
    const auto nothing = Program(64, {});
    struct Case { std::shared_ptr<const TextureProgram> Program; uint32_t Expected; };
    // 200 is 0xC8 in the red byte, giving 0xFFC80000. An empty program leaves every texel zero,
    // which shows as opaque black.
    for (const Case& c : {Case{transparentRed, 0xFFC80000u}, Case{nothing, 0xFF000000u}}) {
        for (bool layered : {true, false}) {
            TextureStudioSourceEffect fx;
            FrameBuffer fb(96, 54);
            // The frame is prefilled with a transparent colour, so any pixel left unwritten,
            // layered or not, would fail the check.
            std::fill(fb.Pixels.begin(), fb.Pixels.end(), 0x00123456u);
            Render(fx, {.ScrollX = 3, .Program = c.Program}, fb, 1.0f, layered);
            ASSERT_EQ(fx.TextureEdge(), 64);
            // The texture itself keeps alpha 0; only the output is made opaque.
            for (uint32_t texel : fx.Texture()) ASSERT_EQ(texel >> 24, 0u);
            for (uint32_t p : fb.Pixels) ASSERT_EQ(p, c.Expected);
        }
    }
}

// ProgramRuns counts program executions. Caching follows program content, not the pointer or the
// layout and motion fields.
TEST(TextureStudioSourceEffect, ProgramRunsOnlyWhenItsContentChanges) {
    TextureStudioSourceEffect fx;
    FrameBuffer fb(128, 72);
    const auto red = Program(32, {Op("clear", "r", 200)});
    Render(fx, {.Program = red}, fb, 0.0f);
    ASSERT_EQ(fx.ProgramRuns(), 1);
    // Layout and motion never run it again.
    Render(fx, {.Scale = 4, .Program = red}, fb, 1.0f);
    Render(fx, {.ScrollX = 50, .ScrollY = -8, .Program = red}, fb, 2.0f);
    Render(fx, {.Tile = false, .Program = red}, fb, 3.0f);
    // Equal content in another array shares the cached texture.
    Render(fx, {.Program = Program(32, {Op("clear", "r", 200)})}, fb, 4.0f);
    EXPECT_EQ(fx.ProgramRuns(), 1);
    Render(fx, {.Program = Program(32, {Op("clear", "g", 200)})}, fb, 5.0f);
    EXPECT_EQ(fx.ProgramRuns(), 2);
    // Green 200 lands in the second byte as 0xFF00C800, showing the rerun texture reached the
    // frame.
    EXPECT_EQ(fb.Pixels[0], 0xFF00C800u);
}

TEST(TextureStudioSourceEffect, WithoutProgramOrRecordTheDefaultProgramShows) {
    // Runs the default program directly to get the texels that both fallbacks must match.
    const auto expected = TextureProgramRunner::RunSized(*TextureProgram::Default());
    FrameBuffer fb(64, 64);
    TextureStudioSourceEffect noProgram, noRecord;
    Render(noProgram, {}, fb, 0.0f);
    EXPECT_EQ(noProgram.Texture(), expected.Pixels);
    // Null params take the same fallback as a record without a program.
    noRecord.Render(SourceContext({.Time = 0.0f, .Params = nullptr}, UnsetFrameParams::None), fb);
    EXPECT_EQ(noRecord.Texture(), expected.Pixels);
    EXPECT_EQ(noRecord.TextureEdge(), expected.Size);
    EXPECT_EQ(Reference(expected.Pixels, expected.Size, 64, 64, TextureStudioParams{}, 0.0f), fb.Pixels);
}

TEST(TextureStudioSourceEffect, SteadyFramesAllocateNothing) {
    namespace Probe = Orvanti::Testing::HeapProbe;
    TextureStudioSourceEffect fx;
    FrameBuffer fb(320, 180);
    const auto params = MakeParams(TextureStudioParams{.ScrollX = 10, .ScrollY = 3});
    std::vector<Orvanti::Rendering::EffectContext> frames;
    for (int i = 0; i < 20; ++i)
        frames.push_back(SourceContext({.Time = i / 60.0f, .Params = params, .Layered = true, .ClipLocal = 0.0f},
                                       UnsetFrameParams::None));
    // The first frame builds the texture and any buffers outside the probe. The contexts are made
    // up front, so their allocations are not counted either.
    fx.Render(frames[0], fb);
    Probe::Start();
    for (int i = 1; i < 20; ++i) fx.Render(frames[static_cast<size_t>(i)], fb);
    Probe::Stop();
    // Nineteen later frames, each scrolled, must make no heap allocation.
    EXPECT_EQ(Probe::Count.load(), 0);
}

} // namespace TextureStudioSourceEffectTestFile
