// CPU core: the 1280×720 frame copy every pixel kernel is compared with, the row-loop
// overhead for an empty body, and the 4-lane maths against its scalar twins.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "BenchSupport.h"
#include "rendering/FrameBuffer.h"
#include "rendering/ParallelRender.h"
#include "rendering/SimdMath.h"

using namespace Orvanti::Rendering;
using Orvanti::Core::Float4;

namespace {
constexpr int kW = 1280, kH = 720;

void BM_FrameCopy(benchmark::State& state) { Orvanti::Bench::RunFrameCopy(state, FrameBuffer(kW, kH)); }
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMicrosecond);

// The body does nothing measurable, so the time is RowRanges' split and dispatch of 720 rows
// alone. It can be read against BM_BandsEmpty.
void BM_RowRangesEmpty(benchmark::State& state) {
    for (auto _ : state) ParallelRender::RowRanges(kH, [](int s, int e) { benchmark::DoNotOptimize(s + e); });
}
BENCHMARK(BM_RowRangesEmpty)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BandsEmpty(benchmark::State& state) {
    for (auto _ : state) ParallelRender::Bands(kH, [](int s, int e) { benchmark::DoNotOptimize(s + e); });
}
BENCHMARK(BM_BandsEmpty)->Unit(benchmark::kMicrosecond)->UseRealTime();

// There are 4096 inputs, from -20 up to 4095 × 0.013 − 20 = 33.235, so they cover both signs and
// many sine periods. The count is a multiple of 4, so RunVector's four-lane steps end exactly at
// the end of the array.
std::vector<float> Inputs() {
    std::vector<float> v(4096);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(i) * 0.013f - 20.0f;
    return v;
}

template <class Scalar>
void RunScalar(benchmark::State& state, Scalar f) {
    auto in = Inputs();
    std::vector<float> out(in.size());
    for (auto _ : state) {
        for (size_t i = 0; i < in.size(); ++i) out[i] = f(in[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(in.size()));
}
// Items are counted per float, not per Float4, so items per second reads directly against the
// scalar twin.
template <class Vector>
void RunVector(benchmark::State& state, Vector f) {
    auto in = Inputs();
    std::vector<float> out(in.size());
    for (auto _ : state) {
        for (size_t i = 0; i < in.size(); i += 4) f(Float4::Load(&in[i])).Store(&out[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(in.size()));
}

void BM_SinStd(benchmark::State& s) { RunScalar(s, [](float x) { return std::sin(x); }); }
void BM_SinPolyScalar(benchmark::State& s) { RunScalar(s, [](float x) { return SimdMath::SinPoly(x); }); }
void BM_SinPoly4(benchmark::State& s) { RunVector(s, [](Float4 x) { return SimdMath::SinPoly(x); }); }
// The second argument, 1.5 − x, changes sign at x = 1.5, so the inputs reach results on both sides
// of the y axis.
void BM_Atan2Std(benchmark::State& s) { RunScalar(s, [](float x) { return std::atan2(x, 1.5f - x); }); }
void BM_Atan2Scalar(benchmark::State& s) { RunScalar(s, [](float x) { return SimdMath::Atan2Fast(x, 1.5f - x); }); }
void BM_Atan2Fast4(benchmark::State& s) { RunVector(s, [](Float4 x) { return SimdMath::Atan2Fast(x, Float4(1.5f) - x); }); }
// Adding 21 moves every input into 1..54.235, so log1p is only fed positive arguments.
void BM_Log1pStd(benchmark::State& s) { RunScalar(s, [](float x) { return std::log1p(x + 21.0f); }); }
void BM_Log1pScalar(benchmark::State& s) { RunScalar(s, [](float x) { return SimdMath::Log1p(x + 21.0f); }); }
void BM_Log1p4(benchmark::State& s) { RunVector(s, [](Float4 x) { return SimdMath::Log1p(x + Float4(21.0f)); }); }
BENCHMARK(BM_SinStd);
BENCHMARK(BM_SinPolyScalar);
BENCHMARK(BM_SinPoly4);
BENCHMARK(BM_Atan2Std);
BENCHMARK(BM_Atan2Scalar);
BENCHMARK(BM_Atan2Fast4);
BENCHMARK(BM_Log1pStd);
BENCHMARK(BM_Log1pScalar);
BENCHMARK(BM_Log1p4);
} // namespace
