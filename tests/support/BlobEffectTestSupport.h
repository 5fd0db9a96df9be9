// What the blob-family effect tests share: one frame of a fresh effect, and the rebuild
// check of the text effects (a steady key never rebuilds; a change rebuilds exactly when
// it touches the key).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "support/SourceEffectTestContext.h"
#include "rendering/FrameBuffer.h"

namespace Orvanti::Tests {

// Renders `p` once into a w × h frame of a fresh effect made by `make`.
template <class Make, class Params>
std::vector<uint32_t> RenderFresh(Make make, int w, int h, const Params& p, float time, float flash = 0.0f,
                                  bool layered = false, float clipLocal = std::numeric_limits<float>::quiet_NaN()) {
    auto effect = make();
    Rendering::FrameBuffer target(w, h);
    effect->Render(
        SourceContext(
            {.Time = time, .Params = ParamsOrNull(&p), .Flash = flash, .Layered = layered, .ClipLocal = clipLocal},
            UnsetFrameParams::None),
        target);
    return target.Pixels;
}

template <class Params>
struct RebuildCase {
    const char* Name;
    std::function<void(Params&)> Change;
    bool Rebuilds;
};

// For each case: two frames of `base` build once; the changed record then builds once more
// or not at all. The effect counts its builds in `Builds`.
template <class Make, class Params>
void ExpectRebuildsOnlyOnKeyChanges(Make make, int w, int h, const Params& base,
                                    const std::vector<RebuildCase<Params>>& cases) {
    for (const RebuildCase<Params>& c : cases) {
        Params changed = base;
        c.Change(changed);
        auto effect = make();
        Rendering::FrameBuffer target(w, h);
        effect->Render(
            SourceContext({.Time = 1.0f, .Params = ParamsOrNull(&base)}, UnsetFrameParams::None),
            target);
        effect->Render(
            SourceContext({.Time = 2.0f, .Params = ParamsOrNull(&base)}, UnsetFrameParams::None),
            target);
        EXPECT_EQ(effect->Builds, 1) << c.Name << ": a steady key must not rebuild";
        effect->Render(
            SourceContext({.Time = 1.0f, .Params = ParamsOrNull(&changed)}, UnsetFrameParams::None),
            target);
        EXPECT_EQ(effect->Builds, c.Rebuilds ? 2 : 1) << c.Name;
    }
}

} // namespace Orvanti::Tests
