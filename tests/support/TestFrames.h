// Small frame builders shared by the rendering tests.
#pragma once

#include <atomic>

#include <algorithm>
#include <cstdint>
#include <random>

#include "rendering/FrameBuffer.h"

namespace TestFrames {

inline Orvanti::Rendering::FrameBuffer Solid(int w, int h, uint32_t pixel) {
    Orvanti::Rendering::FrameBuffer b(w, h);
    std::fill(b.Pixels.begin(), b.Pixels.end(), pixel);
    return b;
}

inline Orvanti::Rendering::FrameBuffer Random(int w, int h, uint32_t seed) {
    Orvanti::Rendering::FrameBuffer b(w, h);
    std::mt19937 rng(seed);
    for (auto& p : b.Pixels) p = rng();
    return b;
}

inline int Channel(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 255u); }

// Sets a process-wide switch for one scope (UseSimd, MaskCropEnabled) and restores it.
template <class T>
class ScopedValue {
public:
    ScopedValue(T& target, T value) : target_(target), saved_(target) { target_ = value; }
    ~ScopedValue() { target_ = saved_; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& target_;
    T saved_;
};

// The same for an atomic switch.
template <class T>
class ScopedValue<std::atomic<T>> {
public:
    ScopedValue(std::atomic<T>& target, T value) : target_(target), saved_(target.load()) { target_ = value; }
    ~ScopedValue() { target_ = saved_; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    std::atomic<T>& target_;
    T saved_;
};

} // namespace TestFrames
