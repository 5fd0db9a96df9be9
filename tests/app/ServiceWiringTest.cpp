#include "app/ServiceWiring.h"

#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <vector>

#include "platform/AssetLoader.h"
#include "sequencing/timeline/TimelineSequencer.h"
#include "support/ScopedAssetsRoot.h"
#include "support/TempDir.h"
#include "textures/TextureOps.h"

namespace ServiceWiringTestFile {

using Orvanti::Core::Textures::TextureStudio::TextureOps;
using Orvanti::Sequencing::Timeline::TimelineSequencer;

namespace {
// Loads a timeline by `path` with the app's timeline services while the working folder is
// `folder`, and puts the working folder back whatever happens.
TimelineSequencer LoadFrom(const std::filesystem::path& folder, const std::string& path) {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    TimelineSequencer seq(Orvanti::AssetTimelineServices());
    try {
        seq.Load(path);
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    std::filesystem::current_path(previous);
    return seq;
}
} // namespace

// The texture `text` op draws real glyphs once the services are wired.
TEST(ServiceWiringTest, TextureTextDrawsThroughTheTextService) {
    Orvanti::WireServices();
    auto drawer = TextureOps::GetTextDrawer();
    ASSERT_NE(drawer, nullptr);
    std::vector<uint32_t> bitmap(64 * 32, 0u);
    ASSERT_TRUE(drawer(bitmap, 64, 32, "HI", "Arial", 20.0f, 32.0f, 16.0f, 0xFFFFFFFFu));
    int inked = 0, left = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            if ((bitmap[static_cast<size_t>(y) * 64 + x] >> 24) > 128) {
                ++inked;
                if (x < 32) ++left;
            }
    EXPECT_GT(inked, 20);
    EXPECT_GT(left, inked / 4); // centred: ink on both halves
    EXPECT_LT(left, inked * 3 / 4);
}

// A relative root path names a file in the assets tree: run from another working folder,
// its includes and soundtrack still resolve against the root file's own folder.
TEST(ServiceWiringTest, RelativeTimelineResolvesIncludesBesideTheRootFile) {
    Orvanti::Testing::TempDir assets, elsewhere;
    assets.Write("shows/root.json", R"({"audio": "music/track.mp3", "clips": [
        {"$include": "scenes/section.json", "offset": 2}]})");
    assets.Write("shows/scenes/section.json", R"({"clips": [{"$include": "inner/leaf.json"}]})");
    assets.Write("shows/scenes/inner/leaf.json", R"({"clips": [{"effect": "TestPattern", "startTime": 0, "endTime": 1}]})");
    assets.Write("shows/music/track.mp3", "x");
    const Orvanti::Testing::ScopedAssetsRoot root(assets.Str());
    const TimelineSequencer seq = LoadFrom(elsewhere.Path(), "shows/root.json");

    ASSERT_EQ(seq.Clips().size(), 1u);
    EXPECT_EQ(seq.Clips()[0].Clip.StartTime, 2.0f);
    EXPECT_EQ(std::filesystem::path(seq.BaseDirectory()), assets.Path() / "shows");
    const auto audio = seq.ResolveAudio();
    ASSERT_TRUE(audio.has_value());
    EXPECT_EQ(std::filesystem::path(*audio), assets.Path() / "shows/music/track.mp3");
    EXPECT_TRUE(Orvanti::Core::AssetLoader::Exists(*audio));
}

// The same for a timeline found only among the embedded assets: `--timeline demo.json` with
// no assets folder on disk and the working folder elsewhere loads every included scene.
TEST(ServiceWiringTest, EmbeddedRelativeTimelineLoadsFromAnyWorkingFolder) {
    Orvanti::Testing::TempDir noAssets, elsewhere;
    const Orvanti::Testing::ScopedAssetsRoot root((noAssets.Path() / "Assets").string());
    ASSERT_TRUE(Orvanti::Core::AssetLoader::Exists("demo.json"));
    const TimelineSequencer seq = LoadFrom(elsewhere.Path(), "demo.json");
    EXPECT_GT(seq.Clips().size(), 20u);
    const auto audio = seq.ResolveAudio();
    ASSERT_TRUE(audio.has_value());
    EXPECT_TRUE(Orvanti::Core::AssetLoader::Exists(*audio)) << *audio;
}

} // namespace ServiceWiringTestFile
