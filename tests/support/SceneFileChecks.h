// What the scene-file tests of every effect family check: the file's text, and that a
// clip's params give only keys of the record (the reader would skip a typo silently).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "core/json/TimelineJsonContext.h"
#include "core/json/SceneJson.h"

namespace Orvanti::Tests {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

template <class T>
void ExpectKeysBelongTo(const boost::json::object& params, const std::string& where) {
    const auto& names = Sequencing::Timeline::JsonNamesOf<T>();
    for (const auto& kv : params)
        EXPECT_NE(std::find(names.begin(), names.end(), std::string(kv.key())), names.end()) << where << ": " << kv.key();
    EXPECT_TRUE(Sequencing::Timeline::ReadRecord<T>(boost::json::value(params)).has_value()) << where;
}

} // namespace Orvanti::Tests
