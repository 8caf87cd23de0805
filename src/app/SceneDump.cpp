/*
 * Builds JSON from a scene's object tree, depth first, with keys kept in the order they are
 * inserted. DumpScene picks the starting objects, either the scene's roots or the one at a path,
 * and DumpObject recurses through the transform's children.
 */
#include "app/SceneDump.h"

#include "platform/Scene.h"
#include "platform/SceneObject.h"

namespace {
nlohmann::ordered_json DumpObject(const engine::SceneObject& o)
{
    nlohmann::ordered_json j;
    j["path"] = o.Path();
    j["name"] = o.name;
    j["tag"] = o.tag;
    j["activeSelf"] = o.activeSelf();
    j["activeInHierarchy"] = o.activeInHierarchy();
    auto components = nlohmann::ordered_json::array();
    // One object is shared by all the components, so their values land side by side without a
    // component name. It is left out of the result when empty, as children is.
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    for (const auto& c : o.Components()) {
        components.push_back(c->TypeName());
        c->Describe(values);
    }
    j["components"] = components;
    if (!values.empty()) j["values"] = values;
    auto children = nlohmann::ordered_json::array();
    for (const engine::Transform* t : o.transform.Children()) children.push_back(DumpObject(t->object()));
    if (!children.empty()) j["children"] = children;
    return j;
}
}  // namespace

nlohmann::ordered_json DumpScene(engine::Scene& scene, const std::string& path)
{
    nlohmann::ordered_json out;
    out["scene"] = scene.name();
    out["buildIndex"] = scene.buildIndex();
    auto objects = nlohmann::ordered_json::array();
    if (!path.empty()) {
        // A path that matches nothing gives an empty objects list, not an error.
        if (engine::SceneObject* o = scene.Find(path)) objects.push_back(DumpObject(*o));
    } else {
        for (engine::SceneObject* root : scene.Roots()) objects.push_back(DumpObject(*root));
    }
    out["objects"] = objects;
    return out;
}
