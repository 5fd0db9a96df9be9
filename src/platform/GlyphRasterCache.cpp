/*
 * Keeps glyph masks in an open-addressed table with linear probing, with each mask's bytes copied
 * one after another into a single arena. Find and Store hash a key to the same start slot. Store
 * makes the table and arena on first use and clears both when the next mask would not fit or the
 * table would pass half full. That keeps every probe chain ending at an empty slot.
 */
#include "platform/GlyphRasterCache.h"

#include <bit>
#include <cstring>

namespace Orvanti::Platform {

namespace {
uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}
} // namespace

GlyphRasterCache::GlyphRasterCache() = default;
GlyphRasterCache::~GlyphRasterCache() = default;

size_t GlyphRasterCache::SlotOf(const GlyphRasterKey& key) const {
    uint64_t h = key.Font;
    h = Mix(h, key.CodePoint);
    h = Mix(h, key.Kind);
    h = Mix(h, std::bit_cast<uint64_t>(key.A));
    h = Mix(h, std::bit_cast<uint64_t>(key.B));
    h = Mix(h, std::bit_cast<uint64_t>(key.C));
    h = Mix(h, std::bit_cast<uint64_t>(key.D));
    h = Mix(h, static_cast<uint32_t>(key.SubX));
    h = Mix(h, static_cast<uint32_t>(key.SubY));
    h = Mix(h, key.Extra);
    // Masking with kSlots - 1 picks a slot only because kSlots is a power of two.
    return static_cast<size_t>(h) & (kSlots - 1);
}

const GlyphRaster* GlyphRasterCache::Find(const GlyphRasterKey& key) {
    // Also covers a cache never stored into, whose slot table is still empty and must not be
    // probed.
    if (used_ == 0) {
        ++Misses;
        return nullptr;
    }
    for (size_t i = SlotOf(key);; i = (i + 1) & (kSlots - 1)) {
        const Slot& slot = slots_[i];
        if (!slot.Used) break;
        if (slot.Key == key) {
            ++Hits;
            return &slot.Raster;
        }
    }
    ++Misses;
    return nullptr;
}

const GlyphRaster* GlyphRasterCache::Store(const GlyphRasterKey& key, const uint8_t* coverage, int left, int top,
                                           int width, int height) {
    // The product is taken in long so a huge width × height cannot wrap before the limit check.
    if (width <= 0 || height <= 0 || static_cast<long>(width) * height > kMaxMaskPixels) return nullptr;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (!arena_) {
        arena_ = std::make_unique<uint8_t[]>(kArenaBytes);
        slots_.assign(kSlots, Slot{});
    }
    // Clearing invalidates every pointer Find or Store returned earlier. A mask is at most
    // kMaxMaskPixels bytes, well under kArenaBytes, so it always fits after the clear.
    if (arenaUsed_ + bytes > kArenaBytes || used_ + 1 > kSlots / 2) Clear();
    size_t i = SlotOf(key);
    while (slots_[i].Used && !(slots_[i].Key == key)) i = (i + 1) & (kSlots - 1);
    Slot& slot = slots_[i];
    // A key already present reuses its slot and leaves the count unchanged.
    if (!slot.Used) ++used_;
    uint8_t* target = arena_.get() + arenaUsed_;
    std::memcpy(target, coverage, bytes);
    // Keeps each mask's start 16-byte aligned: a 10 × 3 mask of 30 bytes moves the fill point by
    // 32.
    arenaUsed_ += (bytes + 15) & ~size_t(15);
    slot.Used = true;
    slot.Key = key;
    slot.Raster = {target, left, top, width, height};
    return &slot.Raster;
}

void GlyphRasterCache::Clear() {
    // Keeps the arena and table allocated; it only marks them empty.
    for (Slot& slot : slots_) slot.Used = false;
    used_ = 0;
    arenaUsed_ = 0;
}

} // namespace Orvanti::Platform
