/*
 * Finds the nearest live object with one pass over the list, measuring from the reference in
 * either world or local positions.
 */
#include "gameplay/Utility.h"

namespace {
// Local positions are relative to each object's own parent, so comparing them is meaningful when
// the objects share a parent.
engine::Vector3 PositionOf(const engine::SceneObject& o, bool isLocal)
{
    return isLocal ? o.transform.localPosition : o.transform.position();
}
}  // namespace

engine::SceneObject* Utility::GetClosestObject(const engine::SceneObject& reference,
                                               const std::vector<engine::Handle<engine::SceneObject>>& targetObjects,
                                               bool isLocal)
{
    const engine::Vector3 from = PositionOf(reference, isLocal);
    engine::SceneObject* best = nullptr;
    for (const auto& entry : targetObjects) {
        engine::SceneObject* candidate = entry.Get();
        if (!candidate) continue;
        // The first live entry is taken without measuring, so a lone candidate wins at whatever
        // distance.
        if (!best) {
            best = candidate;
            continue;
        }
        // Strictly nearer only: an entry at the same distance as the best does not replace it.
        if (engine::Vector3::Distance(PositionOf(*candidate, isLocal), from) <
            engine::Vector3::Distance(PositionOf(*best, isLocal), from))
            best = candidate;
    }
    return best;
}
