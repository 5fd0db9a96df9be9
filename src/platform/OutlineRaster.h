// Anti-aliased coverage of a filled outline (glyph or rectangle) in device pixels, through
// FreeType's smooth rasteriser in direct mode: spans come back already clipped to the
// target, nothing is allocated per call once the scratch arrays have grown. An outline
// reaching far beyond the clip is cut to the clip's neighbourhood first, so its cost
// follows the clip's size, not the outline's.
// One instance per thread: it owns its FreeType library and scratch.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/OutlineClipper.h"

struct FT_LibraryRec_;
struct FT_Vector_;

namespace Orvanti::Platform {

// Receives one run of pixels [x, x + length) of row `row` with coverage 1..255.
using CoverageSpanFn = void (*)(void* context, int row, int x, int length, uint8_t coverage);

class OutlineRaster {
public:
    OutlineRaster();
    ~OutlineRaster();
    OutlineRaster(const OutlineRaster&) = delete;
    OutlineRaster& operator=(const OutlineRaster&) = delete;

    FT_LibraryRec_* Library() const { return m_library; }

    // FreeType's spans carry their column as a 16-bit number; a wider clip is narrowed to this.
    static constexpr int kMaxClipWidth = 32767;
    // Outlines within this many pixels of the clip go to FreeType as they are (every glyph
    // drawn at a sane size, so those pixels stay the rasteriser's own); one reaching further
    // is cut to the clip grown by this much. Straight edges then move by rounding only;
    // FreeType flattens the pieces of a cut curve a little apart from the whole curve (up
    // to 4 of 255 in coverage where measured).
    static constexpr int kCutSlackPx = 2048;

    // Points in device pixels with y downward; tags are FreeType point tags; contourEnds
    // the index of each contour's last point. Spans are clipped to [0, clipWidth) x [0, clipHeight),
    // clipWidth to at most kMaxClipWidth. Counts over 32767 (FreeType's limit) draw nothing.
    void Fill(const float* xs, const float* ys, const char* tags, const short* contourEnds, int pointCount,
              int contourCount, bool evenOdd, int clipWidth, int clipHeight, CoverageSpanFn span, void* context);

private:
    FT_LibraryRec_* m_library = nullptr;
    std::vector<long> m_points; // FT_Vector pairs, 26.6, y up
    std::vector<char> m_tags;
    std::vector<short> m_contours;
    OutlineClipper m_clipper;
};

} // namespace Orvanti::Platform
