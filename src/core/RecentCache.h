// A handful of expensive things (textures, decoded images, compiled programs, feedback
// histories) kept under string keys, so clips that alternate between a few of them build
// each once. At most Capacity entries; a new key past that takes the place, and the
// storage, of the least recently used one. Linear search: capacities are small.
// Not thread-safe: one owner, one thread at a time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Orvanti::Core {

template <class Value, std::size_t Capacity>
class RecentCache {
    static_assert(Capacity >= 1);

public:
    // The entry for `key`, made the most recent; null when absent.
    Value* Find(std::string_view key) {
        for (Entry& e : entries_)
            if (e.Key == key) {
                e.LastUse = ++clock_;
                return &e.Item;
            }
        return nullptr;
    }

    // The entry for `key`, made the most recent. `added` is true when the key was absent:
    // the value is then default-made, or, when the cache was full, the least recently used
    // entry's value as it was (its storage reused; the caller overwrites it).
    Value& Acquire(std::string_view key, bool& added) {
        if (Value* found = Find(key)) {
            added = false;
            return *found;
        }
        added = true;
        if (entries_.size() < Capacity) {
            entries_.push_back(Entry{std::string(key), Value{}, ++clock_});
            return entries_.back().Item;
        }
        Entry& oldest = *std::min_element(entries_.begin(), entries_.end(),
                                          [](const Entry& a, const Entry& b) { return a.LastUse < b.LastUse; });
        oldest.Key.assign(key);
        oldest.LastUse = ++clock_;
        return oldest.Item;
    }

    // Drops `key` (e.g. after its value failed to build); nothing when absent.
    void Erase(std::string_view key) {
        std::erase_if(entries_, [&](const Entry& e) { return e.Key == key; });
    }

    bool Contains(std::string_view key) const {
        return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.Key == key; });
    }
    std::size_t Size() const { return entries_.size(); }
    void Clear() { entries_.clear(); }
    // Every value, in no particular order (for disposing them).
    template <class F>
    void ForEach(F&& f) {
        for (Entry& e : entries_) f(e.Item);
    }

private:
    struct Entry {
        std::string Key;
        Value Item;
        uint64_t LastUse;
    };
    std::vector<Entry> entries_;
    uint64_t clock_ = 0;
};

} // namespace Orvanti::Core
