// Soundtrack decoding: the embedded MP3 decoded whole to float samples, reported as
// multiples of real time, with the peak resident memory of the process; the plain copy
// of the decoded bytes is the reference the decode is compared with.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstring>
#include <string>

#include "platform/AssetLoader.h"
#include "app/audio/Mp3Decoder.h"

using namespace Orvanti::Audio;

namespace {

// The soundtrack as the player finds it (the assets folder, else a copy of the embedded one).
const std::string& SoundtrackPath() {
    static const Orvanti::Core::AssetFile file = Orvanti::Core::AssetLoader::MaterializeToFile("Fenwuzz.mp3");
    return file.Path();
}

double PeakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_DecodeSoundtrack(benchmark::State& state) {
    double before = PeakRssMiB();
    double seconds = 0.0, pcmMiB = 0.0;
    for (auto _ : state) {
        DecodedAudio d = DecodeMp3File(SoundtrackPath());
        seconds = d.DurationSeconds();
        pcmMiB = static_cast<double>(d.Pcm.size()) / (1024.0 * 1024.0);
        benchmark::DoNotOptimize(d.Pcm.data());
    }
    state.counters["xRealTime"] =
        benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["pcmMiB"] = pcmMiB;
    state.counters["peakRssMiB"] = PeakRssMiB();
    state.counters["rssBeforeMiB"] = before;
}
BENCHMARK(BM_DecodeSoundtrack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_CopyDecodedBytes(benchmark::State& state) {
    DecodedAudio d = DecodeMp3File(SoundtrackPath());
    std::vector<std::byte> copy(d.Pcm.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), d.Pcm.data(), d.Pcm.size());
        benchmark::ClobberMemory();
    }
    state.counters["xRealTime"] =
        benchmark::Counter(d.DurationSeconds() * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CopyDecodedBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
