// Plays a three-second show built like the embedded demo (included scene parts, forEach,
// render target, strip and blob masks, switcher, GPU layer, events) through the real
// player in a window and checks that it loads, warms every clip, plays and closes by
// itself with status 0 when the show ends.
#include <gtest/gtest.h>

#include <string>

#include "support/PrivatePlayer.h"

namespace DemoEndToEndTestFile {

TEST(DemoEndToEndTest, ShortShowLoadsPlaysAndClosesByItself) {
    const Orvanti::Testing::PrivatePlayer player;
    const auto r = player.Play(std::string(TOVREL_SOURCE_DIR) + "/tests/fixtures/demo/short-show.json", 90);
    // Title card, tunnel, rotozoom, warp, twister, two flash copies and the GPU layer.
    EXPECT_NE(r.Output.find("[warmup] 8/8 clips warmed"), std::string::npos) << r.Output;
    EXPECT_NE(r.Output.find("player-exit=0"), std::string::npos) << r.Output;
    EXPECT_EQ(r.Output.find("[loader]"), std::string::npos) << r.Output;
    EXPECT_EQ(r.Output.find("[$include]"), std::string::npos) << r.Output;
}

} // namespace DemoEndToEndTestFile
