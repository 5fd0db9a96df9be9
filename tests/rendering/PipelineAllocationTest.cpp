// Counts heap allocations made while the pipeline renders steady frames. The replaced
// global operator new below is the test binary's only one; it reports to the heap probe,
// which records only while it is on, so the rest of the test binary is unaffected.
#include "pipeline/RenderPipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <oneapi/tbb/parallel_for.h>

#include "rendering/ParallelRender.h"
#include "support/HeapProbe.h"
#include <memory>
#include <new>

// Our operator new is malloc, so free is the matching release; GCC cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    Orvanti::Testing::HeapProbe::Note(size);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// Every plain form goes through malloc/free, so memory from one form released by another
// (the library's temporary buffers use the nothrow form) still matches under sanitizers.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    Orvanti::Testing::HeapProbe::Note(size);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace PipelineAllocationTestFile {

using namespace Orvanti::Rendering;
using namespace Orvanti::Core;

namespace {

class Fill final : public Orvanti::Effects::Sources::ISourceEffect {
public:
    explicit Fill(uint32_t c) : c_(c) {}
    void Render(const EffectContext&, FrameBuffer& t) override { std::fill(t.Pixels.begin(), t.Pixels.end(), c_); }
    uint32_t c_;
};
class Invert final : public Orvanti::Effects::Modifiers::IModifierEffect {
public:
    void Apply(const EffectContext&, const FrameBuffer& s, FrameBuffer& d) override {
        for (size_t i = 0; i < s.PixelCount(); ++i) d.Pixels[i] = s.Pixels[i] ^ 0x00FFFFFFu;
    }
};

} // namespace

TEST(PipelineAllocation, SteadyFramesAllocateNothing) {
    RenderPipeline pipeline(320, 180);
    pipeline.Instances().SetSource(SourceEffectKind::TestPattern, std::make_unique<Fill>(0xFF808080));
    pipeline.Instances().SetSource(SourceEffectKind::RadialGradient, std::make_unique<Fill>(0x80FF2040));
    for (auto kind : {LayerModifierKind::Kaleidoscope, LayerModifierKind::ColorGrading, LayerModifierKind::Feedback,
                      LayerModifierKind::Warp})
        pipeline.Instances().SetModifier(kind, std::make_unique<Invert>());

    auto modifiers = std::vector<LayerModifier>(3);
    modifiers[0].Kind = LayerModifierKind::Kaleidoscope;
    modifiers[0].Opacity = 0.5f;
    modifiers[0].Id = "kaleido";
    modifiers[1].Kind = LayerModifierKind::ColorGrading;
    modifiers[1].Mask = Effects::Params::StripMaskParams{};
    modifiers[2].Kind = LayerModifierKind::Feedback;
    std::vector<EffectLayer> layers(4);
    layers[0].Kind = SourceEffectKind::RadialGradient;
    layers[0].RenderTarget = "tex";
    layers[1].Kind = SourceEffectKind::TestPattern;
    layers[1].Modifiers = std::make_shared<const std::vector<LayerModifier>>(modifiers);
    layers[1].BlendMode = LayerBlendMode::Over;
    layers[1].Opacity = 0.7f;
    layers[2].Kind = SourceEffectKind::RadialGradient;
    layers[2].Mask = Effects::Params::BlobMaskParams{};
    layers[2].Mask->OutlineWidth = 2.0f;
    layers[3].Kind = SourceEffectKind::TestPattern;
    layers[3].BlendMode = LayerBlendMode::Screen;
    FrameState frame;
    frame.Layers = std::make_shared<const std::vector<EffectLayer>>(layers);
    frame.FrameParams = {0.2f, 0.3f, 0.4f, 0.0f};
    Orvanti::Sequencing::SequencerState state;
    state.WarpEnabled = true;
    state.FeedbackEnabled = true;

    auto render = [&](float t) {
        frame.Time = t;
        pipeline.ClearRenderTargetAssignments();
        pipeline.RenderFrame(frame, 1.0f / 60.0f, state);
    };
    for (int i = 0; i < 3; ++i) render(0.1f * static_cast<float>(i)); // first frames may size their scratch
    namespace Probe = Orvanti::Testing::HeapProbe;
    Probe::BringUpWorkers();
    Probe::Start();
    void* volatile probe = ::operator new(16); // the hook itself must see this one
    ::operator delete(probe);
    const long hookCheck = Probe::Count.exchange(0);
    for (int i = 3; i < 30; ++i) render(0.1f * static_cast<float>(i));
    Probe::Stop();
    EXPECT_EQ(hookCheck, 1);
    EXPECT_EQ(Probe::Count.load(), 0);
}

} // namespace PipelineAllocationTestFile
