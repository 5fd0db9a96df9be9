/*
 * Renders a frame either from a list of layers or from one selected effect, then presents it. On
 * the layered path, layers with a RenderTarget are drawn first into named target slots. Each
 * on-screen layer then goes through source, modifier chain, optional history swap and a composite
 * into CompositeBuffer, followed by post effects, warp and feedback. FinishFrame leaves the
 * finished picture in FeedbackBuffer and PreviousFinalFrame, and PresentFrame hands FeedbackBuffer
 * to the GPU host or the presenter. compositeBlank_ (black fill still pending) and
 * previousIsFinal_ (PreviousFinalFrame already holds this frame) are per-frame state that
 * ClearFrameBuffers resets first.
 */
#include "pipeline/RenderPipeline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/Numeric.h"
#include "rendering/BlendModes.h"
#include "rendering/PixelSpans.h"

namespace Orvanti::Rendering {

using Core::EffectLayer;
using Core::GlobalFrameParams;
using Core::LayerModifier;
using Core::LayerModifierKind;
using Sequencing::SequencerState;

namespace {
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
// Passed as ClipLocalSeconds wherever a context is not tied to a layer's clip, as for modifiers
// and the global stages.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// A post effect whose level is at or below 0.001 counts as off, so tiny residual values skip the
// whole pass.
constexpr float kPostFxActive = 0.001f;

// The single-effect path's modifiers, in the order they run.
constexpr std::array<LayerModifierKind, 7> kManualOrder = {
    LayerModifierKind::Kaleidoscope, LayerModifierKind::ColorGrading, LayerModifierKind::DistortionMap,
    LayerModifierKind::Glitcher,     LayerModifierKind::Posterize,    LayerModifierKind::Contour,
    LayerModifierKind::Bloom};

// Guards every use of a kind as an index into EffectSet's arrays against values cast from outside
// the enum.
bool IsKnownModifier(LayerModifierKind kind) {
    const int k = static_cast<int>(kind);
    return k >= 0 && k < EffectSet::kModifierKinds;
}

// Full-frame fills and copies run in row bands on the pool; each band does what the serial
// loop did to its rows, so the bytes are the same.
// `buffer` and, when given, `second` (of the same size) in the same pass.
void Fill(FrameBuffer& buffer, uint32_t value, FrameBuffer* second = nullptr) {
    // The row spans come from `buffer`, so `second` must hold as many pixels before the pass. A
    // mismatched `second` goes through CopyFrom first.
    if (second && second->PixelCount() != buffer.PixelCount()) second->CopyFrom(buffer); // throws
    PixelSpans::ForEachRowSpan(buffer.Width, buffer.Height, [&](size_t first, size_t count) {
        PixelSpans::FillPixels(buffer.Data() + first, count, value);
        if (second) PixelSpans::FillPixels(second->Data() + first, count, value);
    });
}

// `source` into `first` and, when given, `second` too in the same pass (one read, two writes).
void Copy(const FrameBuffer& source, FrameBuffer& first, FrameBuffer* second = nullptr) {
    // Both destinations are matched to the source's size before the spans, which are computed from
    // `source`, write into them.
    if (source.Width != first.Width || source.Height != first.Height) first.CopyFrom(source); // throws
    if (second && (source.Width != second->Width || source.Height != second->Height)) second->CopyFrom(source);
    PixelSpans::ForEachRowSpan(source.Width, source.Height, [&](size_t start, size_t count) {
        const size_t bytes = count * sizeof(uint32_t);
        std::memcpy(first.Data() + start, source.Data() + start, bytes);
        if (second) std::memcpy(second->Data() + start, source.Data() + start, bytes);
    });
}

std::vector<FrameBuffer> MakeBuffers(int count, int width, int height) {
    std::vector<FrameBuffer> buffers;
    // Reserving first means emplace_back never reallocates, so no buffer is moved while the vector
    // grows.
    buffers.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) buffers.emplace_back(width, height);
    return buffers;
}

// Smoothstep on [0,1]: 0 gives 0, 0.5 gives 0.5, 1 gives 1, with zero slope at both ends.
float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }
} // namespace

// Only the exact string "1" turns cropping off. Unset, "0" or "true" all leave it on.
bool RenderPipeline::MaskCropFromEnvironment(const char* value) {
    return !(value != nullptr && std::strcmp(value, "1") == 0);
}

// The environment is read once during static initialisation, so later changes to the variable have
// no effect. Code can still assign the flag directly.
bool RenderPipeline::MaskCropEnabled = RenderPipeline::MaskCropFromEnvironment(std::getenv("SKELBRIN_NO_MASKCROP"));
const SequencerState RenderPipeline::DefaultState{};

RenderPipeline::RenderPipeline(int width, int height)
    : Width(std::max(width, 0)),
      Height(std::max(height, 0)),
      CompositeBuffer(width, height),
      LayerBuffer(width, height),
      WarpBuffer(width, height),
      FeedbackBuffer(width, height),
      PreviousFinalFrame(width, height),
      ScratchBuffer(width, height),
      TargetBuffers(MakeBuffers(kTargetSlots, width, height)),
      TargetPreviousBuffers(MakeBuffers(kTargetSlots, width, height)),
      LayerHistory(MakeBuffers(kHistorySlots, width, height)),
      instances_(width, height) {
    // manualRecords_[i] pairs with kManualOrder[i]. It starts from the set's defaults, so the
    // single-effect path has records before any SetModifierParams call.
    for (size_t i = 0; i < kManualOrder.size(); ++i) manualRecords_[i] = instances_.ManualDefault(kManualOrder[i]);
}

RenderPipeline::~RenderPipeline() = default;

// ---- host interface -------------------------------------------------------------------

void RenderPipeline::SetModifierParams(ParamsPtr kaleidoscope, ParamsPtr colorGrading, ParamsPtr distortionMap,
                                       ParamsPtr glitcher, ParamsPtr posterize, ParamsPtr contour, ParamsPtr bloom) {
    // The first three records are always replaced, null included. The last four change only when a
    // non-null record is passed, so null keeps the previous one.
    manualRecords_[0] = std::move(kaleidoscope);
    manualRecords_[1] = std::move(colorGrading);
    manualRecords_[2] = std::move(distortionMap);
    if (glitcher) manualRecords_[3] = std::move(glitcher);
    if (posterize) manualRecords_[4] = std::move(posterize);
    if (contour) manualRecords_[5] = std::move(contour);
    if (bloom) manualRecords_[6] = std::move(bloom);
}

// Only the flags are cleared. Names and buffers stay, and the next assignment reuses the first
// free slot.
void RenderPipeline::ClearRenderTargetAssignments() { targetAssigned_.fill(false); }

// A name already assigned returns its slot, compared without case, so "Tex" then "tex" share one
// slot. Otherwise the first free slot is taken. The result is -1 once all kTargetSlots are in use.
int RenderPipeline::AssignRenderTarget(std::string_view name) {
    for (int i = 0; i < kTargetSlots; ++i)
        if (targetAssigned_[i] && Core::Num::EqualsIgnoreCase(targetNames_[i], name)) return i;
    for (int i = 0; i < kTargetSlots; ++i) {
        if (!targetAssigned_[i]) {
            targetNames_[i].assign(name);
            targetAssigned_[i] = true;
            return i;
        }
    }
    return -1;
}

// Looks a name up without assigning it; null for a name that has no slot.
FrameBuffer* RenderPipeline::GetRenderTarget(std::string_view name) {
    for (int i = 0; i < kTargetSlots; ++i)
        if (targetAssigned_[i] && Core::Num::EqualsIgnoreCase(targetNames_[i], name)) return &TargetBuffers[i];
    return nullptr;
}

std::optional<std::string_view> RenderPipeline::TargetName(int slot) const {
    if (slot < 0 || slot >= kTargetSlots || !targetAssigned_[slot]) return std::nullopt;
    return std::string_view(targetNames_[slot]);
}

// Names are recorded once, compared without case. frameTargetNames_ only grows, and
// frameTargetCount_ marks how many entries are live this frame, so the strings are reused across
// frames.
void RenderPipeline::NoteRenderedTarget(std::string_view name) {
    for (size_t i = 0; i < frameTargetCount_; ++i)
        if (Core::Num::EqualsIgnoreCase(frameTargetNames_[i], name)) return;
    if (frameTargetCount_ == frameTargetNames_.size()) frameTargetNames_.emplace_back();
    frameTargetNames_[frameTargetCount_++].assign(name);
}

// Entries not matched, without case, by a name from this frame are erased. Then each name from
// this frame that find does not locate is inserted.
void RenderPipeline::CommitRenderedTargets() {
    const auto first = frameTargetNames_.begin();
    const auto last = first + static_cast<ptrdiff_t>(frameTargetCount_);
    for (auto it = renderedTargets_.begin(); it != renderedTargets_.end();) {
        const bool kept = std::any_of(first, last, [&](const std::string& n) { return Core::Num::EqualsIgnoreCase(n, *it); });
        it = kept ? std::next(it) : renderedTargets_.erase(it);
    }
    for (auto it = first; it != last; ++it)
        if (renderedTargets_.find(*it) == renderedTargets_.end()) renderedTargets_.insert(*it);
}

void RenderPipeline::ClearFrameBuffers(const SequencerState& state) {
    StageScope scope(Timings, PipelineStage::Clear);
    // compositeBlank_ defers the black fill until something first reads or draws onto the
    // composite. previousIsFinal_ is cleared because PreviousFinalFrame still holds last frame's
    // picture.
    compositeBlank_ = true; // filled when something first reads or draws onto it
    previousIsFinal_ = false;
    // A stage that is off never reads or writes its buffer this frame.
    if (state.WarpEnabled && state.FeedbackEnabled) Fill(WarpBuffer, kOpaqueBlack, &FeedbackBuffer); // one pass
    else if (state.WarpEnabled) Fill(WarpBuffer, kOpaqueBlack);
    else if (state.FeedbackEnabled) Fill(FeedbackBuffer, kOpaqueBlack);
}

// With no free slot the layer is dropped. The slot's previous buffer is this target's own last
// output and serves as PreviousFrame. The modifier chain gets the frame params and no masks.
void RenderPipeline::RenderToTarget(std::string_view name, const EffectLayer& layer, float time, float deltaTime,
                                    const SequencerState& state, const GlobalFrameParams& frameParams) {
    const int slot = AssignRenderTarget(name);
    if (slot < 0) return;
    FrameBuffer& target = TargetBuffers[slot];
    FrameBuffer& previous = TargetPreviousBuffers[slot];
    const EffectContext context{.Time = time, .DeltaTime = deltaTime, .PreviousFrame = &previous, .State = state,
                                .Params = layer.Params, .FrameParams = frameParams, .IsLayered = true,
                                .ClipLocalSeconds = layer.ClipLocalSeconds, .RaymarchQuality = RaymarchQuality,
                                .ResolutionScale = ResolutionScale};
    // Cleared to opaque black only when the source will not cover the buffer itself.
    if (!SourceCoversTarget(layer.Kind, context, LayerBuffer)) Fill(LayerBuffer, kOpaqueBlack);
    RenderSourceTimed(layer.Kind, context, LayerBuffer);
    const FrameBuffer* result = &LayerBuffer;
    if (layer.Modifiers && !layer.Modifiers->empty())
        result = &RunModifierChain(layer, time, deltaTime, frameParams.FlashIntensity + layer.PulseIntensity,
                                   &previous, frameParams, false);
    // One pass writes the result into the target and its previous buffer, so next frame's
    // PreviousFrame equals this frame's target.
    Copy(*result, target, &previous);
}

void RenderPipeline::RenderFrame(const Core::FrameState& frame, float deltaTime, const SequencerState& state) {
    Timings.ClearTicks();
    ClearFrameBuffers(state);
    GpuLayerDrawn = false;
    static const std::vector<EffectLayer> kNoLayers;
    const std::vector<EffectLayer>& layers = frame.Layers ? *frame.Layers : kNoLayers;
    const GlobalFrameParams& frameParams = frame.FrameParams;

    // Resets the per-frame name list before the target layers note their names.
    frameTargetCount_ = 0;
    for (const EffectLayer& layer : layers) {
        // Target layers are skipped when they are GPU layers or their opacity is not above
        // kSkipOpacity. A NaN opacity fails the comparison and is skipped as well.
        if (!layer.RenderTarget || !(layer.Opacity > kSkipOpacity) || layer.UseGpu) continue;
        RenderToTarget(*layer.RenderTarget, layer, frame.Time, deltaTime, state, frameParams);
        NoteRenderedTarget(*layer.RenderTarget); // also when no slot was free
    }
    CommitRenderedTargets();
    // The "tex" target is the input texture for on-screen layers. It is null when no layer
    // rendered to "tex".
    const FrameBuffer* tex = GetRenderTarget("tex");

    // Drawn when on screen and not too faint; GPU layers count (they read the previous frame).
    const auto drawn = [](const EffectLayer& layer) {
        // A masked layer is drawn only when its clamped opacity times the mask's clamped opacity
        // is above kSkipOpacity.
        if (layer.RenderTarget || !(layer.Opacity > kSkipOpacity)) return false;
        return !(layer.Mask &&
                 Core::Num::Clamp01(layer.Opacity) * Core::Num::Clamp01(layer.Mask->Opacity) <= kSkipOpacity);
    };
    // The last drawn on-screen layer. When it is a GPU or masked layer, no composite writes
    // ResultCopy and FinishFrame fills the previous frame instead.
    const auto lastDrawn = std::find_if(layers.rbegin(), layers.rend(), drawn);
    const EffectLayer* finalLayer = lastDrawn == layers.rend() ? nullptr : &*lastDrawn;
    // With the post effects and the global stages off, the last layer's composite is the
    // finished frame: it is copied into the previous frame in the same pass.
    const bool compositeIsFinal = !PostFxActive(frameParams) && !state.WarpEnabled && !state.FeedbackEnabled;

    int screenIndex = 0;
    for (const EffectLayer& layer : layers) {
        if (layer.RenderTarget) continue;
        // The index counts every on-screen layer, skipped ones included, so a layer keeps the same
        // history slot while others fade in and out.
        const int index = screenIndex++; // skipped layers still take their history slot
        if (!drawn(layer)) continue;
        if (layer.UseGpu) {
            RenderGpuLayer(layer, frame, deltaTime);
            continue;
        }
        // Ordinary layers see a state that carries only their flash level. Picture-in-picture gets
        // the full sequencer state and reads the target named by its params hook instead of "tex".
        SequencerState layerState = FlashState(frameParams.FlashIntensity + layer.PulseIntensity);
        const FrameBuffer* input = tex;
        if (layer.Kind == SourceEffectKind::PictureInPicture) {
            input = GetRenderTarget(instances_.PictureInPictureSourceTarget(layer.Params));
            layerState = state;
        }
        // The layer's quality only ever drops below the pipeline's settings, and only for faint
        // layers.
        const Quality quality = LayerQuality(layer.Opacity, RaymarchQuality, ResolutionScale);
        const EffectContext context{.Time = frame.Time, .DeltaTime = deltaTime, .PreviousFrame = &PreviousFinalFrame,
                                    .State = layerState, .Params = layer.Params, .FrameParams = frameParams,
                                    .IsLayered = true, .ClipLocalSeconds = layer.ClipLocalSeconds,
                                    .InputTexture = input, .RenderedTargets = &renderedTargets_,
                                    .RaymarchQuality = quality.Raymarch, .ResolutionScale = quality.Scale};
        // Cleared to 0 here, whereas RenderToTarget clears to opaque black.
        if (!SourceCoversTarget(layer.Kind, context, LayerBuffer)) Fill(LayerBuffer, 0u);
        RenderSourceTimed(layer.Kind, context, LayerBuffer);

        // Only the first kHistorySlots on-screen layers keep history. Later ones read
        // PreviousFinalFrame as their previous frame.
        const bool history = NeedsHistory(layer) && index < kHistorySlots;
        FrameBuffer* result;
        {
            StageScope scope(Timings, PipelineStage::Modifiers);
            const FrameBuffer* previous = index < kHistorySlots ? &LayerHistory[index] : &PreviousFinalFrame;
            result = &RunModifierChain(layer, frame.Time, deltaTime, frameParams.FlashIntensity + layer.PulseIntensity,
                                       previous, std::nullopt, true);
        }
        if (history) {
            // The result becomes the layer's history by trading storage with it: the old history
            // was read by the chain and is not needed again, and the working buffer it leaves is
            // written in full before its next read.
            std::swap(result->Pixels, LayerHistory[index].Pixels);
            result = &LayerHistory[index];
        }
        // A masked layer ensures the black fill first and never sets previousIsFinal_, so
        // FinishFrame still copies the finished frame afterwards.
        if (layer.Mask) {
            StageScope scope(Timings, PipelineStage::Composite);
            DrawBlankComposite();
            CompositeBlobMasked(CompositeBuffer, *result, layer, *layer.Mask, frame.Time);
            continue;
        }
        // One pass: black laid down first on the first layer, and the last layer's result copied
        // into the previous frame when nothing changes it after.
        StageScope scope(Timings, PipelineStage::Composite);
        // The composite result is copied into the previous frame only for the last drawn layer,
        // and only when no post effect or global stage changes the composite afterwards.
        const bool final = compositeIsFinal && &layer == finalLayer;
        BlendModes::Composite(CompositeBuffer, *result, layer.Opacity, layer.BlendMode, UseSimd,
                              {.Fill = compositeBlank_ ? std::optional<uint32_t>(kOpaqueBlack) : std::nullopt,
                               .ResultCopy = final ? &PreviousFinalFrame : nullptr});
        compositeBlank_ = false;
        previousIsFinal_ = final;
    }

    {
        StageScope scope(Timings, PipelineStage::PostFx);
        RunPostFx(frameParams);
    }
    StageOutputs stages;
    {
        StageScope scope(Timings, PipelineStage::WarpFeedback);
        const EffectContext context{.Time = frame.Time, .DeltaTime = deltaTime, .PreviousFrame = &PreviousFinalFrame,
                                    .State = state, .ClipLocalSeconds = kNaN};
        stages = RunGlobalStages(context, state);
    }
    // Stages that are off pass their input through, so Final may still point at CompositeBuffer
    // here.
    FinishFrame(*stages.Final);
    Timings.FoldStages();
}

void RenderPipeline::RenderFrame(const EffectContext& context) {
    Timings.ClearTicks();
    ClearFrameBuffers(context.State);
    const auto kind = static_cast<SourceEffectKind>(context.State.SelectedKind);
    // A source that covers the buffer replaces the black fill entirely. Otherwise the composite is
    // filled before the source draws on it.
    if (SourceCoversTarget(kind, context, CompositeBuffer)) compositeBlank_ = false;
    else DrawBlankComposite();
    RenderSourceTimed(kind, context, CompositeBuffer);
    const auto* leaf = instances_.Source(SourceEffectKind::CannabisLeaf);
    // The leaf's steps run only when the selected kind resolves to the leaf instance. SelectSource
    // maps ShaderToy and out-of-range kinds to Particles, so neither can trigger them.
    if (leaf != nullptr && SelectSource(kind) == leaf) instances_.ApplyCannabisLeafSteps(context.State);
    {
        StageScope scope(Timings, PipelineStage::Modifiers);
        RunManualModifiers(context);
    }
    StageOutputs stages;
    {
        StageScope scope(Timings, PipelineStage::WarpFeedback);
        stages = RunGlobalStages(context, context.State);
    }
    const int output = context.State.OutputStage;
    // OutputStage 0 shows the composite and 1 the warp output, which is the composite when warp is
    // off. Any other value shows the final output.
    FinishFrame(output == 0 ? CompositeBuffer : output == 1 ? *stages.Warped : *stages.Final);
    Timings.FoldStages();
}

void RenderPipeline::PresentFrame(IFramePresenter& presenter, int width, int height) {
    // Folded on the way out, also when presenting throws.
    struct Timer {
        PipelineTimings& timings;
        int64_t start = PipelineTimings::Now();
        ~Timer() { timings.FoldPresent(PipelineTimings::TicksToMs(PipelineTimings::Now() - start)); }
    } timer{Timings};
    // The GPU host presents only when a GPU layer drew this frame. If its Present returns false,
    // the presenter below shows the CPU frame.
    if (GpuLayerDrawn && gpuHost_ && gpuHost_->Present(FeedbackBuffer, width, height, GpuLayerBlendMode, GpuLayerOpacity))
        return;
    presenter.Present(FeedbackBuffer, width, height);
}

void RenderPipeline::Dispose() {
    instances_.Dispose();
    if (gpuHost_) gpuHost_->Dispose();
}

// ---- effect instances ------------------------------------------------------------------

Effects::Sources::ISourceEffect* RenderPipeline::SelectSource(SourceEffectKind kind) const {
    // ShaderToy has no CPU instance, so it and out-of-range kinds render with the Particles
    // instance.
    const int k = static_cast<int>(kind);
    if (k < 0 || k >= EffectSet::kSourceKinds || kind == SourceEffectKind::ShaderToy)
        return instances_.Source(SourceEffectKind::Particles);
    return instances_.Source(kind);
}

void RenderPipeline::RenderSourceTimed(SourceEffectKind kind, const EffectContext& context, FrameBuffer& target) {
    const int64_t start = PipelineTimings::Now();
    // Time is recorded even when the slot is empty, under the stage total, the per-kind ticks and
    // the per-kind milliseconds.
    if (auto* effect = SelectSource(kind)) effect->Render(context, target);
    const int64_t ticks = PipelineTimings::Now() - start;
    Timings.AddTicks(PipelineStage::Source, ticks);
    Timings.AddSourceTicks(static_cast<int>(kind), ticks);
    Timings.FoldSource(static_cast<int>(kind), PipelineTimings::TicksToMs(ticks));
}

void RenderPipeline::RenderSourceUntimed(SourceEffectKind kind, const EffectContext& context,
                                         FrameBuffer& target) const {
    if (auto* effect = SelectSource(kind)) effect->Render(context, target);
}

bool RenderPipeline::SourceCoversTarget(SourceEffectKind kind, const EffectContext& context,
                                        const FrameBuffer& target) const {
    const auto* effect = SelectSource(kind);
    // An empty slot reports false, so callers clear the target before rendering.
    return effect != nullptr && effect->CoversTarget(context, target);
}

void RenderPipeline::ApplyModifier(LayerModifierKind kind, const EffectContext& context, const FrameBuffer& source,
                                   FrameBuffer& destination) {
    // An unknown kind leaves the destination untouched. An empty slot copies the source through
    // unchanged.
    if (!IsKnownModifier(kind)) return;
    if (auto* modifier = instances_.Modifier(kind)) modifier->Apply(context, source, destination);
    else Copy(source, destination);
}

bool RenderPipeline::IsModifierNoOp(LayerModifierKind kind, const ParamsPtr& params) const {
    // Only Posterize, Contour and Bloom can ever be skipped as no-ops; every other kind always
    // runs.
    if (kind != LayerModifierKind::Posterize && kind != LayerModifierKind::Contour && kind != LayerModifierKind::Bloom)
        return false;
    // Without a registered rule there is no record type to match, so no record can be "exactly" one.
    const EffectSet::NoOpRule rule = instances_.NoOpRuleOf(kind);
    return rule == nullptr || rule(params);
}

bool RenderPipeline::NeedsHistory(const EffectLayer& layer) const {
    if (!layer.Modifiers) return false;
    // One modifier that keeps history is enough for the whole layer to keep its chain output.
    return std::any_of(layer.Modifiers->begin(), layer.Modifiers->end(),
                       [this](const LayerModifier& m) { return instances_.KeepsHistory(m.Kind, m.Params); });
}

// ---- per-layer rules -------------------------------------------------------------------

SequencerState RenderPipeline::FlashState(float level) {
    // A zero or negative level returns the shared DefaultState; a level of 1.7 is clamped to 1.0.
    const float f = Core::Num::Clamp(level, 0.0f, 1.0f);
    if (!(f > 0.0f)) return DefaultState;
    SequencerState state;
    state.FlashIntensity = f;
    return state;
}

RenderPipeline::Quality RenderPipeline::LayerQuality(float opacity, float raymarchQuality, float resolutionScale) {
    // Example: opacity 0.4 gives raymarch 0.5 + 0.5·Smooth(0.5) = 0.75 and scale 0.5 +
    // 0.5·Smooth(0.667) ≈ 0.87. From opacity 0.8 upward both factors are 1.
    const float raymarch = 0.5f + 0.5f * Smooth(Core::Num::Clamp(opacity / 0.8f, 0.0f, 1.0f));
    const float scale = 0.5f + 0.5f * Smooth(Core::Num::Clamp(opacity / 0.6f, 0.0f, 1.0f));
    return {std::min(raymarchQuality, raymarch), std::min(resolutionScale, scale)};
}

// ---- chains and stages -----------------------------------------------------------------

FrameBuffer& RenderPipeline::RunModifierChain(const EffectLayer& layer, float time, float deltaTime, float flashBase,
                                              const FrameBuffer* previous,
                                              const std::optional<GlobalFrameParams>& frameParams, bool useMasks) {
    // The chain ping-pongs between LayerBuffer, which must already hold the source, and
    // ScratchBuffer. It returns whichever buffer holds the last output, which is LayerBuffer when
    // no modifier runs.
    FrameBuffer* current = &LayerBuffer;
    FrameBuffer* other = &ScratchBuffer;
    if (!layer.Modifiers) return *current;
    for (const LayerModifier& m : *layer.Modifiers) {
        // An unknown kind would leave `other` stale and then swap it in; treat it as a no-op.
        if (!(m.Opacity > 0.0f) || !IsKnownModifier(m.Kind) || IsModifierNoOp(m.Kind, m.Params)) continue;
        const EffectContext context{.Time = time, .DeltaTime = deltaTime, .PreviousFrame = previous,
                                    .State = FlashState(flashBase + m.PulseIntensity), .Params = m.Params,
                                    .FrameParams = frameParams, .IsLayered = true, .ClipLocalSeconds = kNaN,
                                    .ModifierId = m.Id};
        if (useMasks && m.Mask) {
            // No swap follows, so the result is whatever ApplyMasked leaves in the current buffer.
            ApplyMasked(m, *m.Mask, context, *current, layer.ClipLocalSeconds, time);
            continue;
        }
        ApplyModifier(m.Kind, context, *current, *other);
        // Partial opacity mixes the unmodified input back into the modified output before the
        // swap.
        if (m.Opacity < 1.0f) BlendPartialOpacity(*current, *other, m.Opacity);
        std::swap(current, other);
    }
    return *current;
}

// LegacyModifierSwitches[i] turns kManualOrder[i] on, and the chain ping-pongs between
// CompositeBuffer and ScratchBuffer.
void RenderPipeline::RunManualModifiers(const EffectContext& context) {
    FrameBuffer* current = &CompositeBuffer;
    FrameBuffer* other = &ScratchBuffer;
    for (size_t i = 0; i < kManualOrder.size(); ++i) {
        if (!context.State.LegacyModifierSwitches[i]) continue;
        const LayerModifierKind kind = kManualOrder[i];
        if (IsModifierNoOp(kind, manualRecords_[i])) continue; // only ever true for the last three
        const EffectContext modifierContext{.Time = context.Time, .DeltaTime = context.DeltaTime,
                                            .PreviousFrame = context.PreviousFrame, .State = context.State,
                                            .Params = manualRecords_[i], .ClipLocalSeconds = kNaN};
        ApplyModifier(kind, modifierContext, *current, *other);
        std::swap(current, other);
    }
    // After an odd number of applied modifiers the result sits in ScratchBuffer and is copied
    // back. With three applied, for example, the copy runs; with two it does not.
    if (current != &CompositeBuffer) Copy(*current, CompositeBuffer);
}

bool RenderPipeline::PostFxActive(const GlobalFrameParams& params) {
    return params.FlashIntensity > kPostFxActive || params.BloomBoost > kPostFxActive || params.Vignette > kPostFxActive;
}

void RenderPipeline::RunPostFx(const GlobalFrameParams& params) {
    const bool flash = params.FlashIntensity > kPostFxActive;
    const bool bloom = params.BloomBoost > kPostFxActive;
    const bool vignette = params.Vignette > kPostFxActive;
    // Two or more active effects share one combined pass, with the inactive levels passed as 0. A
    // single active effect uses its own kernel.
    const int active = int(flash) + int(bloom) + int(vignette);
    // Fills the composite first so a frame where nothing was drawn is still black under the
    // effect.
    if (active > 0) DrawBlankComposite();
    if (active >= 2) {
        ApplyPostFx(CompositeBuffer, flash ? params.FlashIntensity : 0.0f, bloom ? params.BloomBoost : 0.0f,
                    vignette ? params.Vignette : 0.0f);
    } else if (flash) {
        ApplyFlash(CompositeBuffer, params.FlashIntensity);
    } else if (bloom) {
        ApplyBloom(CompositeBuffer, params.BloomBoost);
    } else if (vignette) {
        ApplyVignette(CompositeBuffer, params.Vignette);
    }
}

RenderPipeline::StageOutputs RenderPipeline::RunGlobalStages(const EffectContext& context,
                                                             const SequencerState& state) {
    // A stage that is off passes its input on instead of copying it into its own buffer.
    StageOutputs out{&CompositeBuffer, &CompositeBuffer};
    // Ensures the composite is filled before warp or feedback reads it.
    if (state.WarpEnabled || state.FeedbackEnabled) DrawBlankComposite();
    if (state.WarpEnabled) {
        ApplyModifier(LayerModifierKind::Warp, context, CompositeBuffer, WarpBuffer);
        out.Warped = out.Final = &WarpBuffer;
    }
    if (state.FeedbackEnabled) {
        // Feedback reads the warp output when warp is on, and the composite otherwise.
        ApplyModifier(LayerModifierKind::Feedback, context, *out.Warped, FeedbackBuffer);
        out.Final = &FeedbackBuffer;
    }
    return out;
}

void RenderPipeline::DrawBlankComposite() {
    if (!compositeBlank_) return;
    Fill(CompositeBuffer, kOpaqueBlack);
    compositeBlank_ = false;
}

// Leaves the finished frame in FeedbackBuffer, which PresentFrame shows, and in
// PreviousFinalFrame, which next frame's effects read.
void RenderPipeline::FinishFrame(const FrameBuffer& output) {
    StageScope scope(Timings, PipelineStage::Copy);
    // Nothing was drawn: the frame is opaque black without reading the composite.
    if (&output == &CompositeBuffer && compositeBlank_) {
        Fill(FeedbackBuffer, kOpaqueBlack, &PreviousFinalFrame);
    } else if (&output == &FeedbackBuffer) {
        Copy(FeedbackBuffer, PreviousFinalFrame);
    } else if ((&output == &CompositeBuffer || &output == &WarpBuffer) &&
               output.PixelCount() == FeedbackBuffer.PixelCount()) {
        // The composite and the warp buffer are laid down afresh before anything reads them in a
        // frame, so the finished frame's storage is handed over instead of copied.
        FrameBuffer& finished = &output == &CompositeBuffer ? CompositeBuffer : WarpBuffer;
        // After the swap the composite or warp buffer holds last frame's stale pixels. The copy
        // below is skipped when the last layer's composite already wrote PreviousFinalFrame.
        finished.Pixels.swap(FeedbackBuffer.Pixels);
        if (!(previousIsFinal_ && &output == &CompositeBuffer)) Copy(FeedbackBuffer, PreviousFinalFrame);
    } else {
        // Reached when sizes differ or the output is another buffer; one pass writes both
        // destinations.
        Copy(output, FeedbackBuffer, &PreviousFinalFrame);
    }
}

void RenderPipeline::RenderGpuLayer(const EffectLayer& layer, const Core::FrameState& frame, float deltaTime) {
    // The host is made with the first GPU layer. Without a factory, GPU layers are dropped.
    if (!gpuHost_ && GpuLayerHostFactory) gpuHost_ = GpuLayerHostFactory();
    if (!gpuHost_) return;
    const EffectContext context{.Time = frame.Time, .DeltaTime = deltaTime, .PreviousFrame = &PreviousFinalFrame,
                                .State = DefaultState, .Params = layer.Params, .FrameParams = frame.FrameParams,
                                .IsLayered = true, .ClipLocalSeconds = layer.ClipLocalSeconds};
    gpuHost_->RenderLayer(layer, context, CompositeBuffer.Width, CompositeBuffer.Height);
    // Only the last GPU layer's opacity and blend mode survive, because every GPU layer shares the
    // host's single framebuffer.
    GpuLayerDrawn = true;
    GpuLayerOpacity = layer.Opacity;
    GpuLayerBlendMode = layer.BlendMode;
}

// ---- kernels ---------------------------------------------------------------------------

void RenderPipeline::Composite(FrameBuffer& destination, const FrameBuffer& source, float opacity,
                               Core::LayerBlendMode mode) {
    // These kernels forward to the shared blend and post-effect code, passing the pipeline's
    // UseSimd choice and, for the vignette, its Vignette settings.
    BlendModes::Composite(destination, source, opacity, mode, UseSimd);
}
void RenderPipeline::BlendPartialOpacity(const FrameBuffer& input, FrameBuffer& modified, float opacity) {
    BlendModes::BlendPartialOpacity(input, modified, opacity, UseSimd);
}
void RenderPipeline::ApplyFlash(FrameBuffer& buffer, float flash) { PostEffects::ApplyFlash(buffer, flash, UseSimd); }
void RenderPipeline::ApplyBloom(FrameBuffer& buffer, float boost) { PostEffects::ApplyBloom(buffer, boost, UseSimd); }
void RenderPipeline::ApplyVignette(FrameBuffer& buffer, float strength) {
    PostEffects::ApplyVignette(buffer, strength, Vignette, UseSimd);
}
void RenderPipeline::ApplyPostFx(FrameBuffer& buffer, float flash, float boost, float vignette) {
    PostEffects::ApplyPostFx(buffer, flash, boost, vignette, Vignette, UseSimd);
}

} // namespace Orvanti::Rendering
