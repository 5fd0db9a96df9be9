#include "app/ServiceWiring.h"

#include <gtest/gtest.h>

#include <vector>

#include "textures/TextureOps.h"

using Orvanti::Core::Textures::TextureStudio::TextureOps;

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
