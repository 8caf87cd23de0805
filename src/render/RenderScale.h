#pragma once
// The 3D scene's resolution against the window's. At 1 the scene is drawn at full size; below 1 it
// is drawn into a smaller target and scaled up, while the UI is always drawn at full size. On a
// software rasteriser a frame's cost follows its pixels, so this is the lever that keeps a slow
// machine at its frame rate.
//
// Adaptive, it watches the frame times: a window of frames whose median misses the target steps the
// scale down; clear headroom steps it up. Under vsync a frame on target shows no headroom, so after
// a while on target at a reduced scale it tries one step up, and if that misses it steps back and
// waits twice as long before the next try (a scale that cannot hold is not retried every second).
#include <vector>

namespace render {

class RenderScale {
public:
    static constexpr int kLevels = 6;            // 1, 0.9, ... 0.5
    static constexpr float kLevelStep = 0.1f;
    static constexpr int kWindowFrames = 30;     // frames a decision looks at
    static constexpr int kFirstProbeWindows = 6;  // windows on target before trying a step up
    static constexpr double kStallMs = 250;      // longer frames (a load, a dragged window) say nothing

    // Fixed at a scale in [0.5, 1] (rounded to a level); adaptive off.
    void SetFixed(float scale);
    // Adaptive towards frames of targetMs, starting at full size.
    void SetAdaptive(double targetMs);
    // A new target for an adaptive scale, keeping the scale it has reached.
    void SetTarget(double targetMs);

    // The last frame's length; returns the scale to draw the next frame at.
    float Update(double frameMs);

    float scale() const { return 1.0f - kLevelStep * static_cast<float>(level); }
    bool adaptive() const { return adaptiveOn; }
    double targetMs() const { return target; }

private:
    void Change(int newLevel);

    bool adaptiveOn = false;
    double target = 1000.0 / 60.0;
    int level = 0;  // 0: full size
    std::vector<double> window;
    int windowsOnTarget = 0;
    int probeWindows = kFirstProbeWindows;
    bool probing = false;  // the last change was a try at a larger scale
};

}  // namespace render
