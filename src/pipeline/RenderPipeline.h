// Turns one frame description into one finished CPU frame: render targets, then each
// screen layer through its source effect, its modifier chain and a composite (by blend
// mode or through a blob mask), then flash / bloom boost / vignette, the global warp and
// feedback stages, and the copy kept as the next frame's previous frame. Owns every
// frame-size buffer, the effect instances and the stage timing. Main thread only.
// Not here: GL (behind IGpuLayerHost), the presenter (IFramePresenter), the effects.
#pragma once

#include "rendering/SimdSwitch.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/frame/EffectLayer.h"
#include "core/frame/FrameState.h"
#include "core/frame/GlobalFrameParams.h"
#include "core/frame/LayerModifier.h"
#include "rendering/Blob2DRenderer.h"
#include "rendering/EffectContext.h"
#include "pipeline/EffectSet.h"
#include "rendering/FrameBuffer.h"
#include "rendering/IFramePresenter.h"
#include "rendering/IGpuLayerHost.h"
#include "rendering/PipelineTimings.h"
#include "rendering/PostEffects.h"
#include "rendering/StripMask.h"
#include "core/frame/SequencerState.h"

namespace Orvanti::Rendering {

class RenderPipeline {
public:
    using ParamsPtr = Core::Effects::Params::ParamsPtr;
    using BufferPool = std::unordered_map<uint64_t, std::unique_ptr<FrameBuffer>>;
    static constexpr int kTargetSlots = 8;
    static constexpr int kHistorySlots = 8;
    static constexpr int kMaxPooledSizes = 64;
    static constexpr int kStripRoom = 64;
    static constexpr float kSkipOpacity = 0.001f;

    RenderPipeline(int width, int height);
    ~RenderPipeline();
    RenderPipeline(const RenderPipeline&) = delete;
    RenderPipeline& operator=(const RenderPipeline&) = delete;

    // ---- switches and shared state ------------------------------------------------
    static inline std::atomic<bool>& UseSimd = UseSimdKernels;  // 4-lane kernels wherever both forms exist
    static bool MaskCropEnabled;        // off when SKELBRIN_NO_MASKCROP is exactly "1" at start
    static bool MaskCropFromEnvironment(const char* value);
    static const Sequencing::SequencerState DefaultState;

    // ---- host interface -------------------------------------------------------------
    void SetModifierParams(ParamsPtr kaleidoscope, ParamsPtr colorGrading, ParamsPtr distortionMap,
                           ParamsPtr glitcher, ParamsPtr posterize, ParamsPtr contour, ParamsPtr bloom);
    void ClearRenderTargetAssignments();
    int AssignRenderTarget(std::string_view name);
    FrameBuffer* GetRenderTarget(std::string_view name);
    std::optional<std::string_view> TargetName(int slot) const;
    void RenderToTarget(std::string_view name, const Core::EffectLayer& layer, float time, float deltaTime,
                        const Sequencing::SequencerState& state, const Core::GlobalFrameParams& frameParams);
    void RenderFrame(const Core::FrameState& frame, float deltaTime, const Sequencing::SequencerState& state);
    void RenderFrame(const EffectContext& context);
    void PresentFrame(IFramePresenter& presenter, int width, int height);
    void Dispose();

    // ---- effect instances -----------------------------------------------------------
    // The instance for a kind (ShaderToy and unknown kinds give the particle instance);
    // null when the plug-in table registers no effect for it.
    Effects::Sources::ISourceEffect* SelectSource(SourceEffectKind kind) const;
    void RenderSourceTimed(SourceEffectKind kind, const EffectContext& context, FrameBuffer& target);
    // For the clip warm-up on the load task: renders without touching the telemetry.
    // Nothing happens for a kind without an effect.
    void RenderSourceUntimed(SourceEffectKind kind, const EffectContext& context, FrameBuffer& target) const;
    // Whether the kind's effect will draw every pixel of `target` (false without an effect).
    bool SourceCoversTarget(SourceEffectKind kind, const EffectContext& context, const FrameBuffer& target) const;
    // A modifier kind without an instance copies source to destination; unknown kinds do nothing.
    void ApplyModifier(Core::LayerModifierKind kind, const EffectContext& context, const FrameBuffer& source,
                       FrameBuffer& destination);
    bool IsModifierNoOp(Core::LayerModifierKind kind, const ParamsPtr& params) const;
    EffectSet& Instances() { return instances_; }
    // Created on the first GPU layer; without a factory GPU layers are not drawn.
    std::function<std::unique_ptr<IGpuLayerHost>()> GpuLayerHostFactory;

    // ---- per-layer rules ------------------------------------------------------------
    // A default state carrying only the flash level (clamped), or DefaultState at 0.
    static Sequencing::SequencerState FlashState(float level);
    struct Quality {
        float Raymarch;
        float Scale;
    };
    // Faint layers render ray-marched and reduced-resolution effects at lower quality.
    static Quality LayerQuality(float opacity, float raymarchQuality, float resolutionScale);

    // ---- kernels (scalar or 4-lane by UseSimd) --------------------------------------
    static void Composite(FrameBuffer& destination, const FrameBuffer& source, float opacity,
                          Core::LayerBlendMode mode);
    static void BlendPartialOpacity(const FrameBuffer& input, FrameBuffer& modified, float opacity);
    static void ApplyFlash(FrameBuffer& buffer, float flash);
    static void ApplyBloom(FrameBuffer& buffer, float boost);
    void ApplyVignette(FrameBuffer& buffer, float strength);
    void ApplyPostFx(FrameBuffer& buffer, float flash, float boost, float vignette);

    // ---- masks ----------------------------------------------------------------------
    void CompositeBlobMasked(FrameBuffer& destination, const FrameBuffer& layer, const Core::EffectLayer& layerRecord,
                             const Core::Effects::Params::BlobMaskParams& mask, float time);
    void ApplyMasked(const Core::LayerModifier& modifier, const Core::Effects::Params::StripMaskParams& mask,
                     const EffectContext& context, FrameBuffer& buffer, float clipLocalSeconds, float time);
    static int CropMargin(Core::LayerModifierKind kind);
    static float CoveredFraction(const float* weights, int count);
    static void CopyRect(const FrameBuffer& source, int x, int y, FrameBuffer& destination);
    static uint32_t Lerp(uint32_t a, uint32_t b, int weightB, int weightA);
    FrameBuffer& Pooled(BufferPool& pool, int width, int height);
    void EnsureAxisBuffers(int width, int height);

    // ---- buffers and telemetry (read by the host and the profiling report) ----------
    const int Width;
    const int Height;
    Effects::Sources::Blob2DRenderer BlobMaskRenderer;
    FrameBuffer CompositeBuffer;  // after a frame that drew nothing onto it, not filled
    FrameBuffer LayerBuffer;
    FrameBuffer WarpBuffer;
    FrameBuffer FeedbackBuffer;  // the finished frame
    FrameBuffer PreviousFinalFrame;
    FrameBuffer ScratchBuffer;
    std::vector<FrameBuffer> TargetBuffers;
    std::vector<FrameBuffer> TargetPreviousBuffers;
    std::vector<FrameBuffer> LayerHistory;
    float RaymarchQuality = 1.0f;
    float ResolutionScale = 1.0f;
    VignetteTable Vignette;
    std::vector<float> RowWeights, ColumnWeights;
    std::vector<int32_t> RowOwners, ColumnOwners, ColumnLevels;
    BufferPool MaskSourcePool, MaskResultPool;
    bool GpuLayerDrawn = false;
    float GpuLayerOpacity = 0.0f;
    Core::LayerBlendMode GpuLayerBlendMode = Core::LayerBlendMode::Additive;
    PipelineTimings Timings;
    const TargetNameSet& RenderedTargets() const { return renderedTargets_; }

private:
    FrameBuffer& RunModifierChain(const Core::EffectLayer& layer, float time, float deltaTime, float flashBase,
                                  const FrameBuffer* previous, const std::optional<Core::GlobalFrameParams>& frameParams,
                                  bool useMasks);
    void RunManualModifiers(const EffectContext& context);
    static bool PostFxActive(const Core::GlobalFrameParams& params);
    void RunPostFx(const Core::GlobalFrameParams& params);
    struct StageOutputs {
        const FrameBuffer* Warped;  // the warp stage's result (the composite when warp is off)
        const FrameBuffer* Final;   // the feedback stage's result (Warped when feedback is off)
    };
    StageOutputs RunGlobalStages(const EffectContext& context, const Sequencing::SequencerState& state);
    // `output` becomes the finished frame and the next frame's previous frame.
    void FinishFrame(const FrameBuffer& output);
    // Fills the composite with opaque black if this frame has not done so yet.
    void DrawBlankComposite();
    void RenderGpuLayer(const Core::EffectLayer& layer, const Core::FrameState& frame, float deltaTime);
    bool NeedsHistory(const Core::EffectLayer& layer) const;
    void ClearFrameBuffers(const Sequencing::SequencerState& state);
    void NoteRenderedTarget(std::string_view name);
    void CommitRenderedTargets();
    void BlendStripsRect(const FrameBuffer& result, FrameBuffer& buffer, const Core::LayerModifier& modifier,
                         const Core::Effects::Params::StripMaskParams& mask, std::span<const StripMask::Strip> strips,
                         int x, int y, bool rows, bool columns, int runStart, int runEnd, int ix0, int ix1, int iy0,
                         int iy1);
    void BlendStripsFast(const FrameBuffer& result, FrameBuffer& buffer, float opacity, int x, int y, bool rows,
                         bool columns, int runStart, int runEnd, int ix0, int ix1, int iy0, int iy1);

    EffectSet instances_;
    std::array<ParamsPtr, 7> manualRecords_;  // Kaleidoscope, ColorGrading, DistortionMap, Glitcher, Posterize, Contour, Bloom
    std::array<std::string, kTargetSlots> targetNames_;
    std::array<bool, kTargetSlots> targetAssigned_{};
    // This frame's rendered target names, reconciled into the set once per frame so a
    // steady show inserts nothing (no per-frame allocation).
    TargetNameSet renderedTargets_;
    std::vector<std::string> frameTargetNames_;
    size_t frameTargetCount_ = 0;
    bool compositeBlank_ = false;  // cleared this frame, not filled yet
    bool previousIsFinal_ = false; // the previous-frame buffer already holds this frame's composite
    std::unique_ptr<IGpuLayerHost> gpuHost_;
};

} // namespace Orvanti::Rendering
