/*
 * Recomputes every animation value from localTime and the record alone, with no shared state. The
 * two greetings functions split the same timeline of itemCount cycles (slide in, hold, slide out),
 * wrapped with fmod when looping and held at the end otherwise.
 */
#include "effects/sources/text/TextAnimation.h"

#include <cmath>

#include "core/Numeric.h"

namespace Orvanti::Effects::Sources::TextAnimation {

namespace {
float Cycle(const TextParams& p) { return p.GreetsSlideInDuration + p.GreetsHoldDuration + p.GreetsSlideOutDuration; }
} // namespace

GreetsState ComputeGreetsState(const TextParams& p, int itemCount, float localTime, float avg) {
    GreetsState s;
    const float in = p.GreetsSlideInDuration, hold = p.GreetsHoldDuration, out = p.GreetsSlideOutDuration;
    const float cycle = Cycle(p);
    // Zero or one item still takes one cycle.
    const int k = itemCount > 1 ? itemCount : 1;
    const float total = static_cast<float>(k) * cycle;
    // Zero-length cycles would make every later value NaN.
    if (!(cycle > 0.0f) || !std::isfinite(total)) {
        s.Index = k - 1;
        return s;
    }
    float tg;
    if (p.GreetsLoop) {
        tg = std::fmod(localTime, total);
    } else {
        if (localTime >= total) {
            s.Index = k - 1;
            return s;
        }
        tg = localTime;
    }
    // j counts whole cycles, and subtracting them leaves the time within the current item. With
    // the defaults the cycle is 3.1 s, so localTime 7 s gives j = 2 and tg = 0.8 s, which is in
    // the hold.
    const int j = Core::Num::ToInt(tg / cycle);
    tg -= static_cast<float>(j) * cycle;
    float l;
    // l runs from 1 to 0 during the slide in, stays 0 while holding, and runs from 0 to -1 during
    // the slide out; tilt and letter offset scale with it.
    if (tg < in) l = 1.0f - tg / in;
    else if (tg <= in + hold) l = 0.0f;
    else l = -(tg - in - hold) / out;
    s.Visible = true;
    s.Index = Core::Num::Clamp(j, 0, k - 1);
    s.Tilt = l * p.GreetsTiltAmount;
    s.LetterOffset = -l * p.GreetsLetterSpread * avg;
    return s;
}

float GreetsSlideX(const TextParams& p, int itemCount, float localTime, float width, float blockWidth) {
    const float in = p.GreetsSlideInDuration, hold = p.GreetsHoldDuration, out = p.GreetsSlideOutDuration;
    const float cycle = Cycle(p);
    const int k = itemCount > 1 ? itemCount : 1;
    const float total = static_cast<float>(k) * cycle;
    // Without looping, the time stops just short of total, so the last item stays at the end of
    // its slide out.
    float tg = p.GreetsLoop ? std::fmod(localTime, total) : Core::Num::Min(localTime, total - 0.001f);
    tg -= static_cast<float>(Core::Num::ToInt(tg / cycle)) * cycle;
    const float bw = blockWidth;
    const float centre = width * 0.5f - bw * 0.5f;
    if (tg < in) {
        // Ease-out slide in: e = 1 - (1 - t/in)² moves the left edge from -bw (just off the left)
        // to the centre.
        const float e = 1.0f - (1.0f - tg / in) * (1.0f - tg / in);
        return -bw + (width * 0.5f + bw * 0.5f) * e;
    }
    if (tg < in + hold) return centre;
    const float s = (tg - in - hold) / out;
    // Ease-in slide out: at s = 1 the left edge reaches W + bw + 20, past the right edge.
    return centre + (width * 0.5f + bw * 1.5f + 20.0f) * s * s;
}

int TypewriterCount(float elapsed, float speed, int length) {
    const int n = Core::Num::ToInt(elapsed * speed);
    return Core::Num::Clamp(n, 0, length);
}

float HorizontalScrollDistance(const TextParams& p, float localTime, float unit, float width, float blockWidth) {
    float d = localTime * p.ScrollSpeed * unit;
    // Looping wraps at width plus block width, the distance the block needs to cross the frame
    // completely.
    if (p.ScrollLoop) d = std::fmod(d, width + blockWidth);
    return d;
}

float ScrollerRowY(const TextParams& p, int index, float row, float total, float scroll, float height) {
    const float i = static_cast<float>(index);
    float y = p.VerticalScrollSpeed >= 0.0f ? i * row + height - scroll : i * row - row - scroll;
    // The double fmod keeps the wrapped y in [0, total) for negative y too; subtracting one row
    // lets a row enter from above.
    if (p.VerticalScrollLoop && total > 0.001f) y = std::fmod(std::fmod(y, total) + total, total) - row;
    return y + (p.Y - 0.5f) * height;
}

float PerspectiveRowScale(const TextParams& p, float y, float height) {
    // z is 1 at the top and 0 at y = height; c blends a quadratic and a linear ramp by
    // PerspectiveTilt, giving scale 1 at the top and PerspectiveMinScale at the bottom.
    const float z = Core::Num::Clamp((height - y) / Core::Num::Max(1.0f, height), 0.0f, 1.0f);
    const float c = p.PerspectiveTilt * (1.0f - z) * (1.0f - z) + (1.0f - p.PerspectiveTilt) * (1.0f - z);
    return Core::Num::Max(c * p.PerspectiveMinScale + (1.0f - c), 0.05f);
}

} // namespace Orvanti::Effects::Sources::TextAnimation
