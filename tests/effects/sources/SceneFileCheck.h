// Checks a scene file under assets/scenes/: it parses, every clip names a known effect and
// a later end than start, and every clip's params read into that effect's record with no key
// the record lacks (a misspelt key would otherwise be skipped silently).
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/json/TimelineJsonContext.h"
#include "core/frame/SourceEffectKind.h"
#include "sequencing/timeline/TimelineData.h"

namespace Orvanti::Tests {

// `recordOf` maps each effect name the scene may use to its record name ("" = takes none).
inline void ExpectSceneBindsItsParams(const std::string& name, const std::map<std::string, std::string>& recordOf) {
    using namespace Sequencing::Timeline;
    const std::string path = std::string(TOVREL_SOURCE_DIR) + "/assets/scenes/" + name + ".json";
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    const auto scene = ReadRecordText<TimelineData>(text.str(), path);
    ASSERT_TRUE(scene.has_value()) << path;
    ASSERT_FALSE(scene->Clips.empty()) << path;
    for (const ClipData& clip : scene->Clips) {
        SourceEffectKind kind{};
        ASSERT_TRUE(Detail::TryEnumFromName(clip.Effect, kind)) << clip.Effect;
        EXPECT_GT(clip.EndTime, clip.StartTime) << path;
        ASSERT_TRUE(recordOf.count(clip.Effect)) << clip.Effect;
        if (recordOf.at(clip.Effect).empty()) continue;
        const RecordBinding* binding = TimelineJsonContext::Default().GetTypeInfo(recordOf.at(clip.Effect));
        ASSERT_NE(binding, nullptr);
        ASSERT_TRUE(clip.Params.has_value());
        EXPECT_NE(ReadParamsObject(*binding, *clip.Params), nullptr) << path;
        for (const auto& member : clip.Params->as_object())
            EXPECT_GE(binding->FindMember(member.key()), 0) << path << ": " << std::string(member.key());
    }
}

} // namespace Orvanti::Tests
