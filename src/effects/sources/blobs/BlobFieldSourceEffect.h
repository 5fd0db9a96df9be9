// Blob field: soft 2-D metaballs drifting in straight lines inside a centred box, bouncing
// off its sides and merging, drawn as outlines (optionally filled) or as filled shapes.
// A pure function of the effect time; the only state is the field renderer's planes, so
// one instance renders from one thread at a time.
#pragma once

#include "effects/sources/ISourceEffect.h"
#include "effects/sources/blobs/BlobFieldParams.h"
#include "rendering/Blob2DRenderer.h"

namespace Orvanti::Effects::Sources {

class BlobFieldSourceEffect final : public ISourceEffect {
public:
    using BlobFieldParams = Core::Effects::Params::BlobFieldParams;

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;
    bool CoversTarget(const Rendering::EffectContext&, const Rendering::FrameBuffer&) const override { return true; }

    // How the record and the flash level drive one resolve.
    static Blob2DResolveStyle StyleOf(const BlobFieldParams& p, float flash);

    Blob2DRenderer Renderer;
};

} // namespace Orvanti::Effects::Sources
