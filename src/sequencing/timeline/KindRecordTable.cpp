/*
 * Builds the kind-to-record table from the effect catalog. It visits every source-effect kind
 * index and every modifier kind index, and stores a kind's Record binding only when the catalog
 * gives one. Kinds without a binding stay null.
 */
#include "sequencing/timeline/KindRecordTable.h"

#include "pipeline/EffectCatalog.h"

namespace Orvanti::Sequencing::Timeline {

const KindRecordTable& DefaultKindRecords() {
    // The lambda runs on the first call; later calls return the same table.
    static const KindRecordTable table = [] {
        const Effects::EffectRegistry& catalog = Rendering::EffectCatalog();
        KindRecordTable t;
        for (size_t k = 0; k < kSourceEffectKindCount; ++k) {
            const auto kind = static_cast<SourceEffectKind>(k);
            if (const RecordBinding* record = catalog.Source(kind).Record) t.Effect(kind, *record);
        }
        for (size_t k = 0; k < kLayerModifierKindCount; ++k) {
            const auto kind = static_cast<Core::LayerModifierKind>(k);
            if (const RecordBinding* record = catalog.Modifier(kind).Record) t.Modifier(kind, *record);
        }
        return t;
    }();
    return table;
}

} // namespace Orvanti::Sequencing::Timeline
