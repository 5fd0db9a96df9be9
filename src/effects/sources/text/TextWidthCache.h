// Measured advances of the text layer, cached by font key, letter spacing and text: at most
// 128 entries; the 129th distinct key empties the cache completely before it is stored
// (no partial eviction), so a text that changes every frame cannot grow it without bound.
// Lookups build their key in a reused buffer and allocate nothing on a hit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "effects/sources/text/TextLetterReach.h"

namespace Orvanti::Platform {
class Font;
}

namespace Orvanti::Effects::Sources {

// One measuring result; a line feed has advance 0 and ends its line.
struct TextMetrics {
    std::vector<float> Advances;   // per character (length max(1, text length))
    std::vector<int> LineIndices;  // per character
    std::vector<float> LineWidths; // per line
    int LineCount = 1;
    float BlockWidth = 0.0f;       // widest line, never negative
    TextStyle::TextInk Ink;        // union of the letters' outline boxes (line feeds draw nothing)
};

class TextWidthCache {
public:
    static constexpr size_t kCapacity = 128;

    // The metrics of `chars` (the code points of `utf8`) in `font`, each advance plus `spacing`.
    // The reference stays valid until the next Measure or Clear.
    const TextMetrics& Measure(Platform::Font& font, std::string_view fontKey, float spacing, std::string_view utf8,
                               std::u32string_view chars);
    size_t Size() const { return entries_.size(); }
    void Clear() { entries_.clear(); }

    // Counted since construction (the benchmark reports them).
    long Hits = 0;
    long Misses = 0;

private:
    std::unordered_map<std::string, TextMetrics> entries_;
    std::string key_; // reused key buffer
};

} // namespace Orvanti::Effects::Sources
