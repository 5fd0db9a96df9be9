// Knuth's subtractive generator (the ran3 layout: 55 state words, second index starting
// at 21). Bit-exact, so the same seed gives the same city and rain everywhere.
#pragma once

#include <array>
#include <cstdint>

namespace Orvanti::City {

class SeededRandom {
public:
    explicit SeededRandom(int32_t seed);

    int32_t Next();                 // 0..2147483646
    int32_t Next(int32_t maxValue); // 0..maxValue-1; throws std::invalid_argument when negative
    double NextDouble();            // [0, 1)

private:
    int32_t Sample();

    std::array<int32_t, 56> state_{}; // entry 0 unused
    int inext_ = 0;
    int inextp_ = 21;
};

} // namespace Orvanti::City
