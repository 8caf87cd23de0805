#pragma once
#include <cstdint>

namespace engine {

constexpr float kDefaultFixedDelta = 0.02f;
constexpr float kDefaultHeadlessFrame = 1.0f / 60.0f;

// The clocks of the running frame. The game pauses by setting scale: 0 freezes scaled time,
// 0.2 slows it. Set by the engine at the start of each frame; read everywhere.
struct Time {
    static inline float scale = 1.0f;
    static inline float delta = 0;          // scaled length of this frame, seconds
    static inline float unscaledDelta = 0;  // real length of this frame
    static inline float fixedDelta = kDefaultFixedDelta;
    static inline double now = 0;           // scaled seconds since the engine started
    static inline double unscaledNow = 0;
    static inline std::uint64_t frame = 0;

    static void Reset()
    {
        scale = 1.0f;
        delta = unscaledDelta = 0;
        fixedDelta = kDefaultFixedDelta;
        now = unscaledNow = 0;
        frame = 0;
    }
};

}  // namespace engine
