// The timeline sequencer: loads a timeline and the scene files it includes into a flat
// list of prepared clips (once, on the load task), warms every clip's effect once, and
// turns any frame time into a FrameState (a pure function of the time). Rendering is not
// its business: warm-up renders through whatever pipeline it is handed.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/frame/FrameState.h"
#include "core/frame/LayerBlendMode.h"
#include "core/frame/LayerModifierKind.h"
#include "core/frame/SourceEffectKind.h"
#include "core/frame/BlobMaskParams.h"
#include "rendering/EffectContext.h"
#include "rendering/FrameBuffer.h"
#include "core/frame/StripMaskParams.h"
#include "sequencing/timeline/Curves.h"
#include "sequencing/timeline/KindRecordTable.h"
#include "sequencing/timeline/TimelineData.h"
#include "core/json/TimelineJsonContext.h"

#include <boost/json/monotonic_resource.hpp>

namespace Orvanti::Sequencing::Timeline {

// The loader's own failures (cycles, ids in scene files, null documents).
class TimelineLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the loader needs from outside. The defaults read plain files, know no assets and
// print to stdout/stderr; the host plugs in the asset service (disk first, embedded second).
struct TimelineServices {
    std::function<std::string(const std::string& path)> ReadAllText;
    std::function<bool(const std::string& relativePath)> AssetExists;
    std::function<void(const std::string& line)> Warning; // "[$include] …" lines
    std::function<void(const std::string& line)> Info;    // the "[warmup] …" line
    // Where ReadAllText finds a path, as an absolute path: includes and the soundtrack resolve
    // against the root file's folder there. Default: against the working folder.
    std::function<std::string(const std::string& path)> FullPath;
};

// One render of a clip's source effect during warm-up; the render pipeline adapts to it.
class IClipRenderer {
public:
    virtual ~IClipRenderer() = default;
    virtual void RenderClip(SourceEffectKind kind, const Rendering::EffectContext& context,
                            Rendering::FrameBuffer& target) = 0;
};

class TimelineSequencer {
public:
    using ModifierIdList = std::shared_ptr<const std::vector<std::optional<std::string>>>;

    struct ParsedClip {
        ClipData Clip;                  // times already in timeline seconds
        SourceEffectKind Kind = SourceEffectKind::Particles;
        ParamsPtr Params;               // null: no params, JSON null or a kind without record
        Core::ModifierList Modifiers;   // enabled entries, file order
        ModifierIdList ModifierIds;     // same length and order as Modifiers
        std::optional<Core::Effects::Params::BlobMaskParams> Mask;
        // Params as written to JSON, kept when the clip has envelopes: copying a finished
        // tree each frame is cheaper than writing the record again.
        std::shared_ptr<const json::object> ParamsTree;
    };

    TimelineSequencer();
    explicit TimelineSequencer(TimelineServices services, const KindRecordTable& kinds = DefaultKindRecords());

    // --- loading (load task) -----------------------------------------------------------
    void Load(const std::string& path);
    std::optional<std::string> ResolveAudio() const;
    float Duration() const;
    const TimelineData* Data() const { return data_ ? &*data_ : nullptr; }
    const std::vector<ParsedClip>& Clips() const { return clips_; }
    const std::string& BaseDirectory() const { return baseDirectory_; }

    // --- warm-up (load task) -----------------------------------------------------------
    void WarmupClips(IClipRenderer& renderer, int width, int height,
                     const std::function<void(float)>& progress = {}) const;

    // --- frame evaluation (main thread) ------------------------------------------------
    Core::FrameState BuildFrameState(float time) const;

    // --- loader helpers ----------------------------------------------------------------
    static Core::LayerBlendMode ParseBlendMode(std::string_view name);
    static SourceEffectKind ResolveKind(std::string_view name);
    static Core::LayerModifierKind ResolveModifierKind(std::string_view name);
    static float Hash01(int32_t index, int32_t seed);
    // Shallow merge, names compared exactly: override members replace in place or append.
    static json::value MergeJsonObjects(const json::value& base, const json::object& override);
    std::string ResolvePath(const std::string& path, const std::string& directory) const;
    ParamsPtr ResolveAssetPaths(const ParamsPtr& record, const std::string& directory) const;
    ParamsPtr ParseBaseParams(SourceEffectKind kind, const std::optional<json::value>& params) const;
    std::pair<Core::ModifierList, ModifierIdList> ParseModifiers(const std::optional<std::vector<ClipModifierData>>& entries) const;
    static std::shared_ptr<const Core::Curves::ICurve> ResolveCurve(std::string_view name,
                                                                    std::optional<float> peak = std::nullopt);

    // --- envelopes ---------------------------------------------------------------------
    struct EnvelopeWindow {
        float Start = 0.0f;
        float End = 0.0f;
    };
    static EnvelopeWindow ResolveEnvelopeWindow(const EnvelopeData& envelope, float clipLength);
    static bool IsEnvelopeStarted(float progress, const EnvelopeData& envelope, float clipLength);
    static bool IsEnvelopeSkipped(float progress, const EnvelopeData& envelope, float clipLength);
    static float NormalizeEnvelopeT(float progress, const EnvelopeData& envelope, float clipLength);
    // Active with the phase 0..1, or nullopt while resting or outside the window.
    static std::optional<float> TryOscillatorPhase(float progress, const EnvelopeData& envelope, float clipLength,
                                                   float period);
    static float EvaluateEnvelope(float progress, const EnvelopeData& envelope, float clipLength);
    // `written`, when given, is `record` already written as a tree (ParsedClip::ParamsTree).
    static ParamsPtr ApplyEnvelopes(const ParamsPtr& record, const std::vector<EnvelopeData>& envelopes, float progress,
                                    float clipLength, const json::object* written = nullptr);
    static Core::ModifierList BuildModifiersWithEnvelopes(const ParsedClip& clip, const std::vector<EnvelopeData>& envelopes,
                                                          float progress, float clipLength);
    static ParamsPtr PatchSingleParam(const ParamsPtr& record, std::string_view param, float value);
    template <class T>
    static T PatchSingleParam(const T& record, std::string_view param, float value);
    // Sets one member of a written record: bools from >= 0.5, integers rounded half to even
    // (clamped to 32 bits), other numbers as floats; text and structured members untouched.
    static void SetNodeValue(json::object& node, std::string_view key, float value, const RecordBinding& type);

    // --- switchers and pulses ----------------------------------------------------------
    static int IndexOfIgnoreCase(const std::vector<std::string>& items, std::string_view value);
    static float EvaluateSwitcherOpacity(const SwitcherData& switcher, float time, int clipIndex);
    // (decided, target): a decided step with no target draws to the screen.
    static std::pair<bool, std::optional<std::string>> EvaluateSwitcherTarget(const SwitcherData& switcher, float time,
                                                                              int clipIndex);
    static bool IsFullscreenStep(const SwitcherData& switcher, int slot);
    static int FindLastFullscreenStep(const SwitcherData& switcher, int slot);
    static float EvaluateAutoBgOpacity(const SwitcherData& switcher, float time, int clipIndex);
    using PulseTable = std::vector<std::pair<std::string, float>>; // modifier id (any case) → level
    static Core::ModifierList InjectModifierPulses(const Core::ModifierList& modifiers, const ModifierIdList& ids,
                                                   const PulseTable& pulses);

    static constexpr int kMaxIncludeDepth = 64;
    // The earliest start a timeline may ask for: an hour of lead-in before second 0.
    static constexpr float kMinTimeOffset = -3600.0f;
    // The latest. The clock is float seconds stepping 1/60 s: below 2^14 s a step is 1/60 s
    // within 0.4 %, above it rounding makes it 5-6 % off, from 2^18 s 88 % and from 2^19 s
    // it stands still. An hour leaves a show over three hours before the clock goes wrong.
    static constexpr float kMaxTimeOffset = 3600.0f;
    // Nested $forEach and files that include the next one twice multiply: the expansion
    // stops at this many entries (clips, copies and include lines together) ...
    static constexpr size_t kMaxExpandedClips = 100000;
    // ... and at this much scene text read through $include, all files together.
    static constexpr size_t kMaxIncludedTextBytes = 64u << 20;

private:
    // What one Load's expansion carries along: the include chain, the file being expanded
    // and the running totals held against the caps above.
    struct Expansion {
        std::unordered_set<std::string> Visited;
        std::string File;
        size_t Entries = 0;
        size_t TextBytes = 0;
    };
    std::vector<ClipData> ExpandIncludes(const std::vector<ClipData>& clips, const std::string& directory,
                                         Expansion& state, bool isRoot, int depth) const;
    void ExpandForEach(const ClipData& clip, const std::string& directory, Expansion& state, bool isRoot, int depth,
                       std::vector<ClipData>& out) const;
    void ExpandInclude(const ClipData& line, const std::string& directory, Expansion& state, int depth,
                       std::vector<ClipData>& out) const;
    // warnedKeys: the unknown envelope keys already warned about during this load.
    ParsedClip Parse(const ClipData& clip, const std::string& directory,
                     std::unordered_set<std::string>& warnedKeys) const;
    // The clip's envelopes less those on a key that none of their targets has (set into a
    // tree and ignored on read-back every frame, at a cost that grew with their number);
    // one warning per such key and load (the first 20 keys, then one line for the rest).
    std::vector<EnvelopeData> KnownEnvelopes(const ParsedClip& clip, std::unordered_set<std::string>& warnedKeys) const;
    Core::EffectLayer BuildLayer(const ParsedClip& parsed, float time, int layerIndex,
                                 const std::array<float, 16>& layerPulses, const PulseTable* modifierPulses) const;
    // Where the switchers send a clip: Decided when one of them names its render target.
    struct SwitcherRoute {
        bool Decided = false;
        std::optional<std::string> Target;
    };
    // Applies every switcher to the clip with this id at `time`: scales (or zeroes) opacity
    // in switcher order and returns the last decided target.
    SwitcherRoute ApplySwitchers(const std::string& id, float time, float& opacity) const;

    TimelineServices services_;
    const KindRecordTable* kinds_;
    std::optional<TimelineData> data_;
    std::vector<ParsedClip> clips_;
    std::string baseDirectory_;
};

// A scratch arena for the JSON trees of envelope patching: a per-thread buffer reused every
// frame, so patching does not go to the heap for the tree (records still are new objects).
class PatchArena {
public:
    PatchArena();
    ~PatchArena();
    PatchArena(const PatchArena&) = delete;
    PatchArena& operator=(const PatchArena&) = delete;
    const json::storage_ptr& Storage() const { return storage_; }

private:
    json::storage_ptr storage_;
    bool ownsBuffer_ = false;
    alignas(json::monotonic_resource) unsigned char resource_[sizeof(json::monotonic_resource)];
};

std::string LowerFirst(std::string_view name);

template <class T>
T TimelineSequencer::PatchSingleParam(const T& record, std::string_view param, float value) {
    PatchArena arena;
    json::object node = WriteRecord(record, TimelineJsonOptions(), arena.Storage(), false);
    SetNodeValue(node, LowerFirst(param), value, BindingOf<T>());
    return *ReadRecord<T>(json::value(std::move(node)), TimelineJsonOptions());
}

} // namespace Orvanti::Sequencing::Timeline
