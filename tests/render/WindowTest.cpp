// The window front end on a real GL context: UI widgets where their rects are, clicks through SDL
// events, the canvas kept whole at other window shapes, the 3D scene's bus, arrow and shadows, and
// the game's own menu and first level once their content is there.
#include <glm/glm.hpp>
#include <stdlib.h>

#include <filesystem>

#include "WindowFixture.h"
#include "core/AppConstants.h"
#include "core/GameManager.h"
#include "platform/AdsSecondary.h"
#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "render/PreviewScene.h"
#include "render/SceneRenderer.h"
#include "support/FullDisk.h"
#include "platform/Preferences.h"
#include "scenes/BuildList.h"
#include "scenes/GameSounds.h"
#include "scenes/UiBuilder.h"

using engine::Color;
using engine::Vector2;

namespace {

// The three colours differ from one another by more than 40 in at least one channel, so no
// tolerance used with them below can take one for another.
constexpr Color kBackground = Color::Hex(0x1b3a57);
constexpr Color kRed = Color::Hex(0xd2453c);
constexpr Color kBlue = Color::Hex(0x2f80c8);

// The pointers belong to the scene and are good only while it lives; the counters are raised by
// the buttons' click handlers.
struct Widgets {
    engine::Button* lower = nullptr;
    engine::Button* upper = nullptr;
    engine::Button* disabled = nullptr;
    engine::Image* bar = nullptr;
    engine::Image* pie = nullptr;
    engine::Slider* slider = nullptr;
    engine::Toggle* toggle = nullptr;
    int lowerClicks = 0, upperClicks = 0, disabledClicks = 0;
};
// BuildWidgets gets nothing but the scene, so this is how it finds where to leave its pointers. It
// must be set before Boot and stay valid as long as clicks can arrive.
Widgets* built = nullptr;

void BuildWidgets(engine::Scene& scene)
{
    using namespace ui_build;
    Widgets& w = *built;
    // Building again starts with clear pointers and zero clicks.
    w = Widgets{};
    SceneObject& canvas = MakeCanvas(scene);
    MakeImage(canvas, "Background", {0, 0}, {1280, 720}, kBackground);
    // Two buttons overlapping in x 300..340; the later sibling draws on top and takes the click.
    w.lower = &MakeButton(canvas, "Lower", "", {-360, 200}, {200, 100}, kRed, [&w] { ++w.lowerClicks; });
    // Positions are offsets from the canvas centre. Lower reaches from x -460 to -260 and Upper
    // from -300 to -100, so the last 40 units of Lower lie under Upper. The handlers hold on to
    // the Widgets object itself, not to a copy.
    w.upper = &MakeButton(canvas, "Upper", "Go", {-200, 200}, {200, 100}, kBlue, [&w] { ++w.upperClicks; });
    w.disabled = &MakeButton(canvas, "Disabled", "", {300, 200}, {200, 100}, kRed, [&w] { ++w.disabledClicks; });
    w.disabled->interactable = false;
    w.bar = &MakeImage(canvas, "Bar", {0, 0}, {400, 60}, kRed);
    w.bar->fillMethod = engine::Image::FillMethod::Horizontal;
    // Half of 400 units: the left 200 are painted and the background shows through the rest.
    w.bar->SetFillAmount(0.5f);
    w.pie = &MakeImage(canvas, "Pie", {400, 0}, {160, 160}, kBlue, kCenter, engine::Image::Shape::Circle);
    w.pie->fillMethod = engine::Image::FillMethod::Radial360;
    w.pie->SetFillAmount(0.25f);
    SceneObject& slider = MakeRect(canvas, "Slider", {0, -150}, {400, 40});
    w.slider = &slider.AddComponent<engine::Slider>();
    SceneObject& toggle = MakeRect(canvas, "Toggle", {400, -150}, {100, 50});
    w.toggle = &toggle.AddComponent<engine::Toggle>();
    MakeText(canvas, "Label", "BUS DRIVE", {-300, -250}, {500, 100}, 64, Color::White());
}

// The plain mean of the three channels, from 0 to 255. A pixel outside the window reads as -1 in
// each channel and so gives -1.
float Brightness(const Rgb& p) { return static_cast<float>(p.r + p.g + p.b) / 3.0f; }

}  // namespace

class UiWindowTest : public WindowFixture {
protected:
    void SetUp() override
    {
        OpenWindow();
        // The skip inside OpenWindow only leaves OpenWindow, so SetUp has to stop by itself before
        // it uses a window that is not there.
        if (!window) return;
        // Comes before Boot because the scene's builder writes through this pointer.
        built = &widgets;
        Boot({{"Widgets", BuildWidgets}});
        Frames(2);
    }
    void TearDown() override
    {
        // The base class destroys the engine and its scene first; only after that is it sure that
        // no handler or builder needs the widgets any more.
        WindowFixture::TearDown();
        built = nullptr;
    }
    static Vector2 CenterOf(engine::Component& c)
    {
        return c.object().GetComponent<engine::UiRect>()->CanvasRect().Center();
    }
    Widgets widgets;
};

TEST_F(UiWindowTest, WidgetsDrawTheirColourInsideTheirRects)
{
    // 60 left of the centre is well inside the 200 wide button and clear of Upper, which starts 60
    // to the right of Lower's centre.
    EXPECT_TRUE(Near(PixelAtCanvas(CenterOf(*widgets.lower) + Vector2{-60, 0}), kRed));
    // Up and to the right of the centre, off the caption and off the part shared with Lower.
    EXPECT_TRUE(Near(PixelAtCanvas(CenterOf(*widgets.upper) + Vector2{60, 30}), kBlue));
    EXPECT_TRUE(Near(PixelAtCanvas({20, 20}), kBackground));
    // A disabled button is drawn greyed, not in its own colour.
    EXPECT_FALSE(Near(PixelAtCanvas(CenterOf(*widgets.disabled)), kRed, 30));

    // Horizontal fill: the left half of the bar; radial fill: the first quarter clockwise from 12.
    const engine::Rect bar = widgets.bar->object().GetComponent<engine::UiRect>()->CanvasRect();
    // A quarter and three quarters along are the middles of the filled and the empty half, each
    // 100 units from the dividing line, so rounding to pixels cannot matter.
    EXPECT_TRUE(Near(PixelAtCanvas({bar.x + bar.width * 0.25f, bar.y + bar.height * 0.5f}), kRed));
    EXPECT_TRUE(Near(PixelAtCanvas({bar.x + bar.width * 0.75f, bar.y + bar.height * 0.5f}), kBackground));
    const Vector2 pie = CenterOf(*widgets.pie);
    // Canvas y grows upwards, so plus 30, plus 30 is the upper right quarter. It is about 42 units
    // from the centre, inside the radius of 80.
    EXPECT_TRUE(Near(PixelAtCanvas(pie + Vector2{30, 30}), kBlue));
    EXPECT_TRUE(Near(PixelAtCanvas(pie + Vector2{-30, -30}), kBackground));
    // The lower right quarter comes next in clockwise order; it tells a quarter fill from a half,
    // and a clockwise one from one that starts elsewhere.
    EXPECT_TRUE(Near(PixelAtCanvas(pie + Vector2{30, -30}), kBackground));
}

TEST_F(UiWindowTest, TextIsDrawnWithTheFont)
{
    // Widgets keeps no pointer to the label, so the scene is reached through one of the buttons
    // and the label looked up by path.
    const engine::Rect r = built->upper->object().scene().Find("Canvas/Label")->GetComponent<engine::UiRect>()->CanvasRect();
    int bright = 0, dark = 0;
    // Every second unit of a 500 by 100 rect gives about 12500 samples, so the 300 bright ones
    // asked for are only a few percent. The smoothed edges of the letters count as neither bright
    // nor dark.
    for (float x = r.x; x < r.x + r.width; x += 2)
        for (float y = r.y; y < r.y + r.height; y += 2) {
            const Rgb p = PixelAtCanvas({x, y});
            if (p.r > 200 && p.g > 200 && p.b > 200) ++bright;
            else if (Near(p, kBackground)) ++dark;
        }
    // Glyphs cover part of the rect, not none and not all of it.
    EXPECT_GT(bright, 300);
    // A font that failed to load and drew solid blocks would turn this round.
    EXPECT_GT(dark, bright);
}

TEST_F(UiWindowTest, ClicksGoToTheTopmostInteractableButton)
{
    // x 300..340 of the canvas holds both buttons; the later sibling wins.
    const Vector2 overlap = CenterOf(*widgets.lower) + Vector2{80, 0};
    // Lower and Upper have their centres 160 apart, so 80 to the right of Lower's is also 80 to
    // the left of Upper's: inside both, as each is 100 from centre to end.
    ClickCanvas(overlap);
    EXPECT_EQ(widgets.upperClicks, 1);
    EXPECT_EQ(widgets.lowerClicks, 0);

    // A button that is not interactable neither clicks nor hides the one below.
    widgets.upper->interactable = false;
    ClickCanvas(overlap);
    // Still 1 from the first click: the second one went through to Lower.
    EXPECT_EQ(widgets.upperClicks, 1);
    EXPECT_EQ(widgets.lowerClicks, 1);
    ClickCanvas(CenterOf(*widgets.disabled));
    EXPECT_EQ(widgets.disabledClicks, 0);

    // Pressing on a button and letting go elsewhere is no click.
    ClickCanvas(CenterOf(*widgets.lower), {640, 600});
    // The release at 640, 600 is on no button: Upper ends at x 540 and Disabled starts at 840. The
    // count stays at the 1 from before.
    EXPECT_EQ(widgets.lowerClicks, 1);
}

TEST_F(UiWindowTest, SlidersFollowThePointerAndTogglesFlip)
{
    const engine::Rect r = widgets.slider->object().GetComponent<engine::UiRect>()->CanvasRect();
    ClickCanvas({r.x + r.width * 0.75f, r.y + r.height * 0.5f});
    // The tolerance of 0.02 is 8 of the slider's 400 units, room for the click being rounded to a
    // whole window point.
    EXPECT_NEAR(widgets.slider->value(), 0.75f, 0.02f);
    // A new toggle starts switched on; without this check a toggle that was off all along would
    // pass the next one.
    ASSERT_TRUE(widgets.toggle->isOn());
    ClickCanvas(CenterOf(*widgets.toggle));
    EXPECT_FALSE(widgets.toggle->isOn());
}

TEST_F(UiWindowTest, HoverAndPressChangeAButtonsLook)
{
    // The left part of Lower, where Upper neither covers the pixel nor takes the pointer.
    const Vector2 at = CenterOf(*widgets.lower) + Vector2{-60, 0};
    PushMouse(SDL_MOUSEMOTION, at);
    // Each event needs a frame after it: the window takes it in there, and Frames also marks the
    // stored pixels as old so that the next probe reads the new picture.
    Frames(1);
    const Rgb hovered = PixelAtCanvas(at);
    PushMouse(SDL_MOUSEBUTTONDOWN, at);
    Frames(1);
    const Rgb pressed = PixelAtCanvas(at);
    // The plain red has a brightness of about 113, so the hovered button must be above about 118,
    // and the pressed one at least 20 darker than the hovered one.
    EXPECT_GT(Brightness(hovered), Brightness({static_cast<int>(kRed.r * 255), static_cast<int>(kRed.g * 255),
                                               static_cast<int>(kRed.b * 255)}) + 5);
    EXPECT_LT(Brightness(pressed), Brightness(hovered) - 20);
}

struct WindowShape {
    int width, height;
};
class CanvasShapeTest : public WindowFixture, public ::testing::WithParamInterface<WindowShape> {};

TEST_P(CanvasShapeTest, EveryButtonStaysInsideTheWindow)
{
    // The window opens at the canvas's own shape and is changed only after Boot, so the mapping
    // has to follow a resize with the scene already running.
    OpenWindow(1280, 720);
    if (!window) return;
    Widgets w;
    built = &w;
    Boot({{"Widgets", BuildWidgets}});
    window->Resize(GetParam().width, GetParam().height);
    Frames(2);
    // A window manager may refuse a size; then the checks below would be about another shape than
    // the one in the test's name.
    ASSERT_EQ(window->width(), GetParam().width);
    ASSERT_EQ(window->height(), GetParam().height);
    // Takes in the disabled button as well, for a greyed button must not be cut off either.
    for (engine::Button* b : eng->ActiveScene().FindAll<engine::Button>()) {
        // Window coordinates start at the top left with y downwards, so the four checks are for
        // the left, top, right and bottom edges.
        const render::WindowRect r = window->mapping().ToWindow(b->object().GetComponent<engine::UiRect>()->CanvasRect());
        EXPECT_GE(r.x, 0) << b->object().name;
        EXPECT_GE(r.y, 0) << b->object().name;
        EXPECT_LE(r.Right(), static_cast<float>(window->width())) << b->object().name;
        EXPECT_LE(r.Bottom(), static_cast<float>(window->height())) << b->object().name;
    }
    // And what is drawn follows the mapping: the red button is where the mapping puts it.
    const Vector2 lower = w.lower->object().GetComponent<engine::UiRect>()->CanvasRect().Center() + Vector2{-60, 0};
    // PixelAtCanvas picks the pixel through the same mapping, so this fails if the drawing used
    // another one.
    EXPECT_TRUE(Near(PixelAtCanvas(lower), kRed));
    // The widgets are local to this test, so the global must not go on pointing at them.
    built = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Shapes, CanvasShapeTest,
                         ::testing::Values(WindowShape{1920, 1080}, WindowShape{1024, 768}, WindowShape{2560, 1080}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// --- The 3D scene ---

class SceneWindowTest : public WindowFixture {
protected:
    void SetUp() override
    {
        OpenWindow();
        if (!window) return;
        // The view is filled in when the scene is built. It points into that scene and is of use
        // only while the engine runs.
        Boot({{"Preview", [this](engine::Scene& s) { view = preview::Build(s); }}});
        // Half a second of game time before a test looks at the picture.
        Frames(30);
    }
    preview::Preview view;
};

TEST_F(SceneWindowTest, BusSitsInTheLowerMiddleWithTheArrowOverIt)
{
    // Holds the camera and matrices of the last drawn frame, so points projected with it fall
    // where that frame drew them.
    const render::SceneGather& g = window->gather();
    ASSERT_NE(g.camera, nullptr);
    const glm::vec2 bus = ProjectToPixels(g, view.bus.root->transform.position().glm(), window->width(), window->height());
    // At the default 1280 by 720 the bus must be within 128 pixels of x 640 and, with y counted
    // from the top, between 396 and 684.
    EXPECT_NEAR(bus.x, window->width() * 0.5f, window->width() * 0.1f);
    EXPECT_GT(bus.y, window->height() * 0.55f);
    EXPECT_LT(bus.y, window->height() * 0.95f);
    // The arrow is unlit: its pixel is its colour exactly, whatever the sun does.
    const glm::vec2 arrow = ProjectToPixels(g, view.arrow->transform.position().glm() + glm::vec3(0, 0, -0.6f),
                                            window->width(), window->height());
    EXPECT_TRUE(Near(PixelAt(static_cast<int>(arrow.x), static_cast<int>(arrow.y)), Color::Hex(0x31d158), 6));
}

TEST_F(SceneWindowTest, SceneDrawnSmallerFillsTheFrameWithTheSamePicture)
{
    // Works out the place anew at each call, since the bus and the camera may have moved in the
    // frames between. It uses the window's size even when the scene is drawn smaller, because the
    // result is stretched to the whole window.
    const auto arrowPixel = [&] {
        const render::SceneGather& g = window->gather();
        const glm::vec2 at = ProjectToPixels(g, view.arrow->transform.position().glm() + glm::vec3(0, 0, -0.6f),
                                             window->width(), window->height());
        return PixelAt(static_cast<int>(at.x), static_cast<int>(at.y));
    };
    int w = 0, h = 0;
    // A copy of the whole frame, taken past PixelAt's store, because it has to outlive the frames
    // drawn next.
    const std::vector<unsigned char> full = window->ReadPixels(w, h);
    ASSERT_FALSE(full.empty());
    // A frame target no machine meets: the adaptive scale must come down to its smallest.
    window->renderScale().SetAdaptive(0.01);
    // One run of kWindowFrames for each level, and two frames more, so that the scale has time to
    // step all the way down.
    Frames(render::RenderScale::kWindowFrames * render::RenderScale::kLevels + 2);
    EXPECT_FLOAT_EQ(window->sceneScale(), 0.5f);
    EXPECT_TRUE(Near(arrowPixel(), Color::Hex(0x31d158), 6)) << "the scaled scene is not where the full one was";
    int sw = 0, sh = 0;
    const std::vector<unsigned char> small = window->ReadPixels(sw, sh);
    // What is read back must keep the window's size at any scene scale. The loop below also relies
    // on it, as it uses one index for both pictures.
    ASSERT_EQ(sw, w);
    ASSERT_EQ(sh, h);
    // The same picture, only softer: on average every channel within a few levels, and no corner of
    // the frame left unfilled (a scene drawn into a corner differs by far more).
    double difference = 0;
    for (size_t i = 0; i < full.size(); ++i) difference += std::abs(int(full[i]) - int(small[i]));
    // The mean is taken over all four bytes of a pixel, and 6 is a small part of the range of 255.
    EXPECT_LT(difference / static_cast<double>(full.size()), 6.0);
    // Two identical pictures would pass the limit above, so at least one byte must differ to show
    // that the smaller scene was really used.
    EXPECT_GT(difference, 0.0) << "drawn at full size after all";
    window->renderScale().SetFixed(1.0f);
    Frames(1);
    EXPECT_FLOAT_EQ(window->sceneScale(), 1.0f);
}

TEST_F(SceneWindowTest, WheelsComeFromTheControllersPoses)
{
    const auto& poses = view.bus.controller->wheelPoses();
    // The count below is made for four wheels, so another number of poses stops the test here.
    ASSERT_EQ(poses.size(), 4u);
    // Three meshes a wheel (tyre, hub, spoke) on top of what the hierarchy has.
    int cylinders = 0;
    // Batches are told apart by mesh, and one primitive may have several meshes, so each is turned
    // back into its primitive before counting.
    for (const render::Batch& b : window->gather().batches())
        if (render::MeshPrimitive(b.mesh) == engine::Primitive::Cylinder) cylinders += static_cast<int>(b.instances.size());
    // Two cylinders for each of four wheels. It is a lower limit because other parts of the scene
    // may be cylinders too.
    EXPECT_GE(cylinders, 8);
}

// A 2 m box 4 m over a grey ground, the sun straight above: its shadow is the square |x|, |z| < 1.
class ShadowBoxTest : public WindowFixture {
protected:
    // Needs an open window, as Boot attaches the engine to whatever window there is.
    void BootShadowBox()
    {
        Boot({{"Shadow", [](engine::Scene& s) {
                   auto& env = s.CreateObject("Sun").AddComponent<engine::Environment>();
                   env.sunDirection = {0, -1, 0};
                   // The fog starts far beyond the ground's 40 m, so that differences in
                   // brightness come from light and shadow alone.
                   env.fogStart = 500;
                   env.fogEnd = 900;
                   engine::SceneObject& ground = s.CreateObject("Ground");
                   preview::Mesh(ground, engine::Primitive::Plane, {40, 1, 40}, Color::Hex(0xb0b0b0));
                   engine::SceneObject& box = s.CreateObject("Box");
                   box.transform.localPosition = {0, 4, 0};
                   preview::Mesh(box, engine::Primitive::Box, {2, 2, 2}, Color::Hex(0xd2453c));
                   engine::SceneObject& cam = s.CreateObject("Main Camera");
                   cam.tag = "MainCamera";
                   // 12 up and 14 back with a 40 degree tilt looks almost straight at the origin.
                   // That line of sight is only about 0.9 m high where it passes the box's front
                   // at z -1, well under its underside at 3 m, so the shadow is not hidden by the
                   // box.
                   cam.transform.localPosition = {0, 12, -14};
                   cam.transform.localRotation = engine::Quaternion::Euler(40, 0, 0);
                   cam.AddComponent<engine::Camera>();
               }}});
        Frames(2);
    }
};

TEST_F(ShadowBoxTest, SunShadowsDarkenTheGroundUnderABox)
{
    OpenWindow();
    if (!window) return;
    BootShadowBox();
    const render::SceneGather& g = window->gather();
    const glm::vec2 a = ProjectToPixels(g, {0, 0, 0}, window->width(), window->height());
    // 6 m along x is 5 m past the shadow's edge at 1, on the same ground and with the same light
    // otherwise.
    const glm::vec2 b = ProjectToPixels(g, {6, 0, 0}, window->width(), window->height());
    const float inShadow = Brightness(PixelAt(static_cast<int>(a.x), static_cast<int>(a.y)));
    const float inSun = Brightness(PixelAt(static_cast<int>(b.x), static_cast<int>(b.y)));
    // A ratio, not a fixed level, so that a change to the overall brightness of the light does not
    // upset the test.
    EXPECT_LT(inShadow, inSun * 0.75f) << "shadow " << inShadow << " sun " << inSun;
    EXPECT_GT(inShadow, 10.0f) << "ambient light keeps shadows from going black";
}

// A tall pillar behind the camera with a low sun behind it: the pillar is out of view, its shadow
// is not, so the shadow pass must not drop it with what the camera cannot see.
TEST_F(ShadowBoxTest, ACasterBehindTheCameraStillShadowsTheGroundInView)
{
    OpenWindow();
    if (!window) return;
    Boot({{"Shadow from behind", [](engine::Scene& s) {
               auto& env = s.CreateObject("Sun").AddComponent<engine::Environment>();
               // At 45 degrees a shadow is as long as its caster is high, which brings the shadow
               // of a 30 m pillar forward past the camera.
               env.sunDirection = {0, -1, 1};  // rays go down and forwards at 45 degrees
               env.fogStart = 500;
               env.fogEnd = 900;
               engine::SceneObject& ground = s.CreateObject("Ground");
               preview::Mesh(ground, engine::Primitive::Plane, {120, 1, 120}, Color::Hex(0xb0b0b0));
               engine::SceneObject& pillar = s.CreateObject("Pillar");
               // The middle of a 30 m pillar at height 15 puts its foot on the ground. At z -30 it
               // stands 16 m behind the camera at z -14.
               pillar.transform.localPosition = {0, 15, -30};
               preview::Mesh(pillar, engine::Primitive::Box, {2, 30, 2}, Color::Hex(0xd2453c));
               engine::SceneObject& cam = s.CreateObject("Main Camera");
               cam.tag = "MainCamera";
               cam.transform.localPosition = {0, 3, -14};
               cam.transform.localRotation = engine::Quaternion::Euler(20, 0, 0);
               cam.AddComponent<engine::Camera>();
           }}});
    Frames(2);
    const render::SceneGather& g = window->gather();
    const glm::vec4 pillarClip = g.projection * g.view * glm::vec4(0, 15, -30, 1);
    // With a perspective projection w is the distance ahead of the camera, so a negative value
    // means behind it.
    ASSERT_LT(pillarClip.w, 0.0f) << "the pillar must stand behind the camera for this to show anything";
    // The pillar's shadow runs from its foot to z = -1 along x = 0.
    const glm::vec2 a = ProjectToPixels(g, {0, 0, -6}, window->width(), window->height());
    // The ray that reaches z -6 passes z -30 at a height of 24 m, below the pillar's top at 30, so
    // the first point is in shadow. This second one is 6 m to the side, while the pillar is only 1
    // m wide from its middle.
    const glm::vec2 b = ProjectToPixels(g, {6, 0, -6}, window->width(), window->height());
    const float inShadow = Brightness(PixelAt(static_cast<int>(a.x), static_cast<int>(a.y)));
    const float inSun = Brightness(PixelAt(static_cast<int>(b.x), static_cast<int>(b.y)));
    EXPECT_LT(inShadow, inSun * 0.75f) << "shadow " << inShadow << " sun " << inSun;
}

TEST_F(ShadowBoxTest, ShadowEdgesFadeOverSeveralShadowMapTexels)
{
    OpenWindow();
    if (!window) return;
    BootShadowBox();
    const render::SceneGather& g = window->gather();
    // Reads the ground along the line z = 0, which crosses the shadow's edge at a right angle.
    const auto brightnessAt = [&](float x) {
        const glm::vec2 p = ProjectToPixels(g, {x, 0, 0}, window->width(), window->height());
        return Brightness(PixelAt(static_cast<int>(p.x), static_cast<int>(p.y)));
    };
    // The middle of the shadow and a point 2 m outside it give the two ends of the scale that t is
    // measured on.
    const float dark = brightnessAt(0), light = brightnessAt(3);
    // The difference is also the divisor below, so a tiny one would turn noise into a wide edge.
    ASSERT_GT(light - dark, 30.0f) << "no shadow to look at";
    // Across the edge at x = 1: the run of ground between a tenth and nine tenths of the way from
    // shadow to sun. Unfiltered it steps within one texel; filtered it fades over a few.
    constexpr float kStep = 0.005f;
    int between = 0;
    // From 0.2 to 1.8 takes in 0.8 m on both sides of the edge in steps of 5 mm. Neighbouring
    // steps may land on the same pixel; that does no harm, since the count is turned into a
    // length.
    for (float x = 0.2f; x < 1.8f; x += kStep) {
        const float t = (brightnessAt(x) - dark) / (light - dark);
        if (t > 0.1f && t < 0.9f) ++between;
    }
    // The shadow map covers twice the radius from side to side, so this is the width of one of its
    // texels on the ground in metres.
    const float texel = 2 * render::SceneRenderer::kShadowRadius / render::SceneRenderer::kShadowMapSize;
    // Count times step is the width of the soft edge: 20 samples in between would be 0.1 m.
    // Measured in texels, the limits stay right when the map's size or radius changes.
    EXPECT_GT(between * kStep, 1.5f * texel) << "the shadow's edge is hard: " << between * kStep << " m soft";
    EXPECT_LT(between * kStep, 8.0f * texel) << "the shadow is blurred away";
}

TEST_F(SceneWindowTest, ScreenshotWritesAPng)
{
    const std::string path = testing::TempDir() + "/busdrive_shot.png";
    std::string error;
    ASSERT_TRUE(window->Screenshot(path, error)) << error;
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char magic[8] = {};
    EXPECT_EQ(std::fread(magic, 1, 8, f), 8u);
    std::fclose(f);
    // A PNG begins with an eight byte signature that has these letters in places 1 to 3.
    EXPECT_EQ(magic[1], 'P');
    EXPECT_EQ(magic[2], 'N');
    EXPECT_EQ(magic[3], 'G');
    EXPECT_FALSE(window->Screenshot("/nonexistent-folder/x.png", error));
    // A failed write must give a reason and not only return false.
    EXPECT_FALSE(error.empty());
}

// --- The game's own scenes ---

class GameWindowTest : public WindowFixture {
protected:
    void SetUp() override
    {
        OpenWindow();
        if (!window) return;
        // GameManager keeps its state outside the engine, so what an earlier test left behind has
        // to go before the first scene starts.
        GameManager::ResetClassFieldsForTests();
        // Boot opens a new store of preferences in memory, so the consent answer below can only be
        // set after it.
        Boot(MainBuildList(), kSplashSceneIndex);
        // A returning player who has answered the consent dialog: the menu is not covered by it.
        engine::Preferences::SetInt(AppConstants::GDPR, 1);
        // At most 600 frames, ten seconds of game time, to get past the splash; a menu that never
        // comes then fails the check instead of hanging the run.
        for (int i = 0; i < 600 && eng->ActiveScene().name() != "MainMenu"; ++i) Frames(1);
        ASSERT_EQ(eng->ActiveScene().name(), "MainMenu");
        Frames(60);  // panels slide in
    }
    void TearDown() override
    {
        // The engine goes first, so that no scene is still running when the shared fields are
        // cleared.
        WindowFixture::TearDown();
        GameManager::ResetClassFieldsForTests();
    }
    // The first run's instructions hold game time still: closed with the mouse when they show.
    // The gameplay scene must have them; a renamed button fails here rather than later.
    void CloseInstructions()
    {
        engine::SceneObject* ok = eng->ActiveScene().Find("Canvas/GamePlay/Instructions/OkButton");
        // An ASSERT here leaves only this method; the calling test goes on with the failure
        // recorded.
        ASSERT_NE(ok, nullptr) << "the gameplay scene has no Canvas/GamePlay/Instructions/OkButton";
        // Not being shown is no error: a run that does not open with the instructions has nothing
        // to close.
        if (!ok->activeInHierarchy()) return;
        // The click takes two frames, button down and button up, so the panel can already be gone
        // at the next check.
        ClickCanvas(ok->GetComponent<engine::UiRect>()->CanvasRect().Center());
        ASSERT_FALSE(ok->activeInHierarchy()) << "a click on the instructions' OK did not close them";
    }
};

TEST_F(GameWindowTest, MainMenuPlayButtonIsDrawnAndClickable)
{
    engine::SceneObject* play = eng->ActiveScene().Find("Canvas/MainMenu/PlayButton");
    ASSERT_NE(play, nullptr) << "the menu scene has no Canvas/MainMenu/PlayButton";
    auto* image = play->GetComponent<engine::Image>();
    ASSERT_NE(image, nullptr);
    const engine::Rect r = play->GetComponent<engine::UiRect>()->CanvasRect();
    // Off the caption: a point near the left end of the button.
    EXPECT_TRUE(Near(PixelAtCanvas({r.x + r.width * 0.08f, r.y + r.height * 0.5f}), image->color, 16));

    engine::SceneObject* mainMenu = eng->ActiveScene().Find("Canvas/MainMenu");
    ASSERT_TRUE(mainMenu->activeInHierarchy());
    ClickCanvas(r.Center());
    // A second and a half for the change of screens to finish.
    Frames(90);
    // Play opens the next screen: the main menu gives way to another active screen.
    EXPECT_FALSE(mainMenu->activeInHierarchy());
    int shown = 0;
    // TopBar is left out so that it cannot pass for the next screen when nothing else is shown.
    for (engine::Transform* t : eng->ActiveScene().Find("Canvas")->transform.Children())
        if (t->object().activeInHierarchy() && t->object().name != "TopBar") ++shown;
    EXPECT_GE(shown, 1);
}

TEST_F(GameWindowTest, LevelOneShowsTheBusTheCountdownAndTheArrow)
{
    // Level and status are set as if chosen in the menus, and before the load, so that they are in
    // place when the gameplay scene starts.
    GameManager::Instance().currentLevel = 1;
    GameManager::Instance().gameStatus = GAME_STATUS::GAME_PLAY;
    eng->RequestLoad(eng->IndexOf("GamePlay"));
    // The load is only asked for above and is carried out by the frames that follow, so the new
    // scene may be used only after them.
    Frames(2);
    CloseInstructions();
    Frames(90);
    // Taken after the load, because a reference to the menu's scene would no longer be the active
    // one.
    engine::Scene& scene = eng->ActiveScene();
    auto* vehicle = scene.FindFirst<engine::VehicleController>();
    ASSERT_NE(vehicle, nullptr) << "the gameplay scene has no vehicle";
    const render::SceneGather& g = window->gather();
    const glm::vec2 bus = ProjectToPixels(g, vehicle->transform().position().glm(), window->width(), window->height());
    EXPECT_NEAR(bus.x, window->width() * 0.5f, window->width() * 0.15f);
    EXPECT_GT(bus.y, window->height() * 0.5f);

    engine::SceneObject* countdown = scene.Find("Canvas/GamePlay/Countdown");
    ASSERT_NE(countdown, nullptr);
    const auto* text = countdown->GetComponent<engine::Text>();
    const engine::Rect r = countdown->GetComponent<engine::UiRect>()->CanvasRect();
    int textPixels = 0;
    // Every canvas unit is probed, which is affordable because PixelAt reads the frame back once
    // and serves all probes from that copy. The tolerance of 40 takes in the smoothed edges of the
    // digits.
    for (float x = r.x; x < r.x + r.width; x += 1)
        for (float y = r.y; y < r.y + r.height; y += 1)
            if (Near(PixelAtCanvas({x, y}), text->color, 40)) ++textPixels;
    EXPECT_GT(textPixels, 40) << "countdown '" << text->text << "' not drawn";

    engine::Transform* arrowAt = vehicle->object().transform.Find("Arrow");
    engine::SceneObject* arrow = arrowAt ? &arrowAt->object() : nullptr;
    ASSERT_NE(arrow, nullptr);
    int arrowPixels = 0;
    std::vector<Color> colours;
    std::vector<engine::MeshRenderer*> meshes;
    // The arrow may be made of several meshes, so a pixel that matches the colour of any one of
    // them counts.
    arrow->GetComponentsInChildren<engine::MeshRenderer>(meshes);
    for (const auto* m : meshes) colours.push_back(m->color);
    ASSERT_FALSE(colours.empty());
    const glm::vec2 at = ProjectToPixels(g, arrow->transform.position().glm(), window->width(), window->height());
    // A square of 81 pixels around the arrow's origin at every second pixel gives 1681 probes.
    // More than 10 hits are enough, since the arrow's shape, size and direction are not what is
    // tested.
    for (int dx = -40; dx <= 40; dx += 2)
        for (int dy = -40; dy <= 40; dy += 2) {
            const Rgb p = PixelAt(static_cast<int>(at.x) + dx, static_cast<int>(at.y) + dy);
            for (const Color& c : colours)
                if (Near(p, c, 20)) ++arrowPixels;
        }
    EXPECT_GT(arrowPixels, 10);
}

// --- Sound ---

TEST_F(WindowFixture, NoAudioDeviceLeavesTheCountingBackendAndALogLine)
{
    // An audio system left open by an earlier test would keep its driver; closed here, it has to
    // be started anew with the name set below.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // The value is copied before setenv replaces it, and a missing variable becomes an empty
    // string, because a string cannot be made from a null pointer.
    const std::string previous = std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    // Must exist before the window opens, for the log line comes during opening.
    engine::Log::Capture log;
    // Unlike OpenWindow, this leaves audio at its default, so that the window tries for a device.
    render::WindowSettings s;
    s.vsync = false;
    s.keepFrames = true;
    std::string error;
    window = render::Window::Open(s, error);
    // Put back before the skip below can leave the test, so that later tests do not inherit the
    // driver that does not exist.
    setenv("SDL_AUDIODRIVER", previous.c_str(), 1);
    if (!window) GTEST_SKIP() << "no GL window here: " << error;
    EXPECT_FALSE(window->audioOpen());
    EXPECT_TRUE(log.Contains("sounds are counted, not played"));
    // The game's sounds still count.
    engine::Audio::ResetCounts();
    engine::AudioSource source;
    source.clip = "click";
    source.Play();
    EXPECT_EQ(engine::Audio::PlayCount("click"), 1);
}

TEST(SdlAudioTest, PlaysStopsAndPausesOnTheDummyDevice)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The clips have to be defined before they can be played by name.
    DefineGameSounds();
    render::SdlAudio audio;
    std::string error;
    if (!audio.Open(error)) GTEST_SKIP() << error;
    const int music = audio.Play("music", 0.5f, 1, true);
    const int click = audio.Play("click", 1, 1, false);
    // A sound that starts gets an id above 0, and later ones get higher ids, so 0 is free to mean
    // that nothing was played.
    EXPECT_GT(music, 0);
    EXPECT_GT(click, music);
    EXPECT_EQ(audio.Play("no-such-clip", 1, 1, false), 0);
    // The unknown clip took no voice: only the music and the click are running.
    EXPECT_EQ(audio.activeVoices(), 2);
    audio.SetPitch(music, 2.0f);
    audio.Stop(music);
    audio.SetPaused(true);
    // At most one, not exactly one: the music was stopped, and the click may have run out by
    // itself in the meantime.
    EXPECT_LE(audio.activeVoices(), 1);
    audio.SetPaused(false);
}

// --- Keys ---

namespace {
// Only queues the event; it has no effect until a frame polls it. Two calls without a frame
// between them therefore arrive in the same poll.
void PushKey(SDL_Scancode code, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    // The symbol is looked up from the keyboard layout in use, so that it fits the scancode as it
    // would for a real key.
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    SDL_PushEvent(&e);
}
}  // namespace

TEST_F(WindowFixture, KeysReachTheEngineEvenWhenTappedBetweenTwoFrames)
{
    OpenWindow();
    if (!window) return;
    Boot({{"Empty", [](engine::Scene&) {}}});
    Frames(1);
    PushKey(SDL_SCANCODE_UP, true);
    Frames(1);
    EXPECT_TRUE(engine::Input::GetKeyDown(engine::Key::Up));
    EXPECT_TRUE(engine::Input::GetKey(engine::Key::Up));
    Frames(1);
    EXPECT_TRUE(engine::Input::GetKey(engine::Key::Up));
    // The press itself is reported for one frame only, while GetKey stays true as long as the key
    // is held.
    EXPECT_FALSE(engine::Input::GetKeyDown(engine::Key::Up));
    PushKey(SDL_SCANCODE_UP, false);
    Frames(1);
    EXPECT_TRUE(engine::Input::GetKeyUp(engine::Key::Up));
    // Down and up in one poll: the frame still sees the press, the next one the release.
    PushKey(SDL_SCANCODE_SPACE, true);
    PushKey(SDL_SCANCODE_SPACE, false);
    Frames(1);
    // The release from the same poll is held back for a frame. Handled at once, it would cancel
    // the press and a quick tap would be lost.
    EXPECT_TRUE(engine::Input::GetKeyDown(engine::Key::Space));
    Frames(1);
    EXPECT_TRUE(engine::Input::GetKeyUp(engine::Key::Space));
    EXPECT_FALSE(engine::Input::GetKey(engine::Key::Space));
}

TEST_F(GameWindowTest, EscapePausesADriveAndTheDrivingControlsGoAway)
{
    GameManager::Instance().currentLevel = 1;
    GameManager::Instance().gameStatus = GAME_STATUS::GAME_PLAY;
    eng->RequestLoad(eng->IndexOf("GamePlay"));
    Frames(30);
    ASSERT_NE(eng->ActiveScene().FindFirst<engine::VehicleController>(), nullptr) << "the gameplay scene has no vehicle";
    CloseInstructions();
    Frames(2);
    // The gas pedal works with the mouse while driving.
    PushMouse(SDL_MOUSEMOTION, render::DrivingControls::kGas.Center());
    PushMouse(SDL_MOUSEBUTTONDOWN, render::DrivingControls::kGas.Center());
    Frames(2);
    // Checked while the button is still down, because the pedal works only as long as it is held.
    EXPECT_TRUE(engine::VehicleInputs::gas);
    PushMouse(SDL_MOUSEBUTTONUP, render::DrivingControls::kGas.Center());
    Frames(1);
    EXPECT_FALSE(engine::VehicleInputs::gas);

    // Down and up without a frame between them, the quickest tap there is, must still pause the
    // game.
    PushKey(SDL_SCANCODE_ESCAPE, true);
    PushKey(SDL_SCANCODE_ESCAPE, false);
    Frames(30);
    EXPECT_EQ(GameManager::Instance().gameStatus, GAME_STATUS::PAUSE);
    EXPECT_EQ(engine::Time::scale, 0.0f);
    EXPECT_FALSE(engine::VehicleInputs::gas);
    // Paused, the pedal area is just the picture behind the pause panel.
    ClickCanvas(render::DrivingControls::kGas.Center());
    EXPECT_FALSE(engine::VehicleInputs::gas);
}

TEST_F(GameWindowTest, ArrowKeysDriveAndASecondEscapeResumes)
{
    GameManager::Instance().currentLevel = 1;
    GameManager::Instance().gameStatus = GAME_STATUS::GAME_PLAY;
    eng->RequestLoad(eng->IndexOf("GamePlay"));
    Frames(30);
    auto* vehicle = eng->ActiveScene().FindFirst<engine::VehicleController>();
    ASSERT_NE(vehicle, nullptr) << "the gameplay scene has no vehicle";
    CloseInstructions();
    Frames(2);

    PushKey(SDL_SCANCODE_UP, true);
    // Two seconds of game time with the key held, enough to pass 10 km/h from a standstill.
    Frames(120);
    EXPECT_GT(vehicle->speedKmh(), 10.0f) << "holding Up drives the bus forward";
    PushKey(SDL_SCANCODE_UP, false);
    Frames(1);
    EXPECT_FALSE(engine::Input::GetKey(engine::Key::Up));

    engine::SceneObject* pause = eng->ActiveScene().Find("Canvas/Pause");
    ASSERT_NE(pause, nullptr);
    // What must hold after each press. The rows are played in order on the same drive, so the
    // second starts from the pause the first one left.
    struct Press {
        const char* after;
        GAME_STATUS status;
        float timeScale;
        bool panelShown;
    };
    // Escape, then Escape again on the pause panel: each press one step, none lost or doubled.
    for (const Press& p : {Press{"the first Escape", GAME_STATUS::PAUSE, 0.0f, true},
                           Press{"the second Escape", GAME_STATUS::GAME_PLAY, 1.0f, false}}) {
        // The key is held for one frame and the 30 frames after the release give the panel time to
        // come or go. A press that counted twice would already be undone at the checks.
        PushKey(SDL_SCANCODE_ESCAPE, true);
        Frames(1);
        PushKey(SDL_SCANCODE_ESCAPE, false);
        Frames(30);
        EXPECT_EQ(GameManager::Instance().gameStatus, p.status) << p.after;
        EXPECT_EQ(engine::Time::scale, p.timeScale) << p.after;
        EXPECT_EQ(pause->activeInHierarchy(), p.panelShown) << p.after;
    }
}

TEST_F(GameWindowTest, LosingTheFocusPausesADriveOnceAndDoesNothingOnTheMenu)
{
    // Sends what SDL reports when another program comes to the front, without a desktop being
    // needed.
    auto loseFocus = [] {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        SDL_PushEvent(&e);
    };
    loseFocus();
    Frames(10);
    EXPECT_EQ(eng->ActiveScene().name(), "MainMenu");
    EXPECT_EQ(engine::Time::scale, 1.0f) << "nothing to pause on the menu";

    GameManager::Instance().currentLevel = 1;
    GameManager::Instance().gameStatus = GAME_STATUS::GAME_PLAY;
    eng->RequestLoad(eng->IndexOf("GamePlay"));
    Frames(30);
    CloseInstructions();
    Frames(2);
    // The drive must really be running here; otherwise the pause found below would say nothing
    // about the lost focus.
    ASSERT_EQ(GameManager::Instance().gameStatus, GAME_STATUS::GAME_PLAY);
    ASSERT_GT(engine::Time::scale, 0.0f);

    loseFocus();
    Frames(30);
    EXPECT_EQ(GameManager::Instance().gameStatus, GAME_STATUS::PAUSE);
    EXPECT_EQ(engine::Time::scale, 0.0f);
    // Away again while paused: the pause panel covers the button, so it stays paused.
    loseFocus();
    Frames(30);
    EXPECT_EQ(GameManager::Instance().gameStatus, GAME_STATUS::PAUSE);
    engine::SceneObject* pause = eng->ActiveScene().Find("Canvas/Pause");
    ASSERT_NE(pause, nullptr);
    // Two losses of focus must not act as a toggle: the second one would then have closed the
    // panel and let the game run on.
    EXPECT_TRUE(pause->activeInHierarchy());
}

// --- Shaders ---

TEST(ShaderTest, EveryProgramAlsoBuildsAsGlslEs300)
{
    // A plain TEST does not run the fixture's setup, so the driver is chosen here in the same way.
    // The 0 leaves a driver set from outside as it is.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
    // These attributes count only for windows and contexts created after them, so they come before
    // both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_Window* w = SDL_CreateWindow("es", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext ctx = w ? SDL_GL_CreateContext(w) : nullptr;
    // The attributes are shared by the whole process. The profile goes back to core right away,
    // before the check that may skip, so that later tests do not ask for ES.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    if (!ctx) {
        if (w) SDL_DestroyWindow(w);
        GTEST_SKIP() << "no OpenGL ES 3.0 context here: " << SDL_GetError();
    }
    // The scene's programs, with those of the user interface and the particles added, go through
    // the same build.
    std::vector<render::ShaderSource> all = render::SceneRenderer::Shaders();
    all.push_back(render::ImGuiGl::Shader());
    all.push_back(render::ParticleRenderer::Shader());
    for (const render::ShaderSource& source : all) {
        std::string error;
        // Building needs the context made above to be current, which SDL does when it creates one.
        const GLuint program = render::BuildProgram(source, /*es=*/true, error);
        EXPECT_NE(program, 0u) << error;
        if (program) glDeleteProgram(program);
    }
    // The context goes before the window it was made for.
    SDL_GL_DeleteContext(ctx);
    SDL_DestroyWindow(w);
}

// --- Ads ---

TEST_F(UiWindowTest, AShownAdCoversTheScreenAndTakesTheClick)
{
    // The ads keep their state outside the engine, so it is cleared at the start and again at the
    // end for the tests that follow.
    engine::AdsSecondary::ResetForTests();
    // Without a loading time the ad is ready after the two frames below.
    engine::AdsSecondary::Settings().loadSeconds = 0;
    engine::AdsSecondary::CacheInterstitial();
    Frames(2);
    ASSERT_TRUE(engine::AdsSecondary::ShowInterstitial());
    Frames(1);
    const Vector2 lower = CenterOf(*widgets.lower) + Vector2{-60, 0};
    EXPECT_FALSE(Near(PixelAtCanvas(lower), kRed, 40));
    // The red button has a brightness of about 113, so under 80 means that the ad lies over it.
    EXPECT_LT(Brightness(PixelAtCanvas(lower)), 80.0f);  // dark, lit a little when the pointer hovers it
    ClickCanvas(lower);
    EXPECT_EQ(widgets.lowerClicks, 0);
    // One click closes the ad and is used up by it; the button below counted nothing.
    EXPECT_FALSE(engine::AdsSecondary::IsShowing());
    Frames(1);
    ClickCanvas(lower);
    // The same click at the same place now reaches the button, so the earlier miss was the ad's
    // doing.
    EXPECT_EQ(widgets.lowerClicks, 1);
    engine::AdsSecondary::ResetForTests();
}

// --- Gamepad ---

TEST_F(WindowFixture, AGamepadDrivesThroughTheSameKeys)
{
    // An offscreen window never has the focus, and SDL drops pad input of unfocused programs.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    OpenWindow();
    if (!window) return;
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index < 0) GTEST_SKIP() << "no virtual joystick: " << SDL_GetError();
    // The test needs a handle of its own, because the calls that set the virtual axes and buttons
    // take one.
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr);
    Boot({{"Empty", [](engine::Scene&) {}}});
    Frames(2);  // the window opens the pad when SDL reports it
    // Only a joystick with a controller mapping can be read as a gamepad. The device is closed and
    // detached before the skip, or it would still be there in later tests.
    if (!SDL_IsGameController(index)) {
        SDL_JoystickClose(stick);
        SDL_JoystickDetachVirtual(index);
        GTEST_SKIP() << "SDL gives the virtual joystick no controller mapping";
    }
    // Raw axes run from -32768 to 32767, so this is a trigger pulled almost to the end and, below,
    // a stick pushed about nine tenths to the left.
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, -30000);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_B, 1);
    Frames(2);
    EXPECT_TRUE(engine::Input::GetKey(engine::Key::Up));
    EXPECT_TRUE(engine::Input::GetKey(engine::Key::Left));
    EXPECT_TRUE(engine::Input::GetKey(engine::Key::Space));
    // Down was not touched; it shows that the pad sets only the keys that belong to what is moved.
    EXPECT_FALSE(engine::Input::GetKey(engine::Key::Down));
    EXPECT_EQ(window->TiltSource(), "gamepad stick");
    // The stick also feeds the tilt, as a value and not just as a key, and left is negative.
    EXPECT_LT(engine::Input::acceleration().x, -0.3f);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);  // a raw trigger rests at the bottom
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 0);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_B, 0);
    Frames(2);
    EXPECT_FALSE(engine::Input::GetKey(engine::Key::Up));
    EXPECT_FALSE(engine::Input::GetKey(engine::Key::Left));
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
    // The removal reaches the window as an event, so it takes a frame before the tilt can fall
    // back to the mouse.
    Frames(2);
    EXPECT_EQ(window->TiltSource(), "mouse left/right");
}

TEST_F(WindowFixture, AWindowThatKeepsNoFramesSaysSoWhenAskedForAScreenshot)
{
    // keepFrames is not set here, unlike in OpenWindow, and that is the case under test.
    render::WindowSettings s;
    s.vsync = false;
    s.audio = false;
    std::string error;
    window = render::Window::Open(s, error);
    if (!window) GTEST_SKIP() << "no GL window here: " << error;
    Boot({{"Empty", [](engine::Scene&) {}}});
    Frames(1);
    EXPECT_FALSE(window->Screenshot(testing::TempDir() + "/never.png", error));
    // The message must name the setting, so that whoever reads it knows what to switch on.
    EXPECT_NE(error.find("keepFrames"), std::string::npos) << error;
}

// A commit that fails puts "progress not saved" over the window until a retry gets through.
TEST_F(UiWindowTest, AFailingSaveShowsProgressNotSavedUntilItWorksAgain)
{
    if (!window) GTEST_SKIP() << "no OpenGL here";
    std::string pattern = (std::filesystem::temp_directory_path() / "busdrive-notice-XXXXXX").string();
    // mkdtemp writes the real name over the X's, so it needs a buffer it may change, and
    // afterwards pattern holds the folder's path.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    FullDisk disk;
    // Takes the place of the store in memory that Boot opened, since only one on disk can run into
    // a full disk.
    ASSERT_TRUE(engine::Preferences::Open(std::filesystem::path(pattern) / "prefs.sqlite"));
    auto redAtTop = [&] {
        int red = 0;
        // Canvas y grows upwards, so 660 to 716 is a strip just below the top edge, with 140 by 28
        // or 3920 probes. The red buttons would pass the colour test below too, but they end at y
        // 610.
        for (float x = 500; x < 780; x += 2)
            for (float y = 660; y < 716; y += 2) {
                const Rgb p = PixelAtCanvas({x, y});
                red += p.r > 140 && p.g < 70 && p.b < 70;
            }
        return red;
    };
    Frames(1);
    // No red before anything has failed, so whatever is found later comes from the notice.
    EXPECT_EQ(redAtTop(), 0);
    FullDisk::full = true;
    // A changed value gives the next commit something to write; the two frames after it let the
    // commit fail and the notice be drawn.
    engine::Preferences::SetInt("LEVEL", 2);
    Frames(2);
    EXPECT_GT(redAtTop(), 200) << "the notice is drawn";
    FullDisk::full = false;
    // Nothing is set again here: the value from before is still waiting, and the frames bring the
    // retry.
    Frames(2);
    EXPECT_EQ(redAtTop(), 0) << "gone once the retry saved";
    // Closed before the folder is removed, so that no database file in it is still open.
    EXPECT_TRUE(engine::Preferences::Close());
    std::filesystem::remove_all(pattern);
}
