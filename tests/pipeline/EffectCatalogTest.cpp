// The plug-in table against the source tree: a family whose effect or record exists but is
// not listed in the table would otherwise be missing from the player without a sound.
// GCC 12 with the sanitizers warns falsely inside std::regex (std::function moves): not our code.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "pipeline/EffectCatalog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "core/Record.h"
#include "pipeline/EffectSet.h"
#include "sequencing/timeline/KindRecordTable.h"

namespace EffectCatalogTestFile {

namespace {

namespace fs = std::filesystem;
using Orvanti::Core::LayerModifierKind;
using Orvanti::Core::Records::EnumName;
using Orvanti::Rendering::EffectCatalog;
using Orvanti::Sequencing::Timeline::DefaultKindRecords;
using Orvanti::Sequencing::Timeline::TimelineJsonContext;

// Names declared under src/effects by `pattern` (first capture group).
std::set<std::string> DeclaredInEffects(const std::regex& pattern) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(TOVREL_SOURCE_DIR) / "src" / "effects")) {
        if (entry.path().extension() != ".h") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        for (std::sregex_iterator it(s.begin(), s.end(), pattern), end; it != end; ++it) names.insert((*it)[1]);
    }
    return names;
}

TEST(EffectCatalogTest, EveryKindWithAnEffectClassOrRecordInTheTreeIsRegistered) {
    const auto records = DeclaredInEffects(std::regex(R"(ORVANTI_RECORD(?:_TRAITS)?\((\w+)Params\b)"));
    const auto effects = DeclaredInEffects(std::regex(R"(class (\w+)SourceEffect\b[^;]*:)"));
    const auto& catalog = EffectCatalog();
    // Kinds whose record the design binds for scene JSON only; their clips carry none.
    const std::set<std::string> jsonOnlyRecords = {"LineField"};
    int checked = 0;
    for (size_t k = 0; k < kSourceEffectKindCount; ++k) {
        const auto kind = static_cast<SourceEffectKind>(k);
        const std::string name = EnumName(kind);
        const auto& entry = catalog.Source(kind);
        if (records.count(name) && jsonOnlyRecords.count(name)) {
            EXPECT_EQ(entry.Record, nullptr) << name;
            EXPECT_NE(TimelineJsonContext::Default().GetTypeInfo(name + "Params"), nullptr) << name;
        } else if (records.count(name)) {
            ASSERT_NE(entry.Record, nullptr) << name << "Params exists but the plug-in table has no record for " << name;
            EXPECT_EQ(entry.Record->Name, name + "Params");
            EXPECT_EQ(DefaultKindRecords().ForEffect(kind), entry.Record) << name;
            ++checked;
        }
        if (effects.count(name)) {
            EXPECT_NE(entry.Create, nullptr) << name << "SourceEffect exists but the plug-in table cannot make it";
            ++checked;
        }
    }
    EXPECT_GT(checked, 10); // the scan found the tree
}

TEST(EffectCatalogTest, RegisteredRecordsAreInTheJsonRegistryAndSlotsAreFilled) {
    const auto& catalog = EffectCatalog();
    const Orvanti::Rendering::EffectSet set(64, 36);
    for (size_t k = 0; k < kSourceEffectKindCount; ++k) {
        const auto kind = static_cast<SourceEffectKind>(k);
        const auto& entry = catalog.Source(kind);
        if (entry.Record) {
            EXPECT_EQ(TimelineJsonContext::Default().GetTypeInfo(entry.Record->Name), entry.Record);
        }
        EXPECT_EQ(set.Source(kind) != nullptr, entry.Create != nullptr) << EnumName(kind);
    }
    for (size_t k = 0; k < Orvanti::Core::kLayerModifierKindCount; ++k) {
        const auto kind = static_cast<LayerModifierKind>(k);
        const auto& entry = catalog.Modifier(kind);
        ASSERT_NE(entry.Create, nullptr) << EnumName(kind);
        ASSERT_NE(entry.Record, nullptr) << EnumName(kind);
        EXPECT_EQ(entry.Record->Name, EnumName(kind) + "Params");
        EXPECT_NE(set.Modifier(kind), nullptr);
        EXPECT_EQ(DefaultKindRecords().ForModifier(kind), entry.Record);
    }
}

TEST(EffectCatalogTest, KindCountsFollowTheEnumerations) {
    // The last member closes the range: a member added without a value would break it.
    EXPECT_EQ(static_cast<size_t>(SourceEffectKind::BlobField) + 1, kSourceEffectKindCount);
    EXPECT_EQ(static_cast<size_t>(LayerModifierKind::Bloom) + 1, Orvanti::Core::kLayerModifierKindCount);
    EXPECT_EQ(EnumName(static_cast<SourceEffectKind>(kSourceEffectKindCount)),
              std::to_string(kSourceEffectKindCount)); // no member past the count
}

} // namespace

} // namespace EffectCatalogTestFile
