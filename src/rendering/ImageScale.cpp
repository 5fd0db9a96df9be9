/*
 * Resamples an ARGB pixel array to another size by bilinear filtering with pixel-centre alignment,
 * splitting destination rows across ParallelRender::RowRanges. UpscaleBilinear maps each
 * destination pixel centre back into the source, clamps its two rows and two columns to the edge
 * and hands the four taps to BilerpArgb, which blends each 8-bit channel separately.
 */
#include "rendering/ImageScale.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/Numeric.h"
#include "rendering/ParallelRender.h"

namespace Orvanti::Rendering {

uint32_t ImageScale::BilerpArgb(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, float fx, float fy) {
    const float w00 = (1.0f - fx) * (1.0f - fy);
    const float w10 = fx * (1.0f - fy);
    const float w01 = (1.0f - fx) * fy;
    const float w11 = fx * fy;
    uint32_t out = 0;
    // Shifts 24, 16, 8 and 0 visit alpha, red, green and blue, so each channel is blended on its
    // own.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const float sum = static_cast<float>((c00 >> shift) & 0xFFu) * w00 +
                          static_cast<float>((c10 >> shift) & 0xFFu) * w10 +
                          static_cast<float>((c01 >> shift) & 0xFFu) * w01 +
                          static_cast<float>((c11 >> shift) & 0xFFu) * w11;
        // The result is masked to one byte before it is shifted back, so it cannot spill into the
        // neighbouring channel.
        out |= (static_cast<uint32_t>(Core::Num::ToInt(sum)) & 0xFFu) << shift;
    }
    return out;
}

void ImageScale::UpscaleBilinear(const uint32_t* source, int sourceWidth, int sourceHeight, uint32_t* destination,
                                 int destinationWidth, int destinationHeight) {
    // An empty source throws, while an empty destination just returns with nothing written.
    if (sourceWidth <= 0 || sourceHeight <= 0) throw std::invalid_argument("source must be at least 1 x 1 pixels");
    if (destinationWidth <= 0 || destinationHeight <= 0) return;
    // Equal sizes are copied exactly, so the pixels skip the float round trip.
    if (sourceWidth == destinationWidth && sourceHeight == destinationHeight) {
        std::copy(source, source + static_cast<size_t>(destinationWidth) * destinationHeight, destination);
        return;
    }
    // Scales above 1 shrink and below 1 enlarge; a 320-pixel source and a 640-pixel destination
    // give 0.5.
    const float scaleX = static_cast<float>(sourceWidth) / static_cast<float>(destinationWidth);
    const float scaleY = static_cast<float>(sourceHeight) / static_cast<float>(destinationHeight);
    const struct {
        const uint32_t* source;
        int sourceWidth, sourceHeight;
        uint32_t* destination;
        int destinationWidth;
        float scaleX, scaleY;
    } frame{source, sourceWidth, sourceHeight, destination, destinationWidth, scaleX, scaleY};
    // Each worker gets a disjoint range of destination rows, so writes never overlap.
    ParallelRender::RowRanges(destinationHeight, [&frame](int start, int end) {
        const auto& [source, sourceWidth, sourceHeight, destination, destinationWidth, scaleX, scaleY] = frame;
        for (int y = start; y < end; ++y) {
            // Pixel centres are aligned: with scaleY 0.5, y = 0 gives sy = -0.25, y0 = -1 and fy =
            // 0.75, and both rows clamp to 0, so the first row is repeated; y = 1 gives sy = 0.25,
            // y0 = 0 and fy = 0.25.
            const float sy = (static_cast<float>(y) + 0.5f) * scaleY - 0.5f;
            const int y0 = Core::Num::FloorToInt(sy);
            const float fy = sy - static_cast<float>(y0);
            // Clamping the row indices repeats the edge rows instead of reading outside the
            // source.
            const uint32_t* row0 = source + static_cast<size_t>(std::clamp(y0, 0, sourceHeight - 1)) * sourceWidth;
            const uint32_t* row1 = source + static_cast<size_t>(std::clamp(y0 + 1, 0, sourceHeight - 1)) * sourceWidth;
            uint32_t* out = destination + static_cast<size_t>(y) * destinationWidth;
            for (int x = 0; x < destinationWidth; ++x) {
                const float sx = (static_cast<float>(x) + 0.5f) * scaleX - 0.5f;
                const int x0 = Core::Num::FloorToInt(sx);
                const float fx = sx - static_cast<float>(x0);
                const int xa = std::clamp(x0, 0, sourceWidth - 1);
                const int xb = std::clamp(x0 + 1, 0, sourceWidth - 1);
                out[x] = BilerpArgb(row0[xa], row0[xb], row1[xa], row1[xb], fx, fy);
            }
        }
    });
}

} // namespace Orvanti::Rendering
