#pragma once
// A seeded stream of numbers that comes out the same on every compiler and standard library
// (<random>'s distributions do not): whatever starts from the same seed replays exactly, headless
// and in the window alike. splitmix64: one add and three mixes a draw, and any seed, 0 included,
// gives a full-quality stream.
#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) : state(seed) {}

    std::uint64_t NextBits()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    float Value() { return static_cast<float>(NextBits() >> 40) * (1.0f / 16777216.0f); }
    // Uniform in [lo, hi).
    float Range(float lo, float hi) { return lo + (hi - lo) * Value(); }
    // Uniform in [0, count); 0 when count is not positive.
    int Index(int count)
    {
        if (count <= 0) return 0;
        return static_cast<int>((NextBits() >> 33) % static_cast<std::uint64_t>(count));
    }
    bool Chance(float probability) { return Value() < probability; }

    // A seed for a sub-stream (one per walker, say) that does not overlap its siblings' draws.
    static std::uint64_t Derive(std::uint64_t seed, std::uint64_t index)
    {
        Random r(seed ^ (index * 0xD1B54A32D192ED03ull));
        return r.NextBits();
    }

private:
    std::uint64_t state;
};

}  // namespace engine
