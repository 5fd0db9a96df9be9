/*
 * Owns a width × height pixel buffer and a TextRenderer that draws straight into it; Clear and
 * DrawCentered forward to the renderer until Dispose releases both.
 */
#include "rendering/TextBitmap.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Orvanti::Platform {

namespace {
int CheckedEdge(int edge, const char* name) {
    if (edge < 1 || edge > TextBitmap::kMaxEdge)
        throw std::invalid_argument(std::string("TextBitmap: ") + name + " must be 1.." +
                                    std::to_string(TextBitmap::kMaxEdge) + ", got " + std::to_string(edge) + ".");
    return edge;
}
} // namespace

// Members initialise in declaration order, so both edges are checked before the buffer is sized,
// and the renderer receives the buffer's final address with a stride equal to the width.
TextBitmap::TextBitmap(int width, int height)
    : width_(CheckedEdge(width, "width")),
      height_(CheckedEdge(height, "height")),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0u),
      surface_(std::make_unique<TextRenderer>(pixels_.data(), width_, height_, width_)) {}

TextBitmap::~TextBitmap() = default;

// After Dispose the renderer is gone, so clearing does nothing.
void TextBitmap::Clear(uint32_t argb) {
    if (surface_) surface_->Clear(argb);
}

SizeF TextBitmap::Measure(std::string_view utf8, Font& font) { return font.MeasureString(utf8); }

void TextBitmap::DrawCentered(std::string_view utf8, Font& font, uint32_t argb, PointF centre) {
    if (surface_) surface_->DrawStringCentered(utf8, font, argb, centre);
}

void TextBitmap::ReadBack(std::vector<uint32_t>& out) const {
    // Only ever grows `out`; elements past the pixel count keep their earlier values.
    if (out.size() < pixels_.size()) out.resize(pixels_.size());
    std::copy(pixels_.begin(), pixels_.end(), out.begin());
}

void TextBitmap::Dispose() {
    // The renderer holds a pointer into pixels_, so it is released before the buffer.
    surface_.reset();
    pixels_.clear();
    pixels_.shrink_to_fit();
}

} // namespace Orvanti::Platform
