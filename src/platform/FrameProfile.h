#pragma once
// Per-pass timings of the engine's frames, always on: a tick count at each pass boundary, kept
// for the last kFrames frames. Reading the CPU's time-stamp counter costs about a third of a
// steady_clock read, so the dozen marks of a frame stay well under 1% of a 30 us gameplay frame.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

enum class FramePass : std::uint8_t {
    Input, Fixed, Start, Update, Routines, LateUpdate, Remove, Draw, EndOfFrame, Load, Commit, Count
};
constexpr int kFramePassCount = static_cast<int>(FramePass::Count);

// The value below which a share p (0..1) of the samples lie: element floor(n * p) of the sorted
// samples, 0 for none. The one rule of the profile table and of the benchmarks' figures.
double Percentile(std::vector<double> samples, double p);

class FrameProfile {
public:
    static constexpr size_t kFrames = 8192;
    using Marks = std::array<std::uint64_t, kFramePassCount + 1>;  // ticks before each pass, then after the last

    static std::uint64_t Ticks();
    static const char* Name(FramePass pass);

    void Record(const Marks& marks);
    size_t frames() const { return count < kFrames ? count : kFrames; }

    struct PassStats {
        const char* name;  // a pass, or "frame" for the whole
        double medianUs = 0, p95Us = 0;
    };
    // One row per pass in frame order, then the whole frame.
    std::vector<PassStats> Stats() const;
    // The table --profile prints.
    std::string Table() const;
    void Clear() { count = 0; }

private:
    double MicrosPerTick() const;
    std::vector<std::array<std::uint32_t, kFramePassCount>> ring = std::vector<std::array<std::uint32_t, kFramePassCount>>(kFrames);
    size_t count = 0;
    // Two readings of the counter and the steady clock, for converting ticks to microseconds.
    std::uint64_t firstTicks = 0;
    std::int64_t firstNanos = 0;
};

}  // namespace engine
