/*
 * Checks the value rules of the frame records. Shared modifier lists compare by pointer identity.
 * Float members compare NaN as equal and treat -0 and +0 alike, with hashes that agree. Params and
 * masks compare by record value. The text form and enum names are fixed. A new frame state is
 * empty, and ParamsOrDefault falls back to a default value unless the stored params are of the
 * exact type asked for. Records::Hash must agree with operator== in each case shown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <unordered_set>

#include "core/frame/EffectLayer.h"
#include "core/frame/FrameState.h"
#include "core/frame/GlobalFrameParams.h"
#include "core/frame/LayerModifier.h"

namespace FrameRecordsTestFile {

using namespace Orvanti::Core;
using namespace Orvanti::Core::Effects::Params;

TEST(FrameRecordsTest, ModifierListsCompareByIdentity) {
    auto list = std::make_shared<const std::vector<LayerModifier>>(std::vector<LayerModifier>{LayerModifier{}});
    // Holds the same contents as list but in a separate allocation, so the two differ only by
    // pointer.
    auto other = std::make_shared<const std::vector<LayerModifier>>(*list);
    EffectLayer a{.Kind = SourceEffectKind::Tunnel, .Modifiers = list};
    EffectLayer b{.Kind = SourceEffectKind::Tunnel, .Modifiers = other};
    EffectLayer c{.Kind = SourceEffectKind::Tunnel, .Modifiers = list};
    // The contents are equal, yet the layers are unequal, because the lists are compared by
    // identity.
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a == c);
    // Layers that compare equal must also hash equal.
    EXPECT_EQ(Records::Hash(a), Records::Hash(c));
}

TEST(FrameRecordsTest, FloatMembersTreatNaNAsEqualAndSignedZerosAlike) {
    EffectLayer a, b; // ClipLocalSeconds NaN in both
    // The two layers are equal even though NaN == NaN is false for plain floats.
    EXPECT_TRUE(a == b);
    GlobalFrameParams p{.FlashIntensity = 0.0f}, q{.FlashIntensity = -0.0f};
    EXPECT_TRUE(p == q);
    EXPECT_EQ(Records::Hash(p), Records::Hash(q));
    GlobalFrameParams n{.Vignette = std::nanf("")}, m{.Vignette = -std::nanf("")};
    EXPECT_TRUE(n == m);
    EXPECT_EQ(Records::Hash(n), Records::Hash(m));
    // A single differing member is enough to make two records unequal.
    EXPECT_FALSE((p == GlobalFrameParams{.BloomBoost = 0.5f}));
}

TEST(FrameRecordsTest, ParamsAndMasksCompareByRecordValue) {
    LayerModifier a{.Params = MakeParams(BlobMaskParams{.BlobCount = 3}), .Id = "x"};
    // a and b are built separately, so their params are equal by value and not the same object.
    LayerModifier b{.Params = MakeParams(BlobMaskParams{.BlobCount = 3}), .Id = "x"};
    LayerModifier c{.Params = MakeParams(StripMaskParams{}), .Id = "x"};
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    // Params that are null are never equal to params that are set, and an Id of nullopt is never
    // equal to "x".
    EXPECT_FALSE((a == LayerModifier{.Params = nullptr, .Id = "x"}));
    EXPECT_FALSE((a == LayerModifier{.Params = a.Params, .Id = std::nullopt}));
    EffectLayer withMask{.Mask = BlobMaskParams{.Seed = 4}};
    EXPECT_FALSE(withMask == EffectLayer{});
    // The mask is compared by the values of its fields.
    EXPECT_TRUE((withMask == EffectLayer{.Mask = BlobMaskParams{.Seed = 4}}));
}

TEST(FrameRecordsTest, TextFormListsMembersInOrder) {
    GlobalFrameParams p{.FlashIntensity = 0.5f};
    // Members appear in declaration order, and zero prints as a bare 0.
    EXPECT_EQ(Records::ToString(p), "GlobalFrameParams { FlashIntensity = 0.5, BloomBoost = 0, Vignette = 0, RipplePulse = 0 }");
    // Floats print as floats: 0.42f is "0.42", not its double expansion 0.41999998688697815.
    EXPECT_EQ(Records::ToString(GlobalFrameParams{.FlashIntensity = 0.42f, .Vignette = 1e-7f}),
              "GlobalFrameParams { FlashIntensity = 0.42, BloomBoost = 0, Vignette = 1e-07, RipplePulse = 0 }");
    EXPECT_EQ(Records::EnumName(LayerBlendMode::SoftLight), "SoftLight");
    // A value with no name prints as its number.
    EXPECT_EQ(Records::EnumName(static_cast<LayerBlendMode>(17)), "17");
}

TEST(FrameRecordsTest, NewFrameStateIsEmpty) {
    FrameState s;
    // Layers is reached through a pointer that is set, and the list it points to is empty in a new
    // state.
    EXPECT_TRUE(s.Layers->empty());
    EXPECT_TRUE((s.FrameParams == GlobalFrameParams{}));
    EXPECT_EQ(s.Time, 0.0f);
    // Every default layer shares the single EmptyModifiers list, so default layers compare equal
    // by identity.
    EXPECT_EQ(EffectLayer{}.Modifiers.get(), EmptyModifiers().get());
}

TEST(FrameRecordsTest, ParamsOrDefaultTakesOnlyTheExactType) {
    ParamsPtr strip = MakeParams(StripMaskParams{.Slots = 7});
    EXPECT_EQ(ParamsOrDefault<StripMaskParams>(strip).Slots, 7);
    // A params object of another type gives a default-constructed result, here a BlobCount of 5,
    // and null params give the same.
    EXPECT_EQ(ParamsOrDefault<BlobMaskParams>(strip).BlobCount, 5.0f);
    EXPECT_EQ(ParamsOrDefault<BlobMaskParams>(nullptr).BlobCount, 5.0f);
}

} // namespace FrameRecordsTestFile
