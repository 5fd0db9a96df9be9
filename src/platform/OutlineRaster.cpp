/*
 * Fills an outline through FreeType's smooth rasteriser: float device-pixel points with y down
 * become 26.6 fixed-point pairs with y up in reused scratch arrays, then FreeType renders in
 * direct mode and OnSpans turns each span back into a y-down row for the caller's function. When
 * any point lies beyond the clip grown by kCutSlackPx, the OutlineClipper first cuts the outline,
 * and its own buffers replace the caller's arrays for the rest of the call.
 */
#include "platform/OutlineRaster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Orvanti::Platform {

namespace {

// Outlines far outside any canvas would overflow the rasteriser's fixed-point cells;
// clamping them there only bends parts that are off screen anyway.
constexpr float kMaxCoordinatePx = 262144.0f;

// Clamps to ±kMaxCoordinatePx and scales by 64, e.g. 1.5 px gives 96; the largest result, 262144 ×
// 64 = 16777216, fits a long.
long ToFixed26(float v) {
    if (!(v > -kMaxCoordinatePx)) v = -kMaxCoordinatePx; // NaN lands here too
    if (v > kMaxCoordinatePx) v = kMaxCoordinatePx;
    return std::lround(static_cast<double>(v) * 64.0);
}

struct SpanTrampoline {
    CoverageSpanFn Span;
    void* Context;
};

// With clip_box y from -clipHeight to 0, FreeType reports scanlines y = -1 down to -clipHeight,
// which map to rows 0 through clipHeight - 1.
void OnSpans(int y, int count, const FT_Span* spans, void* user) {
    const auto* t = static_cast<const SpanTrampoline*>(user);
    const int row = -y - 1; // outline space has y up; row 0 is the top
    for (int i = 0; i < count; ++i)
        if (spans[i].coverage != 0) t->Span(t->Context, row, spans[i].x, spans[i].len, spans[i].coverage);
}

} // namespace

OutlineRaster::OutlineRaster() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType kon niet starten");
    m_library = library;
}

OutlineRaster::~OutlineRaster() {
    if (m_library) FT_Done_FreeType(m_library);
}

void OutlineRaster::Fill(const float* xs, const float* ys, const char* tags, const short* contourEnds, int pointCount,
                         int contourCount, bool evenOdd, int clipWidth, int clipHeight, CoverageSpanFn span,
                         void* context) {
    // Empty outlines and empty clips draw nothing, before any scratch is touched.
    if (pointCount <= 0 || contourCount <= 0 || clipWidth <= 0 || clipHeight <= 0) return;
    if (pointCount > 32767 || contourCount > 32767) return; // FreeType counts in shorts
    clipWidth = std::min(clipWidth, kMaxClipWidth);
    const OutlineBox near{-kCutSlackPx, -kCutSlackPx, static_cast<double>(clipWidth) + kCutSlackPx,
                          static_cast<double>(clipHeight) + kCutSlackPx};
    // The clipper's vectors stay valid only until this instance's next Cut, which is enough
    // because they are copied into scratch below.
    if (!OutlineClipper::Within(xs, ys, pointCount, near)) {
        if (!m_clipper.Cut(xs, ys, tags, contourEnds, pointCount, contourCount, near)) return;
        pointCount = m_clipper.PointCount();
        contourCount = m_clipper.ContourCount();
        // A cut can add points, so the short limits are checked again; a cut that leaves nothing
        // inside draws nothing.
        if (pointCount == 0 || pointCount > 32767 || contourCount > 32767) return;
        xs = m_clipper.Xs().data();
        ys = m_clipper.Ys().data();
        tags = m_clipper.Tags().data();
        contourEnds = m_clipper.ContourEnds().data();
    }
    m_points.resize(static_cast<size_t>(pointCount) * 2);
    m_tags.assign(tags, tags + pointCount);
    m_contours.assign(contourEnds, contourEnds + contourCount);
    for (int i = 0; i < pointCount; ++i) {
        m_points[2 * static_cast<size_t>(i)] = ToFixed26(xs[i]);
        // Negating y turns the y-down input into FreeType's y-up space.
        m_points[2 * static_cast<size_t>(i) + 1] = ToFixed26(-ys[i]);
    }
    // The reinterpret_cast below treats each pair of longs in m_points as one FT_Vector.
    static_assert(sizeof(FT_Vector) == 2 * sizeof(long));
    FT_Outline outline{};
    outline.n_points = static_cast<short>(pointCount);
    outline.n_contours = static_cast<short>(contourCount);
    outline.points = reinterpret_cast<FT_Vector*>(m_points.data());
    outline.tags = m_tags.data();
    outline.contours = m_contours.data();
    outline.flags = evenOdd ? FT_OUTLINE_EVEN_ODD_FILL : FT_OUTLINE_NONE;

    SpanTrampoline trampoline{span, context};
    FT_Raster_Params params{};
    params.source = &outline;
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = OnSpans;
    params.user = &trampoline;
    params.clip_box.xMin = 0;
    // The clip box is the canvas in y-up space, [0, clipWidth) × [-clipHeight, 0).
    params.clip_box.yMin = -clipHeight;
    params.clip_box.xMax = clipWidth;
    params.clip_box.yMax = 0;
    FT_Outline_Render(m_library, &outline, &params); // a failed outline just draws nothing
}

} // namespace Orvanti::Platform
