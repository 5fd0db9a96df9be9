#include "core/RecentCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace RecentCacheTestFile {

using Orvanti::Core::RecentCache;

TEST(RecentCacheTest, TheLeastRecentlyUsedGoesAndLendsItsStorage) {
    RecentCache<std::vector<int>, 3> cache;
    bool added = false;
    for (const char* key : {"a", "b", "c"}) {
        cache.Acquire(key, added).assign(4, key[0]);
        EXPECT_TRUE(added) << key;
    }
    // Using "a" (by lookup) and "b" (by acquiring) leaves "c" as the oldest.
    ASSERT_NE(cache.Find("a"), nullptr);
    EXPECT_EQ(cache.Acquire("b", added), std::vector<int>(4, 'b'));
    EXPECT_FALSE(added);

    // "d" takes the slot of "c" and finds its old value there to overwrite.
    std::vector<int>& d = cache.Acquire("d", added);
    EXPECT_TRUE(added);
    EXPECT_EQ(d, std::vector<int>(4, 'c'));
    EXPECT_EQ(cache.Size(), 3u);
    EXPECT_FALSE(cache.Contains("c"));
    for (const char* key : {"a", "b", "d"}) EXPECT_TRUE(cache.Contains(key)) << key;

    cache.Erase("a");
    cache.Erase("absent");
    EXPECT_EQ(cache.Size(), 2u);
    EXPECT_EQ(cache.Find("a"), nullptr);
    // Room again: a new key starts from a default value, nothing else goes.
    EXPECT_TRUE(cache.Acquire("e", added).empty());
    EXPECT_TRUE(cache.Contains("b") && cache.Contains("d"));
}

TEST(RecentCacheTest, KeysAreExactStrings) {
    RecentCache<int, 4> cache;
    bool added = false;
    cache.Acquire("Path/A.png", added) = 1;
    cache.Acquire("path/a.png", added) = 2; // callers fold case themselves where they mean to
    cache.Acquire(std::string("x\0y", 3), added) = 3;
    EXPECT_EQ(*cache.Find("Path/A.png"), 1);
    EXPECT_EQ(*cache.Find("path/a.png"), 2);
    EXPECT_EQ(cache.Find("x"), nullptr);
    EXPECT_EQ(*cache.Find(std::string("x\0y", 3)), 3);
    EXPECT_EQ(cache.Size(), 3u);
}

} // namespace RecentCacheTestFile
