#include "effects/sources/text/TextLetterReach.h"

#include <algorithm>
#include <cmath>

namespace Orvanti::Effects::Sources::TextStyle {

void TextInk::Add(float left, float top, float right, float bottom) {
    if (Empty()) {
        Left = left, Top = top, Right = right, Bottom = bottom;
        return;
    }
    Left = std::min(Left, left);
    Top = std::min(Top, top);
    Right = std::max(Right, right);
    Bottom = std::max(Bottom, bottom);
}

LetterReach::LetterReach(const TextInk& ink, const LetterPasses& passes) {
    if (ink.Empty()) {
        none_ = true; // no glyph of the text has an outline: nothing to draw
        return;
    }
    // The glyph's box relative to the letter's top-left.
    float x0 = ink.Left, x1 = ink.Right, y0 = passes.Ascent + ink.Top, y1 = passes.Ascent + ink.Bottom;
    if (passes.Scaled) {
        // The glyph scales about the top-left: any scale up to MaxScale lies between that
        // corner and the largest box.
        const float s = passes.MaxScale;
        if (!(s >= 0.0f)) {
            all_ = true;
            return;
        }
        x0 = std::min(0.0f, s * x0), x1 = std::max(0.0f, s * x1);
        y0 = std::min(0.0f, s * y0), y1 = std::max(0.0f, s * y1);
    }
    if (passes.Rotated) {
        // 90° clockwise on screen (y down) takes (u, v) to (−v, u).
        const float u0 = x0, u1 = x1;
        x0 = -y1, x1 = -y0;
        y0 = u0, y1 = u1;
    }
    const float spread = static_cast<float>(std::max({passes.HaloRadius, passes.OutlineDistance, 0}));
    left_ = x0 - spread - kMargin, right_ = x1 + spread + kMargin;
    top_ = y0 - spread - kMargin, bottom_ = y1 + spread + kMargin;
    // A shadow offset that is not finite moves the shadow to a position that is not drawn.
    shadow_ = passes.Shadow && std::isfinite(passes.ShadowX) && std::isfinite(passes.ShadowY);
    shadowLeft_ = passes.ShadowX + x0 - kMargin, shadowRight_ = passes.ShadowX + x1 + kMargin;
    shadowTop_ = passes.ShadowY + y0 - kMargin, shadowBottom_ = passes.ShadowY + y1 + kMargin;
}

// Written as "not clearly outside", so a bound or position that is not a number keeps the letter.
bool LetterReach::ReachesColumns(float x, float width) const {
    if (none_ || all_) return !none_;
    if (!(x + right_ < 0.0f || x + left_ >= width)) return true;
    return shadow_ && !(x + shadowRight_ < 0.0f || x + shadowLeft_ >= width);
}

bool LetterReach::ReachesRows(float y, float height) const {
    if (none_ || all_) return !none_;
    if (!(y + bottom_ < 0.0f || y + top_ >= height)) return true;
    return shadow_ && !(y + shadowBottom_ < 0.0f || y + shadowTop_ >= height);
}

} // namespace Orvanti::Effects::Sources::TextStyle
