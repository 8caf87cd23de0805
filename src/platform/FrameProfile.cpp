/*
 * Measures where a frame's time goes and turns it into median and 95th-percentile figures. The
 * caller takes a tick reading at each pass boundary and hands the set to Record, which keeps the
 * differences in a ring of recent frames. Stats converts them to microseconds with a rate worked
 * out on demand, and Table prints its rows. Clear only zeroes the frame count, so the next Record
 * starts a new clock baseline.
 */
#include "platform/FrameProfile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define BUSDRIVE_HAS_TSC 1
#endif

namespace engine {

namespace {

std::int64_t SteadyNanos()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Takes the samples by value because nth_element reorders them.
double Percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    // With 10 samples, p = 0.5 picks index 5 and p = 0.95 picks 9; p = 1 would give 10, which the
    // min brings back to 9.
    const size_t k = std::min(v.size() - 1, static_cast<size_t>(static_cast<double>(v.size()) * p));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
}

std::uint64_t FrameProfile::Ticks()
{
#ifdef BUSDRIVE_HAS_TSC
    return __rdtsc();
#else
    return static_cast<std::uint64_t>(SteadyNanos());
#endif
}

const char* FrameProfile::Name(FramePass pass)
{
    switch (pass) {
    case FramePass::Input: return "input";
    case FramePass::Fixed: return "fixed";
    case FramePass::Start: return "start";
    case FramePass::Update: return "update";
    case FramePass::Routines: return "routines";
    case FramePass::LateUpdate: return "late update";
    case FramePass::Remove: return "remove";
    case FramePass::Draw: return "draw";
    case FramePass::EndOfFrame: return "end of frame";
    case FramePass::Load: return "load";
    case FramePass::Commit: return "commit";
    case FramePass::Count: break;
    }
    return "?";
}

void FrameProfile::Record(const Marks& marks)
{
    if (count == 0) {
        firstTicks = marks[0];
        firstNanos = SteadyNanos();
    }
    // Once kFrames frames are in, the oldest row is overwritten: count 8192 lands on row 0. Rows
    // are then out of time order, which percentiles do not mind.
    auto& row = ring[count % kFrames];
    for (int i = 0; i < kFramePassCount; ++i) {
        const std::uint64_t d = marks[static_cast<size_t>(i) + 1] - marks[static_cast<size_t>(i)];
        // Ticks are stored in 32 bits to keep the ring small; a longer pass saturates at the
        // maximum instead of wrapping to a small number.
        row[static_cast<size_t>(i)] = static_cast<std::uint32_t>(std::min<std::uint64_t>(d, std::numeric_limits<std::uint32_t>::max()));
    }
    ++count;
}

double FrameProfile::MicrosPerTick() const
{
#ifdef BUSDRIVE_HAS_TSC
    // The counter's rate, measured over the run so far; a run shorter than a millisecond borrows
    // a short measurement of its own.
    std::uint64_t ticks = Ticks() - firstTicks;
    std::int64_t nanos = SteadyNanos() - firstNanos;
    if (count == 0 || nanos < 1000000) {
        const std::uint64_t t0 = Ticks();
        const std::int64_t n0 = SteadyNanos();
        while (SteadyNanos() - n0 < 2000000) {
        }
        ticks = Ticks() - t0;
        nanos = SteadyNanos() - n0;
    }
    // 2,000,000 ns over 6,000,000 ticks gives about 0.00033 microseconds per tick.
    return ticks > 0 ? static_cast<double>(nanos) / 1000.0 / static_cast<double>(ticks) : 0.0;
#else
    // Without the counter, Ticks() returns nanoseconds, so the rate is fixed.
    return 0.001;
#endif
}

std::vector<FrameProfile::PassStats> FrameProfile::Stats() const
{
    const size_t n = frames();
    const double scale = MicrosPerTick();
    std::vector<PassStats> out;
    std::vector<double> values(n), total(n, 0.0);
    for (int p = 0; p < kFramePassCount; ++p) {
        for (size_t f = 0; f < n; ++f) {
            values[f] = ring[f][static_cast<size_t>(p)] * scale;
            // Summed frame by frame, because the percentiles of whole frames are not the sums of
            // the passes' percentiles.
            total[f] += values[f];
        }
        PassStats s{Name(static_cast<FramePass>(p))};
        s.medianUs = Percentile(values, 0.5);
        s.p95Us = Percentile(values, 0.95);
        out.push_back(s);
    }
    PassStats whole{"frame"};
    whole.medianUs = Percentile(total, 0.5);
    whole.p95Us = Percentile(total, 0.95);
    out.push_back(whole);
    return out;
}

std::string FrameProfile::Table() const
{
    std::string out = "Frame passes over the last " + std::to_string(frames()) + " frames (microseconds)\n";
    char line[96];
    std::snprintf(line, sizeof line, "%-14s %10s %10s\n", "pass", "median", "p95");
    out += line;
    for (const PassStats& s : Stats()) {
        std::snprintf(line, sizeof line, "%-14s %10.2f %10.2f\n", s.name, s.medianUs, s.p95Us);
        out += line;
    }
    return out;
}

}  // namespace engine
