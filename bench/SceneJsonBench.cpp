// Scene JSON: reading a ~1 MB scene file (parse alone, and parse + binding into records),
// and writing it back, in MB/s; the 1280×720 frame copy as the usual reference.
#include <benchmark/benchmark.h>

#include <string>

#include "core/json/TimelineJsonContext.h"
#include "BenchSupport.h"
#include "rendering/FrameBuffer.h"
#include "sequencing/timeline/TimelineData.h"

using namespace Orvanti::Sequencing::Timeline;

namespace {

// A scene shaped like the hand-written ones: clips with params, envelopes, modifiers,
// comments and the odd number written as a string.
std::string MakeScene(size_t targetBytes) {
    // The generated text is not strict JSON: it carries line comments, a block comment after each
    // clip's modifiers and, through the last clip, a trailing comma before the closing bracket, so
    // only a parser that accepts those reads it.
    std::string s = "{\n  // generated for the benchmark\n  \"audio\": \"music.mp3\", \"timeOffset\": 0,\n  \"clips\": [\n";
    // Whole clips are appended until the target is reached, so the text ends up to one clip longer
    // than targetBytes; i numbers the clips.
    for (int i = 0; s.size() < targetBytes; ++i) {
        const std::string t = std::to_string(i);
        // Each clip starts at i + 0.25 s and writes its end, i + 4, as a quoted string; the
        // texture, modifier id and comment carry the index, so no two clips' strings are the same.
        s += "    {\"startTime\": " + t + ".25, \"endTime\": \"" + std::to_string(i + 4) + "\", \"effect\": \"Tunnel\","
             " \"opacity\": 0.85, \"blendMode\": \"additive\", \"_comment\": \"clip " + t + "\",\n"
             "     \"params\": {\"speed\": 1.25, \"twist\": 0.3333, \"texture\": \"wall" + t + ".png\", \"count\": 4,"
             " \"colors\": [0.1, 0.2, 0.3, 0.4], \"flag\": true},\n"
             "     \"envelopes\": [{\"param\": \"speed\", \"from\": 0, \"to\": 2.5, \"curve\": \"EaseInOut\"},"
             " {\"param\": \"opacity\", \"startT\": 0.8, \"endT\": 1, \"from\": 1, \"to\": 0, \"anchor\": \"End\"}],\n"
             "     \"modifiers\": [{\"type\": \"Kaleidoscope\", \"id\": \"k" + t + "\", \"params\": {\"segments\": 6}},"
             " {\"type\": \"Bloom\", \"opacity\": 0.5, \"enabled\": \"true\"}], /* inline */\n"
             "     \"mask\": {\"id\": \"m\", \"blobCount\": 5}},\n";
    }
    s += "  ],\n  \"events\": [{\"time\": 1, \"type\": \"Flash\"}],\n  \"switchers\": []\n}\n";
    return s;
}

// A function-local static, so the megabyte is generated once on the first call, which each
// benchmark makes before its timed loop.
const std::string& Scene() {
    static const std::string scene = MakeScene(1 << 20);
    return scene;
}

void BM_FrameCopyReference(benchmark::State& state) {
    Orvanti::Bench::RunFrameCopy(state, Orvanti::Rendering::FrameBuffer(1280, 720));
}
BENCHMARK(BM_FrameCopyReference)->Unit(benchmark::kMicrosecond);

void BM_ParseSceneText(benchmark::State& state) {
    const std::string& text = Scene();
    // Times the parse into a JSON tree only, with no binding into TimelineData records.
    for (auto _ : state) benchmark::DoNotOptimize(ParseJson(text, TimelineJsonOptions(), "bench.json"));
    // Iterations times the input size lets the report show throughput rather than only time per
    // run.
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_ParseSceneText)->Unit(benchmark::kMillisecond);

void BM_ReadSceneFile(benchmark::State& state) {
    const std::string& text = Scene();
    size_t clips = 0;
    for (auto _ : state) {
        auto data = ReadRecordText<TimelineData>(text, "bench.json");
        // Kept from the last iteration and shown as a counter, so a run shows how many clips the
        // generated text held.
        clips = data->Clips.size();
        benchmark::DoNotOptimize(data);
    }
    state.counters["clips"] = static_cast<double>(clips);
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_ReadSceneFile)->Unit(benchmark::kMillisecond);

void BM_WriteSceneFile(benchmark::State& state) {
    // Read once outside the loop, so the timed loop covers only serialising the records.
    const auto data = ReadRecordText<TimelineData>(Scene(), "bench.json");
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = WriteRecordText(*data);
        // The throughput counts the bytes written, which need not equal the input's size.
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(BM_WriteSceneFile)->Unit(benchmark::kMillisecond);

} // namespace
