// The drive's camera views and the bus doors as the window draws them, on the real gameplay scene:
// the driver's seat puts the dashboard on screen and the bus's own paint out of sight, the high
// chase view keeps a smaller bus in sight than the follow view, and opening the doors changes what
// the door side shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <glm/glm.hpp>

#include "WindowFixture.h"
#include "core/GameManager.h"
#include "gameplay/BusDoors.h"
#include "gameplay/CameraViews.h"
#include "gameplay/Player.h"
#include "gameplay/SmoothFollowCamera.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "scenes/BuildList.h"
#include "scenes/GameContent.h"

using engine::Color;
using engine::SceneObject;
using engine::Vector3;

namespace {

// The magenta the test paints the bus in, however the sun and the shade light it.
bool IsPaint(const Rgb& p) { return p.r > 80 && p.b > 80 && p.g * 2 < std::min(p.r, p.b); }

}  // namespace

class BusViewsWindowTest : public WindowFixture {
protected:
    void SetUp() override
    {
        OpenWindow();
        if (!window) return;
        GameManager::ResetClassFieldsForTests();
        GameContent::ResetForTests();
        ASSERT_EQ(GameContent::Load(), "");
        Boot(MainBuildList(), kGameplaySceneIndex);
        GameManager::Instance().currentLevel = 1;
        GameManager::Instance().gameStatus = GAME_STATUS::GAME_PLAY;
        Frames(2);
        if (SceneObject* ok = eng->ActiveScene().Find("Canvas/GamePlay/Instructions/OkButton"))
            if (ok->activeInHierarchy()) ok->GetComponent<engine::Button>()->Click();
        Frames(60);  // the bus settles on its wheels, the camera behind it
        player = GameManager::player.Get();
        ASSERT_NE(player, nullptr);
        SceneObject* cam = eng->ActiveScene().Find("Main Camera");
        ASSERT_NE(cam, nullptr);
        views = cam->GetComponent<CameraViews>();
        ASSERT_NE(views, nullptr);
    }
    void TearDown() override
    {
        WindowFixture::TearDown();
        GameManager::ResetClassFieldsForTests();
        GameContent::ResetForTests();
    }

    struct Counts {
        int bus = 0, samples = 0;
    };
    // Every fourth pixel each way of the picture: how many show the bus's paint.
    Counts Count()
    {
        Counts c;
        for (int y = 0; y < window->height(); y += 4)
            for (int x = 0; x < window->width(); x += 4) {
                ++c.samples;
                if (IsPaint(PixelAt(x, y))) ++c.bus;
            }
        return c;
    }
    // How many of the dashboard's lamps are on screen: a small patch at each lamp's centre all in
    // that lamp's own colour. Its dark panel alone would not tell: the HUD's gauge under it and the
    // road in the shade are dark too.
    int DashboardLampsShown()
    {
        SceneObject* dash = views->dashboard.Get();
        int shown = 0;
        for (const char* name : {"IndicatorLeftLamp", "IndicatorRightLamp", "DoorLamp", "HeadlightLamp"}) {
            const engine::Transform* lamp = dash->transform.Find(name);
            if (!lamp) continue;
            const Color color = lamp->object().GetComponent<engine::Image>()->color;
            const engine::Vector2 c = lamp->object().GetComponent<engine::UiRect>()->CanvasRect().Center();
            bool all = true;
            for (float dx = -4; dx <= 4; dx += 2)
                for (float dy = -4; dy <= 4; dy += 2) all = all && Near(PixelAtCanvas({c.x + dx, c.y + dy}), color, 10);
            if (all) ++shown;
        }
        return shown;
    }
    Player* player = nullptr;
    CameraViews* views = nullptr;
};

TEST_F(BusViewsWindowTest, EachViewShowsWhatItPromises)
{
    if (!window) return;
    ASSERT_NE(views->dashboard.Get(), nullptr);
    // A paint no widget of the HUD wears, so the count is the bus's alone.
    const Color paint = Color::Hex(0xff00ff);
    std::vector<engine::MeshRenderer*> meshes;
    player->object().GetComponentsInChildren(meshes);
    for (engine::MeshRenderer* m : meshes)
        if (m->color == player->CarController->settings.color) m->color = paint;

    views->SetView(CameraView::Follow);
    Frames(30);
    const Counts follow = Count();
    const int followLamps = DashboardLampsShown();

    views->SetView(CameraView::Driver);
    Frames(5);
    const Counts driver = Count();
    const int driverLamps = DashboardLampsShown();

    views->SetView(CameraView::Chase);
    Frames(60);  // the chase camera eases into place
    const Counts chase = Count();

    EXPECT_GT(follow.bus, follow.samples / 50) << "the follow view shows the bus";
    EXPECT_LE(followLamps, 1) << "no dashboard outside the driver's seat";
    EXPECT_EQ(driverLamps, 4) << "the driver's seat has its dashboard";
    EXPECT_LT(driver.bus, follow.bus / 4) << "from the driver's seat the bus's own paint is out of sight";
    EXPECT_LT(chase.bus * 2, follow.bus) << "the chase view is further off";
    EXPECT_GT(chase.bus, 0) << "the chase view keeps the bus in sight";
}

TEST_F(BusViewsWindowTest, OpeningTheDoorsChangesTheDoorSide)
{
    if (!window) return;
    auto* doors = player->object().GetComponent<BusDoors>();
    ASSERT_NE(doors, nullptr);
    ASSERT_FALSE(player->Doors.empty());
    doors->playerControl = true;  // they stay as set, with nobody walking up

    // A camera of our own, off the door side, looking at the first door.
    SceneObject* cam = eng->ActiveScene().Find("Main Camera");
    cam->GetComponent<SmoothFollowCamera>()->SetEnabled(false);
    views->SetEnabled(false);
    const engine::Transform& bus = player->transform();
    const Vector3 door = player->Doors.front()->transform.position();
    const Vector3 doorLocal = bus.InverseTransformPoint(door);
    const Vector3 eye = bus.TransformPoint({doorLocal.x + 7.0f, 2.0f, doorLocal.z});
    cam->transform.SetPositionAndRotation(eye, engine::Quaternion::LookRotation(door + Vector3(0, 1.2f, 0) - eye));

    Frames(5);
    auto picture = [&] {
        int w2 = 0, h2 = 0;
        return window->ReadPixels(w2, h2);
    };
    const std::vector<unsigned char> shut = picture();
    Frames(30);
    const std::vector<unsigned char> stillShut = picture();
    doors->SetAllOpen(true);
    Frames(60);  // the leaves slide apart in 0.7 s
    ASSERT_TRUE(doors->AnyOpen());
    const std::vector<unsigned char> open = picture();
    ASSERT_EQ(shut.size(), open.size());

    // Pixels that changed clearly, in a box round the door as the camera sees it.
    const glm::vec2 at = ProjectToPixels(window->gather(), (door + Vector3(0, 1.2f, 0)).glm(), window->width(),
                                         window->height());
    auto changed = [&](const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
        int n = 0;
        const int half = window->height() / 5;
        for (int y = static_cast<int>(at.y) - half; y < static_cast<int>(at.y) + half; ++y)
            for (int x = static_cast<int>(at.x) - half; x < static_cast<int>(at.x) + half; ++x) {
                if (x < 0 || y < 0 || x >= window->width() || y >= window->height()) continue;
                const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(window->width()) + static_cast<size_t>(x)) * 4;
                const int d = std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]);
                if (d > 60) ++n;
            }
        return n;
    };
    const int idle = changed(shut, stillShut);
    const int opened = changed(shut, open);
    // The town does not stand still (traffic, people on the pavements), so the doors must change
    // far more than a shut frame does.
    EXPECT_GT(opened, 20 * std::max(idle, 100)) << "opening the doors does not show (" << idle << " changed while shut)";
}
