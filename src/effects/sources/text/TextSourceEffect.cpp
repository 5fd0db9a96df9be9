/*
 * Draws the text effect into a surface the size of the target, then copies that surface over the
 * target. Each Render first makes sure the surface matches the target size, then refreshes the
 * cached forms of the text (given, raw, converted, items), but only when the text has changed. It
 * then builds a Frame of per-frame values, clears the surface and picks the font. By animation
 * mode it hands off to DrawList for the two scroller modes, DrawColumn for the two vertical modes,
 * or DrawBlock for all others. Every letter is then drawn through DrawBlockLetter or
 * DrawFadedLetter, and those call DrawPass once per pass; the greetings offsets that DrawBlock
 * sets are zeroed by every other path.
 */
#include "effects/sources/text/TextSourceEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>

#include "core/MathConstants.h"
#include "core/Numeric.h"
#include "effects/sources/text/TextAnimation.h"
#include "platform/Utf8.h"
#include "rendering/ParallelRender.h"

namespace Orvanti::Effects::Sources {

using Core::Effects::Params::TextAlignment;
using Core::Effects::Params::TextAnimationMode;
using Core::Effects::Params::TextColorMode;
using TextStyle::LetterScale;

namespace {

// Used whenever the given text is blank, that is null, empty or only white space.
constexpr std::string_view kFallbackText = "ZOZUVAV";
constexpr uint32_t kLayerClear = 0x00FFFFFFu;  // transparent white
constexpr uint32_t kOpaqueClear = 0xFF000000u;
using ::Orvanti::Core::Num::kTwoPi;
// Angle handed to RotateTransform for each letter in VerticalRotated mode; stacked letters get 0.
constexpr float kRotatedDegrees = 90.0f;

// The code points counted as white space, both for the blank test and for trimming items: tab
// through carriage return, space, and the listed Unicode spaces and separators.
bool IsWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Reserving the byte count is enough, because every code point takes at least one byte. The loop
// relies on NextCodePoint moving pos forward.
std::u32string Decode(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    for (size_t pos = 0; pos < utf8.size();) out.push_back(Platform::NextCodePoint(utf8, pos));
    return out;
}

// Empty input returns true, so an empty text and a text of only spaces both lead to the fallback.
bool IsBlank(std::string_view utf8) {
    for (size_t pos = 0; pos < utf8.size();)
        if (!IsWhiteSpace(Platform::NextCodePoint(utf8, pos))) return false;
    return true;
}

} // namespace

// Inputs of one frame that every drawing step reads.
struct TextSourceEffect::Frame {
    // A reference to the frame's record; a Frame must not outlive the record it was built from.
    const TextParams& P;
    int W = 0, H = 0;
    float Base = 0.0f;          // min(H, W / 1.6)
    float Time = 0.0f;          // t
    float Local = 0.0f;         // clip-local time, NaN when unset
    float Pulse = 0.0f;
    float Shock = 0.0f;
    float Flash = 0.0f;
    float LineHeight = 0.0f;
    float LineStep = 0.0f;
    TextStyle::LetterClock Clock;
    TextStyle::LetterPasses Passes; // the passes of a block letter; rows and the column adjust them
};

// What a block letter's passes add to its face this frame.
TextStyle::LetterPasses TextSourceEffect::LetterPassesOf(const Frame& f, float ascent) {
    const TextParams& p = f.P;
    TextStyle::LetterPasses passes;
    passes.Ascent = ascent;
    if (p.LetterEffect == Core::Effects::Params::TextLetterEffect::Jelly) {
        // Jelly scales each axis by a sine or cosine × 2 × amount, + 1.
        passes.Scaled = true;
        // The largest per-axis scale Jelly can reach, handed on so the reach test allows for it.
        // For example, a wobble of −0.25 gives 1 + 2 × 0.25 = 1.5.
        passes.MaxScale = 1.0f + 2.0f * std::fabs(p.LetterWobbleAmount);
    }
    // −1 marks that there is no halo. The radius uses fade 1.0, the same value DrawBlockLetter
    // uses for its glow.
    passes.HaloRadius = p.GlowEnabled ? TextStyle::ComputeGlowHalo(p, f.Pulse, f.Shock, 1.0f).Radius : -1;
    // The 0.01 threshold is the same one DrawBlockLetter uses, so the reach test and the outline
    // pass agree on when an outline exists.
    passes.OutlineDistance = f.Shock > 0.01f ? TextStyle::ShockOutlineDistance(f.Shock, static_cast<float>(f.H)) : 0;
    passes.Shadow = p.ShadowEnabled;
    passes.ShadowX = p.ShadowOffsetX;
    passes.ShadowY = p.ShadowOffsetY;
    return passes;
}

TextSourceEffect::TextSourceEffect() : TextSourceEffect(std::cerr) {}
// The font slot writes its warnings to the same stream as the effect.
TextSourceEffect::TextSourceEffect(std::ostream& warnings) : warnings_(warnings), font_(warnings) {}
TextSourceEffect::~TextSourceEffect() = default;

TextSourceEffect::TextPiece TextSourceEffect::ConvertLineBreaks(std::string_view raw) {
    TextPiece piece;
    piece.Utf8.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == 'n') {
            piece.Utf8 += '\n';
            ++i;
        } else {
            piece.Utf8 += raw[i];
        }
    }
    piece.Chars = Decode(piece.Utf8);
    return piece;
}

// Trimming works on code points, so Unicode spaces are trimmed too, and Utf8 is re-encoded from
// the trimmed code points. For example, "a, b,,c" gives "a", "b", "" and "c". An empty input still
// gives one empty item, so the result is never empty.
std::vector<TextSourceEffect::TextPiece> TextSourceEffect::SplitItems(std::string_view raw) {
    std::vector<TextPiece> items;
    size_t start = 0;
    while (true) {
        const size_t comma = raw.find(',', start);
        // The last part, after the final comma, runs to the end of the text.
        const std::string_view part = raw.substr(start, comma == std::string_view::npos ? raw.npos : comma - start);
        std::u32string chars = Decode(part);
        size_t first = 0, last = chars.size();
        while (first < last && IsWhiteSpace(chars[first])) ++first;
        while (last > first && IsWhiteSpace(chars[last - 1])) --last;
        TextPiece item;
        item.Chars = chars.substr(first, last - first);
        for (char32_t c : item.Chars) Platform::AppendUtf8(item.Utf8, c);
        items.push_back(std::move(item));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return items;
}

// With kMaxLetters 8192 and a text of 10000 code points, kept holds the bytes of the first 8192
// code points and letters ends at 10000. A text under the cap is kept whole, and letters gives its
// count.
std::string_view TextSourceEffect::CutToLetterCap(std::string_view text, size_t& letters) {
    size_t pos = 0;
    letters = 0;
    while (pos < text.size() && letters < kMaxLetters) {
        Platform::NextCodePoint(text, pos);
        ++letters;
    }
    const std::string_view kept = text.substr(0, pos);
    // Counting goes on past the cap, so the warning can report the text's full length.
    for (size_t rest = pos; rest < text.size(); ++letters) Platform::NextCodePoint(text, rest);
    return kept;
}

// Three cached stages run in order: the given text becomes raw, raw becomes converted, and raw
// becomes items. Each stage is recomputed only when its source string differs.
void TextSourceEffect::PrepareText(const TextParams& p) {
    // A null text reads as an empty one: both give the fallback.
    const std::string_view given = p.Text ? std::string_view(*p.Text) : std::string_view();
    // givenSeen_ makes the first call run even when the given text equals the empty initial
    // givenText_.
    if (!givenSeen_ || given != givenText_) {
        givenText_.assign(given);
        givenSeen_ = true;
        size_t letters = 0;
        // A blank text leaves letters at 0, so taking the fallback never triggers the cut warning.
        const std::string_view kept = IsBlank(given) ? kFallbackText : CutToLetterCap(given, letters);
        if (letters > kMaxLetters) SayCut(given, letters);
        givenRaw_.assign(kept);
    }
    // A view into givenRaw_; it stays valid until givenRaw_ is next assigned.
    const std::string_view raw = givenRaw_;
    // raw is never blank, so a successful conversion is never empty. An empty Chars therefore only
    // means nothing has been converted yet.
    if (raw != conversionSource_ || converted_.Chars.empty()) {
        conversionSource_.assign(raw);
        converted_ = ConvertLineBreaks(raw);
    }
    // SplitItems always returns at least one item, so an empty list only means no split has
    // happened yet.
    if (raw != splitSource_ || items_.empty()) {
        splitSource_.assign(raw);
        items_ = SplitItems(raw);
    }
}

// Each cut text is told about once, by its hash; past kMaxToldTexts nothing more is said.
void TextSourceEffect::SayCut(std::string_view text, size_t letters) {
    constexpr size_t kMaxToldTexts = 64;
    // The insert's second field is false when this hash was already reported. Once the set is
    // full, further cut texts are not reported at all.
    if (toldCuts_.size() >= kMaxToldTexts || !toldCuts_.insert(std::hash<std::string_view>{}(text)).second) return;
    warnings_ << "[TextEffect] text of " << letters << " characters; only the first " << kMaxLetters
              << " are laid out and drawn\n";
}

// The renderer draws straight into surface_ with a stride of width pixels. For this reason the
// surface is reallocated only together with a new renderer, and a fresh surface starts filled with
// the opaque clear colour.
void TextSourceEffect::EnsureResources(int width, int height) {
    if (graphics_ && surfaceWidth_ == width && surfaceHeight_ == height) return;
    DisposeResources();
    surface_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), kOpaqueClear);
    graphics_ = std::make_unique<Platform::TextRenderer>(surface_.data(), width, height, width);
    surfaceWidth_ = width;
    surfaceHeight_ = height;
}

void TextSourceEffect::DisposeResources() {
    // The renderer points into surface_, so it is dropped before the pixels are freed.
    graphics_.reset();
    // Swapping with an empty vector gives the memory back; clear would keep the capacity.
    std::vector<uint32_t>().swap(surface_);
    surfaceWidth_ = surfaceHeight_ = 0;
}

// currentFont_ came from the slot, so it is cleared together with the slot's release. The next
// Render picks a font again.
void TextSourceEffect::Dispose() {
    font_.Release();
    currentFont_ = nullptr;
    DisposeResources();
}

void TextSourceEffect::ClearSurface(uint32_t argb) {
    // The job travels by reference so the pool's function object needs no heap block.
    struct Job {
        uint32_t* Pixels;
        size_t Width;
        uint32_t Argb;
    } const job{surface_.data(), static_cast<size_t>(surfaceWidth_), argb};
    // Each row range fills rows y0 up to y1 as one contiguous run, since the stride equals the
    // width.
    Rendering::ParallelRender::RowRanges(surfaceHeight_, [&job](int y0, int y1) {
        std::fill(job.Pixels + static_cast<size_t>(y0) * job.Width, job.Pixels + static_cast<size_t>(y1) * job.Width,
                  job.Argb);
    });
}

void TextSourceEffect::CopyBitmapToFrameBuffer(Rendering::FrameBuffer& target) const {
    if (!graphics_) return;
    constexpr size_t kChunk = 16384; // words per task
    struct Job {
        const uint32_t* From;
        uint32_t* To;
        size_t Count;
    } const job{surface_.data(), target.Pixels.data(), std::min(target.Pixels.size(), surface_.size())};
    // For example, 1920 × 1080 = 2,073,600 words makes 127 chunks, and the last chunk holds 9,216
    // words.
    const int chunks = static_cast<int>((job.Count + kChunk - 1) / kChunk);
    Rendering::ParallelRender::RowRanges(chunks, [&job](int c0, int c1) {
        const size_t begin = static_cast<size_t>(c0) * kChunk;
        // Clamps the last chunk, which may be shorter than kChunk.
        const size_t end = std::min(job.Count, static_cast<size_t>(c1) * kChunk);
        std::memcpy(job.To + begin, job.From + begin, (end - begin) * sizeof(uint32_t));
    });
}

void TextSourceEffect::Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) {
    const TextParams& p = context.ParamsOrDefault<TextParams>();
    const int W = target.Width, H = target.Height;
    // An empty target draws nothing and keeps the surface made for the previous size.
    if (W <= 0 || H <= 0) return;
    EnsureResources(W, H);
    PrepareText(p);

    Frame f{p};
    f.W = W;
    f.H = H;
    // For example, 1920 × 1080 gives min(1080, 1200) = 1080, and 1080 × 1920 gives min(1920, 675)
    // = 675.
    f.Base = Core::Num::Min(static_cast<float>(H), static_cast<float>(W) / 1.6f);
    f.Time = context.Time;
    f.Local = context.ClipLocalSeconds;
    f.Flash = context.State.FlashIntensity;
    // Swings between 0 and PulseAmount, PulseSpeed times per second; at t = 0 it sits at half of
    // PulseAmount.
    f.Pulse = (std::sin(kTwoPi * f.Time * p.PulseSpeed) * 0.5f + 0.5f) * p.PulseAmount;
    // Shock follows the flash, so without a flash there is no shake, zoom, jitter or outline.
    f.Shock = f.Flash * p.ShockAmount;
    // Letter effects run on clip-local time when it is set, otherwise on the global time.
    f.Clock = {f.Time, std::isnan(f.Local) ? f.Time : f.Local, static_cast<float>(H)};

    // A layered frame starts transparent so lower layers show through; otherwise the surface
    // starts opaque.
    ClearSurface(context.IsLayered ? kLayerClear : kOpaqueClear);

    // For example, Base 675, FontSize 0.1 and no shock give 67.5; a shock with ShockZoom enlarges
    // the font.
    float size = f.Base * p.FontSize * (1.0f + f.Shock * p.ShockZoom);
    if (size < 1.0f) size = 1.0f; // NaN and huge sizes are clamped by the font slot
    currentFont_ = font_.Ensure(p.FontName ? std::string_view(*p.FontName) : std::string_view(), size, p.Bold);
    // The surface has already been cleared but is not copied, so the cleared pixels never reach
    // the target.
    if (!currentFont_) return; // the target keeps what it held

    const TextMetrics& whole = widths_.Measure(*currentFont_, font_.Key(), p.LetterSpacing, converted_.Utf8,
                                               converted_.Chars);
    f.LineHeight = currentFont_->LineHeight();
    f.LineStep = f.LineHeight * p.LineSpacing;
    f.Passes = LetterPassesOf(f, currentFont_->Ascent());
    const float blockWidth = whole.BlockWidth;
    // For example, 3 lines with LineStep 60 and LineHeight 50 give 2 × 60 + 50 = 170.
    const float blockHeight = static_cast<float>(whole.LineCount - 1) * f.LineStep + f.LineHeight;

    switch (p.AnimationMode) {
    case TextAnimationMode::VerticalScroll:
    case TextAnimationMode::PerspectiveScroll:
        // The greetings offsets are zeroed in every mode that does not set them, so values left by
        // an earlier Greets frame do not carry over.
        greetsLetterOffset_ = greetsTilt_ = 0.0f;
        DrawList(f);
        break;
    case TextAnimationMode::VerticalRotated:
    case TextAnimationMode::VerticalStacked:
        greetsLetterOffset_ = greetsTilt_ = 0.0f;
        DrawColumn(f, p.AnimationMode == TextAnimationMode::VerticalRotated);
        break;
    default: DrawBlock(f, blockWidth, blockHeight); break;
    }
    CopyBitmapToFrameBuffer(target);
}

// n is the number of letters to draw from the start of the chosen text. Typewriter shortens it,
// and Greets swaps the text for one item or sets n to 0.
void TextSourceEffect::DrawBlock(const Frame& f, float bw, float bh) {
    const TextParams& p = f.P;
    const TextPiece* text = &converted_;
    int n = static_cast<int>(converted_.Chars.size());
    const TextMetrics* metrics = nullptr; // the whole text's unless an item replaces it

    if (p.AnimationMode == TextAnimationMode::Typewriter) {
        float tl = f.Local;
        if (std::isnan(tl)) {
            // Without clip time, the typewriter keeps its own clock. That clock restarts at the
            // current time on first use and whenever the converted text changes.
            if (converted_.Utf8 != typewriterText_ || std::isnan(typewriterStart_)) {
                typewriterText_ = converted_.Utf8;
                typewriterStart_ = f.Time;
            }
            tl = f.Time - typewriterStart_;
        }
        n = TextAnimation::TypewriterCount(tl, p.TypewriterSpeed, n);
    }

    float greetsX = 0.0f;
    if (p.AnimationMode == TextAnimationMode::Greets) {
        float local = f.Local;
        if (std::isnan(local)) {
            if (conversionSource_ == greetsText_ && !std::isnan(greetsStart_)) {
                local = f.Time - greetsStart_;
            } else {
                greetsText_ = conversionSource_;
                greetsStart_ = f.Time;
                local = 0.0f;
            }
        }
        greetsLocalTime_ = local;
        // The average advance over all code points, line feeds included; the max of 1 avoids
        // dividing by zero.
        const float avg = bw / static_cast<float>(std::max<size_t>(1, converted_.Chars.size()));
        const int k = static_cast<int>(items_.size());
        const TextAnimation::GreetsState s = TextAnimation::ComputeGreetsState(p, k, local, avg);
        if (s.Visible) {
            text = &items_[static_cast<size_t>(s.Index)];
            n = static_cast<int>(text->Chars.size());
            metrics = &widths_.Measure(*currentFont_, font_.Key(), p.LetterSpacing, text->Utf8, text->Chars);
            bw = metrics->BlockWidth;
            bh = static_cast<float>(metrics->LineCount - 1) * f.LineStep + f.LineHeight;
            greetsLetterOffset_ = s.LetterOffset;
            greetsTilt_ = s.Tilt;
            greetsX = TextAnimation::GreetsSlideX(p, k, local, static_cast<float>(f.W), bw);
        } else {
            // With no item visible, no letters are drawn, but copper bars are still drawn below.
            n = 0;
            greetsLetterOffset_ = greetsTilt_ = 0.0f;
        }
    } else {
        greetsLetterOffset_ = greetsTilt_ = 0.0f;
    }
    // Measure returns a reference held by the width cache; it is used for the rest of the walk.
    if (!metrics)
        metrics = &widths_.Measure(*currentFont_, font_.Key(), p.LetterSpacing, converted_.Utf8, converted_.Chars);

    // Block placement.
    const float W = static_cast<float>(f.W), H = static_cast<float>(f.H);
    // Lifts the block in proportion to the shock. For example, shock 0.5 at H 1080 moves it up
    // 32.4 pixels.
    const float shake = -f.Shock * H * 0.06f;
    // Center alignment also centres the block vertically on Y; Left and Right put the block's top
    // at H × Y.
    float by = p.Alignment == TextAlignment::Center ? H * p.Y - bh * 0.5f : H * p.Y;
    float bx = p.Alignment == TextAlignment::Left    ? W * p.X
               : p.Alignment == TextAlignment::Right ? W * p.X - bw
                                                     : W * p.X - bw * 0.5f;
    const float tl = std::isnan(f.Local) ? f.Time : f.Local;
    // The scroll speed unit grows with Base; for example, Base 675 gives 3.375 pixels per unit.
    const float unit = f.Base / 200.0f;
    switch (p.AnimationMode) {
    case TextAnimationMode::ScrollLeft:
    case TextAnimationMode::SineScroll: bx = W - TextAnimation::HorizontalScrollDistance(p, tl, unit, W, bw); break;
    case TextAnimationMode::ScrollRight: bx = TextAnimation::HorizontalScrollDistance(p, tl, unit, W, bw) - bw; break;
    case TextAnimationMode::Greets:
        bx = greetsX;
        by = H * p.Y - bh * 0.5f;
        break;
    default: break;
    }
    by += shake;
    // The horizontal jitter only appears while shock is above zero.
    bx += std::sin(28.0f * f.Time) * f.Shock * W * p.ShockJitter;

    // The bars are drawn before the letters, so the letters blend over them.
    if (p.ColorMode == TextColorMode::CopperBars) DrawCopperBars(f, by);

    // Letter walk: a letter that cannot reach the surface costs its advance and nothing else.
    const TextMetrics& m = *metrics;
    const TextStyle::LetterReach reach(m.Ink, f.Passes);
    const int count = static_cast<int>(text->Chars.size());
    int line = 0;
    // The first line's offset inside the block comes from its own width; each later line takes its
    // offset at its line feed.
    float x = bx + TextStyle::LineXOffset(p.Alignment, m.LineWidths[0], bw);
    float y = by;
    for (int i = 0; i < n; ++i) {
        const char32_t c = text->Chars[static_cast<size_t>(i)];
        if (c == U'\n') {
            ++line;
            y += f.LineStep;
            // A line past the measured count gets width 0.
            const float w = line < m.LineCount ? m.LineWidths[static_cast<size_t>(line)] : 0.0f;
            x = bx + TextStyle::LineXOffset(p.Alignment, w, bw);
            continue;
        }
        if (reach.ReachesColumns(x, W)) {
            float ly = TextStyle::ApplyLetterEffect(p, i, f.Clock, y);
            // The tilt shears the letters about the surface's horizontal centre.
            if (greetsTilt_ != 0.0f) ly += greetsTilt_ * (x - W * 0.5f);
            if (reach.ReachesRows(ly, H)) DrawBlockLetter(f, c, i, count, x, ly);
        }
        // The advance is added even for letters that were skipped, so the letters that follow stay
        // in place.
        x += m.Advances[static_cast<size_t>(i)] + greetsLetterOffset_;
    }
}

void TextSourceEffect::DrawCopperBars(const Frame& f, float top) {
    const TextParams& p = f.P;
    const float barHeight = Core::Num::Max(2.0f, f.LineHeight * 0.15f);
    // The bar height is at least 2 pixels. Four bars beyond the line height cover the two drawn
    // above the top and the extra below.
    const int bars = Core::Num::ToInt(f.LineHeight / barHeight) + 4;
    const float first = top - 2.0f * barHeight;
    for (int j = 0; j < bars; ++j) {
        const float fj = static_cast<float>(j);
        const float y = first + fj * barHeight;
        // The hue moves with time and shifts by 0.08 per bar, giving a gradient down the bars.
        const float hue = std::fmod(f.Time * p.HueSpeed * 0.5f + 0.08f * fj + p.HueOffset, 1.0f);
        // v stays between 0.1 and 0.7, and the bar's alpha is 200 × v.
        const float v = std::sin(0.5f * fj + 2.0f * f.Time) * 0.3f + 0.4f;
        const TextStyle::Rgb c = TextStyle::HsvToRgb(hue, 0.8f, v);
        const uint32_t brush = TextStyle::Argb(TextStyle::ClampByte(200.0f * v), TextStyle::ClampByte(255.0f * c.R),
                                               TextStyle::ClampByte(255.0f * c.G), TextStyle::ClampByte(255.0f * c.B));
        graphics_->FillRectangle(brush, 0.0f, y, static_cast<float>(f.W), barHeight);
    }
}

void TextSourceEffect::DrawPass(char32_t c, uint32_t brush, float x, float y, LetterScale scale, float angle,
                                std::span<const std::array<int, 2>> offsets) {
    constexpr float kTiny = 0.0001f;
    // A NaN, infinite, zero or negative scale becomes kTiny, so the letter shrinks to almost
    // nothing instead of reaching the renderer unchecked.
    const auto sanitize = [](float s) { return std::isfinite(s) && s > kTiny ? s : kTiny; };
    const float sx = sanitize(scale.X), sy = sanitize(scale.Y);
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    const bool scaled = std::fabs(sx - 1.0f) > kTiny || std::fabs(sy - 1.0f) > kTiny;
    const bool rotated = std::fabs(angle) > kTiny;
    // An unscaled, unrotated letter skips the Save, transform and Restore steps entirely.
    if (!scaled && !rotated) {
        graphics_->DrawCodePointCopies(c, *currentFont_, brush, {x, y}, offsets);
        return;
    }
    // The glyph turns and scales about its top-left corner.
    graphics_->Save();
    graphics_->TranslateTransform(x, y);
    if (rotated) graphics_->RotateTransform(angle);
    if (scaled) graphics_->ScaleTransform(sx, sy);
    graphics_->DrawCodePointCopies(c, *currentFont_, brush, {0.0f, 0.0f}, offsets);
    graphics_->Restore();
}

namespace {
// A single copy with no offset.
constexpr std::array<int, 2> kNoOffset[1] = {{0, 0}};
} // namespace

// The passes are drawn in order (shadow, glow halo, shock outline, then face), and each pass
// blends over the ones before it.
void TextSourceEffect::DrawBlockLetter(const Frame& f, char32_t c, int index, int count, float x, float y) {
    const TextParams& p = f.P;
    const TextStyle::Rgb colour = TextStyle::ComputeCharColor(p, index, count, f.Time, f.Pulse, f.Shock);
    const LetterScale scale = TextStyle::ComputeLetterScale(p, index, f.Time);
    if (p.ShadowEnabled)
        DrawPass(c, TextStyle::ShadowBrush(p, 1.0f), x + p.ShadowOffsetX, y + p.ShadowOffsetY, scale, 0.0f, kNoOffset);
    if (p.GlowEnabled) {
        const TextStyle::GlowHalo halo = TextStyle::ComputeGlowHalo(p, f.Pulse, f.Shock, 1.0f);
        DrawPass(c, halo.Brush, x, y, scale, 0.0f,
                 std::span<const std::array<int, 2>>(halo.Offsets.data(), static_cast<size_t>(halo.Count)));
    }
    if (f.Shock > 0.01f) {
        const int d = TextStyle::ShockOutlineDistance(f.Shock, static_cast<float>(f.H));
        // Four copies, pushed d pixels left, right, up and down.
        const std::array<int, 2> outline[4] = {{-d, 0}, {d, 0}, {0, -d}, {0, d}};
        DrawPass(c, TextStyle::ShockOutlineBrush(f.Shock), x, y, scale, 0.0f, outline);
    }
    DrawPass(c, TextStyle::FaceBrush(colour, f.Flash, p.FlashResponse, 255), x, y, scale, 0.0f, kNoOffset);
}

// The column test uses the unshifted x, while the row test uses y after the letter effect.
// rowScale multiplies both axes, and the angle applies to every pass.
void TextSourceEffect::DrawFadedLetter(const Frame& f, const TextStyle::LetterReach& reach, char32_t c, int index,
                                       int count, float x, float y, float fade, float rowScale, float angle) {
    const TextParams& p = f.P;
    if (!reach.ReachesColumns(x, static_cast<float>(f.W))) return;
    const float ly = TextStyle::ApplyLetterEffect(p, index, f.Clock, y);
    if (!reach.ReachesRows(ly, static_cast<float>(f.H))) return;
    const TextStyle::Rgb colour = TextStyle::ComputeCharColor(p, index, count, f.Time, f.Pulse, f.Shock);
    LetterScale scale = TextStyle::ComputeLetterScale(p, index, f.Time);
    scale.X *= rowScale;
    scale.Y *= rowScale;
    if (p.ShadowEnabled)
        DrawPass(c, TextStyle::ShadowBrush(p, fade), x + p.ShadowOffsetX, ly + p.ShadowOffsetY, scale, angle,
                 kNoOffset);
    if (p.GlowEnabled) {
        const TextStyle::GlowHalo halo = TextStyle::ComputeGlowHalo(p, f.Pulse, f.Shock, fade);
        DrawPass(c, halo.Brush, x, ly, scale, angle,
                 std::span<const std::array<int, 2>>(halo.Offsets.data(), static_cast<size_t>(halo.Count)));
    }
    DrawPass(c, TextStyle::FaceBrush(colour, f.Flash, p.FlashResponse, TextStyle::FadeAlpha(fade)), x, ly, scale,
             angle, kNoOffset);
}

void TextSourceEffect::DrawList(const Frame& f) {
    const TextParams& p = f.P;
    if (items_.empty()) return;
    const float W = static_cast<float>(f.W), H = static_cast<float>(f.H);
    const float tl = std::isnan(f.Local) ? f.Time : f.Local;
    const float scroll = (f.Base / 200.0f) * tl * p.VerticalScrollSpeed;
    // Row spacing never drops below 0.1 line heights; for example, spacing 1.5 with LineHeight 50
    // gives 75.
    const float row = Core::Num::Max(0.1f, p.VerticalScrollSpacing) * f.LineHeight;
    const float total = static_cast<float>(items_.size()) * row;
    const bool perspective = p.AnimationMode == TextAnimationMode::PerspectiveScroll;
    for (size_t i = 0; i < items_.size(); ++i) {
        const float y = TextAnimation::ScrollerRowY(p, static_cast<int>(i), row, total, scroll, H);
        // Rows more than one row below the surface or two rows above it are skipped before
        // anything is measured.
        if (y > H + row || y < -2.0f * row) continue;
        const TextPiece& item = items_[i];
        if (item.Chars.empty()) continue;
        const TextMetrics& m = widths_.Measure(*currentFont_, font_.Key(), p.LetterSpacing, item.Utf8, item.Chars);
        const float lw = m.BlockWidth;
        const float fade = TextStyle::ComputeEdgeFade(y, H, p.VerticalScrollEdgeFade);
        if (fade <= 0.001f) continue;
        // Only PerspectiveScroll shrinks rows by their y position; the list scroller keeps scale
        // 1.
        const float s = perspective ? TextAnimation::PerspectiveRowScale(p, y, H) : 1.0f;
        const float x = p.Alignment == TextAlignment::Left    ? W * p.X
                        : p.Alignment == TextAlignment::Right ? W * p.X - s * lw
                                                              : W * p.X - s * lw * 0.5f;
        // One row (a line feed inside an item neither breaks nor advances); its letters
        // scale by the row's scale, and Jelly's on top.
        TextStyle::LetterPasses passes = f.Passes;
        // Scroller letters draw no outline pass, so the reach test does not allow room for one.
        passes.OutlineDistance = 0;
        // The reach test must allow for the row scale multiplied by Jelly's scale.
        passes.MaxScale *= s;
        passes.Scaled = true;
        const TextStyle::LetterReach reach(m.Ink, passes);
        const int count = static_cast<int>(item.Chars.size());
        float cx = x;
        for (int k = 0; k < count; ++k) {
            const char32_t c = item.Chars[static_cast<size_t>(k)];
            if (c == U'\n') continue;
            DrawFadedLetter(f, reach, c, k, count, cx, y, fade, s, 0.0f);
            // Advances are scaled too, so letter spacing shrinks along with the letters.
            cx += m.Advances[static_cast<size_t>(k)] * s;
        }
    }
}

// Each code point has its own row, indexed by its position. A line feed is skipped but still takes
// its row, which leaves a gap in the column.
void TextSourceEffect::DrawColumn(const Frame& f, bool rotated) {
    const TextParams& p = f.P;
    const std::u32string& chars = converted_.Chars;
    if (chars.empty()) return;
    const TextMetrics& m = widths_.Measure(*currentFont_, font_.Key(), p.LetterSpacing, converted_.Utf8, chars);
    const float W = static_cast<float>(f.W), H = static_cast<float>(f.H);
    const float tl = std::isnan(f.Local) ? f.Time : f.Local;
    const float scroll = (f.Base / 200.0f) * tl * p.VerticalScrollSpeed;
    const float row = Core::Num::Max(0.1f, p.VerticalScrollSpacing) * f.LineHeight;
    const int count = static_cast<int>(chars.size());
    const float total = static_cast<float>(count) * row;
    TextStyle::LetterPasses passes = f.Passes;
    passes.OutlineDistance = 0;
    passes.Rotated = rotated;
    const TextStyle::LetterReach reach(m.Ink, passes);
    for (int i = 0; i < count; ++i) {
        const char32_t c = chars[static_cast<size_t>(i)];
        if (c == U'\n') continue;
        const float y = TextAnimation::ScrollerRowY(p, i, row, total, scroll, H);
        if (y > H + row || y < -2.0f * row) continue;
        const float fade = TextStyle::ComputeEdgeFade(y, H, p.VerticalScrollEdgeFade);
        if (fade <= 0.001f) continue;
        const float a = m.Advances[static_cast<size_t>(i)];
        // Each letter is aligned by its own advance, so a centred column centres every letter on
        // X.
        const float x = p.Alignment == TextAlignment::Left    ? W * p.X
                        : p.Alignment == TextAlignment::Right ? W * p.X - a
                                                              : W * p.X - a * 0.5f;
        DrawFadedLetter(f, reach, c, i, count, x, y, fade, 1.0f, rotated ? kRotatedDegrees : 0.0f);
    }
}

} // namespace Orvanti::Effects::Sources
