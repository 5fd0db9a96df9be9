// The metaball texture cache: built once per key, rebuilt on any change of the key, kept
// through frames without a source and through text that does not parse.
#include "effects/sources/metaballs/MetaballTextureCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "effects/sources/metaballs/MetaballMCSourceEffect.h"
#include "support/MetaballsTestContext.h"
#include "textures/ProceduralTextureGenerator.h"
#include "textures/ProceduralTextureParams.h"
#include "textures/TextureProgram.h"
#include "textures/TextureProgramRunner.h"

namespace MetaballTextureCacheTestFile {

using namespace MetaballsTest;
using Orvanti::Core::Effects::Params::MakeParams;
using Orvanti::Core::Effects::Params::MetaballParams;
using Orvanti::Core::Effects::Params::SurfaceTextureMode;
using Orvanti::Core::Textures::ProceduralTextureGenerator;
using Orvanti::Core::Textures::ProceduralTextureParams;
using Orvanti::Core::Textures::TextureStudio::TextureProgram;
using Orvanti::Core::Textures::TextureStudio::TextureProgramRunner;
using Orvanti::Effects::Sources::MetaballMCSourceEffect;
using Orvanti::Effects::Sources::MetaballTextureCache;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Tests::SourceContext;
using Orvanti::Tests::UnsetFrameParams;

namespace {

constexpr int kW = 64, kH = 48;
const std::string kJson = R"({"style":"NeonCellular","seed":7,"time":0.5})";
const std::string kJsonOneCharChanged = R"({"style":"NeonCellular","seed":8,"time":0.5})";

std::shared_ptr<const TextureProgram> CopyOfDefaultProgram() {
    return std::make_shared<const TextureProgram>(*TextureProgram::Default());
}

} // namespace

// Runs one cache through a scripted sequence of keys and checks BuildCount after each step. A
// build happens only when the new key differs from the one stored. The empty key counts as "no
// source" and changes nothing.
TEST(MetaballTextureCacheTest, SameKeyBuildsOnceAndAnyChangeRebuilds) {
    MetaballTextureCache cache(kW, kH);
    EXPECT_EQ(cache.Key(), "");
    // Empty text with no program builds nothing and leaves the result empty, not a blank texture
    // of kW*kH pixels.
    EXPECT_TRUE(cache.Update(nullptr, "").empty()) << "no source, nothing built";

    auto first = cache.Update(nullptr, kJson);
    // A built texture has one entry per pixel, so 64 * 48 = 3072 entries.
    ASSERT_EQ(first.size(), size_t{kW} * kH);
    // Five more frames with identical text must reuse the texture, so the build count stays at the
    // single first build.
    for (int frame = 0; frame < 5; ++frame) cache.Update(nullptr, kJson);
    EXPECT_EQ(cache.BuildCount(), 1);
    EXPECT_EQ(cache.Key(), kJson);

    // The texture is the generator's picture of the parsed record at the record's own time.
    const auto parsed = ProceduralTextureParams::FromJson(kJson);
    // The reference comes straight from the generator, at the Time stored in the parsed record and
    // at the cache's own size. Equality means the cache passes the generator's pixels through
    // unchanged.
    const auto expected = ProceduralTextureGenerator::GenerateNew(*parsed, parsed->Time, kW, kH);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), expected.begin()));

    cache.Update(nullptr, kJsonOneCharChanged);
    EXPECT_EQ(cache.BuildCount(), 2);

    // A frame without a source touches neither key nor pixels.
    EXPECT_TRUE(cache.Update(nullptr, "").empty());
    // The stored key survives the empty frame, which is why the next call with the same text finds
    // a match.
    EXPECT_EQ(cache.Key(), kJsonOneCharChanged);
    cache.Update(nullptr, kJsonOneCharChanged);
    EXPECT_EQ(cache.BuildCount(), 2) << "coming back to the same source reuses the texture";

    // Two sources taking turns (two layers) rebuild at every call.
    for (int i = 0; i < 4; ++i) cache.Update(nullptr, i % 2 ? kJsonOneCharChanged : kJson);
    // Each of the four alternating calls differs from the one before, so the count goes from 2 to
    // 6. The cache remembers only the last key.
    EXPECT_EQ(cache.BuildCount(), 6);
}

// A program, when present, decides the key instead of the text. The key is built from the
// program's content hash, so equal content in a different object matches.
TEST(MetaballTextureCacheTest, ProgramsKeyOnContentAndWinOverText) {
    MetaballTextureCache cache(kW, kH);
    const auto program = CopyOfDefaultProgram();
    const auto pixels = cache.Update(program, kJson);
    // The kJson text passed alongside is ignored once a program is given.
    EXPECT_EQ(cache.Key(), "prog:" + std::to_string(TextureProgramRunner::ContentHash(*program)));
    const auto expected = TextureProgramRunner::RunResampled(*program, kW, kH);
    ASSERT_EQ(pixels.size(), expected.size());
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), expected.begin()));

    // A distinct copy with equal content hashes to the same "prog:" key, so no rebuild happens
    // even though the text is now empty.
    cache.Update(CopyOfDefaultProgram(), "");
    EXPECT_EQ(cache.BuildCount(), 1) << "another object with the same content hashes alike";

    auto bigger = std::make_shared<TextureProgram>(*program);
    // Changing Size changes the content hash, hence the key, hence a second build.
    bigger->Size = 64;
    cache.Update(bigger, "");
    EXPECT_EQ(cache.BuildCount(), 2);
}

TEST(MetaballTextureCacheTest, TextThatDoesNotParseKeepsTheLastTextureAndIsNotParsedAgain) {
    MetaballTextureCache cache(kW, kH);
    // Whitespace-only text still becomes the stored key, but with nothing built yet the result is
    // empty.
    EXPECT_TRUE(cache.Update(nullptr, "   ").empty()) << "nothing ever built";
    EXPECT_EQ(cache.Key(), "   ");

    const auto built = cache.Update(nullptr, kJson);
    // A snapshot of the built pixels, which each broken text must return unchanged.
    const std::vector<uint32_t> kept(built.begin(), built.end());
    // Each broken text is stored as the key while the previous texture keeps being returned. This
    // is why the same broken text arriving next frame matches the key and is not parsed again.
    for (const char* broken : {"   ", "null", "{\"style\": ", "not json"}) {
        const auto shown = cache.Update(nullptr, broken);
        ASSERT_EQ(shown.size(), kept.size()) << broken;
        EXPECT_TRUE(std::equal(shown.begin(), shown.end(), kept.begin())) << broken;
        EXPECT_EQ(cache.Key(), broken);
    }
    // None of the four broken texts caused a build.
    EXPECT_EQ(cache.BuildCount(), 1);
}

TEST(MetaballTextureCacheTest, EffectDrawsATextureBakedWhateverTheRecordsMode) {
    auto draw = [](MetaballMCSourceEffect& effect, const MetaballParams& p) {
        FrameBuffer fb(kW, kH);
        // Each draw renders one frame at time 0.8 into a fresh buffer, so frames share state only
        // through the effect and its cache.
        effect.Render(SourceContext({.Time = 0.8f, .Params = MakeParams(p)}, UnsetFrameParams::None), fb);
        return fb;
    };
    MetaballParams plain; // Solid, no environment, no text
    MetaballParams programmed = plain;
    // The record keeps the default Solid mode, so any texture that shows proves the effect bakes
    // it regardless of the mode.
    programmed.TextureProgram = CopyOfDefaultProgram();
    MetaballParams blank = plain;
    blank.ProceduralTextureJson = "   ";

    MetaballMCSourceEffect effect(kW, kH);
    const FrameBuffer untextured = draw(effect, plain);
    const FrameBuffer textured = draw(effect, programmed);
    EXPECT_NE(textured.Pixels, untextured.Pixels) << "the program's texture shows in Baked mode";
    EXPECT_EQ(effect.TextureCache().BuildCount(), 1);

    // Blank text after a textured frame: the last texture stays on the surface.
    EXPECT_EQ(draw(effect, blank).Pixels, textured.Pixels);
    // A second blank frame shows the kept texture is stable and still not rebuilt.
    EXPECT_EQ(draw(effect, blank).Pixels, textured.Pixels);
    EXPECT_EQ(effect.TextureCache().BuildCount(), 1);

    // Without any texture built, blank text draws the plain material (coordinates computed).
    MetaballMCSourceEffect fresh(kW, kH);
    EXPECT_EQ(draw(fresh, blank).Pixels, untextured.Pixels);
    // Even with no texture to apply, the effect still computes texture coordinates.
    EXPECT_TRUE(fresh.UvComputed());

    // The wireframe still keeps the cache current.
    MetaballParams wire = plain;
    wire.WireframeEnabled = true;
    wire.ProceduralTextureJson = kJson;
    MetaballMCSourceEffect wired(kW, kH);
    // Wireframe drawing does not skip the cache update: the key is stored and one build happens.
    draw(wired, wire);
    EXPECT_EQ(wired.TextureCache().Key(), kJson);
    EXPECT_EQ(wired.TextureCache().BuildCount(), 1);
}

} // namespace MetaballTextureCacheTestFile
