// Two-dimensional metaball field at pixel resolution: blobs and horizontal capsules sum
// into a field plane and a colour-weight plane, which are then resolved into shaded blobs
// or an outline band, or used as a soft mask to blend one buffer over another. Only the
// rectangle a frame touched is cleared and visited: a filled Resolve clears it row by row as
// it reads it (the planes are empty afterwards), otherwise the next Begin does. Not
// thread-safe: one user per instance.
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
    // A horizontal bar of field on one row, its weight ramping from weight0 to weight1.
    void AddSpanRow(int row, float x0, float x1, float radius, float strength, float weight0, float weight1);
    struct SpanRow {
        float X0, X1, Radius, Strength, Weight0, Weight1;
    };
    // Many bars' spans with the rows on the pool: spans[j × rows + i] is bar j's span on row
    // firstRow + i. Each row adds its bars in bar order, so the planes equal those of
    // AddSpanRow called bar by bar, row by row.
    void AddSpanRows(int firstRow, int rows, int bars, const SpanRow* spans);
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
    // The span's column range [xs, xe) with x0 ≤ x1 (weights swapped along); false when the
    // span adds nothing.
    bool SpanColumns(int row, float& x0, float& x1, float radius, float strength, float& weight0, float& weight1,
                     int& xs, int& xe) const;
    void AddSpanPixels(int row, float x0, float x1, float radius, float strength, float weight0, float weight1, int xs,
                       int xe);
    void RecordPrevious();
    void ResolveOutline(Rendering::FrameBuffer& target, const Blob2DResolveStyle& style, int x0, int y0, int x1,
                        int y1, float opacity);
};

} // namespace Orvanti::Effects::Sources
