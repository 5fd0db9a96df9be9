// Text layer: titles, greetings, typewriters, scrollers and credits in one font, placed by
// one of twelve animation modes, every letter coloured, moved and drawn on its own with
// shadow, glow halo, shock outline and face into a target-sized straight-alpha surface
// that replaces the whole target at the end of the frame. A letter that cannot reach the
// surface costs its advance and nothing more; texts are cut at kMaxLetters.
// Letters blend in order on the calling thread (each pass over the one before), so the
// drawing is not split over the pool; only the surface clear and copy are.
// One instance per pipeline, used by one thread at a time; its font, caches and clocks
// persist across clips.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "effects/sources/ISourceEffect.h"
#include "effects/sources/text/TextFontSlot.h"
#include "effects/sources/text/TextLetterReach.h"
#include "effects/sources/text/TextLetterStyle.h"
#include "effects/sources/text/TextParams.h"
#include "effects/sources/text/TextWidthCache.h"
#include "rendering/TextRenderer.h"

namespace Orvanti::Effects::Sources {

class TextSourceEffect final : public ISourceEffect {
public:
    using TextParams = Core::Effects::Params::TextParams;

    TextSourceEffect();                                 // font warnings go to standard error
    explicit TextSourceEffect(std::ostream& warnings);
    ~TextSourceEffect() override;

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;
    // Releases the font, then the surface; a later Render makes them again.
    void Dispose();

    // A text as the effect keeps it: UTF-8 (cache keys) and code points (layout).
    struct TextPiece {
        std::string Utf8;
        std::u32string Chars;
    };
    // Letters a text may hold: its layout, measuring and letter walks are linear in its
    // length. Far above any title, greeting or credits list (the longest shipped is 194);
    // longer texts are cut there, with one line on the warning stream per text.
    static constexpr size_t kMaxLetters = 8192;
    // The text's first kMaxLetters code points; `letters` gets the text's whole count.
    static std::string_view CutToLetterCap(std::string_view text, size_t& letters);

    // "\n" (backslash, n) becomes a line feed.
    static TextPiece ConvertLineBreaks(std::string_view raw);
    // Split at every comma, items trimmed of white space, empty items kept.
    static std::vector<TextPiece> SplitItems(std::string_view raw);

    // Read by tests and the benchmark.
    const TextWidthCache& WidthCache() const { return widths_; }
    const TextFontSlot& FontSlot() const { return font_; }
    bool HasSurface() const { return graphics_ != nullptr; }
    const Platform::TextRenderer* Graphics() const { return graphics_.get(); }
    float GreetsLocalTime() const { return greetsLocalTime_; }

private:
    struct Frame;

    static TextStyle::LetterPasses LetterPassesOf(const Frame& f, float ascent);
    void EnsureResources(int width, int height);
    void DisposeResources();
    void PrepareText(const TextParams& p);
    void SayCut(std::string_view text, size_t letters);
    void ClearSurface(uint32_t argb);
    void CopyBitmapToFrameBuffer(Rendering::FrameBuffer& target) const;

    void DrawBlock(const Frame& f, float blockWidth, float blockHeight);
    void DrawList(const Frame& f);
    void DrawColumn(const Frame& f, bool rotated);
    void DrawCopperBars(const Frame& f, float top);
    // One letter of the block with all four passes.
    void DrawBlockLetter(const Frame& f, char32_t c, int index, int count, float x, float y);
    // One letter of a scroller row: shadow, glow and face weighted by the fade, no outline.
    // Nothing when the letter cannot reach the surface.
    void DrawFadedLetter(const Frame& f, const TextStyle::LetterReach& reach, char32_t c, int index, int count, float x,
                         float y, float fade, float scale, float angle);
    void DrawPass(char32_t c, uint32_t brush, float x, float y, TextStyle::LetterScale scale, float angle,
                  std::span<const std::array<int, 2>> offsets);

    // Surface and its drawing context: remade only when the target size changes.
    std::vector<uint32_t> surface_;
    int surfaceWidth_ = 0;
    int surfaceHeight_ = 0;
    std::unique_ptr<Platform::TextRenderer> graphics_;

    std::ostream& warnings_;
    TextFontSlot font_;
    Platform::Font* currentFont_ = nullptr; // valid for the frame being drawn
    TextWidthCache widths_;

    // The record's text as last given, and what it reads as (the fallback or its first
    // kMaxLetters letters): worked out again only when the given text changes.
    std::string givenText_;
    bool givenSeen_ = false;
    std::string givenRaw_;
    std::unordered_set<size_t> toldCuts_; // hashes of cut texts already reported
    // Converted text and item list: recomputed only when the raw text changes.
    std::string conversionSource_;
    TextPiece converted_;
    std::string splitSource_;
    std::vector<TextPiece> items_;
    // Typewriter clock: restarts when the converted text changes (used without clip time).
    std::string typewriterText_;
    float typewriterStart_ = std::numeric_limits<float>::quiet_NaN();
    // Greetings clock: restarts when the raw text changes (used without clip time).
    std::string greetsText_;
    float greetsStart_ = std::numeric_limits<float>::quiet_NaN();
    // Frame values of the greetings.
    float greetsLocalTime_ = 0.0f;
    float greetsLetterOffset_ = 0.0f;
    float greetsTilt_ = 0.0f;
};

} // namespace Orvanti::Effects::Sources
