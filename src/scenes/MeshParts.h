/*
 * Builds models out of primitives in two steps: AddPart makes a named child object posed relative
 * to its parent, then AddMesh puts a coloured renderer on it.
 */
#pragma once
// Small helpers for scene builders that make models out of primitives.
#include <string>

#include "platform/Color.h"
#include "platform/Math.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"

namespace mesh_parts {

// The returned reference lets the caller set what the parameters leave out, such as the texture
// and shadows that BuildPedestrians changes.
inline engine::MeshRenderer& AddMesh(engine::SceneObject& o, engine::Primitive primitive, const engine::Vector3& size,
                                     engine::Color color, const engine::Vector3& offset = {})
{
    auto& r = o.AddComponent<engine::MeshRenderer>();
    r.primitive = primitive;
    r.size = size;
    r.color = color;
    r.offset = offset;
    return r;
}

inline engine::SceneObject& AddPart(engine::Scene& scene, engine::SceneObject& parent, std::string name,
                                    const engine::Vector3& at = {},
                                    const engine::Quaternion& rotation = engine::Quaternion::Identity())
{
    engine::SceneObject& o = scene.CreateObject(std::move(name), &parent);
    // Position and rotation are local, so the part moves with its parent.
    o.transform.localPosition = at;
    o.transform.localRotation = rotation;
    return o;
}

}  // namespace mesh_parts
