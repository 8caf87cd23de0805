/*
 * Writes a TextMesh's text and line height as JSON fields, and counts an object as drawn by
 * testing its own MeshRenderer first, then those of its direct children.
 */
#include "platform/Rendering.h"

#include "platform/SceneObject.h"

namespace engine {

namespace {
bool DrawsItself(const SceneObject& o)
{
    const MeshRenderer* r = o.GetComponent<MeshRenderer>();
    return r && r->enabled();
}
}  // namespace

void TextMesh::Describe(nlohmann::ordered_json& out) const
{
    out["text"] = text;
    out["textHeight"] = height;
}

bool HasRenderer(const SceneObject& object)
{
    if (DrawsItself(object)) return true;
    for (const Transform* child : object.transform.Children())
        if (DrawsItself(child->object())) return true;
    return false;
}

}  // namespace engine
