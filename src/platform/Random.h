#pragma once
// A small seeded random stream (PCG32). The same seed gives the same numbers on every compiler and
// standard library, which <random>'s distributions do not promise, so headless runs replay exactly.
#include <algorithm>
#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) { Seed(seed); }

    void Seed(std::uint64_t seed)
    {
        state = 0;
        Next();
        state += seed;
        Next();
    }

    std::uint32_t Next()
    {
        const std::uint64_t old = state;
        state = old * 6364136223846793005ull + kIncrement;
        const auto shifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
        const auto rot = static_cast<std::uint32_t>(old >> 59u);
        return (shifted >> rot) | (shifted << ((32u - rot) & 31u));
    }
    // In [0, 1).
    float Value() { return static_cast<float>(Next() >> 8) / static_cast<float>(1u << 24); }
    float Range(float lo, float hi) { return lo + (hi - lo) * Value(); }
    // In [0, count); 0 when count <= 0.
    int Index(int count) { return count <= 0 ? 0 : std::min(count - 1, static_cast<int>(Value() * static_cast<float>(count))); }

private:
    static constexpr std::uint64_t kIncrement = 1442695040888963407ull;
    std::uint64_t state = 0;
};

}  // namespace engine
