/*
 * Renders the logo source effect into small frame buffers and checks what can be observed from
 * outside: where the logo lands and how large it is, how many mesh corners it builds from the ring
 * sector counts, how the ring's vertical offset springs after the letter, that bad float records
 * neither crash nor hang, and that its record and scene file bind through the timeline JSON
 * context. Each test makes a fresh effect and drives it only through Render or StepSpring, then
 * reads the frame, Mesh() or the public spring fields. Spring state carries over between calls, so
 * the order of renders within a test matters.
 */
#include "effects/sources/emblo/EmbloSourceEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <sstream>

#include "support/SourceEffectTestContext.h"
#include "sequencing/timeline/TimelineData.h"
#include "core/json/TimelineJsonContext.h"
#include "support/SceneFiles.h"

namespace EmbloSourceEffectTestFile {

using namespace Orvanti::Effects::Sources;
using Orvanti::Core::Effects::Params::EmbloParams;
using Orvanti::Rendering::EffectContext;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Tests::SourceContext;
using Orvanti::Tests::UnsetFrameParams;

namespace {

// Builds a source context with the frame time pinned at 100 and the clip-local time as given, so
// successive renders differ only in clipTime.
EffectContext Ctx(const EmbloParams* p, float clipTime, bool layered = false) {
    return SourceContext(
        {.Time = 100.0f, .Params = Orvanti::Tests::ParamsOrNull(p), .Layered = layered, .ClipLocal = clipTime},
        UnsetFrameParams::None);
}

// Inclusive pixel bounds. Starting inverted lets the first covered pixel set all four edges, and a
// frame with nothing drawn leaves x0 > x1.
struct Box {
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
};
// Scans every pixel and widens the box around each non-zero one, so anything the effect left at 0
// (transparent black) counts as uncovered.
Box Covered(const FrameBuffer& fb) {
    Box b;
    for (int y = 0; y < fb.Height; ++y)
        for (int x = 0; x < fb.Width; ++x)
            if (fb.Pixels[y * fb.Width + x] != 0u) {
                b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
                b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
            }
    return b;
}

} // namespace

TEST(EmbloSourceEffectTest, TheLogoSitsAtItsScreenPointAndSizeForAnyFarEnoughCamera) {
    const int W = 320, H = 200;
    // Three camera depths; the logo's centre and height must not depend on depth beyond the
    // tolerance.
    for (float cameraZ : {-3.5f, -7.0f, -0.5f}) {
        EmbloParams p;
        p.ScreenX = 0.6f;
        p.ScreenY = 0.45f;
        p.Scale = 0.2f;
        p.RingThickness = 0.02f;
        p.CameraZ = cameraZ;
        EmbloSourceEffect effect;
        FrameBuffer fb(W, H);
        // Pre-fills an opaque colour so the corner check below proves the effect wrote 0 there
        // rather than leaving the old pixel.
        std::fill(fb.Pixels.begin(), fb.Pixels.end(), 0xFF123456u);
        effect.Render(Ctx(&p, 0.0f), fb);
        const Box b = Covered(fb);
        // The ring's outer edge: radius 1.02 model units, 0.2 H pixels each; a thin tube keeps
        // perspective small at every depth.
        const float r = 1.02f * 0.2f * H;
        // The nearest camera (-0.5) distorts most, so it gets 4 pixels of slack and the others get
        // 2.
        const float tol = cameraZ > -1.0f ? 4.0f : 2.0f;
        // x1 is inclusive, so the centre is (x0 + x1 + 1) / 2; a span of 180..203 gives 192, which
        // is 0.6 × 320.
        EXPECT_NEAR((b.x0 + b.x1 + 1) / 2.0f, 0.6f * W, tol) << cameraZ;
        EXPECT_NEAR((b.y0 + b.y1 + 1) / 2.0f, 0.45f * H, tol) << cameraZ;
        // Height is y1 + 1 - y0, compared with 2 × 1.02 × 0.2 × 200 = 81.6 pixels; both edges can
        // be off, hence twice the tolerance.
        EXPECT_NEAR(b.y1 + 1 - b.y0, 2 * r, 2 * tol) << cameraZ;
        EXPECT_EQ(fb.Pixels[0], 0u); // transparent around the logo, also without the layer flag
    }
}

TEST(EmbloSourceEffectTest, CornerCountsFollowTheSectorsAndStopAtWholeTriangles) {
    struct Case { int sectors, tube, corners; };
    // Each expected count is ring sectors × tube sectors × 6 plus a fixed 108, e.g. 32 × 8 × 6 =
    // 1536. The small and the negative case both come out as 3 × 8 × 6 = 144, so the counts are
    // raised to at least 3 and 8. 64 × 11 × 6 + 108 = 4332 would pass 4095, and the mesh stops
    // there, as it does for INT_MAX without overflowing.
    for (const Case c : {Case{32, 8, 1536 + 108}, Case{3, 1, 8 * 3 * 6 + 108}, Case{-5, INT_MIN, 144 + 108},
                         Case{64, 10, 3840 + 108}, Case{64, 11, 4095}, Case{INT_MAX, INT_MAX, 4095}}) {
        EmbloParams p;
        p.RingSectors = c.sectors;
        p.RingTubeSectors = c.tube;
        EmbloSourceEffect effect;
        FrameBuffer fb(64, 48);
        effect.Render(Ctx(&p, 0.0f), fb);
        EXPECT_EQ(effect.Mesh().Count(), c.corners) << c.sectors << "x" << c.tube;
        // 4095 is 1365 triangles, so the cap never leaves a partial triangle.
        EXPECT_EQ(effect.Mesh().Count() % 3, 0);
    }
}

TEST(EmbloSourceEffectTest, TheRingSpringsAfterAJumpingLetter) {
    EmbloSourceEffect effect;
    FrameBuffer fb(32, 32);
    EmbloParams p;
    // The first render at clip time 0 with no bounce sets the spring's start time and rest
    // position.
    effect.Render(Ctx(&p, 0.0f), fb);
    p.LetterBounceY = 0.3f;
    // Tracks the first maximum, then the lowest value after it: one overshoot past 0.3 followed by
    // one undershoot.
    float peak = -1.0f, trough = 1.0f, t = 0.0f;
    bool passedPeak = false;
    // Three seconds at 60 frames per second, long enough for the ring to settle on 0.3.
    for (int frame = 1; frame <= 180; ++frame) {
        t = frame / 60.0f;
        effect.Render(Ctx(&p, t), fb);
        const float y = effect.RingOffsetY;
        if (!passedPeak) {
            // The first drop below the running maximum marks the peak.
            if (y < peak) passedPeak = true;
            else peak = y;
        } else {
            trough = std::min(trough, y);
        }
        if (frame == 1) { EXPECT_LT(y, 0.05f); } // the letter jumps at once, the ring lags
    }
    // About 10 % overshoot, then a small dip, then rest within 0.001 of the letter's 0.3.
    EXPECT_NEAR(peak, 0.331f, 0.003f);
    EXPECT_NEAR(trough, 0.297f, 0.003f);
    EXPECT_NEAR(effect.RingOffsetY, 0.3f, 0.001f);
}

TEST(EmbloSourceEffectTest, TheSpringRestartsOnTheLetterAfterJumpsAndBlowUps) {
    EmbloSourceEffect effect;
    EmbloParams p;
    p.LetterBounceY = 0.0f;
    // Starts the spring at time 1 with the letter at 0.
    effect.StepSpring(p, 1.0f);
    p.LetterBounceY = 0.5f;
    struct Case { float t; bool restarts; };
    float last = 1.0f;
    // A normal 1/60 step carries the spring on. Going back to 0.2, or jumping ahead from about
    // 0.22 to 2, counts as a restart, which puts the ring on the letter's 0.5 with no velocity.
    // Position is not checked after the steps that do not restart.
    for (const Case c : {Case{1.0f + 1 / 60.0f, false}, Case{0.2f, true}, Case{0.2f + 1 / 60.0f, false},
                         Case{2.0f, true}}) {
        const float before = effect.RingOffsetY;
        effect.StepSpring(p, c.t);
        if (c.restarts) {
            EXPECT_EQ(effect.RingOffsetY, 0.5f) << c.t;
            EXPECT_EQ(effect.RingVelocityY, 0.0f) << c.t;
        }
        (void)before;
        last = c.t;
    }
    // LastTime ends on the last time passed in, whether or not that step restarted.
    EXPECT_EQ(effect.LastTime, last);
    // A spring stiff enough to blow up restarts at rest instead of carrying infinities on.
    p.LetterBounceY = 0.0f;
    // A spring constant of 1e30 makes the step overflow; after ten such steps both values must
    // still be finite.
    p.RingFollowSpring = 1e30f;
    for (int i = 1; i <= 10; ++i) effect.StepSpring(p, 2.0f + i / 60.0f);
    EXPECT_TRUE(std::isfinite(effect.RingOffsetY));
    EXPECT_TRUE(std::isfinite(effect.RingVelocityY));
    // With a NaN spring the offset must come out as the letter's 0 rather than NaN.
    p.RingFollowSpring = std::nanf("");
    effect.StepSpring(p, 2.5f);
    EXPECT_EQ(effect.RingOffsetY, 0.0f);
}

TEST(EmbloSourceEffectTest, HostileRecordsNeitherCrashNorHang) {
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    // Each value is written into every listed field at once and is also used as the clip time.
    for (float v : {nan, inf, -inf, 1e30f, 0.0f}) {
        EmbloParams p;
        p.ScreenX = v;
        p.Scale = v;
        p.RingRadius = v;
        p.LetterScale = v;
        p.RotateX = v;
        p.CameraZ = v;
        p.FovDegrees = v;
        p.LetterBounceY = v;
        EmbloSourceEffect effect;
        FrameBuffer fb(40, 30);
        effect.Render(Ctx(&p, v), fb);
        // A second render at an ordinary time must also return, with whatever spring state the bad
        // frame left behind.
        effect.Render(Ctx(&p, 0.1f), fb);
    }
}

TEST(EmbloSourceEffectTest, RecordsAndSceneBind) {
    using namespace Orvanti::Sequencing::Timeline;
    const RecordBinding* binding = TimelineJsonContext::Default().GetTypeInfo("EmbloParams");
    ASSERT_NE(binding, nullptr);
    // An empty object yields the default record.
    const auto empty = ReadParamsObject(*binding, ParseJson("{}", TimelineJsonOptions()));
    EXPECT_TRUE(empty->Equals(*Orvanti::Core::Effects::Params::MakeParams(EmbloParams{})));
    const auto four = ReadParamsObject(*binding, ParseJson(R"({"ringSectors": 4})", TimelineJsonOptions()));
    EXPECT_EQ(Orvanti::Core::Effects::Params::ParamsAs<EmbloParams>(four)->RingSectors, 4); // stored as given

    // Every clip in the emblo scene file must name this effect and bind its parameters.
    const auto scene = Orvanti::Testing::ReadSceneFile("emblo");
    ASSERT_TRUE(scene.has_value());
    for (const ClipData& clip : scene->Clips) {
        EXPECT_EQ(clip.Effect, "Emblo");
        Orvanti::Testing::ExpectClipBinds(*binding, clip, "emblo");
    }
}

} // namespace EmbloSourceEffectTestFile
