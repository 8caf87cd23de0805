/*
 * Narrows the scene's markers to those on show and scales world x, z into the panel's square; the
 * dump goes through the same filter, so it lists what Markers returns.
 */
#include "platform/Minimap.h"

#include <algorithm>

#include "platform/Scene.h"
#include "platform/SceneObject.h"

namespace engine {

bool MinimapMarker::Shown() const { return !removed && isActiveAndEnabled(); }

void MinimapMarker::Describe(nlohmann::ordered_json& out) const
{
    out["icon"] = icon;
    out["removed"] = removed;
}

std::vector<MinimapMarker*> Minimap::Markers() const
{
    std::vector<MinimapMarker*> out;
    for (MinimapMarker* m : scene().FindAll<MinimapMarker>())
        if (m->Shown()) out.push_back(m);
    return out;
}

// Both axes divide by the longer side, so a 200 by 100 map fills 0..1 in x but only 0.25..0.75 in
// z. Points outside the bounds land outside 0..1, unclamped.
Vector2 Minimap::ToPanel(const Vector3& world) const
{
    const float w = std::max(1e-3f, worldMax.x - worldMin.x), h = std::max(1e-3f, worldMax.y - worldMin.y);
    const float span = std::max(w, h);
    const Vector2 mid{(worldMin.x + worldMax.x) * 0.5f, (worldMin.y + worldMax.y) * 0.5f};
    return {0.5f + (world.x - mid.x) / span, 0.5f + (world.z - mid.y) / span};
}

void Minimap::Describe(nlohmann::ordered_json& out) const
{
    out["roads"] = roads.size();
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const MinimapMarker* m : Markers()) list.push_back({{"object", m->object().Path()}, {"icon", m->icon}});
    out["markers"] = std::move(list);
    // Calling an empty std::function throws, so it is tested before the object it returns.
    if (follow)
        if (SceneObject* o = follow()) out["follows"] = o->Path();
}

}  // namespace engine
