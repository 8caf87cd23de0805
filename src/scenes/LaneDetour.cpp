#include "scenes/LaneDetour.h"

#include <algorithm>
#include <cmath>
#include <limits>

using engine::Vector3;

namespace {

Vector3 Flat(const Vector3& v) { return {v.x, 0, v.z}; }

constexpr float kGrid = 0.25f;     // metres between the sideways offsets considered
constexpr float kSmoothing = 5;    // metres either side averaged, so the swings are curves, not kinks
constexpr float kBlockedCost = 1e4f;

}  // namespace

int SteerClear(std::vector<Vector3>& path, const std::vector<Vector3>& obstacles, const DetourShape& s)
{
    const size_t n = path.size();
    if (n < 3 || obstacles.empty()) return 0;
    std::vector<Vector3> right(n);
    std::vector<float> along(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const Vector3 d = Flat(path[std::min(i + 1, n - 1)] - path[i == 0 ? 0 : i - 1]).Normalized();
        right[i] = {d.z, 0, -d.x};
        if (i > 0) along[i] = along[i - 1] + Flat(path[i] - path[i - 1]).Magnitude();
    }
    const int lo = -static_cast<int>(std::floor(s.maxLeft / kGrid)), hi = static_cast<int>(std::floor(s.maxRight / kGrid));
    const int states = hi - lo + 1;
    const int zero = -lo;
    auto offsetOf = [&](int k) { return static_cast<float>(k + lo) * kGrid; };

    // Which offsets each point may take: clear of every obstacle alongside the vehicle there,
    // reached a little early so the smoothing below still leaves the margin.
    const float reach = s.halfWidth + s.obstacleRadius + s.margin;
    const float alongside = s.halfLength + s.obstacleRadius + s.margin + kSmoothing * 0.5f;
    std::vector<char> blocked(n * static_cast<size_t>(states), 0);
    bool anyBlocked = false;
    for (size_t i = 0; i < n; ++i) {
        const Vector3 forward{-right[i].z, 0, right[i].x};
        for (const Vector3& o : obstacles) {
            const Vector3 rel = Flat(o - path[i]);
            if (std::abs(Vector3::Dot(rel, forward)) > alongside) continue;
            const float side = Vector3::Dot(rel, right[i]);
            for (int k = 0; k < states; ++k)
                if (std::abs(offsetOf(k) - side) < reach) {
                    blocked[i * states + k] = 1;
                    anyBlocked = anyBlocked || k == zero;
                }
        }
    }
    if (!anyBlocked) return 0;

    // The cheapest offsets along the path: as near the lane's centre as the obstacles allow, moving
    // sideways no faster than easePerMetre. A point with no clear offset (a road closed across)
    // takes the penalty and the vehicle keeps to what is least bad.
    std::vector<float> cost(static_cast<size_t>(states)), next(static_cast<size_t>(states));
    std::vector<int> from(n * static_cast<size_t>(states), 0);
    for (int k = 0; k < states; ++k) cost[k] = k == zero ? 0 : kBlockedCost;
    for (size_t i = 1; i < n; ++i) {
        const float step = along[i] - along[i - 1];
        const int maxMove = std::max(1, static_cast<int>(s.easePerMetre * step / kGrid));
        for (int k = 0; k < states; ++k) {
            float best = std::numeric_limits<float>::max();
            int arg = k;
            for (int m = std::max(0, k - maxMove); m <= std::min(states - 1, k + maxMove); ++m)
                if (cost[m] + 0.01f * std::abs(m - k) < best) {
                    best = cost[m] + 0.01f * std::abs(m - k);
                    arg = m;
                }
            next[k] = best + step * std::abs(offsetOf(k)) + (blocked[i * states + k] ? kBlockedCost : 0);
            from[i * states + k] = arg;
        }
        std::swap(cost, next);
    }
    std::vector<float> offset(n, 0);
    int k = static_cast<int>(std::min_element(cost.begin(), cost.end()) - cost.begin());
    for (size_t i = n; i-- > 0;) {
        offset[i] = offsetOf(k);
        k = from[i * states + k];
    }
    // Averaged over kSmoothing metres either side.
    std::vector<float> smooth(n, 0);
    size_t a = 0, b = 0;
    float sum = 0;
    for (size_t i = 0; i < n; ++i) {
        while (b < n && along[b] <= along[i] + kSmoothing) sum += offset[b++];
        while (along[a] < along[i] - kSmoothing) sum -= offset[a++];
        smooth[i] = sum / static_cast<float>(b - a);
    }
    int moved = 0;
    for (size_t i = 0; i < n; ++i) {
        if (std::abs(smooth[i]) < 1e-3f) continue;
        path[i] = path[i] + right[i] * smooth[i];
        ++moved;
    }
    return moved;
}
