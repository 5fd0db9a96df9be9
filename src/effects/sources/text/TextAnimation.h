// Timing of the text layer's animation modes: the greetings cycle (which item, its slide
// phase and path), the typewriter's revealed count, the horizontal scroll distance and the
// row positions of the vertical scrollers. Pure functions in 32-bit floats.
#pragma once

#include "effects/sources/text/TextParams.h"

namespace Orvanti::Effects::Sources::TextAnimation {

using Core::Effects::Params::TextParams;

struct GreetsState {
    bool Visible = false;
    int Index = 0;              // item shown
    float Tilt = 0.0f;          // vertical shear per pixel from the centre line
    float LetterOffset = 0.0f;  // added to every advance
};

// Item, shear and spacing at greetings time `localTime`; avg is the average advance.
// A cycle that is not positive (all durations 0, or NaN) shows nothing.
GreetsState ComputeGreetsState(const TextParams& p, int itemCount, float localTime, float avg);
// Left edge of the current item on its slide in, hold and slide out; W the frame width,
// bw the item's block width.
float GreetsSlideX(const TextParams& p, int itemCount, float localTime, float width, float blockWidth);

// Characters revealed after `elapsed` seconds, 0..length.
int TypewriterCount(float elapsed, float speed, int length);

// Distance travelled by ScrollLeft / ScrollRight / SineScroll, wrapped when looping.
float HorizontalScrollDistance(const TextParams& p, float localTime, float unit, float width, float blockWidth);

// Top of scroller row i (steps 3 to 5 of the scroller layout); total = rows × row step.
float ScrollerRowY(const TextParams& p, int index, float row, float total, float scroll, float height);

// PerspectiveScroll: a row's scale at y, full size at the top edge, PerspectiveMinScale at
// the bottom, never below 0.05.
float PerspectiveRowScale(const TextParams& p, float y, float height);

} // namespace Orvanti::Effects::Sources::TextAnimation
