// The small deterministic generator the random texture operations seed from their op's
// Seed: an xorshift step with a multiplicative output mix, all on 32-bit unsigned words.
#pragma once

#include <cstdint>

namespace Orvanti::Core::Textures::TextureStudio {

struct VeskRandom {
    uint32_t State = 1;

    explicit VeskRandom(int32_t seed) {
        State = (static_cast<uint32_t>(seed) * 0x9E3779B1u) ^ 0xD1B54A35u;
        if (State == 0) State = 1; // xorshift never leaves zero
    }

    uint32_t NextRaw() {
        uint32_t x = State;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        State = x;
        const uint32_t m = x * 0x2545F491u;
        return m ^ (m >> 15);
    }

    // A number below n; 0 without drawing when n is 0 or less.
    uint32_t Below(int32_t n) { return n > 0 ? NextRaw() % static_cast<uint32_t>(n) : 0u; }
};

} // namespace Orvanti::Core::Textures::TextureStudio
