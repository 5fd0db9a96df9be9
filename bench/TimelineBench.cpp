// Frame evaluation: BuildFrameState for 20 clips, without envelopes and with 5 parameter
// envelopes each (every clip record patched through its JSON tree every frame), and with
// modifier envelopes on top; one clip with 60,000 envelopes on keys its record lacks
// (dropped at load), beside patching a record with such envelopes directly, the work that
// dropping them at load spares every frame; the 1280×720 frame copy as the usual reference.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <boost/json/parse.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/json/RecordBindingBuilder.h"
#include "core/json/TimelineJsonContext.h"
#include "BenchSupport.h"
#include "rendering/FrameBuffer.h"
#include "sequencing/timeline/TimelineSequencer.h"

using namespace Orvanti::Sequencing::Timeline;

namespace BenchRecords {
// Sized like a typical effect record: two dozen numbers, a few ints, bools and text.
struct BenchEffectParams {
    float Speed = 1, Twist = 0.3f, Zoom = 1, Rotation = 0, Depth = 4, Fog = 0.2f, Brightness = 1, Contrast = 1;
    float Saturation = 1, Hue = 0, CenterX = 0.5f, CenterY = 0.5f, Radius = 0.4f, Thickness = 0.1f, Glow = 0.5f;
    float Wobble = 0, WobbleSpeed = 1, ColorR = 1, ColorG = 1, ColorB = 1;
    int32_t Count = 4, Segments = 16, Seed = 1;
    bool Mirror = false, Additive = true;
    std::string Texture = "wall.png";
};
// The listed fields are the keys the record exposes. The timeline's envelope keys speed, twist,
// count, mirror and hue name fields of this record; the "nokey" keys used below name none.
ORVANTI_RECORD(BenchEffectParams, Speed, Twist, Zoom, Rotation, Depth, Fog, Brightness, Contrast, Saturation, Hue,
               CenterX, CenterY, Radius, Thickness, Glow, Wobble, WobbleSpeed, ColorR, ColorG, ColorB, Count, Segments,
               Seed, Mirror, Additive, Texture)

struct BenchModifierParams {
    // The only fields are Amount, Radius, Threshold and Passes, so the "opacity" envelope in
    // Timeline names none of them.
    float Amount = 0.5f, Radius = 6, Threshold = 0.35f;
    int32_t Passes = 2;
};
ORVANTI_RECORD(BenchModifierParams, Amount, Radius, Threshold, Passes)
} // namespace BenchRecords

// The bindings of the records above, compiled in this file only.
namespace BenchRecords {
ORVANTI_JSON_RECORD(BenchEffectParams)
ORVANTI_JSON_RECORD(BenchModifierParams)
} // namespace BenchRecords

namespace {

const KindRecordTable& BenchKinds() {
    // The function-local static builds the table once, with thread-safe initialisation. "Tunnel"
    // clips map to the effect record and "Bloom" modifiers to the modifier record; the JSON below
    // depends on these two names.
    static const KindRecordTable table = [] {
        KindRecordTable t;
        t.Effect(SourceEffectKind::Tunnel, BindingOf<BenchRecords::BenchEffectParams>());
        t.Modifier(Orvanti::Core::LayerModifierKind::Bloom, BindingOf<BenchRecords::BenchModifierParams>());
        return t;
    }();
    return table;
}

// Every clip spans 0 to 60 s, sets speed 2 and count 5, and has one Bloom modifier with id "glow"
// and amount 1.
std::string Timeline(int clips, bool envelopes, bool modifierEnvelopes) {
    std::string s = R"({"clips": [)";
    for (int i = 0; i < clips; ++i) {
        if (i) s += ",";
        s += R"({"effect": "Tunnel", "startTime": 0, "endTime": 60, "params": {"speed": 2, "count": 5},)"
             R"("modifiers": [{"type": "Bloom", "id": "glow", "params": {"amount": 1}}])";
        if (envelopes) {
            s += R"(, "envelopes": [{"param": "speed", "from": 0, "to": 4},)"
                 R"({"param": "twist", "from": 0, "to": 1, "curve": "EaseInOut"},)"
                 R"({"param": "count", "from": 1, "to": 9, "timeUnit": "Seconds", "startT": 5, "endT": 50},)"
                 R"({"param": "mirror", "from": 0, "to": 1, "periodSeconds": 2},)"
                 R"({"param": "hue", "from": 0, "to": 360, "periodSeconds": 4, "curve": "Triangle"})";
            // This test sits inside the envelopes branch, so modifierEnvelopes has no effect when
            // envelopes is false.
            if (modifierEnvelopes)
                s += R"(, {"modifierId": "glow", "param": "amount", "from": 0, "to": 2},)"
                     R"({"modifierId": "glow", "param": "opacity", "from": 1, "to": 0.5})";
            s += "]";
        }
        s += "}";
    }
    // The single Flash event at 30 s falls inside the 10 to 55 s window that RunFrames sweeps.
    return s + R"(], "events": [{"time": 30, "type": "Flash", "decay": 100}]})";
}

TimelineSequencer LoadBench(int clips, bool envelopes, bool modifierEnvelopes) {
    // The process id keeps concurrent runs from sharing a file. The file is removed right after
    // Load, so the sequencer keeps only what Load read.
    const auto path = std::filesystem::temp_directory_path() / ("tovrel-bench-" + std::to_string(::getpid()) + ".json");
    std::ofstream(path) << Timeline(clips, envelopes, modifierEnvelopes);
    TimelineSequencer seq(TimelineServices{}, BenchKinds());
    seq.Load(path.string());
    std::filesystem::remove(path);
    // The sequencer is returned by value, so TimelineSequencer must be movable or the copy must be
    // elided.
    return seq;
}

void BM_FrameCopyReference(benchmark::State& state) {
    Orvanti::Bench::RunFrameCopy(state, Orvanti::Rendering::FrameBuffer(1280, 720));
}
BENCHMARK(BM_FrameCopyReference)->Unit(benchmark::kMicrosecond);

// Time steps by 1/60 s from 10 s and wraps back after 55 s, about 2,700 frames per cycle. Every
// evaluated time stays inside the clips' 0 to 60 s span.
void RunFrames(benchmark::State& state, const TimelineSequencer& seq) {
    float t = 10.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(seq.BuildFrameState(t));
        t += 1.0f / 60.0f;
        if (t > 55.0f) t = 10.0f;
    }
    // kIsRate divides the iteration count by the elapsed time, which gives frames per second.
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BuildFrameState_20Clips_NoEnvelopes(benchmark::State& state) {
    const auto seq = LoadBench(20, false, false);
    RunFrames(state, seq);
}
BENCHMARK(BM_BuildFrameState_20Clips_NoEnvelopes)->Unit(benchmark::kMicrosecond);

void BM_BuildFrameState_20Clips_5Envelopes(benchmark::State& state) {
    const auto seq = LoadBench(20, true, false);
    RunFrames(state, seq);
}
BENCHMARK(BM_BuildFrameState_20Clips_5Envelopes)->Unit(benchmark::kMicrosecond);

void BM_BuildFrameState_20Clips_5Envelopes_Plus2Modifier(benchmark::State& state) {
    const auto seq = LoadBench(20, true, true);
    RunFrames(state, seq);
}
BENCHMARK(BM_BuildFrameState_20Clips_5Envelopes_Plus2Modifier)->Unit(benchmark::kMicrosecond);

std::string UnknownKeyEnvelopes(int count) {
    std::string s;
    // Each entry has only a param key, "nokey0", "nokey1", and so on, all distinct, with no from
    // or to values.
    for (int i = 0; i < count; ++i) s += std::string(i ? "," : "") + R"({"param": "nokey)" + std::to_string(i) + R"("})";
    return s;
}

void BM_BuildFrameState_1Clip_60000UnknownKeyEnvelopes(benchmark::State& state) {
    const auto path = std::filesystem::temp_directory_path() / ("tovrel-bench-" + std::to_string(::getpid()) + ".json");
    std::ofstream(path) << R"({"clips": [{"effect": "Tunnel", "startTime": 0, "endTime": 60, "params": {"speed": 2},)"
                        << R"("envelopes": [)" << UnknownKeyEnvelopes(60000) << "]}]}";
    TimelineServices quiet;
    // The empty handler discards every warning Load reports while it reads the 60,000 entries.
    quiet.Warning = [](const std::string&) {};
    TimelineSequencer seq(quiet, BenchKinds());
    seq.Load(path.string());
    std::filesystem::remove(path);
    RunFrames(state, seq);
}
BENCHMARK(BM_BuildFrameState_1Clip_60000UnknownKeyEnvelopes)->Unit(benchmark::kMicrosecond);

// The record patched with N envelopes on distinct unknown keys, the work dropping them at
// load spares frame evaluation: each key is searched among those added before it.
void BM_ApplyEnvelopes_UnknownKeys(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    // Parsing and reading the envelopes happen once, outside the timed loop, so only
    // ApplyEnvelopes is measured.
    const auto value = boost::json::parse("[" + UnknownKeyEnvelopes(count) + "]");
    std::vector<EnvelopeData> envelopes;
    for (const auto& e : value.as_array()) envelopes.push_back(*ReadRecord<EnvelopeData>(e));
    const ParamsPtr record = Orvanti::Core::Effects::Params::MakeParams(BenchRecords::BenchEffectParams{});
    for (auto _ : state)
        benchmark::DoNotOptimize(TimelineSequencer::ApplyEnvelopes(record, envelopes, 0.5f, 10.0f));
}
// If each key is searched among those added before it, 4,000 keys cost about 16 times as much as
// 1,000.
BENCHMARK(BM_ApplyEnvelopes_UnknownKeys)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

} // namespace
