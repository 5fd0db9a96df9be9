#include "sequencing/timeline/KindRecordTable.h"

#include <map>

// Include each parameter record's header here when its kind gets a line below.

namespace Orvanti::Sequencing::Timeline {

const KindRecordTable& DefaultKindRecords() {
    static const KindRecordTable table = [] {
        KindRecordTable t;
        // One line per kind whose record exists, for example:
        //   t.Effect(SourceEffectKind::Tunnel, BindingOf<Effects::Sources::TunnelParams>());
        //   t.Modifier(Core::LayerModifierKind::Bloom, BindingOf<Effects::Modifiers::BloomParams>());
        // TestPattern, RadialGradient, LineField, Sperm, CityFlythrough and PsychedelicTexture
        // take no record and stay without a line.
        return t;
    }();
    return table;
}

const std::vector<std::string>& AssetPathMembers(std::string_view recordName) {
    // By record name, so the list stands before the records themselves are built.
    static const std::map<std::string, std::vector<std::string>, std::less<>> table = {
        {"ObjMeshParams", {"objPath", "texturePath"}},
        {"FaceReliefParams", {"faceTexturePath", "depthMapPath", "depthMapPath2"}},
        {"BitmapParams", {"filePath"}},
        {"TwisterParams", {"textureFilePath"}},
    };
    static const std::vector<std::string> none;
    const auto it = table.find(recordName);
    return it == table.end() ? none : it->second;
}

} // namespace Orvanti::Sequencing::Timeline
