// Anti-aliased coverage of a filled outline (glyph or rectangle) in device pixels, through
// FreeType's smooth rasteriser in direct mode: spans come back already clipped to the
// target, nothing is allocated per call once the scratch arrays have grown.
// One instance per thread: it owns its FreeType library and scratch.
#pragma once

#include <cstdint>
#include <vector>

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

    // Points in device pixels with y downward; tags are FreeType point tags; contourEnds
    // the index of each contour's last point. Spans are clipped to [0, clipWidth) x [0, clipHeight),
    // clipWidth to at most kMaxClipWidth.
    void Fill(const float* xs, const float* ys, const char* tags, const short* contourEnds, int pointCount,
              int contourCount, bool evenOdd, int clipWidth, int clipHeight, CoverageSpanFn span, void* context);

private:
    FT_LibraryRec_* m_library = nullptr;
    std::vector<long> m_points; // FT_Vector pairs, 26.6, y up
    std::vector<char> m_tags;
    std::vector<short> m_contours;
};

} // namespace Orvanti::Platform
