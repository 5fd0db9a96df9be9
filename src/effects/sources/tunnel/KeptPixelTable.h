// Per-pixel values that depend only on a few frame inputs (a still centre, the frame size…),
// kept between frames so a row reads them instead of computing them. The kernel stores what
// it computes in the frame that fills the table, so a read gives the same floats. A key that
// changed since the last frame computes directly, and frees the table: inputs that moved once
// will likely move again.
#pragma once

#include <cstddef>
#include <vector>

namespace Orvanti::Effects::Sources {

template <class Key>
class KeptPixelTable {
public:
    enum class Use { Compute, Fill, Read };

    // Past this many floats (32 MB) nothing is kept.
    static constexpr size_t MaxFloats = size_t(1) << 23;

    // What this frame does with a table of `floats` floats made for `key`. The first frame
    // fills, so the table is sized while the effect warms up.
    Use Decide(const Key& key, size_t floats) {
        const bool read = valid_ && key_ == key && size_ == floats;
        const bool fill = !read && (!hasLast_ || last_ == key) && floats <= MaxFloats;
        last_ = key;
        hasLast_ = true;
        if (read) return Use::Read;
        if (!fill) {
            // Moving inputs: hold no memory for them (a show keeps many effects).
            values_ = {};
            valid_ = false;
            return Use::Compute;
        }
        if (values_.size() < floats) values_.resize(floats);
        valid_ = false;
        key_ = key;
        size_ = floats;
        return Use::Fill;
    }
    // The fill frame's rows have all run.
    void Filled() { valid_ = true; }
    float* Data() { return values_.data(); }

private:
    std::vector<float> values_;
    Key key_{}, last_{};
    size_t size_ = 0;
    bool valid_ = false, hasLast_ = false;
};

} // namespace Orvanti::Effects::Sources
