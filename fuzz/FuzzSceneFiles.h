// The scene fuzzers' file set: the input is the root file; "\n----\n" splits off more files
// the root can include as "1.json", "2.json", … Nothing of a scene is read from disk.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sequencing/timeline/TimelineSequencer.h"

namespace FuzzSceneFiles {

inline constexpr const char* kRootPath = "/fuzz/scene.json";

inline std::vector<std::string> Split(std::string_view text) {
    std::vector<std::string> files;
    constexpr std::string_view kSeparator = "\n----\n";
    while (true) {
        const size_t at = text.find(kSeparator);
        files.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + kSeparator.size());
    }
    return files;
}

// Services that read only `files` (which must outlive them) and print nothing.
inline Orvanti::Sequencing::Timeline::TimelineServices Services(const std::vector<std::string>& files) {
    Orvanti::Sequencing::Timeline::TimelineServices services;
    services.ReadAllText = [&files](const std::string& path) -> std::string {
        for (size_t i = 0; i < files.size(); ++i) {
            const std::string name = i == 0 ? kRootPath : "/fuzz/" + std::to_string(i) + ".json";
            if (path == name) return files[i];
        }
        throw std::runtime_error("no such file: " + path);
    };
    services.AssetExists = [](const std::string&) { return false; };
    services.Warning = [](const std::string&) {};
    services.Info = [](const std::string&) {};
    services.FullPath = [](const std::string& path) { return path; };
    return services;
}

} // namespace FuzzSceneFiles
