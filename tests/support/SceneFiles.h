// Scene files of the source tree's assets/scenes folder, read by name (no ".json"), and
// the check that a clip's params bind to its record.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "core/frame/SourceEffectKind.h"
#include "core/json/SceneJson.h"
#include "sequencing/timeline/TimelineData.h"
#include "core/json/TimelineJsonContext.h"

namespace Orvanti::Testing {

inline std::optional<Sequencing::Timeline::TimelineData> ReadSceneFile(const std::string& name) {
    const std::string path = std::string(TOVREL_SOURCE_DIR) + "/assets/scenes/" + name + ".json";
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    return Sequencing::Timeline::ReadRecordText<Sequencing::Timeline::TimelineData>(text.str(), path);
}

// The params read into the record, and every key names a member: a misspelt key would
// otherwise be skipped silently.
inline void ExpectParamsBind(const Sequencing::Timeline::RecordBinding& binding, const boost::json::value& params,
                             const std::string& where) {
    EXPECT_NE(Sequencing::Timeline::ReadParamsObject(binding, params), nullptr) << where;
    for (const auto& member : params.as_object())
        EXPECT_GE(binding.FindMember(member.key()), 0) << where << ": " << std::string(member.key());
}

// The scene parses, every clip names a known effect and ends after it starts, and its params
// bind to that effect's record. `recordOf` maps each effect name the scene may use to its
// record name ("" = takes none).
inline void ExpectSceneBindsItsParams(const std::string& name, const std::map<std::string, std::string>& recordOf) {
    using namespace Sequencing::Timeline;
    const auto scene = ReadSceneFile(name);
    ASSERT_TRUE(scene.has_value()) << name;
    ASSERT_FALSE(scene->Clips.empty()) << name;
    for (const ClipData& clip : scene->Clips) {
        SourceEffectKind kind{};
        ASSERT_TRUE(Detail::TryEnumFromName(clip.Effect, kind)) << clip.Effect;
        EXPECT_GT(clip.EndTime, clip.StartTime) << name;
        ASSERT_TRUE(recordOf.count(clip.Effect)) << clip.Effect;
        if (recordOf.at(clip.Effect).empty()) continue;
        const RecordBinding* binding = TimelineJsonContext::Default().GetTypeInfo(recordOf.at(clip.Effect));
        ASSERT_NE(binding, nullptr);
        ASSERT_TRUE(clip.Params.has_value());
        ExpectParamsBind(*binding, *clip.Params, name);
    }
}

} // namespace Orvanti::Testing
