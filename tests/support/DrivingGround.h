#pragma once
// The buses of assets/vehicles.json and a flat road to drive them on, for tests of the driving.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Physics.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/VehicleSettings.h"

inline std::vector<engine::VehicleSettings> LoadBuses()
{
    std::vector<engine::VehicleSettings> buses;
    const std::string error =
        engine::LoadVehicleSettings(std::string(BUSDRIVE_SOURCE_DIR) + "/assets/vehicles.json", buses);
    EXPECT_EQ(error, "");
    return buses;
}

// A flat road: one static triangle mesh of squares ("Ground", centred on the origin), as the
// town's ground is; by default 3 km across so the fastest bus stays on it for a minute.
inline engine::SceneObject& AddGround(engine::Scene& scene, int tiles = 30, float tile = 100)
{
    using engine::Vector3;
    engine::SceneObject& ground = scene.CreateObject("Ground");
    std::vector<Vector3> vertices;
    std::vector<int> indices;
    for (int z = 0; z <= tiles; ++z)
        for (int x = 0; x <= tiles; ++x)
            vertices.push_back({(static_cast<float>(x) - static_cast<float>(tiles) / 2) * tile, 0,
                                (static_cast<float>(z) - static_cast<float>(tiles) / 2) * tile});
    for (int z = 0; z < tiles; ++z)
        for (int x = 0; x < tiles; ++x) {
            const int a = z * (tiles + 1) + x, b = a + 1, c = a + tiles + 1, d = c + 1;
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    ground.AddComponent<engine::MeshCollider>(std::move(vertices), std::move(indices));
    return ground;
}
