/*
 * Implements the subtractive generator from the header on a 56-word table. The constructor fills
 * entries 1..55 from the seed's magnitude and mixes them in four passes. Each Sample then combines
 * two table entries, whose indices step together around 1..55, and stores the result back. Next,
 * NextDouble and Next(maxValue) all draw from Sample.
 */
#include "city/SeededRandom.h"

#include <limits>
#include <stdexcept>

#include "core/Numeric.h"

namespace Orvanti::City {

namespace {
constexpr int32_t kModulus = 2147483647;
}

SeededRandom::SeededRandom(int32_t seed) {
    // −INT_MIN cannot be represented, so that seed maps to the modulus instead.
    const int32_t a = seed == std::numeric_limits<int32_t>::min() ? kModulus : (seed < 0 ? -seed : seed);
    int32_t mj = 161803398 - a;
    state_[55] = mj;
    int32_t mk = 1;
    int ii = 0;
    for (int i = 1; i < 55; ++i) {
        // Stepping by 21 mod 55 from 0 visits each of 1..54 once, leaving entry 0 unused; entry 55
        // was set above.
        ii = (ii + 21) % 55;
        state_[ii] = mk;
        mk = Core::Num::WrapSub(mj, mk);
        if (mk < 0) mk = Core::Num::WrapAdd(mk, kModulus);
        mj = state_[ii];
    }
    for (int k = 1; k < 5; ++k) {
        for (int i = 1; i < 56; ++i) {
            // Each entry subtracts the entry 30 places further on (index 1 + n lies in 1..55).
            int n = i + 30;
            if (n >= 55) n -= 55;
            // The seed word can be negative, so subtract and add with 32-bit wrap-around.
            state_[i] = Core::Num::WrapSub(state_[i], state_[1 + n]);
            if (state_[i] < 0) state_[i] = Core::Num::WrapAdd(state_[i], kModulus);
        }
    }
    inext_ = 0;
    inextp_ = 21;
}

int32_t SeededRandom::Sample() {
    // Both indices cycle over 1..55, keeping a constant offset of 21.
    if (++inext_ >= 56) inext_ = 1;
    if (++inextp_ >= 56) inextp_ = 1;
    int32_t r = Core::Num::WrapSub(state_[inext_], state_[inextp_]);
    // The result is held to 0..modulus − 1.
    if (r == kModulus) r = kModulus - 1;
    if (r < 0) r = Core::Num::WrapAdd(r, kModulus);
    state_[inext_] = r;
    return r;
}

int32_t SeededRandom::Next() { return Sample(); }

// Dividing by the modulus keeps the result below 1.
double SeededRandom::NextDouble() { return Sample() * (1.0 / 2147483647.0); }

int32_t SeededRandom::Next(int32_t maxValue) {
    if (maxValue < 0) throw std::invalid_argument("maxValue must not be negative.");
    // Truncation gives 0..maxValue − 1; maxValue 0 always gives 0.
    return static_cast<int32_t>(NextDouble() * maxValue);
}

} // namespace Orvanti::City
