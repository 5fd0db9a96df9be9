// Which parameter record each effect and modifier kind reads its `params` into. Kinds
// without an entry load with no record (the effect then uses its defaults).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/frame/LayerModifierKind.h"
#include "core/frame/SourceEffectKind.h"
#include "core/json/TimelineJsonContext.h"

namespace Orvanti::Sequencing::Timeline {

using ::kSourceEffectKindCount;
using Core::kLayerModifierKindCount;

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

// The player's table, taken from the plug-in table's registrations.
const KindRecordTable& DefaultKindRecords();

} // namespace Orvanti::Sequencing::Timeline
