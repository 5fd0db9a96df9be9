/*
 * Renders the GPU gradient effect into a 64 × 32 framebuffer and checks every pixel against three
 * phase-shifted sines of the pixel centre. The sines run on the clip-local clock when it is set
 * and on the global time when it is NaN. It also checks that framebuffer 0 is bound again
 * afterwards and that Dispose may be called twice.
 */
#include "effects/sources/gpu/GradientGpuSourceEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/GpuGlFixture.h"
#include "support/TestNumbers.h"

namespace GradientGpuSourceEffectTestFile {

using Orvanti::Effects::Sources::Gpu::GradientGpuSourceEffect;
using Orvanti::Rendering::EffectContext;
using Orvanti::Rendering::Gpu::GpuFramebuffer;
using Orvanti::Testing::Channel;

namespace {
class GradientGpuSourceEffectGlTest : public Orvanti::Testing::GpuGlFixture {};
using TestNumbers::kNaN;
} // namespace

TEST_F(GradientGpuSourceEffectGlTest, PixelsFollowTheThreeSinesOnTheClipClock) {
    struct Case {
        float Time;
        float ClipLocal;
        double Clock; // what the gradient must run on
    };
    // The second case has a NaN clip time, so it falls back to Time 3.25. The third shows that a
    // clip time of 0 wins over Time 100: zero counts as a set clock, not as unset.
    const Case cases[] = {{7.0f, 2.5f, 2.5}, {3.25f, kNaN, 3.25}, {100.0f, 0.0f, 0.0}};
    GradientGpuSourceEffect effect;
    GpuFramebuffer fb(64, 32);
    for (const Case& c : cases) {
        const EffectContext context{.Time = c.Time, .DeltaTime = 1.0f / 60.0f, .IsLayered = true,
                                    .ClipLocalSeconds = c.ClipLocal};
        effect.Render(context, fb);
        const std::vector<uint32_t> px = Orvanti::Testing::ReadBottomUp(fb);
        for (int j = 0; j < fb.Height; ++j) {
            for (int x = 0; x < fb.Width; ++x) {
                // Sampling at (x + 0.5) / Width takes the pixel centre. j indexes px rows in the
                // order ReadBottomUp returns them.
                const double u = (x + 0.5) / fb.Width, v = (j + 0.5) / fb.Height, t = c.Clock;
                const double r = 0.5 + 0.5 * std::sin(t * 0.70 + u * 6.2831);
                const double g = 0.5 + 0.5 * std::sin(t * 1.10 + v * 6.2831 + 2.094);
                const double b = 0.5 + 0.5 * std::sin(t * 0.90 + (u + v) * 6.2831 + 4.188);
                const uint32_t p = px[static_cast<size_t>(j * fb.Width + x)];
                // Channel takes the byte at the given bit shift: 16 red, 8 green, 0 blue, 24
                // alpha. One level of slack covers rounding on the GPU.
                ASSERT_NEAR(Channel(p, 16), r * 255.0, 1.0) << "x=" << x << " row=" << j << " t=" << t;
                ASSERT_NEAR(Channel(p, 8), g * 255.0, 1.0) << "x=" << x << " row=" << j << " t=" << t;
                ASSERT_NEAR(Channel(p, 0), b * 255.0, 1.0) << "x=" << x << " row=" << j << " t=" << t;
                ASSERT_EQ(Channel(p, 24), 255);
            }
        }
    }
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0); // the effect hands the default framebuffer back
    // The second Dispose checks that releasing an already released effect does not fail.
    effect.Dispose();
    effect.Dispose();
}

} // namespace GradientGpuSourceEffectTestFile
