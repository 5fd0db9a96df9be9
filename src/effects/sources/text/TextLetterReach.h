// How far a letter's drawing passes can reach from its top-left corner, so the letter walks
// skip a letter that cannot touch the surface before any per-letter work (its motion,
// colour, glyph masks). The reach is conservative: it may keep a letter that draws
// nothing, never drop one that would draw a pixel. A bound that is not a number keeps
// every letter.
#pragma once

namespace Orvanti::Effects::Sources::TextStyle {

// Union of the outline boxes of a text's glyphs, relative to the pen on the baseline, y
// down. Empty (Left > Right) when no glyph of the text has an outline.
struct TextInk {
    float Left = 1.0f, Top = 1.0f, Right = -1.0f, Bottom = -1.0f;
    bool Empty() const { return !(Left <= Right && Top <= Bottom); }
    void Add(float left, float top, float right, float bottom);
};

// What a letter's passes do beyond its face, for one frame (or one scroller row).
struct LetterPasses {
    float Ascent = 0.0f;      // the glyph's baseline lies this far below the letter's top
    float MaxScale = 1.0f;    // largest scale on either axis; 1 when the letter is not scaled
    bool Scaled = false;      // a scale that varies per letter (any value in (0, MaxScale])
    bool Rotated = false;     // turned 90° clockwise about its top-left (the letter column)
    int HaloRadius = -1;      // glow copies up to this many pixels away; below 0 no glow
    int OutlineDistance = 0;  // shock outline copies this many pixels away; 0 none
    bool Shadow = false;
    float ShadowX = 0.0f, ShadowY = 0.0f;
};

class LetterReach {
public:
    // Pixels any pass may touch beyond the glyph's box: rounding to whole pixels and the
    // anti-aliased edge.
    static constexpr float kMargin = 2.0f;

    LetterReach(const TextInk& ink, const LetterPasses& passes);

    // Whether a letter with its top-left at x can touch a column 0..width-1; the letter's y
    // is not needed (letter motion changes only y, so this test comes first).
    bool ReachesColumns(float x, float width) const;
    // Whether a letter with its top-left at y can touch a row 0..height-1.
    bool ReachesRows(float y, float height) const;

private:
    bool none_ = false; // nothing of the text draws
    bool all_ = false;  // no bound: every letter is kept
    // Relative to the top-left: the face with its glow and outline copies, and the shadow.
    float left_ = 0, right_ = 0, top_ = 0, bottom_ = 0;
    bool shadow_ = false;
    float shadowLeft_ = 0, shadowRight_ = 0, shadowTop_ = 0, shadowBottom_ = 0;
};

} // namespace Orvanti::Effects::Sources::TextStyle
