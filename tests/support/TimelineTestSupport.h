// Shared by the timeline tests: a throw-away folder of scene files, stand-in parameter
// records bound to a few kinds, and a sequencer that records its warnings and info lines.
#pragma once

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "core/json/TimelineJsonContext.h"
#include "sequencing/timeline/TimelineSequencer.h"

namespace TimelineTestRecords {
// The defaults are non-zero and non-empty (Speed 1, Count 3, Text "none"), so a test can tell a
// field the scene left alone from one it set to zero.
struct ProbeEffectParams {
    float Speed = 1.0f;
    int32_t Count = 3;
    bool Enabled = false;
    std::string Text = "none";
    float X = 0.0f;
    float Y = 0.0f;
    float Size = 1.0f;
};
ORVANTI_RECORD(ProbeEffectParams, Speed, Count, Enabled, Text, X, Y, Size)

struct ProbeModifierParams {
    float Amount = 0.5f;
    int32_t Segments = 6;
};
ORVANTI_RECORD(ProbeModifierParams, Amount, Segments)

// A record whose file path the loader resolves against the scene's folder.
struct PathProbeParams {
    std::string FilePath;
    float Scale = 1.0f;
};
ORVANTI_RECORD(PathProbeParams, FilePath, Scale)
ORVANTI_ASSET_PATHS(PathProbeParams, FilePath)
} // namespace TimelineTestRecords

namespace TimelineTest {

namespace fs = std::filesystem;
using namespace Orvanti::Sequencing::Timeline;
using TimelineTestRecords::ProbeEffectParams;
using TimelineTestRecords::ProbeModifierParams;

// The table is built once on first call and shared by every test. Tunnel and Text bind the same
// probe record, Bitmap binds the path record, and Kaleidoscope and Bloom bind the modifier record;
// no other kinds are bound here.
inline const KindRecordTable& TestKinds() {
    static const KindRecordTable table = [] {
        KindRecordTable t;
        t.Effect(SourceEffectKind::Tunnel, BindingOf<ProbeEffectParams>());
        t.Effect(SourceEffectKind::Text, BindingOf<ProbeEffectParams>());
        t.Effect(SourceEffectKind::Bitmap, BindingOf<TimelineTestRecords::PathProbeParams>());
        t.Modifier(Orvanti::Core::LayerModifierKind::Kaleidoscope, BindingOf<ProbeModifierParams>());
        t.Modifier(Orvanti::Core::LayerModifierKind::Bloom, BindingOf<ProbeModifierParams>());
        return t;
    }();
    return table;
}

class SceneFolder {
public:
    // The process id plus a rising counter gives each folder made in this process its own name.
    // remove_all first clears whatever a previous run with the same id left behind.
    SceneFolder() {
        static int counter = 0;
        root_ = fs::temp_directory_path() /
                ("tovrel-timeline-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~SceneFolder() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // Returns the path as joined, without normalising it, unlike Path.
    std::string Write(const std::string& relative, const std::string& text) const {
        const fs::path p = root_ / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    // lexically_normal folds "." and ".." segments, so the string equals the other normalised
    // spellings of the same file.
    std::string Path(const std::string& relative) const { return (root_ / relative).lexically_normal().string(); }
    const fs::path& Root() const { return root_; }

private:
    fs::path root_;
};

struct Recorder {
    std::vector<std::string> Warnings;
    std::vector<std::string> Info;
    std::vector<std::string> Assets; // relative names the asset service knows

    // The lambdas capture this, so the services must not be used after this Recorder is gone.
    TimelineServices Services() {
        TimelineServices s;
        s.Warning = [this](const std::string& l) { Warnings.push_back(l); };
        s.Info = [this](const std::string& l) { Info.push_back(l); };
        s.AssetExists = [this](const std::string& p) {
            for (const auto& a : Assets)
                if (a == p) return true;
            return false;
        };
        return s;
    }
};

// A sequencer loaded from `root` with the stand-in kinds; warnings go to `rec`.
inline TimelineSequencer LoadTimeline(const std::string& rootPath, Recorder& rec) {
    // The services given here capture rec. If the sequencer keeps them, rec has to outlive the
    // returned sequencer.
    TimelineSequencer seq(rec.Services(), TestKinds());
    seq.Load(rootPath);
    return seq;
}

// Returns the text of any std::exception that loading throws, or "<loaded>" when loading succeeds,
// so a test can compare exact text either way.
inline std::string LoadError(const std::string& rootPath) {
    Recorder rec;
    try {
        LoadTimeline(rootPath, rec);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<loaded>";
}

} // namespace TimelineTest
