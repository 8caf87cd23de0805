#include "render/RenderScale.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {
// Misses by more than this step down; a median this far under the target steps up without a probe.
constexpr double kMissRatio = 1.08;
constexpr double kHeadroomRatio = 0.75;
constexpr int kMaxProbeWindows = 64;
}  // namespace

void RenderScale::SetFixed(float scale)
{
    adaptiveOn = false;
    const float s = std::clamp(std::isfinite(scale) ? scale : 1.0f, 1.0f - kLevelStep * (kLevels - 1), 1.0f);
    level = static_cast<int>(std::lround((1.0f - s) / kLevelStep));
    window.clear();
}

void RenderScale::SetTarget(double targetMs)
{
    target = targetMs > 0 && std::isfinite(targetMs) ? targetMs : 1000.0 / 60.0;
    window.clear();
}

void RenderScale::SetAdaptive(double targetMs)
{
    adaptiveOn = true;
    SetTarget(targetMs);
    level = 0;
    window.clear();
    windowsOnTarget = 0;
    probeWindows = kFirstProbeWindows;
    probing = false;
}

void RenderScale::Change(int newLevel)
{
    level = std::clamp(newLevel, 0, kLevels - 1);
    windowsOnTarget = 0;
}

float RenderScale::Update(double frameMs)
{
    if (!adaptiveOn || !(frameMs > 0) || frameMs > kStallMs) return scale();
    window.push_back(frameMs);
    if (window.size() < static_cast<size_t>(kWindowFrames)) return scale();
    std::nth_element(window.begin(), window.begin() + kWindowFrames / 2, window.end());
    const double median = window[kWindowFrames / 2];
    window.clear();
    if (median > target * kMissRatio) {
        if (probing) probeWindows = std::min(probeWindows * 2, kMaxProbeWindows);
        probing = false;
        Change(level + 1);
    } else if (median < target * kHeadroomRatio && level > 0) {
        probing = false;
        Change(level - 1);
    } else {
        // On target. A larger scale that held a whole window was no lucky one: the next try need
        // not wait longer.
        if (probing) probeWindows = kFirstProbeWindows;
        probing = false;
        if (level > 0 && ++windowsOnTarget >= probeWindows) {
            probing = true;
            Change(level - 1);
        }
    }
    return scale();
}

}  // namespace render
