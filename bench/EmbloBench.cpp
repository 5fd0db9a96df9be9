// Emblo logo at 1280×720: ms per frame with the default record and the heaviest documented
// settings (a ring of 64 × 10 sectors, 3948 corners with the letter, large in the middle,
// the letter moving so the spring runs every frame), on one worker thread and on all; the
// frame copy is the reference. Arguments: threads (1, or 0 = all), heavy record (0/1).
#include <benchmark/benchmark.h>

#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <functional>

#define TOVREL_BENCH_COUNT_ALLOCATIONS // this program counts heap allocations per frame
#include "BenchSupport.h"
#include "MeshBenchSupport.h"
#include "effects/sources/emblo/EmbloSourceEffect.h"
#include "rendering/FrameBuffer.h"
#include "rendering/ParallelRender.h"

using namespace Orvanti::Rendering;
using namespace Orvanti::Effects::Sources;
using namespace Orvanti::Core::Effects::Params;

namespace {
constexpr int kW = Orvanti::Bench::kMeshW, kH = Orvanti::Bench::kMeshH;


void BM_FrameCopy(benchmark::State& state) { Orvanti::Bench::RunFrameCopy(state, FrameBuffer(kW, kH)); }

void BM_Emblo(benchmark::State& state) {
    const bool heavy = state.range(1) != 0;
    EmbloSourceEffect effect;
    FrameBuffer target(kW, kH);
    // Two records whose letters differ, alternated so the ring always chases the letter.
    EmbloParams p;
    if (heavy) {
        p.ScreenX = p.ScreenY = 0.5f;
        p.Scale = 0.4f;
        p.RingSectors = 64;
        p.RingTubeSectors = 10;
        p.RotateX = 0.3f;
        p.RotateY = 0.4f;
        p.Shininess = 256.0f;
    }
    EmbloParams q = p;
    q.LetterBounceY = heavy ? 0.3f : 0.0f;
    const ParamsPtr a = MakeParams(p), b = MakeParams(q);
    int frame = 0;
    Orvanti::Bench::RunMeshFrames(state, [&](float t) {
        const ParamsPtr& params = (++frame / 30) % 2 ? b : a;
        effect.Render(Orvanti::Bench::MeshContext(t, params, true), target);
    });
    state.counters["triangles"] = effect.Mesh().Count() / 3;
}

} // namespace

BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Emblo)->Apply(Orvanti::Bench::MeshThreadsHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();
