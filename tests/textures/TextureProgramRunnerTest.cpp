/*
 * Checks how TextureProgramRunner turns a program into pixels. The output edge becomes a power of
 * two between 16 and 1024, the layer count and every layer index are clamped, op names match in
 * any case, and null or unknown ops are skipped. A run stops at kMaxOpsPerProgram ops, at a
 * per-program work bound, or when a scoped stop flag is raised, and each cut is reported on stderr
 * once per program. Channel and mode parsing, resampling, ContentHash and record equality are
 * checked alongside; alpha sits in the top byte of each pixel.
 */
#include "textures/TextureProgramRunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/StopRequest.h"
#include "textures/TextureOps.h"

namespace TextureProgramRunnerTestFile {

using namespace Orvanti::Core::Textures::TextureStudio;
namespace Records = Orvanti::Core::Records;

namespace {
// Builds an op with only its name set, so every other member keeps its default.
TextureOp Named(std::optional<std::string> name) {
    TextureOp op;
    op.Op = std::move(name);
    return op;
}
// A clear op writing value to one layer; the layer index lets the clamping test see which layer
// received it.
TextureOp ClearOp(float value, int layer = 0) {
    TextureOp op = Named("clear");
    op.Value = value;
    op.Layer = layer;
    return op;
}
// Wraps the ops in a fresh shared list; each call makes a new identity, which matters because
// programs compare their lists by pointer.
TextureOpList List(std::vector<std::optional<TextureOp>> ops) {
    return std::make_shared<const std::vector<std::optional<TextureOp>>>(std::move(ops));
}
// Arguments follow the member order Size, Layers, Output, Ops.
TextureProgram Program(int size, int layers, int output, TextureOpList ops) { return {size, layers, output, ops}; }
} // namespace

TEST(TextureProgramRunnerTest, EdgeFollowsSizeTable) {
    // Sizes at or below 16, negatives included, give 16; others round up to the next power of two,
    // e.g. 100 to 128, and anything past 1024, up to INT32_MAX, stays at 1024.
    const std::pair<int, int> cases[] = {{0, 16},    {16, 16},    {17, 32},    {100, 128}, {256, 256},
                                         {1000, 1024}, {1024, 1024}, {5000, 1024}, {-7, 16}, {INT32_MAX, 1024}};
    for (auto [size, edge] : cases) {
        const SizedPixels r = TextureProgramRunner::RunSized(Program(size, 1, 0, nullptr));
        EXPECT_EQ(r.Size, edge) << size;
        // With no ops every pixel is zero, and there are edge² of them, e.g. 32 × 32 for size 17.
        EXPECT_EQ(r.Pixels, std::vector<uint32_t>(size_t(edge) * size_t(edge), 0u)) << size;
    }
}

TEST(TextureProgramRunnerTest, LayerCountAndOutputAreClamped) {
    // Each layer i is cleared to grey 10 × (i + 1); the output picks one of them.
    auto marked = [] {
        std::vector<std::optional<TextureOp>> ops;
        for (int i = 0; i < 10; ++i) ops.push_back(ClearOp(float(10 * (i + 1)), i));
        return List(ops);
    };
    struct Case {
        int layers, output;
        uint32_t expected;
    };
    // Layer counts clamp so that 0 gives one layer and 20 gives eight, and output clamps into that
    // range; grey v reads as alpha 0xFF then v three times, e.g. 30 is 0xFF1E1E1E.
    const Case table[] = {
        {0, 0, 0xFF646464u},  // one layer: last clear (100) wins
        {20, 0, 0xFF0A0A0Au}, // eight layers: layer 0 keeps 10
        {20, 6, 0xFF464646u}, // layer 6 is a layer of its own: 70
        {20, 7, 0xFF646464u}, // layer 7 took clears for 7, 8, 9: 100
        {4, -3, 0xFF0A0A0Au}, // output −3 → layer 0
        {4, 7, 0xFF646464u},  // output 7 of 4 → layer 3, which took clears 3..9
        {4, 2, 0xFF1E1E1Eu},
    };
    for (const Case& c : table) {
        // marked() builds a fresh list for each case, since the same ops are reused under
        // different headers.
        const auto px = TextureProgramRunner::Run(Program(16, c.layers, c.output, marked()));
        EXPECT_EQ(px[0], c.expected) << c.layers << " / " << c.output;
    }
}

TEST(TextureProgramRunnerTest, NamesMatchCaseInsensitivelyAndNothingElse) {
    const std::vector<uint32_t> plasma = TextureProgramRunner::Run(
        Program(16, 1, 0, List({[] { TextureOp o = Named("fractalplasma"); o.Seed = 3; return o; }()})));
    for (const char* name : {"fractalPlasma", "FRACTALPLASMA", "FrAcTaLpLaSmA"}) {
        TextureOp o = Named(name);
        o.Seed = 3;
        EXPECT_EQ(TextureProgramRunner::Run(Program(16, 1, 0, List({o}))), plasma) << name;
    }
    for (const std::optional<std::string>& name :
         {std::optional<std::string>(" hsv"), std::optional<std::string>("hsv1"), std::optional<std::string>(""),
          std::optional<std::string>("averyveryverylongname"), std::optional<std::string>()}) {
        TextureOp o = Named(name);
        // None of these names is recognised, not even with a stray space or suffix, so the earlier
        // clear to 50 (0x32) is left untouched.
        EXPECT_EQ(TextureProgramRunner::Run(Program(16, 1, 0, List({ClearOp(50), o}))),
                  std::vector<uint32_t>(256, 0xFF323232u));
    }
}

TEST(TextureProgramRunnerTest, NullOpsAreSkippedAndRunContinues) {
    TextureOp add = Named("brightness");
    add.Amount = 5;
    // An op with a null name and an absent element are both skipped without stopping the run.
    for (const std::optional<TextureOp>& second : {std::optional<TextureOp>(Named(std::nullopt)),
                                                   std::optional<TextureOp>()}) {
        const auto px = TextureProgramRunner::Run(Program(16, 1, 0, List({ClearOp(100), second, add})));
        // The brightness op still runs after the skipped one: 100 + 5 = 105, which is 0x69.
        EXPECT_EQ(px[7], 0xFF696969u);
    }
    // An empty op list leaves all 256 pixels at zero, as a null list does.
    EXPECT_EQ(TextureProgramRunner::Run(Program(16, 1, 0, List({}))), std::vector<uint32_t>(256, 0u));
}

TEST(TextureProgramRunnerTest, ChannelModeAndValueParsing) {
    using R = TextureProgramRunner;
    const std::pair<std::optional<std::string>, int> channels[] = {
        {"R", 1}, {"g", 2}, {"B", 3}, {"a", 4}, {"red", 0}, {"all", 0}, {"rgb", 0}, {"", 0}, {std::nullopt, 0}};
    // Only a single letter R, G, B or A in either case selects channels 1 to 4; longer words,
    // empty or missing text all give 0.
    for (const auto& [text, code] : channels) EXPECT_EQ(R::ParseChannel(text), code) << text.value_or("null");
    const std::pair<std::optional<std::string>, int> modes[] = {{"add", 1},         {"SUB", 2}, {"Mul", 3},
                                                                {"NotNullCopy", 4}, {"copy", 0}, {"", 0},
                                                                {std::nullopt, 0},  {"over", 0}};
    // Mode names match in any case; unknown, empty or missing names give 0, the same code as
    // "copy".
    for (const auto& [text, code] : modes) EXPECT_EQ(R::ParseMode(text), code) << text.value_or("null");
    // Value is truncated toward zero on its way to clear.
    EXPECT_EQ(R::Run(Program(16, 1, 0, List({ClearOp(200.9f)})))[0], 0xFFC8C8C8u);
    // -0.5 truncates to 0, and a clear to 0 yields an all-zero pixel, alpha included, replacing
    // the earlier 100.
    EXPECT_EQ(R::Run(Program(16, 1, 0, List({ClearOp(100), ClearOp(-0.5f)})))[0], 0u);
    // An out-of-range value saturates to fully white and opaque.
    EXPECT_EQ(R::Run(Program(16, 1, 0, List({ClearOp(1e30f)})))[0], 0xFFFFFFFFu);
}

TEST(TextureProgramRunnerTest, OpsBeyondTheCapAreNotRun) {
    // Clear, then 255 inverts (256 ops: white, alpha 0), then one invert past the cap.
    std::vector<std::optional<TextureOp>> ops{ClearOp(0)};
    // Together with the clear these fill the cap exactly; an odd count of inverts on black leaves
    // 0x00FFFFFF.
    ops.insert(ops.end(), TextureProgramRunner::kMaxOpsPerProgram - 1, Named("invert"));
    // Were this 257th op run, the colour would flip back to zero, so white shows it was dropped.
    ops.push_back(Named("invert"));
    const auto px = TextureProgramRunner::Run(Program(16, 1, 0, List(ops)));
    // Invert flips the colour but not alpha, so alpha stays 0 from the clear.
    EXPECT_EQ(px[0], 0x00FFFFFFu);
}

// A program cut short says so once, with its hash and length; one within the cap says nothing.
TEST(TextureProgramRunnerTest, CuttingAProgramShortIsSaidOncePerProgram) {
    // Exactly kMaxOpsPerProgram inverts fits and must print nothing.
    std::vector<std::optional<TextureOp>> ops(TextureProgramRunner::kMaxOpsPerProgram, Named("invert"));
    const TextureProgram fits = Program(16, 1, 0, List(ops));
    // 44 extra ops make 300, and the next one gives a third program of 301 with a different
    // content hash.
    ops.insert(ops.end(), 44, ClearOp(7));
    const TextureProgram longer = Program(16, 1, 0, List(ops));
    ops.push_back(ClearOp(9));
    const TextureProgram other = Program(16, 1, 0, List(ops));

    testing::internal::CaptureStderr();
    TextureProgramRunner::Run(fits);
    TextureProgramRunner::Run(longer);
    // The second run of the same program prints nothing more.
    TextureProgramRunner::Run(longer);
    TextureProgramRunner::Run(other);
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string first = "[texture] program " + std::to_string(TextureProgramRunner::ContentHash(longer)) +
                              " has 300 operations; only the first 256 run\n";
    const std::string second = "[texture] program " + std::to_string(TextureProgramRunner::ContentHash(other)) +
                               " has 301 operations; only the first 256 run\n";
    // Only the two over-long programs print, each once, in run order.
    EXPECT_EQ(said, first + second);
}

// Work is pixels × steps per pixel (two for plain ops, 2r + 1 for a motion blur); the op
// that would pass the bound and all after it are left out, said once per program.
TEST(TextureProgramRunnerTest, WorkPastTheBoundIsNotRunAndSaidOnce) {
    constexpr int64_t kPixels = 16 * 16;
    TextureOp blur = Named("MotionBlur");
    // 2 × 5 + 1 = 11 steps per pixel.
    blur.Radius = 5; // 11 samples per pixel
    struct Case {
        std::vector<std::optional<TextureOp>> Ops;
        int64_t MaxWork;
        uint32_t Pixel;      // what the run leaves
        const char* FirstCut; // operation number in the line; none when all ran
    };
    // Three plain ops cost 2 each per pixel, so 6 × kPixels fits exactly and one step less drops
    // the third op, numbered from 1 in the message; with the blur, 2 + 2 + 11 + 2 = 17 lets all
    // four run.
    const Case cases[] = {
        {{ClearOp(0), Named("invert"), Named("invert")}, 6 * kPixels, 0x00000000u, nullptr},
        {{ClearOp(0), Named("invert"), Named("invert")}, 6 * kPixels - 1, 0x00FFFFFFu, "3"},
        // The blur is 11 steps a pixel: with the 4 before it, 15 is past 14.
        {{ClearOp(0), Named("invert"), blur, Named("invert")}, 14 * kPixels, 0x00FFFFFFu, "3"},
        {{ClearOp(0), Named("invert"), blur, Named("invert")}, 17 * kPixels, 0x00000000u, nullptr},
        // Skipped (null) elements cost nothing.
        {{ClearOp(0), std::nullopt, std::nullopt, Named("invert")}, 4 * kPixels, 0x00FFFFFFu, nullptr},
    };
    for (const Case& c : cases) {
        const TextureProgram program = Program(16, 1, 0, List(c.Ops));
        testing::internal::CaptureStderr();
        const SizedPixels first = TextureProgramRunner::RunSized(program, c.MaxWork);
        // Running the same program twice must give the same pixels and print the line only once.
        const SizedPixels again = TextureProgramRunner::RunSized(program, c.MaxWork);
        const std::string said = testing::internal::GetCapturedStderr();
        // Every pixel ends with the same value, so the number of inverts that ran decides between
        // zero and 0x00FFFFFF.
        EXPECT_EQ(first.Pixels, std::vector<uint32_t>(kPixels, c.Pixel)) << c.MaxWork;
        EXPECT_EQ(again.Pixels, first.Pixels);
        const std::string line = c.FirstCut == nullptr
                                     ? std::string()
                                     : "[texture] program " + std::to_string(TextureProgramRunner::ContentHash(program)) +
                                           " needs more than " + std::to_string(c.MaxWork) +
                                           " pixel steps; operations from number " + c.FirstCut + " on do not run\n";
        EXPECT_EQ(said, line) << c.MaxWork;
    }
    // A program at every cap (1024², 256 motion blurs of radius 256, about 100 minutes of
    // work) is far past the bound the player uses; one at 256² of plain ops is well inside.
    TextureOp widest = Named("motionblur");
    widest.Radius = 256;
    // Radius 256 costs 513 steps per pixel over 1024² pixels, and 256 such ops exceed a hundred
    // bounds.
    EXPECT_GT(int64_t{TextureProgramRunner::kMaxOpsPerProgram} * TextureProgramRunner::OpWork(widest, 1024),
              100 * TextureProgramRunner::kMaxWorkPerProgram);
    // 256 plain ops at 256² cost 256 × 65536 × 2 steps, under a quarter of the bound.
    EXPECT_LT(int64_t{TextureProgramRunner::kMaxOpsPerProgram} * TextureProgramRunner::OpWork(Named("invert"), 256),
              TextureProgramRunner::kMaxWorkPerProgram / 4);
}

TEST(TextureProgramRunnerTest, ARaisedStopRequestRunsNoFurtherOps) {
    const TextureProgram program = Program(16, 1, 0, List({ClearOp(7), Named("invert")}));
    std::atomic<bool> stop{true};
    {
        const Orvanti::Core::StopRequest::Scope scope(stop);
        // The flag is already raised before the run, so even the first op is skipped and the
        // canvas stays zero.
        EXPECT_EQ(TextureProgramRunner::Run(program), std::vector<uint32_t>(16 * 16, 0u)); // not even the clear ran
        stop = false;
        // Lowered, both ops run: 7 cleared then inverted gives 255 − 7 = 248, which is 0xF8, with
        // alpha left opaque.
        EXPECT_EQ(TextureProgramRunner::Run(program), std::vector<uint32_t>(16 * 16, 0xFFF8F8F8u));
        // Raised again before the scope closes, so the run after it shows the flag is no longer
        // consulted.
        stop = true;
    }
    // The flag belongs to the scope's thread and time only.
    EXPECT_EQ(TextureProgramRunner::Run(program), std::vector<uint32_t>(16 * 16, 0xFFF8F8F8u));
}

TEST(TextureProgramRunnerTest, ResampledKeepsOwnSizeAndWrapsWhenEnlarging) {
    TextureOp noise = Named("noise");
    noise.Strength = 1;
    // Full-strength per-channel noise makes neighbouring pixels differ, so a wrong sample position
    // would change the result.
    noise.SingleColor = false;
    const TextureProgram p = Program(16, 1, 0, List({noise}));
    const auto src = TextureProgramRunner::Run(p);
    // Asking for the program's own edge returns the run unchanged.
    EXPECT_EQ(TextureProgramRunner::RunResampled(p, 16, 16), src);

    const auto big = TextureProgramRunner::RunResampled(p, 32, 32);
    // Row 0 samples source rows 15 and 0 with fy = 0.75; column 0 likewise columns 15 and 0.
    const uint32_t expected = TextureProgramRunner::Bilerp(src[15 * 16 + 15], src[15 * 16 + 0], src[0 * 16 + 15],
                                                           src[0], 0.75f, 0.75f);
    // Sampling wraps around the edges rather than clamping, as the row 15 and column 15 neighbours
    // of pixel 0 show.
    EXPECT_EQ(big[0], expected);
    const auto odd = TextureProgramRunner::RunResampled(p, 7, 3);
    // Width and height may differ and need not be powers of two; the result holds width × height
    // pixels.
    EXPECT_EQ(odd.size(), 21u);
}

TEST(TextureProgramRunnerTest, ContentHashFollowsValuesNotIdentity) {
    // Wraps a kernel in a fresh shared vector, so equal kernels built twice differ in identity.
    auto kernel = [](std::vector<float> k) { return std::make_shared<const std::vector<float>>(std::move(k)); };
    auto build = [&](float zero) {
        TextureOp a = Named("convolution");
        a.Kernel = kernel({0, 0, 0, 0, 1, zero, 0, 0, 0});
        TextureOp b = Named("fractalPlasma");
        b.Factor = 5;
        b.Seed = 11;
        // The two builds differ only in the sign of one kernel zero and in every pointer.
        return Program(128, 3, 0, List({a, b, std::nullopt}));
    };
    const TextureProgram one = build(0.0f), two = build(-0.0f);
    // Each build has its own ops list, compared by pointer.
    EXPECT_FALSE(one == two); // distinct ops arrays
    EXPECT_TRUE(one == one);
    // Sharing the ops list with equal header numbers is enough for equality.
    EXPECT_TRUE(one == Program(128, 3, 0, one.Ops));
    EXPECT_TRUE(Program(1, 2, 3, nullptr) == Program(1, 2, 3, nullptr));
    // The hash treats -0.0 and 0.0 alike and ignores identity.
    EXPECT_EQ(TextureProgramRunner::ContentHash(one), TextureProgramRunner::ContentHash(two));

    // Any member, any kernel value, the header numbers and name case all change the hash.
    const int32_t base = TextureProgramRunner::ContentHash(one);
    std::vector<TextureProgram> changed;
    changed.push_back(Program(129, 3, 0, one.Ops));
    changed.push_back(Program(128, 3, 1, one.Ops));
    {
        TextureProgram p = build(0.0f);
        // Copying the vector keeps the elements but List gives it a new identity, which the hash
        // ignores, so only the changed member counts.
        auto ops = *p.Ops;
        ops[0]->Kernel = kernel({0, 0, 0, 0, 1, 0, 0, 0, 0.5f});
        changed.push_back(Program(128, 3, 0, List(ops)));
    }
    {
        auto ops = *one.Ops;
        // Only the case differs; names run in any case but hash as written.
        ops[1]->Op = "fractalplasma";
        changed.push_back(Program(128, 3, 0, List(ops)));
    }
    {
        auto ops = *one.Ops;
        // A null font name hashes differently from the default one.
        ops[1]->FontName = std::nullopt;
        changed.push_back(Program(128, 3, 0, List(ops)));
    }
    {
        auto ops = *one.Ops;
        ops[1]->Uniform = false;
        changed.push_back(Program(128, 3, 0, List(ops)));
    }
    for (const TextureProgram& p : changed) EXPECT_NE(TextureProgramRunner::ContentHash(p), base);
}

TEST(TextureProgramRunnerTest, DefaultProgramAndRecordSemantics) {
    const auto& d = TextureProgram::Default();
    // Default hands back the same shared instance on every call.
    EXPECT_EQ(d.get(), TextureProgram::Default().get());
    ASSERT_TRUE(d->Ops);
    ASSERT_EQ(d->Ops->size(), 2u);
    TextureOp plasma;
    plasma.Op = "fractalPlasma";
    plasma.Seed = 12345;
    EXPECT_TRUE((*d->Ops)[0] == plasma);
    EXPECT_EQ((*d->Ops)[1]->Rotate, 30.0f);
    EXPECT_EQ((*d->Ops)[1]->Sat, 1.2f);
    // ToString begins with the header members in order; the ops part is not compared.
    EXPECT_EQ(Records::ToString(*d).rfind("TextureProgram { Size = 256, Layers = 4, Output = 0, Ops = ", 0), 0u);

    // Ops compare member-wise, kernels by identity.
    TextureOp a, b;
    EXPECT_TRUE(a == b);
    a.Kernel = std::make_shared<const std::vector<float>>(9, 1.0f);
    b.Kernel = std::make_shared<const std::vector<float>>(9, 1.0f);
    // Equal kernel contents in two allocations still compare unequal.
    EXPECT_FALSE(a == b);
    TextureOp c = a;
    // A copy shares the kernel pointer, so it compares equal.
    EXPECT_TRUE(a == c);
    a.Alpha = NAN;
    c.Alpha = NAN;
    // NaN in the same member compares equal, unlike plain float comparison.
    EXPECT_TRUE(a == c);
    c.Op = std::nullopt;
    EXPECT_FALSE(a == c);
    // The default program renders opaque pixels.
    const auto px = TextureProgramRunner::Run(*d);
    ASSERT_EQ(px.size(), 256u * 256u);
    // Every pixel has alpha 255.
    for (uint32_t p : px) ASSERT_EQ(p >> 24, 255u);
}

} // namespace TextureProgramRunnerTestFile
