// Scene files of the source tree's assets/scenes folder, read by name (no ".json"), and
// the checks that a clip's params bind to its record (the reader would skip a typo silently).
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

inline std::string SceneFilePath(const std::string& name) {
    return std::string(TOVREL_SOURCE_DIR) + "/assets/scenes/" + name + ".json";
}

// A whole file as text; an unreadable file fails the test and reads as "".
inline std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::optional<Sequencing::Timeline::TimelineData> ReadSceneFile(const std::string& name) {
    const std::string path = SceneFilePath(name);
    return Sequencing::Timeline::ReadRecordText<Sequencing::Timeline::TimelineData>(ReadTextFile(path), path);
}

// The params read into the record, and every key names a member: a misspelt key would
// otherwise be skipped silently.
inline void ExpectParamsBind(const Sequencing::Timeline::RecordBinding& binding, const boost::json::value& params,
                             const std::string& where) {
    EXPECT_NE(Sequencing::Timeline::ReadParamsObject(binding, params), nullptr) << where;
    for (const auto& member : params.as_object())
        EXPECT_GE(binding.FindMember(member.key()), 0) << where << ": " << std::string(member.key());
}

// The clip's params bind (see above), and every envelope on the clip itself drives a member
// of the record or its opacity.
inline void ExpectClipBinds(const Sequencing::Timeline::RecordBinding& binding,
                            const Sequencing::Timeline::ClipData& clip, const std::string& where) {
    ASSERT_TRUE(clip.Params.has_value()) << where;
    ExpectParamsBind(binding, *clip.Params, where);
    if (!clip.Envelopes) return;
    for (const Sequencing::Timeline::EnvelopeData& e : *clip.Envelopes) {
        if (!e.ModifierId && e.Param != "opacity") {
            EXPECT_GE(binding.FindMember(e.Param), 0) << where << ": envelope " << e.Param;
        }
    }
}

template <class T>
void ExpectKeysBelongTo(const boost::json::object& params, const std::string& where) {
    ExpectParamsBind(Sequencing::Timeline::BindingOf<T>(), boost::json::value(params), where);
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
