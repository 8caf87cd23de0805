// Lamps: what the gather takes from Light components, and what they light on a real GL context: a
// grey ground seen from straight above under a night sky, so every lit pixel is a lamp's doing.
#include <functional>

#include "WindowFixture.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "render/PreviewScene.h"
#include "render/SceneGather.h"
#include "render/SceneRenderer.h"

using engine::Color;
using engine::LightType;
using engine::SceneObject;
using engine::Vector3;

namespace {

engine::Light& AddLight(engine::Scene& s, const char* name, Vector3 at, LightType type, float range,
                        SceneObject* parent = nullptr)
{
    SceneObject& o = s.CreateObject(name, parent);
    o.transform.localPosition = at;
    auto& l = o.AddComponent<engine::Light>();
    l.type = type;
    l.range = range;
    return l;
}

float Brightness(const Rgb& p) { return static_cast<float>(p.r + p.g + p.b) / 3.0f; }

}  // namespace

TEST(LightGatherTest, LightsComeOutInWorldSpaceAndOnlyWhenTheyShine)
{
    engine::Engine eng({{"Lights", [](engine::Scene& s) {
                             SceneObject& post = s.CreateObject("Post");
                             post.transform.localPosition = {10, 0, 0};
                             post.transform.localRotation = engine::Quaternion::Euler(0, 90, 0);
                             post.transform.localScale = {2, 2, 2};
                             auto& spot = AddLight(s, "Head", {0, 2, 1}, LightType::Spot, 20, &post);
                             spot.color = Color::Hex(0xff8000);
                             spot.intensity = 2;
                             spot.spotAngleDeg = 60;
                             AddLight(s, "Off", {0, 0, 0}, LightType::Point, 10).SetEnabled(false);
                             AddLight(s, "Dark", {0, 0, 0}, LightType::Point, 10).intensity = 0;
                             AddLight(s, "Hidden", {0, 0, 0}, LightType::Point, 10).object().SetActive(false);
                         }}});
    ASSERT_TRUE(eng.Start(0));
    render::SceneGather g;
    g.Gather(eng.ActiveScene(), 16.0f / 9.0f);
    ASSERT_EQ(g.lights().size(), 1u) << "disabled, inactive and zero-intensity lights light nothing";
    const render::LightInstance& l = g.lights()[0];
    // Parent scale moves the child but not the range; a quarter turn about Y sends +Z to +X.
    EXPECT_NEAR(l.position.x, 12.0f, 1e-4f);
    EXPECT_NEAR(l.position.y, 4.0f, 1e-4f);
    EXPECT_NEAR(l.position.z, 0.0f, 1e-4f);
    EXPECT_NEAR(l.direction.x, 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(l.range, 20.0f);
    EXPECT_NEAR(l.color.r, 2.0f, 1e-4f);
    EXPECT_NEAR(l.color.g, 2.0f * 128.0f / 255.0f, 1e-4f);
    EXPECT_NEAR(l.cosOuter, std::cos(glm::radians(30.0f)), 1e-5f);
    EXPECT_GT(l.cosInner, l.cosOuter);
}

class LightsWindowTest : public WindowFixture {
protected:
    static constexpr Color kGround = Color::Hex(0xb0b0b0);

    // A 60 m grey ground under a dark night sky, seen from 30 m straight above, plus what add puts in.
    void BootNight(std::function<void(engine::Scene&)> add)
    {
        OpenWindow();
        if (!window) return;
        addLights = std::move(add);
        Boot({{"Night", [this](engine::Scene& s) {
                   auto& env = s.CreateObject("Moon").AddComponent<engine::Environment>();
                   env.sunDirection = {0, -1, 0};
                   env.sunIntensity = 0.05f;
                   env.ambient = Color::Hex(0x101010);
                   env.sky = Color::Hex(0x050a14);
                   env.fogStart = 500;
                   env.fogEnd = 900;
                   SceneObject& ground = s.CreateObject("Ground");
                   preview::Mesh(ground, engine::Primitive::Plane, {60, 1, 60}, kGround);
                   SceneObject& cam = s.CreateObject("Main Camera");
                   cam.tag = "MainCamera";
                   cam.transform.localPosition = {0, 30, 0};
                   cam.transform.localRotation = engine::Quaternion::Euler(90, 0, 0);
                   cam.AddComponent<engine::Camera>();
                   addLights(s);
               }}});
        Frames(2);
    }
    float GroundAt(float x, float z)
    {
        const glm::vec2 p = ProjectToPixels(window->gather(), {x, 0, z}, window->width(), window->height());
        return Brightness(PixelAt(static_cast<int>(p.x), static_cast<int>(p.y)));
    }
    std::function<void(engine::Scene&)> addLights;
};

TEST_F(LightsWindowTest, APointLightLightsAPoolThatEndsAtItsRange)
{
    BootNight([](engine::Scene& s) { AddLight(s, "Lamp", {-8, 3, 0}, LightType::Point, 8); });
    if (!window) return;
    const float under = GroundAt(-8, 0), edge = GroundAt(-8, 4), outside = GroundAt(8, 0);
    EXPECT_GT(under, 120.0f) << "right under the lamp the grey ground is nearly its own colour";
    EXPECT_GT(under, edge + 30) << "the pool fades towards its edge";
    EXPECT_GT(edge, outside + 5);
    EXPECT_LT(outside, 25.0f) << "past its range only the night's ambient and moon are left";
}

TEST_F(LightsWindowTest, ASpotLightsWhatIsAheadOfItOnly)
{
    BootNight([](engine::Scene& s) {
        auto& head = AddLight(s, "Headlight", {0, 1, 0}, LightType::Spot, 25);
        head.spotAngleDeg = 50;
        head.intensity = 4;  // a headlight meets the road at a grazing angle
        head.object().transform.localRotation = engine::Quaternion::Euler(10, 0, 0);  // a little down
    });
    if (!window) return;
    EXPECT_GT(GroundAt(0, 8), 60.0f) << "the road ahead";
    EXPECT_LT(GroundAt(0, -8), 25.0f) << "nothing behind";
    EXPECT_LT(GroundAt(12, 4), 25.0f) << "nothing well outside the cone";
}

TEST_F(LightsWindowTest, SpotsLeaveTheGroundBehindThemToTheLampsThere)
{
    // Four bright spots side by side, shining ahead, would fill the light list of every cell their
    // range reaches, behind them too; a dimmer lamp behind them must still light its own pool.
    BootNight([](engine::Scene& s) {
        for (int i = 0; i < 4; ++i) {
            auto& head = AddLight(s, "Headlight", {-1.5f + static_cast<float>(i), 1, 0}, LightType::Spot, 25);
            head.spotAngleDeg = 50;
            head.intensity = 4;
            head.object().transform.localRotation = engine::Quaternion::Euler(10, 0, 0);
        }
        AddLight(s, "Lamp", {0, 3, -12}, LightType::Point, 8);
    });
    if (!window) return;
    EXPECT_GT(GroundAt(0, 8), 60.0f) << "the road ahead";
    EXPECT_GT(GroundAt(0, -12), 80.0f) << "the lamp behind the spots";
    EXPECT_LT(GroundAt(12, -4), 25.0f) << "nothing beside and behind the spots";
}

TEST_F(LightsWindowTest, EveryLampOfARowLightsItsOwnPoolAndOffLampsChangeNothing)
{
    // Eight lamps along one ground mesh, each on its own cells of the light grid; a ninth, switched
    // off, must leave no trace.
    BootNight([](engine::Scene& s) {
        for (int i = 0; i < 8; ++i) AddLight(s, "Lamp", {-21.0f + 6.0f * static_cast<float>(i), 2, 8}, LightType::Point, 4);
        AddLight(s, "Off", {0, 2, -8}, LightType::Point, 6).SetEnabled(false);
    });
    if (!window) return;
    for (int i = 0; i < 8; ++i) EXPECT_GT(GroundAt(-21.0f + 6.0f * static_cast<float>(i), 8), 80.0f) << "lamp " << i;
    EXPECT_NEAR(GroundAt(0, -8), GroundAt(20, -12), 1.0f);
}

TEST_F(LightsWindowTest, AFullCellLightsWithEveryLampOnIt)
{
    // Four lamps on one spot fill its cell's list: red, green, blue and red again, so the pixel under
    // them shows each slot's lamp (red twice as bright as green and blue).
    BootNight([](engine::Scene& s) {
        for (Color c : {Color::Hex(0xff0000), Color::Hex(0x00ff00), Color::Hex(0x0000ff), Color::Hex(0xff0000)}) {
            auto& l = AddLight(s, "Lamp", {0, 3, 0}, LightType::Point, 10);
            l.color = c;
            l.intensity = 0.35f;
        }
    });
    if (!window) return;
    const glm::vec2 p = ProjectToPixels(window->gather(), {0, 0, 0}, window->width(), window->height());
    const Rgb under = PixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
    EXPECT_GT(under.g, 35) << "slot 1";
    EXPECT_GT(under.b, 35) << "slot 2";
    EXPECT_GT(under.r, under.g + 25) << "slot 3 adds a second red";
}
