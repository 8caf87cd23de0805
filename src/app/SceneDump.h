#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace engine {
class Scene;
}

// The active scene's object tree as JSON: each object's path, name, tag, own and hierarchy active
// flags, its components by type name, and the values its widgets show. A path limits it to that subtree.
nlohmann::ordered_json DumpScene(engine::Scene& scene, const std::string& path = {});
