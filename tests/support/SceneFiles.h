// Scene files of the source tree's assets/scenes folder, read by name (no ".json"), and
// the check that a clip's params bind to its record.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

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

} // namespace Orvanti::Testing
