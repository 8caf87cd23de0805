// Layout at the window shapes a player may have, from 4:3 to 21:9 and a 3:1 letterbox: in every
// scene of the build list, on every screen its screen manager shows (and the menu's settings
// panel, the driving HUD with each steering scheme's on-screen controls), no two widgets a press
// can reach overlap and each sits inside the window. Widgets under a modal wash are out of reach
// and not counted; a widget that covers another's centre is an overlap.
#include <gtest/gtest.h>

#include <sstream>

#include "core/AppConstants.h"
#include "platform/Pointer.h"
#include "platform/Preferences.h"
#include "platform/Time.h"
#include "platform/Ui.h"
#include "render/CanvasMapping.h"
#include "render/DrivingControls.h"
#include "scenes/BuildList.h"
#include "scenes/GameContent.h"
#include "support/GameFixture.h"
#include "ui/UIManager.h"
#include "ui/UIScreen.h"

using namespace engine;

namespace {

struct Shape {
    int width, height;
};
constexpr Shape kShapes[] = {{1024, 768}, {1280, 720}, {2560, 1080}, {1500, 500}};

struct Reachable {
    SceneObject* object;
    Rect rect;
};

bool IsWidget(SceneObject& o)
{
    Component* w = o.GetComponent<Button>();
    if (!w) w = o.GetComponent<Slider>();
    if (!w) w = o.GetComponent<Toggle>();
    if (!w) w = o.GetComponent<TextField>();
    if (!w || !w->enabled()) return false;
    if (auto* b = dynamic_cast<Button*>(w)) return b->interactable;
    return true;
}

bool Intersect(const Rect& a, const Rect& b, Rect& out)
{
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    out = {x0, y0, x1 - x0, y1 - y0};
    return out.width > 0.5f && out.height > 0.5f;
}

std::string Str(const Rect& r)
{
    std::ostringstream s;
    s << "(" << r.x << ", " << r.y << " " << r.width << "x" << r.height << ")";
    return s.str();
}

}  // namespace

class LayoutTest : public GameFixture, public ::testing::WithParamInterface<Shape> {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        GameContent::ResetForTests();
        ASSERT_EQ(GameContent::Load(), "");
        const auto m = render::CanvasMapping::For(static_cast<float>(GetParam().width), static_cast<float>(GetParam().height));
        extent = {m.canvasWidth, m.canvasHeight};
        CanvasExtent::size = extent;
    }
    void TearDown() override
    {
        CanvasExtent::size = {kCanvasWidth, kCanvasHeight};
        GameFixture::TearDown();
        GameContent::ResetForTests();
    }

    // Every widget a press can reach now, each checked against the window's edges and against
    // every other; failures name both widgets and the state.
    void Check(const std::string& state, const std::vector<Rect>& controls = {})
    {
        SCOPED_TRACE(state);
        std::vector<Reachable> found;
        for (SceneObject* root : CanvasRoots(scene())) Walk(*root, Rect{0, 0, extent.x, extent.y}, found);
        const Rect window{0, 0, extent.x, extent.y};
        for (const Reachable& r : found) {
            Rect in;
            const bool inside = Intersect(r.rect, window, in) && in.width >= r.rect.width - 0.5f &&
                                in.height >= r.rect.height - 0.5f;
            EXPECT_TRUE(inside) << r.object->Path() << " " << Str(r.rect) << " leaves the window " << Str(window);
        }
        for (size_t i = 0; i < found.size(); ++i)
            for (size_t j = i + 1; j < found.size(); ++j) {
                if (found[i].object->transform.IsChildOf(found[j].object->transform) ||
                    found[j].object->transform.IsChildOf(found[i].object->transform))
                    continue;
                Rect both;
                EXPECT_FALSE(Intersect(found[i].rect, found[j].rect, both))
                    << found[i].object->Path() << " " << Str(found[i].rect) << " overlaps " << found[j].object->Path()
                    << " " << Str(found[j].rect);
            }
        for (const Rect& c : controls) {
            Rect in;
            EXPECT_TRUE(Intersect(c, window, in) && in.width >= c.width - 0.5f) << "control " << Str(c) << " leaves the window";
            for (const Reachable& r : found) {
                Rect both;
                EXPECT_FALSE(Intersect(c, r.rect, both))
                    << "driving control " << Str(c) << " overlaps " << r.object->Path() << " " << Str(r.rect);
            }
        }
    }

    void Walk(SceneObject& o, Rect clip, std::vector<Reachable>& out)
    {
        if (!o.activeInHierarchy()) return;
        if (auto* mask = o.GetComponent<RectMask>(); mask && mask->enabled() && !Intersect(clip, mask->MaskRect(), clip))
            return;
        if (auto* rect = o.GetComponent<UiRect>(); rect && IsWidget(o)) {
            Rect visible;
            if (Intersect(rect->CanvasRect(), clip, visible)) {
                SceneObject* top = PointerEvents::TopmostAt(scene(), visible.Center());
                const bool ours = top && (top == &o || top->transform.IsChildOf(o.transform));
                Component* hit = PointerEvents::WidgetAt(scene(), visible.Center());
                if (ours && !CoversWindow(visible)) out.push_back({&o, visible});
                // Under a modal layer (one with a wash over the whole window) it is out of reach;
                // under another widget of its own layer it is hidden, which is an overlap.
                else if (!ours && !UnderModal(o, *top))
                    EXPECT_TRUE(hit == nullptr || (o.transform.IsChildOf(hit->transform())))
                        << o.Path() << " is covered at its centre by " << hit->object().Path();
            }
        }
        for (Transform* child : o.transform.Children()) Walk(child->object(), clip, out);
    }

    bool CoversWindow(const Rect& r) const
    {
        return r.x <= 0.5f && r.y <= 0.5f && r.x + r.width >= extent.x - 0.5f && r.y + r.height >= extent.y - 0.5f;
    }
    // True when an ancestor of top that is not one of o's holds an image over the whole window.
    bool UnderModal(SceneObject& o, SceneObject& top)
    {
        for (Transform* t = &top.transform; t; t = t->parent()) {
            if (o.transform.IsChildOf(*t)) return false;
            if (HoldsWash(t->object())) return true;
        }
        return false;
    }
    bool HoldsWash(SceneObject& layer)
    {
        if (!layer.activeInHierarchy()) return false;
        if (auto* image = layer.GetComponent<Image>(); image && image->enabled() && image->raycastTarget)
            if (auto* r = layer.GetComponent<UiRect>(); r && CoversWindow(r->CanvasRect())) return true;
        for (Transform* child : layer.transform.Children())
            if (auto* image = child->object().GetComponent<Image>();
                image && child->object().activeInHierarchy() && image->enabled() && image->raycastTarget)
                if (auto* r = child->object().GetComponent<UiRect>(); r && CoversWindow(r->CanvasRect())) return true;
        return false;
    }

    void Settle() { Frames(8, 0.125f); }

    // Each screen of the scene's screen manager in turn.
    void CheckScreens(const std::string& sceneName)
    {
        UIManager* ui = GameManager::UI.Get();
        if (!ui) return;
        std::vector<SCREEN_NAME> names;
        for (const auto& s : ui->UI_LIST)
            if (UIScreen* screen = s.Get()) names.push_back(screen->Name);
        for (SCREEN_NAME name : names) {
            if (name == SCREEN_NAME::LOADING) continue;  // it leaves the scene
            GameManager::UI->Show(name);
            Time::scale = 1;
            Settle();
            if (!GameManager::UI) return;
            Check(sceneName + " / " + std::string(ToString(name)));
        }
    }

    Vector2 extent;
};

TEST_P(LayoutTest, EveryScreenOfEveryScene)
{
    const auto list = MainBuildList();
    for (int index = 0; index < static_cast<int>(list.size()); ++index) {
        const std::string name = list[static_cast<size_t>(index)].name;
        if (index == kGameplaySceneIndex) continue;  // below, as a mission
        SCOPED_TRACE(name);
        BootList(MainBuildList(), index);
        Preferences::SetInt(AppConstants::GDPR, 1);  // consent answered: its dialog has a test of its own
        Settle();
        Check(name);
        CheckScreens(name);
        if (index == kMenuSceneIndex) {
            GameManager::UI->Show(SCREEN_NAME::MAIN_MENU);
            Settle();
            ASSERT_TRUE(PressAndRelease("Canvas/MainMenu/SettingsButton"));
            Settle();
            Check(name + " / settings");
        }
    }
}

TEST_P(LayoutTest, TheDrivingHudWithEachSchemesControls)
{
    BootList(MainBuildList(), kGameplaySceneIndex);
    GameManager::Instance().gameStatus = GAME_STATUS::GAME_PLAY;
    Frames(1, 0.125f);
    Check("instructions up");
    ASSERT_TRUE(PressAndRelease("Canvas/GamePlay/Instructions/OkButton"));
    Settle();
    for (auto scheme : {render::SteeringScheme::Buttons, render::SteeringScheme::Tilt, render::SteeringScheme::Wheel})
        Check("driving, scheme " + std::to_string(static_cast<int>(scheme)),
              render::DrivingControls::PressAreas(scheme, extent));
    CheckScreens("GamePlay");
}

INSTANTIATE_TEST_SUITE_P(Shapes, LayoutTest, ::testing::ValuesIn(kShapes), [](const auto& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
});
