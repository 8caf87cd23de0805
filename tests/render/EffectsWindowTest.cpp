// Fire particles and the minimap as the window draws them.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "WindowFixture.h"
#include "platform/Minimap.h"
#include "platform/Particles.h"
#include "platform/Rendering.h"
#include "render/PreviewScene.h"
#include "scenes/UiBuilder.h"

using engine::Color;

namespace {
// Boots small hand-built scenes in a real window, lets frames run, then reads back pixels to judge
// what was drawn. Each test keeps pointers to components that its scene builder creates, so they
// are usable only once Boot has run the builder. The fire test finds its pixels by projecting
// world points through the window's gathered view, while the minimap test works them out in canvas
// units.
constexpr Color kGround = Color::Hex(0x404040);
}

TEST_F(WindowFixture, AFireGlowsInFrontOfTheGroundAndHidesBehindAWall)
{
    OpenWindow();
    if (!window) return;
    engine::ParticleEmitter* open = nullptr;
    engine::ParticleEmitter* hidden = nullptr;
    Boot({{"Fire", [&](engine::Scene& s) {
               engine::SceneObject& ground = s.CreateObject("Ground");
               preview::Mesh(ground, engine::Primitive::Plane, {60, 1, 60}, kGround);
               engine::SceneObject& fire = s.CreateObject("Fire");
               fire.transform.localPosition = {-4, 0, 6};
               open = &fire.AddComponent<engine::ParticleEmitter>();
               engine::SceneObject& behind = s.CreateObject("Behind");
               behind.transform.localPosition = {4, 0, 10};
               hidden = &behind.AddComponent<engine::ParticleEmitter>();
               engine::SceneObject& wall = s.CreateObject("Wall");
               wall.transform.localPosition = {4, 2, 5};
               // Stands between the camera and the second fire: the sight line from (0, 2, -6) to
               // (4, 1, 10) crosses z = 5 at about x 2.75, y 1.3, inside the wall's 2 to 6 by 0 to
               // 4. The first fire, at x = -4, stays in the open.
               preview::Mesh(wall, engine::Primitive::Box, {4, 4, 0.5f}, Color::Hex(0x3050a0));
               engine::SceneObject& cam = s.CreateObject("Main Camera");
               cam.tag = "MainCamera";
               cam.transform.localPosition = {0, 2, -6};
               cam.AddComponent<engine::Camera>();
           }}});
    Frames(60);
    ASSERT_GT(open->liveCount(), 10u);
    // Without live particles behind the wall, the darkness check at the end would pass with
    // nothing to hide.
    ASSERT_GT(hidden->liveCount(), 10u);
    const render::SceneGather& g = window->gather();
    auto brightestNear = [&](glm::vec3 at) {
        const glm::vec2 p = ProjectToPixels(g, at, window->width(), window->height());
        float best = 0;
        // Flames flicker and move, so the brightest of a 21 by 21 grid, 3 pixels apart, stands for
        // the spot.
        for (int dx = -30; dx <= 30; dx += 3)
            for (int dy = -30; dy <= 30; dy += 3) {
                const Rgb c = PixelAt(static_cast<int>(p.x) + dx, static_cast<int>(p.y) + dy);
                // Blue is left out so the wall's strongest channel can't pass for fire: 0x3050a0
                // gives 48 + 80 = 128, the same as the ground's 64 + 64.
                best = std::max(best, static_cast<float>(c.r) + c.g);
            }
        return best;
    };
    // Additive flames are far brighter than the grey ground and the blue wall under them.
    EXPECT_GT(brightestNear({-4, 1.0f, 6}), 300.0f);
    EXPECT_LT(brightestNear({4, 1.0f, 10}), 200.0f);
}

TEST_F(WindowFixture, TheMinimapDrawsItsRoadsAndMarkers)
{
    OpenWindow();
    if (!window) return;
    engine::Minimap* map = nullptr;
    Boot({{"Map", [&](engine::Scene& s) {
               using namespace ui_build;
               SceneObject& canvas = MakeCanvas(s);
               SceneObject& panel = MakeRect(canvas, "Minimap", {0, 0}, {300, 300});
               map = &panel.AddComponent<engine::Minimap>();
               // 200 m across a 300 unit panel gives the 1.5 units per metre that the sample
               // points below rely on.
               map->worldMin = {-100, -100};
               map->worldMax = {100, 100};
               map->roads.push_back({{-100, 0}, {100, 0}});  // east-west through the middle
               map->roadColor = Color::Hex(0xe0e0e0);
               engine::SceneObject& stop = s.CreateObject("Stop");
               stop.transform.localPosition = {50, 0, 50};  // north-east
               auto& marker = stop.AddComponent<engine::MinimapMarker>();
               marker.icon = "pickup";
               marker.shape = engine::MinimapMarker::Shape::Ring;
               marker.color = Color::Hex(0x36d96b);
           }}});
    Frames(2);
    // Panel centre at the canvas centre; a world metre is 1.5 canvas units.
    EXPECT_TRUE(Near(PixelAtCanvas({640 - 120, 360}), map->roadColor, 30));
    // 50 m east and north is 75 units right and up; 5 units left of that centre lands on the
    // ring's band, not its middle.
    EXPECT_TRUE(Near(PixelAtCanvas({640 + 75 - 5, 360 + 75}), Color::Hex(0x36d96b), 30));
    // 60 units below the road sample, or 40 m south, so the road's colour must not fill the panel.
    EXPECT_FALSE(Near(PixelAtCanvas({640 - 120, 360 - 60}), map->roadColor, 30));
    map->object().scene().Find("Stop")->GetComponent<engine::MinimapMarker>()->RemoveMarker();
    Frames(1);
    // The same pixel that was green before, so only the marker's removal can account for the
    // change.
    EXPECT_FALSE(Near(PixelAtCanvas({640 + 75 - 5, 360 + 75}), Color::Hex(0x36d96b), 30));
}
