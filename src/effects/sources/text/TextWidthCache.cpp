/*
 * Measures a text in one font: the advance of each character, its line, each line's width, the
 * widest line and the letters' ink box. Results are memoised under a key made of the font key, the
 * spacing and the UTF-8 text. A miss measures glyph by glyph and inserts the result, emptying a
 * full map first.
 */
#include "effects/sources/text/TextWidthCache.h"

#include <algorithm>
#include <charconv>

#include "platform/Font.h"

namespace Orvanti::Effects::Sources {

const TextMetrics& TextWidthCache::Measure(Platform::Font& font, std::string_view fontKey, float spacing,
                                           std::string_view utf8, std::u32string_view chars) {
    // The spacing's shortest round-trip text tells every distinct float apart.
    char number[32];
    const auto written = std::to_chars(number, number + sizeof number, spacing);
    key_.clear();
    // Example: font key "A", spacing 1.5 and text "hi" give the key "A|1.5|hi".
    key_.append(fontKey).append("|").append(number, written.ptr).append("|").append(utf8);
    if (const auto it = entries_.find(key_); it != entries_.end()) {
        ++Hits;
        return it->second;
    }
    ++Misses;
    if (entries_.size() >= kCapacity) entries_.clear();

    TextMetrics m;
    const size_t length = chars.size();
    m.Advances.assign(std::max<size_t>(1, length), 0.0f);
    m.LineIndices.assign(std::max<size_t>(1, length), 0);
    m.LineCount = 1 + static_cast<int>(std::count(chars.begin(), chars.end(), U'\n'));
    m.LineWidths.assign(static_cast<size_t>(m.LineCount), 0.0f);
    int line = 0;
    for (size_t i = 0; i < length; ++i) {
        if (chars[i] == U'\n') {
            m.LineIndices[i] = line++;
            continue;
        }
        const Platform::FontGlyph& glyph = font.Glyph(chars[i]);
        if (!glyph.X.empty()) m.Ink.Add(glyph.MinX, glyph.MinY, glyph.MaxX, glyph.MaxY);
        const float advance = glyph.Advance + spacing;
        m.Advances[i] = advance;
        m.LineIndices[i] = line;
        m.LineWidths[static_cast<size_t>(line)] += advance;
    }
    m.BlockWidth = 0.0f;
    for (float w : m.LineWidths)
        if (w > m.BlockWidth) m.BlockWidth = w;
    return entries_.insert_or_assign(key_, std::move(m)).first->second;
}

} // namespace Orvanti::Effects::Sources
