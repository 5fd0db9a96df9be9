// Two-dimensional metaball field at pixel resolution: blobs and horizontal capsules sum
// into a field plane and a colour-weight plane, which are then resolved into shaded blobs
// or an outline band, or used as a soft mask to blend one buffer over another. Only the
// rectangle a frame touched is cleared and visited. Not thread-safe: one user per instance.
#pragma once

#include <cstdint>
#include <vector>

#include "rendering/FrameBuffer.h"

namespace Orvanti::Effects::Sources {

// Settings of one Resolve; callers zero it and set what they use. Colours are 0..1.
struct Blob2DResolveStyle {
    float Threshold;
    float Softness;
    float EdgeR, EdgeG, EdgeB;
    float CoreR, CoreG, CoreB;
    float CoreRange;
    float Rim;
    float RimRange;
    float ShadeMin;
    float Opacity;
    bool Additive;
    float OutlineWidth;
    float Fill;
    float FillR, FillG, FillB;
    float OutlineSoftness;
};

class Blob2DRenderer {
public:
    Blob2DRenderer() = default;

    void Begin(int width, int height);
    void AddBlob(float x, float y, float radius, float strength, float weight);
    bool HasContent() const { return DirtyMaxX > DirtyMinX && DirtyMaxY > DirtyMinY; }
    void Resolve(Rendering::FrameBuffer& target, const Blob2DResolveStyle& style);
    void CompositeMask(Rendering::FrameBuffer& destination, const Rendering::FrameBuffer& source, float threshold,
                       float softness, float opacity);
    static int ToByte(float value);

    std::vector<float> FieldPlane;
    std::vector<float> WeightPlane;
    int Width = 0;
    int Height = 0;
    int DirtyMinX = 0, DirtyMinY = 0, DirtyMaxX = 0, DirtyMaxY = 0; // maxima exclusive
    int PrevMinX = 0, PrevMinY = 0, PrevMaxX = 0, PrevMaxY = 0;     // what the next Begin clears

private:
    void GrowDirty(int x0, int y0, int x1, int y1);
    void RecordPrevious();
    void ResolveOutline(Rendering::FrameBuffer& target, const Blob2DResolveStyle& style, int x0, int y0, int x1,
                        int y1, float opacity);
};

} // namespace Orvanti::Effects::Sources
