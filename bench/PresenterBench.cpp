// Presenting one 1280×720 frame on Mesa's software GL (EGL surfaceless, no window):
// upload + letterboxed draw, finished with glFinish so the driver's work is counted,
// next to the same-size frame copy every CPU stage is compared with.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <memory>

#include "BenchSupport.h"
#include "platform/EglHeadlessContext.h"
#include "rendering/FrameBuffer.h"
#include "rendering/OpenGlPresenter.h"

using namespace Orvanti::Rendering;
using Orvanti::Platform::EglHeadlessContext;
using Orvanti::Platform::OffscreenTarget;

namespace {
constexpr int kW = 1280, kH = 720;

FrameBuffer Pattern() {
    FrameBuffer f(kW, kH);
    for (size_t i = 0; i < f.PixelCount(); ++i) f.Pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    return f;
}

void BM_FrameCopy(benchmark::State& state) { Orvanti::Bench::RunFrameCopy(state, Pattern()); }
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);

// Arguments: view width, view height (1280×720 = 1:1, 1920×1080 = scaled, 1000×1000 = letterboxed).
void BM_UploadAndPresent(benchmark::State& state) {
    std::unique_ptr<EglHeadlessContext> context;
    try {
        context = std::make_unique<EglHeadlessContext>();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    const int viewW = static_cast<int>(state.range(0)), viewH = static_cast<int>(state.range(1));
    OffscreenTarget target(viewW, viewH);
    OpenGlPresenter presenter(kW, kH);
    const FrameBuffer frame = Pattern();
    presenter.Present(frame, viewW, viewH);
    glFinish();
    for (auto _ : state) {
        presenter.Present(frame, viewW, viewH);
        glFinish();
    }
    state.SetLabel(context->Renderer());
    state.counters["Mpix"] = benchmark::Counter(static_cast<double>(kW) * kH * static_cast<double>(state.iterations()) / 1e6,
                                                     benchmark::Counter::kIsRate);
    presenter.Dispose();
}
BENCHMARK(BM_UploadAndPresent)->Args({1280, 720})->Args({1920, 1080})->Args({1000, 1000})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
