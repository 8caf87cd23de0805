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

// A flat road: one static triangle mesh of 100 m squares, as the town's ground is, 3 km across so
// the fastest bus stays on it for a minute.
inline void AddGround(engine::Scene& scene)
{
    using engine::Vector3;
    engine::SceneObject& ground = scene.CreateObject("Ground");
    std::vector<Vector3> vertices;
    std::vector<int> indices;
    constexpr int kTiles = 30;
    constexpr float kTile = 100;
    for (int z = 0; z <= kTiles; ++z)
        for (int x = 0; x <= kTiles; ++x)
            vertices.push_back({(static_cast<float>(x) - kTiles / 2.0f) * kTile, 0,
                                (static_cast<float>(z) - kTiles / 2.0f) * kTile});
    for (int z = 0; z < kTiles; ++z)
        for (int x = 0; x < kTiles; ++x) {
            const int a = z * (kTiles + 1) + x, b = a + 1, c = a + kTiles + 1, d = c + 1;
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    ground.AddComponent<engine::MeshCollider>(std::move(vertices), std::move(indices));
}
