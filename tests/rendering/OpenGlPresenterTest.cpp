/*
 * Checks the OpenGL presenter in two ways: the static letterbox scale against a table of frame and
 * view sizes, and real draws into a headless EGL offscreen target whose pixels are read back as
 * ARGB words. The GL fixture creates the context in SetUp, and each draw test then builds a target
 * and a presenter and calls Present. Every read-back pixel is compared exactly: picture pixels
 * must equal their texel, and bar pixels must be opaque black.
 */
#include "rendering/OpenGlPresenter.h"

#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <memory>

#include "platform/EglHeadlessContext.h"

namespace OpenGlPresenterTestFile {

using Orvanti::Platform::EglHeadlessContext;
using Orvanti::Platform::OffscreenTarget;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Rendering::OpenGlPresenter;

// The scale is the share of each view axis the picture takes, so the fitted axis gets 1. For
// 1280×720 in 2560×1080 the height fits, giving a picture 1920 px wide and X = 1920/2560 = 0.75.
// For 100×400 in 400×400, X = 100/400 = 0.25. A view with the frame's own aspect, larger or
// smaller, gives (1, 1).
TEST(OpenGlPresenterTest, LetterboxScaleKeepsTheFrameAspect) {
    struct Case {
        int FrameW, FrameH, ViewW, ViewH;
        float X, Y;
    };
    const Case cases[] = {
        {1280, 720, 1920, 1080, 1.0f, 1.0f},
        {1280, 720, 1000, 1000, 1.0f, 0.5625f}, // bars of 218.75 px above and below
        {1280, 720, 2560, 1080, 0.75f, 1.0f},   // 1920 px wide, bars of 320 px
        {640, 480, 320, 240, 1.0f, 1.0f},
        {100, 400, 400, 400, 0.25f, 1.0f},
    };
    for (const Case& c : cases) {
        const auto s = OpenGlPresenter::ComputeLetterboxScale(c.FrameW, c.FrameH, c.ViewW, c.ViewH);
        EXPECT_FLOAT_EQ(s.X, c.X) << c.ViewW << "x" << c.ViewH;
        EXPECT_FLOAT_EQ(s.Y, c.Y) << c.ViewW << "x" << c.ViewH;
    }
    EXPECT_FLOAT_EQ(1000.0f * (1.0f - 0.5625f) / 2.0f, 218.75f);
}

namespace {
class OpenGlPresenterGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        try {
            Context = std::make_unique<EglHeadlessContext>();
        } catch (const std::exception& e) {
            // A context that cannot be created skips the test rather than failing it, so machines
            // without EGL report these tests as skipped.
            GTEST_SKIP() << e.what();
        }
    }
    std::unique_ptr<EglHeadlessContext> Context;
};

// A 4×2 frame with a distinct colour per texel, alpha opaque.
FrameBuffer TestFrame() {
    FrameBuffer f(4, 2);
    const uint32_t colours[8] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu,
                                 0xFF808000u, 0xFF008080u, 0xFF800080u, 0xFF123456u};
    for (int i = 0; i < 8; ++i) f.Pixels[static_cast<size_t>(i)] = colours[i];
    return f;
}
} // namespace

TEST_F(OpenGlPresenterGlTest, DrawsTheFrameUprightWithHardTexelsAndBlackBars) {
    const FrameBuffer frame = TestFrame();
    // 4×2 frame in a 16×16 view: scale (1, 0.5) → 16×8 picture, rows 4..11, 4×4 px per texel.
    OffscreenTarget target(16, 16);
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f); // garbage that the presenter must clear
    glClear(GL_COLOR_BUFFER_BIT);
    OpenGlPresenter presenter(frame.Width, frame.Height);
    presenter.Present(frame, target.Width, target.Height);
    const std::vector<uint32_t> px = target.ReadPixelsArgb();
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool inside = y >= 4 && y < 12;
            // Rows 4..11 hold the picture at 4×4 pixels per texel. For y = 9, x = 13 the index is
            // (9 − 4)/4 × 4 + 13/4 = 4 + 3 = 7, the last texel. Exact equality across each block
            // means neighbouring texels are never blended, and frame row 0 must land on read-back
            // rows 4..7.
            const uint32_t expected = inside ? frame.Pixels[static_cast<size_t>((y - 4) / 4 * 4 + x / 4)] : 0xFF000000u;
            EXPECT_EQ(px[static_cast<size_t>(y * 16 + x)], expected) << "x=" << x << " y=" << y;
        }
    }
    // Dispose runs while the fixture's context still exists, because the fixture outlives the test
    // body.
    presenter.Dispose();
}

TEST_F(OpenGlPresenterGlTest, PillarboxResizeAndZeroSizedView) {
    FrameBuffer tall(1, 2);
    tall.Pixels = {0xFF00FF00u, 0xFF0000FFu};
    OffscreenTarget target(8, 4); // scale (0.25, 1): a 2×4 picture in columns 3..4
    OpenGlPresenter presenter(4, 2);
    presenter.SetSourceSize(4, 2); // same size: nothing to redo
    presenter.SetSourceSize(tall.Width, tall.Height);
    EXPECT_EQ(presenter.SourceWidth(), 1);
    EXPECT_EQ(presenter.SourceHeight(), 2);
    presenter.Present(tall, target.Width, target.Height);
    std::vector<uint32_t> px = target.ReadPixelsArgb();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            // Only columns 3 and 4 hold the 2 px wide picture, centred at (8 − 2)/2 = 3. Each of
            // the 4 target rows shows texel y/2 of the 1×2 frame.
            const uint32_t expected = (x == 3 || x == 4) ? tall.Pixels[static_cast<size_t>(y / 2)] : 0xFF000000u;
            EXPECT_EQ(px[static_cast<size_t>(y * 8 + x)], expected) << "x=" << x << " y=" << y;
        }

    // A minimised window (0-pixel view) leaves the target alone and does not divide by zero.
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    presenter.Present(tall, 0, 0);
    px = target.ReadPixelsArgb();
    EXPECT_EQ(px[0], 0xFFFFFFFFu);

    // What Present leaves behind: no program, no vertex array, its texture on unit 0.
    presenter.Present(tall, target.Width, target.Height);
    // The starting values differ from the expected ones (0 is not GL_TEXTURE0), so a query that
    // wrote nothing would fail.
    GLint program = -1, vertexArray = -1, activeTexture = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    EXPECT_EQ(program, 0);
    EXPECT_EQ(vertexArray, 0);
    EXPECT_EQ(activeTexture, GL_TEXTURE0);
}

TEST_F(OpenGlPresenterGlTest, AlphaIsPassedThroughAsStored) {
    FrameBuffer frame(2, 2);
    // Alphas 0x00, 0x80, 0x7F and 0xFF must come back unchanged. A 2×2 frame in a 2×2 view has
    // scale (1, 1), so each pixel maps to exactly one texel.
    frame.Pixels = {0x00FF0000u, 0x80102030u, 0x7F000000u, 0xFFABCDEFu};
    OffscreenTarget target(2, 2);
    OpenGlPresenter presenter(2, 2);
    presenter.Present(frame, 2, 2);
    EXPECT_EQ(target.ReadPixelsArgb(), frame.Pixels);
}

} // namespace OpenGlPresenterTestFile
