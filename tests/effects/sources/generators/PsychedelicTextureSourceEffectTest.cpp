/*
 * Checks that the psychedelic texture effect copies its texture only when the pixel array and the
 * declared width and height all fit the 8 × 4 target. Otherwise a single effect fills the frame
 * with EmptyFill, and a layered one leaves the starting pixels as they were.
 */
#include "effects/sources/generators/PsychedelicTextureSourceEffect.h"

#include <gtest/gtest.h>

#include "support/SourceEffectTestSupport.h"

namespace PsychedelicTextureSourceEffectTestFile {

using namespace SourceTest;
using Orvanti::Effects::Sources::PsychedelicTextureSourceEffect;

TEST(PsychedelicTextureSourceEffectTest, ShowsOnlyATextureOfTheTargetSize) {
    struct Case {
        const char* Name;
        int TexW, TexH;
        size_t Count;
        bool Layered;
        uint32_t Expected;
    };
    // kOld is what the new FrameBuffer holds, so a layered case that draws nothing must still show
    // it; kTex is opaque and cannot be confused with it.
    constexpr uint32_t kOld = 0x00000000u, kTex = 0xFF112233u;
    // The last case declares 8 × 4 but holds 31 pixels, one short of 32, so the effect must check
    // the array length as well as the stated size.
    const Case cases[] = {
        {"no texture, single effect", 0, 0, 0, false, PsychedelicTextureSourceEffect::EmptyFill},
        {"no texture, layer", 0, 0, 0, true, kOld},
        {"matching", 8, 4, 32, true, kTex},
        {"other size, single effect", 16, 8, 128, false, PsychedelicTextureSourceEffect::EmptyFill},
        {"other size, layer", 16, 8, 128, true, kOld},
        {"array shorter than its size", 8, 4, 31, false, PsychedelicTextureSourceEffect::EmptyFill},
    };
    for (const Case& c : cases) {
        PsychedelicTextureSourceEffect effect;
        effect.TexturePixels.assign(c.Count, kTex);
        effect.TextureWidth = c.TexW;
        effect.TextureHeight = c.TexH;
        FrameBuffer fb(8, 4);
        effect.Render(SourceContext({.Layered = c.Layered}, UnsetFrameParams::Defaults), fb);
        for (uint32_t px : fb.Pixels) ASSERT_EQ(px, c.Expected) << c.Name;
    }
}

} // namespace PsychedelicTextureSourceEffectTestFile
