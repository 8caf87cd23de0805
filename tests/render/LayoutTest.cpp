// Layout at the window shapes a player may have, from 4:3 to 21:9 and a 3:1 letterbox: in every
// scene of the build list, on every screen its screen manager shows (and the menu's settings
// panel, the driving HUD with each steering scheme's on-screen controls), with the ad banner up
// where the game lets it show: no two widgets a press can reach overlap and each sits inside the
// window; no label's drawn text runs under or over a widget, the banner or a driving control, and
// no panel half covers one (a card behind its own buttons holds them whole). Widgets under a modal
// wash are out of reach and not counted; a widget that covers another's centre is an overlap.
// In each camera view the road ahead of the bus, where the stop's bay and sign come up, stays
// clear of every control, with each scheme's on-screen controls up as on a phone, and of every
// panel.
#include <gtest/gtest.h>

#include <imgui.h>

#include <sstream>
#include <unordered_map>

#include "ads/AdCalls.h"
#include "ads/ScrollingTextArea.h"
#include "core/AppConstants.h"
#include "core/GameManager.h"
#include "gameplay/CameraViews.h"
#include "gameplay/Player.h"
#include "platform/AdMediation.h"
#include "platform/Pointer.h"
#include "platform/Rendering.h"
#include "platform/Preferences.h"
#include "platform/Time.h"
#include "platform/Ui.h"
#include "render/CanvasMapping.h"
#include "render/DrivingControls.h"
#include "render/UiRenderer.h"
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

// The widget itself or a part of one (a caption, an icon), interactable or not.
bool PartOfWidget(SceneObject& o)
{
    for (Transform* t = &o.transform; t; t = t->parent()) {
        SceneObject& a = t->object();
        if (a.GetComponent<Button>() || a.GetComponent<Slider>() || a.GetComponent<Toggle>() || a.GetComponent<TextField>())
            return true;
    }
    return false;
}

bool Contains(const Rect& outer, const Rect& inner)
{
    return inner.x >= outer.x - 0.5f && inner.y >= outer.y - 0.5f && inner.x + inner.width <= outer.x + outer.width + 0.5f &&
           inner.y + inner.height <= outer.y + outer.height + 0.5f;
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
    // The window's fonts, to know where a label's text is really drawn (no GL: only the atlas).
    static void SetUpTestSuite()
    {
        previousGui = ImGui::GetCurrentContext();
        gui = ImGui::CreateContext();
        ImGui::SetCurrentContext(gui);
        fonts = new render::UiRenderer();
        std::string error;
        fonts->LoadFonts(error);
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        ImGui::GetIO().Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
    }
    static void TearDownTestSuite()
    {
        delete fonts;
        fonts = nullptr;
        ImGui::DestroyContext(gui);
        ImGui::SetCurrentContext(previousGui);
    }

    void SetUp() override
    {
        GameFixture::SetUp();
        GameContent::ResetForTests();
        AdMediation::ResetForTests();
        ASSERT_EQ(GameContent::Load(), "");
        mapping = render::CanvasMapping::For(static_cast<float>(GetParam().width), static_cast<float>(GetParam().height));
        extent = {mapping.canvasWidth, mapping.canvasHeight};
        CanvasExtent::size = extent;
        ImGui::SetCurrentContext(gui);
    }
    void TearDown() override
    {
        CanvasExtent::size = {kCanvasWidth, kCanvasHeight};
        GameFixture::TearDown();
        GameContent::ResetForTests();
        AdMediation::ResetForTests();
    }

    // What accepting the consent does for the ads: the SDK runs and the banner goes up at the top;
    // waited for (and asked again should a simulated load fail) where the scene has no mission to
    // hold it back.
    void ShowBanner(bool wait)
    {
        ad_calls::StartSdk();
        AdMediation::ShowBanner("top");
        for (int attempt = 0; wait && attempt < 4 && !AdMediation::BannerVisible(); ++attempt) {
            FramesUntil([] { return AdMediation::BannerVisible(); }, 0.25f, 12);
            if (!AdMediation::BannerVisible()) AdMediation::ShowBanner("top");
        }
        if (wait) ASSERT_TRUE(AdMediation::BannerVisible()) << "the banner never loaded";
    }

    // Where the window draws a label's text, on the canvas.
    Rect InkOf(const Text& text, const Rect& rect) const
    {
        const float px = text.fontSize * mapping.scale;
        const render::WindowRect box = mapping.ToWindow(rect);
        const render::WindowRect ink =
            render::LayOutText(fonts->FontFor(px, text.bold), px, text.text, box, text.align).Ink(px);
        const Vector2 topLeft = mapping.ToCanvas({ink.x, ink.y});
        return {topLeft.x, topLeft.y - ink.height / mapping.scale, ink.width / mapping.scale, ink.height / mapping.scale};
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

        // Labels and panels against what a press can reach: the widgets (the banner among them)
        // and the driving controls.
        drawOrder.clear();
        for (SceneObject* root : CanvasRoots(scene())) Number(*root);
        std::vector<Reachable> shown;
        for (SceneObject* root : CanvasRoots(scene())) Gather(*root, window, shown);
        std::vector<Reachable> pressable = found;
        for (const Rect& c : controls) pressable.push_back({nullptr, c});
        for (const Reachable& e : shown)
            for (const Reachable& p : pressable) {
                if (p.object && (e.object->transform.IsChildOf(p.object->transform) ||
                                 p.object->transform.IsChildOf(e.object->transform)))
                    continue;
                const std::string what = p.object ? p.object->Path() : "a driving control";
                Rect both;
                if (!Intersect(e.rect, p.rect, both)) continue;
                if (e.object->GetComponent<Text>())
                    ADD_FAILURE() << "the text of " << e.object->Path() << " " << Str(e.rect) << " runs into " << what << " "
                                  << Str(p.rect);
                else if (!Contains(e.rect, p.rect))
                    ADD_FAILURE() << "the panel " << e.object->Path() << " " << Str(e.rect) << " half covers " << what << " "
                                  << Str(p.rect);
            }
    }

    // The window's drawing order: canvases by sort order, then the hierarchy depth first.
    void Number(SceneObject& o)
    {
        drawOrder[&o] = static_cast<int>(drawOrder.size());
        for (Transform* child : o.transform.Children()) Number(child->object());
    }

    // The labels' drawn text and the panels a player sees: not parts of a widget, not washes over
    // the whole window, not under a modal layer.
    void Gather(SceneObject& o, Rect clip, std::vector<Reachable>& out)
    {
        if (!o.activeInHierarchy()) return;
        if (auto* mask = o.GetComponent<RectMask>(); mask && mask->enabled() && !Intersect(clip, mask->MaskRect(), clip))
            return;
        if (PartOfWidget(o)) return;
        if (auto* rect = o.GetComponent<UiRect>(); rect && rect->enabled()) {
            Rect r = rect->CanvasRect();
            bool seen = false;
            if (auto* text = o.GetComponent<Text>(); text && text->enabled() && !text->text.empty() && text->color.a > 0.05f) {
                r = InkOf(*text, r);
                seen = true;
            } else if (auto* image = o.GetComponent<Image>();
                       image && image->enabled() && image->color.a > 0.05f && !CoversWindow(r)) {
                seen = true;
            }
            Rect visible;
            if (seen && Intersect(r, clip, visible)) {
                // A label takes no press, so what is topmost there may lie under it: only a modal
                // layer drawn after it hides it.
                SceneObject* top = PointerEvents::TopmostAt(scene(), visible.Center());
                const bool hidden = top && drawOrder[top] > drawOrder[&o] && !top->transform.IsChildOf(o.transform) &&
                                    !o.transform.IsChildOf(top->transform) && UnderModal(o, *top);
                if (!hidden) out.push_back({&o, visible});
            }
        }
        for (Transform* child : o.transform.Children()) Gather(child->object(), clip, out);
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
    render::CanvasMapping mapping;
    std::unordered_map<SceneObject*, int> drawOrder;
    static inline ImGuiContext* gui = nullptr;
    static inline ImGuiContext* previousGui = nullptr;
    static inline render::UiRenderer* fonts = nullptr;
};

TEST_P(LayoutTest, EveryScreenOfEveryScene)
{
    const auto list = MainBuildList();
    for (int index = 0; index < static_cast<int>(list.size()); ++index) {
        const std::string name = list[static_cast<size_t>(index)].name;
        if (index == kGameplaySceneIndex) continue;  // below, as a mission
        SCOPED_TRACE(name);
        AdMediation::ResetForTests();  // the banner lives in the scene it was put up in
        BootList(MainBuildList(), index);
        Preferences::SetInt(AppConstants::GDPR, 1);  // consent answered: its dialog has a test of its own
        // The splash moves on by itself: its one look is checked before it does.
        ShowBanner(index != kSplashSceneIndex);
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
    ShowBanner(false);  // held back while a mission is driven; back on the pause and result screens
    GameManager::Instance().gameStatus = GAME_STATUS::GAME_PLAY;
    Frames(1, 0.125f);
    Check("instructions up");
    ASSERT_TRUE(PressAndRelease("Canvas/GamePlay/Instructions/OkButton"));
    Settle();
    for (auto scheme : {render::SteeringScheme::Buttons, render::SteeringScheme::Tilt, render::SteeringScheme::Wheel})
        Check("driving, scheme " + std::to_string(static_cast<int>(scheme)),
              render::DrivingControls::PressAreas(scheme, extent));
    // The bay's circle, as it shows while the bus stands in a parking bay.
    SceneObject* parking = scene().Find("Canvas/GamePlay/ParkingIndicator");
    ASSERT_NE(parking, nullptr);
    parking->SetActive(true);
    Check("parking", render::DrivingControls::PressAreas(render::SteeringScheme::Buttons, extent));
    parking->SetActive(false);
    // The boarding count, in the stop's place while the passengers board.
    SceneObject* target = scene().Find("Canvas/GamePlay/Target");
    SceneObject* boarding = scene().Find("Canvas/GamePlay/Boarding");
    ASSERT_TRUE(target && boarding);
    target->SetActive(false);
    boarding->SetActive(true);
    for (auto scheme : {render::SteeringScheme::Buttons, render::SteeringScheme::Tilt, render::SteeringScheme::Wheel})
        Check("boarding, scheme " + std::to_string(static_cast<int>(scheme)),
              render::DrivingControls::PressAreas(scheme, extent));
    boarding->SetActive(false);
    target->SetActive(true);
    CheckScreens("GamePlay");
}

// Where the road ahead of the bus shows on the canvas: the bounds of its lanes and kerb-side bay
// (3.5 m left to 6 m right of the bus's middle, 10 to 60 m ahead), up to a stop sign's or a
// shelter's top, as the view's camera sees them.
Rect RoadAheadOnCanvas(const SceneObject& cameraObject, const Transform& bus, const Vector2& extent)
{
    const auto* lens = cameraObject.GetComponent<Camera>();
    const Transform& eye = cameraObject.transform;
    const float tanHalf = std::tan(lens->fieldOfView * 0.5f * kDeg2Rad), aspect = extent.x / extent.y;
    float x0 = extent.x, y0 = extent.y, x1 = 0, y1 = 0;
    for (float ahead : {10.0f, 20.0f, 35.0f, 60.0f})
        for (float side : {-3.5f, 0.0f, 3.0f, 6.0f})
            for (float up : {0.0f, 2.8f}) {
                Vector3 world = bus.position() + bus.forward() * ahead + bus.right() * side;
                world.y = bus.position().y + up;
                const Vector3 local = eye.rotation().Inverse() * (world - eye.position());
                if (local.z < 1) continue;
                const float nx = std::clamp(local.x / (local.z * tanHalf * aspect), -1.0f, 1.0f);
                const float ny = std::clamp(local.y / (local.z * tanHalf), -1.0f, 1.0f);
                const float cx = (nx + 1) * 0.5f * extent.x, cy = (ny + 1) * 0.5f * extent.y;
                x0 = std::min(x0, cx), x1 = std::max(x1, cx), y0 = std::min(y0, cy), y1 = std::max(y1, cy);
            }
    return {x0, y0, x1 - x0, y1 - y0};
}

TEST_P(LayoutTest, TheRoadAheadStaysClearInEveryView)
{
    BootList(MainBuildList(), kGameplaySceneIndex);
    prefs::SetBool(AppConstants::DOOR_CONTROL, true);  // the door button too, read as the scene loads
    engine->RequestLoad(kGameplaySceneIndex);
    ASSERT_GT(FramesUntil([&] { return scene().Find("Canvas/GamePlay/DriveControls/DoorButton") != nullptr; }, 0.125f, 40), 0);
    GameManager::Instance().gameStatus = GAME_STATUS::GAME_PLAY;
    Frames(1, 0.125f);
    // Reloaded, the level may open straight into the drive.
    if (SceneObject* ok = scene().Find("Canvas/GamePlay/Instructions/OkButton"); ok && ok->activeInHierarchy())
        ASSERT_TRUE(PressAndRelease("Canvas/GamePlay/Instructions/OkButton"));
    Settle();
    ASSERT_NE(scene().Find("Canvas/GamePlay/DriveControls/DoorButton"), nullptr);
    SceneObject* cam = scene().Find("Main Camera");
    ASSERT_NE(cam, nullptr);
    auto* views = cam->GetComponent<CameraViews>();
    ASSERT_NE(views, nullptr);
    ASSERT_TRUE(GameManager::player.Get());
    for (CameraView view : {CameraView::Follow, CameraView::Driver, CameraView::Chase}) {
        SCOPED_TRACE(CameraViews::NameOf(view));
        views->SetView(view);
        Frames(30, 0.05f);
        const Rect road = RoadAheadOnCanvas(*cam, GameManager::player->transform(), extent);
        ASSERT_GT(road.width, 100.0f) << "the road ahead is out of sight " << Str(road);
        ASSERT_GT(road.height, 60.0f) << "the road ahead is out of sight " << Str(road);
        std::vector<Reachable> found;
        for (SceneObject* root : CanvasRoots(scene())) Walk(*root, Rect{0, 0, extent.x, extent.y}, found);
        ASSERT_FALSE(found.empty());
        Rect both;
        for (const Reachable& r : found)
            EXPECT_FALSE(Intersect(r.rect, road, both))
                << r.object->Path() << " " << Str(r.rect) << " covers the road ahead " << Str(road);
        // No panel either, with those that come and go up as well: the boarding count (in the
        // stop's place while the bus stands there) and the refill bar.
        ASSERT_TRUE(scene().Find("Canvas/GamePlay/Target")->activeInHierarchy()) << "the stop's read-out is up";
        std::vector<SceneObject*> passing;
        for (const char* path : {"Canvas/GamePlay/Boarding", "Canvas/GamePlay/RefillIndicator"}) {
            SceneObject* panel = scene().Find(path);
            ASSERT_NE(panel, nullptr) << path;
            if (!panel->activeSelf()) passing.push_back(panel);
        }
        for (SceneObject* panel : passing) panel->SetActive(true);
        drawOrder.clear();
        for (SceneObject* root : CanvasRoots(scene())) Number(*root);
        std::vector<Reachable> shown;
        for (SceneObject* root : CanvasRoots(scene())) Gather(*root, Rect{0, 0, extent.x, extent.y}, shown);
        for (SceneObject* panel : passing) panel->SetActive(false);
        for (const Reachable& r : shown)
            EXPECT_FALSE(Intersect(r.rect, road, both))
                << "the panel " << r.object->Path() << " " << Str(r.rect) << " covers the road ahead " << Str(road);
        for (auto scheme : {render::SteeringScheme::Buttons, render::SteeringScheme::Tilt, render::SteeringScheme::Wheel})
            for (const Rect& c : render::DrivingControls::PressAreas(scheme, extent))
                EXPECT_FALSE(Intersect(c, road, both)) << "the on-screen control " << Str(c) << " of scheme "
                                                       << static_cast<int>(scheme) << " covers the road ahead " << Str(road);
    }
}

// The ad test console draws its log itself, along the bottom: a banner put up there must leave its
// newest lines readable, one at the top must not cost it a line.
TEST_P(LayoutTest, TheConsoleLogKeepsClearOfTheBanner)
{
    const auto list = MainBuildList();
    int index = 0;
    while (index < static_cast<int>(list.size()) && list[static_cast<size_t>(index)].name != kAdTestConsoleSceneName) ++index;
    ASSERT_LT(index, static_cast<int>(list.size()));
    BootList(list, index);
    Settle();
    auto* console = scene().FindFirst<ScrollingTextArea>();
    ASSERT_NE(console, nullptr);
    const Rect bare = console->LogArea();
    for (const char* position : {"top", "bottom"}) {
        SCOPED_TRACE(position);
        ad_calls::StartSdk();
        AdMediation::ShowBanner(position);
        FramesUntil([] { return AdMediation::BannerVisible(); }, 0.25f, 24);
        ASSERT_TRUE(AdMediation::BannerVisible());
        const Rect banner = AdMediation::BannerRect();
        const Rect log = console->LogArea();
        Rect both;
        EXPECT_FALSE(Intersect(log, banner, both)) << "the log " << Str(log) << " runs under the banner " << Str(banner);
        EXPECT_FLOAT_EQ(log.y + log.height, bare.y + bare.height) << "the log's top moved into the controls";
        if (std::string(position) == "top") EXPECT_FLOAT_EQ(log.height, bare.height);
        EXPECT_GT(log.height, 100.0f) << "too little of the log is left";
        AdMediation::HideBanner();
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, LayoutTest, ::testing::ValuesIn(kShapes), [](const auto& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
});
