// The timeline warm-up renders each clip once through a pipeline's own effect instances;
// this adapts the render pipeline to the warm-up's renderer interface. Untimed, so the
// load task never writes the pipeline's telemetry.
#pragma once

#include "pipeline/RenderPipeline.h"
#include "sequencing/timeline/TimelineSequencer.h"

namespace Orvanti {

class PipelineClipRenderer final : public Sequencing::Timeline::IClipRenderer {
public:
    explicit PipelineClipRenderer(const Rendering::RenderPipeline& pipeline) : Pipeline(pipeline) {}
    void RenderClip(SourceEffectKind kind, const Rendering::EffectContext& context,
                    Rendering::FrameBuffer& target) override {
        Pipeline.RenderSourceUntimed(kind, context, target);
    }

private:
    const Rendering::RenderPipeline& Pipeline;
};

} // namespace Orvanti
