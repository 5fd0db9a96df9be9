// Which parameter record each effect and modifier kind reads its `params` into, and which
// record members are file paths resolved against the scene's folder. Kinds without an
// entry load with no record (the effect then uses its defaults).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/LayerModifierKind.h"
#include "app/SourceEffectKind.h"
#include "sequencing/timeline/TimelineJsonContext.h"

namespace Orvanti::Sequencing::Timeline {

inline constexpr size_t kSourceEffectKindCount = 42;
inline constexpr size_t kLayerModifierKindCount = 9;

struct KindRecordTable {
    std::array<const RecordBinding*, kSourceEffectKindCount> Effects{};
    std::array<const RecordBinding*, kLayerModifierKindCount> Modifiers{};

    KindRecordTable& Effect(SourceEffectKind kind, const RecordBinding& record) {
        Effects.at(static_cast<size_t>(kind)) = &record;
        return *this;
    }
    KindRecordTable& Modifier(Core::LayerModifierKind kind, const RecordBinding& record) {
        Modifiers.at(static_cast<size_t>(kind)) = &record;
        return *this;
    }
    const RecordBinding* ForEffect(SourceEffectKind kind) const {
        const auto i = static_cast<size_t>(kind);
        return i < Effects.size() ? Effects[i] : nullptr;
    }
    const RecordBinding* ForModifier(Core::LayerModifierKind kind) const {
        const auto i = static_cast<size_t>(kind);
        return i < Modifiers.size() ? Modifiers[i] : nullptr;
    }
};

// The player's table (KindRecordTable.cpp: one line per kind).
const KindRecordTable& DefaultKindRecords();

// JSON names of the members of `recordName` that hold asset paths; empty for most records.
const std::vector<std::string>& AssetPathMembers(std::string_view recordName);

} // namespace Orvanti::Sequencing::Timeline
