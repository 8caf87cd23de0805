// What needs no GL: the on-screen driving controls, the walkers' limb swing and the wheels in the
// scene walk, the canvas mapping and the generated sounds.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Animator.h"
#include "platform/Input.h"
#include "platform/Vehicle.h"
#include "render/CanvasMapping.h"
#include "render/DrivingControls.h"
#include "render/PreviewScene.h"
#include "render/SceneGather.h"
#include "support/EngineFixture.h"

using engine::Vector2;
using render::DrivingControls;

class DrivingControlsTest : public ::testing::Test {
protected:
    void SetUp() override { engine::VehicleInputs::Reset(); }
    void TearDown() override { engine::VehicleInputs::Reset(); }
    void Update(const std::vector<render::ControlPointer>& pointers, float padSteer = 0, float dt = 0.016f)
    {
        controls.Update(driving, scheme, 0, pointers, padSteer, dt);
    }
    bool driving = true;
    render::SteeringScheme scheme = render::SteeringScheme::Buttons;
    DrivingControls controls;
};

TEST_F(DrivingControlsTest, FingersOnThePadsHoldThem)
{
    Update({{3, DrivingControls::kGas.Center()}, {4, DrivingControls::kLeftButton.Center()}});
    EXPECT_TRUE(engine::VehicleInputs::gas);
    EXPECT_TRUE(engine::VehicleInputs::left);
    EXPECT_FALSE(engine::VehicleInputs::brake);
    EXPECT_FALSE(engine::VehicleInputs::right);
    Update({});
    EXPECT_FALSE(engine::VehicleInputs::gas);
    EXPECT_FALSE(engine::VehicleInputs::left);
    // No vehicle: nothing shown and nothing held, whatever the fingers do.
    driving = false;
    Update({{3, DrivingControls::kGas.Center()}});
    EXPECT_FALSE(controls.visible());
    EXPECT_FALSE(engine::VehicleInputs::gas);
}

TEST_F(DrivingControlsTest, TheWheelTurnsWithTheFingerAndComesBackWhenLetGo)
{
    scheme = render::SteeringScheme::Wheel;
    const Vector2 c = DrivingControls::kWheelCenter;
    const float r = DrivingControls::kWheelRadius * 0.8f;
    // Grab at 12 o'clock, drag to 3 o'clock: a quarter turn to the right.
    Update({{-1, {c.x, c.y + r}}});
    Update({{-1, {c.x + r, c.y}}});
    EXPECT_NEAR(engine::VehicleInputs::wheel, 90.0f / DrivingControls::kWheelLockDeg, 0.02f);
    // Steering buttons do nothing under this scheme.
    Update({{-1, {c.x + r, c.y}}, {5, DrivingControls::kRightButton.Center()}});
    EXPECT_FALSE(engine::VehicleInputs::right);
    // Let go: back to straight ahead within a second.
    for (int i = 0; i < 60; ++i) Update({}, 0, 1.0f / 60);
    EXPECT_EQ(engine::VehicleInputs::wheel, 0.0f);
    // A gamepad stick stands in for the finger.
    Update({}, -0.5f);
    EXPECT_FLOAT_EQ(engine::VehicleInputs::wheel, -0.5f);
}

TEST_F(DrivingControlsTest, OnADesktopTheyWaitForATouchAndStepAsideForTheKeys)
{
    // Shown only once the screen is touched, and the touch that shows them works at once.
    Update({});
    EXPECT_FALSE(controls.visible());
    Update({{-1, DrivingControls::kGas.Center()}});
    EXPECT_TRUE(controls.visible());
    EXPECT_TRUE(engine::VehicleInputs::gas);
    Update({});
    EXPECT_TRUE(controls.visible()) << "a touch keeps them up after the finger lifts";
    // A driving key puts them away until the next touch; a gamepad's stick still steers the wheel.
    controls.OnDrivingKey();
    scheme = render::SteeringScheme::Wheel;
    Update({}, 0.4f);
    EXPECT_FALSE(controls.visible());
    EXPECT_FLOAT_EQ(engine::VehicleInputs::wheel, 0.4f);
    // As on a phone: up from the start, whatever the keys do.
    DrivingControls phone;
    phone.SetTouchFirst(true);
    phone.OnDrivingKey();
    phone.Update(true, render::SteeringScheme::Buttons, 0, {}, 0, 0.016f);
    EXPECT_TRUE(phone.visible());
}

TEST(CanvasMappingTest, TheExtentFillsAnyWindowShapeAndHoldsTheReferenceCanvas)
{
    for (auto [w, h] : {std::pair{1280.f, 720.f}, {1920.f, 1080.f}, {1024.f, 768.f}, {2560.f, 1080.f}, {720.f, 1280.f}}) {
        const auto m = render::CanvasMapping::For(w, h);
        const render::WindowRect all = m.ToWindow(engine::Rect{0, 0, m.canvasWidth, m.canvasHeight});
        EXPECT_NEAR(all.x, 0, 0.01f);
        EXPECT_NEAR(all.y, 0, 0.01f);
        EXPECT_NEAR(all.Right(), w, 0.01f);
        EXPECT_NEAR(all.Bottom(), h, 0.01f);
        // The reference canvas always fits, and fills one side exactly.
        EXPECT_GE(m.canvasWidth, engine::kCanvasWidth - 0.01f);
        EXPECT_GE(m.canvasHeight, engine::kCanvasHeight - 0.01f);
        EXPECT_TRUE(std::abs(m.canvasWidth - engine::kCanvasWidth) < 0.01f ||
                    std::abs(m.canvasHeight - engine::kCanvasHeight) < 0.01f);
        const Vector2 back = m.ToCanvas(m.ToWindow(Vector2{100, 650}));
        EXPECT_NEAR(back.x, 100, 1e-3);
        EXPECT_NEAR(back.y, 650, 1e-3);
    }
}

class GatherTest : public EngineFixture {};

TEST_F(GatherTest, WalkersSwingTheirLimbsOnlyWhileWalking)
{
    engine::SceneObject* walker = nullptr;
    engine::SceneObject* stander = nullptr;
    Boot({[&](engine::Scene& s) {
        walker = &preview::AddPassenger(s, {0, 0, 0}, engine::Color::White(), true);
        stander = &preview::AddPassenger(s, {3, 0, 0}, engine::Color::White(), false);
    }});
    auto legOf = [](engine::SceneObject* p) {
        return p->transform.Find("LegL")->object().GetComponent<engine::MeshRenderer>();
    };
    render::SceneGather g;
    std::vector<float> walkZ, standZ;
    for (int i = 0; i < 6; ++i) {
        Frames(1, 0.125f);
        g.Gather(engine->ActiveScene(), 16.0f / 9);
        walkZ.push_back((*g.ModelOf(*legOf(walker)))[3].z);
        standZ.push_back((*g.ModelOf(*legOf(stander)))[3].z);
    }
    // The walking leg's foot moves back and forth; the standing one stays put.
    const auto [wmin, wmax] = std::minmax_element(walkZ.begin(), walkZ.end());
    const auto [smin, smax] = std::minmax_element(standZ.begin(), standZ.end());
    EXPECT_GT(*wmax - *wmin, 0.2f);
    EXPECT_LT(*smax - *smin, 1e-5f);
    // Freezing game time freezes the step.
    engine::Time::scale = 0;
    g.Gather(engine->ActiveScene(), 16.0f / 9);
    const float frozen = (*g.ModelOf(*legOf(walker)))[3].z;
    Frames(3, 0.125f);
    g.Gather(engine->ActiveScene(), 16.0f / 9);
    EXPECT_FLOAT_EQ((*g.ModelOf(*legOf(walker)))[3].z, frozen);
    engine::Time::scale = 1;
}

TEST_F(GatherTest, WheelsFollowTheSteering)
{
    preview::Preview view;
    Boot({[&](engine::Scene& s) { view = preview::Build(s); }});
    Frames(30, 1.0f / 60);
    view.bus.controller->SetProgrammaticInput({0.3f, 0, 0, false});
    Frames(10, 1.0f / 60);
    view.bus.controller->SetProgrammaticInput({0.3f, 0, 1.0f, false});
    Frames(60, 1.0f / 60);
    const auto& poses = view.bus.controller->wheelPoses();
    ASSERT_EQ(poses.size(), 4u);
    EXPECT_GT(std::abs(poses[0].steerAngleDeg), 5.0f) << "steer " << view.bus.controller->steerAngle();
    render::SceneGather g;
    g.Gather(engine->ActiveScene(), 16.0f / 9);
    ASSERT_NE(g.vehicle, nullptr);
    // The front tyre's axle (its mesh's Y, turned onto the wheel's X) turns away from the body's.
    glm::vec3 frontAxle{0}, bodyRight = view.bus.root->transform.rotation().glm() * glm::vec3(1, 0, 0);
    for (const render::Batch& b : g.batches())
        if (render::MeshPrimitive(b.mesh) == engine::Primitive::Cylinder)
            for (const render::Instance& inst : b.instances)
                if (glm::distance(glm::vec3(inst.model[3]), poses[0].position.glm()) < 0.01f)
                    frontAxle = glm::normalize(glm::vec3(inst.model[1]));
    ASSERT_GT(glm::length(frontAxle), 0.5f);
    const float angle = glm::degrees(std::acos(std::min(1.0f, std::abs(glm::dot(frontAxle, bodyRight)))));
    EXPECT_NEAR(angle, std::abs(poses[0].steerAngleDeg), 2.0f);
}

