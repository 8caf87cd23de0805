// Text written in the world (signs, destination boards) as the window draws it: readable from in
// front, hidden from behind and behind walls, fitted to its width.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "WindowFixture.h"
#include "platform/Rendering.h"
#include "render/PreviewScene.h"
#include "render/WorldText.h"

using engine::Color;
using engine::Quaternion;
using engine::SceneObject;

namespace {
const Color kGround = Color::Hex(0x404040);
const Color kInk = Color::Hex(0xff2020);
const Color kPanel = Color::Hex(0x20ff20);

engine::TextMesh& Line(engine::Scene& s, const std::string& name, const engine::Vector3& at, float headingDeg,
                       const std::string& words)
{
    SceneObject& o = s.CreateObject(name);
    o.transform.SetPositionAndRotation(at, Quaternion::Euler(0, headingDeg, 0));
    auto& t = o.AddComponent<engine::TextMesh>();
    t.text = words;
    t.height = 0.8f;
    t.color = kInk;
    return t;
}
}  // namespace

class WorldTextWindowTest : public WindowFixture {
protected:
    engine::TextMesh* fitted = nullptr;

    // The camera at z = -6 looks along +Z at a row of lines 12 m ahead: one facing it, one turned
    // away, one behind a wall, one squeezed into a metre on a panel.
    void BuildRow()
    {
        Boot({{"Signs", [&](engine::Scene& s) {
                   SceneObject& ground = s.CreateObject("Ground");
                   preview::Mesh(ground, engine::Primitive::Plane, {60, 1, 60}, kGround);
                   Line(s, "Facing", {-3, 2, 6}, 180, "STOP");
                   Line(s, "Away", {3, 2, 6}, 0, "STOP");
                   Line(s, "Hidden", {0, 5, 9}, 180, "STOP");
                   SceneObject& wall = s.CreateObject("Wall");
                   wall.transform.localPosition = {0, 5, 7};
                   preview::Mesh(wall, engine::Primitive::Box, {3, 2, 0.2f}, Color::Hex(0x3050a0));
                   fitted = &Line(s, "Fitted", {0, 0.7f, 6}, 180, "A LONG LINE OF WORDS");
                   fitted->maxWidth = 1.0f;
                   fitted->background = kPanel;
                   SceneObject& cam = s.CreateObject("Main Camera");
                   cam.tag = "MainCamera";
                   cam.transform.localPosition = {0, 2, -6};
                   cam.AddComponent<engine::Camera>();
               }}});
        Frames(2);
    }
    int InkNear(const glm::vec3& at, int half = 60)
    {
        const glm::vec2 p = ProjectToPixels(window->gather(), at, window->width(), window->height());
        int n = 0;
        for (int dx = -half; dx <= half; dx += 2)
            for (int dy = -half / 2; dy <= half / 2; dy += 2)
                if (Near(PixelAt(static_cast<int>(p.x) + dx, static_cast<int>(p.y) + dy), kInk, 40)) ++n;
        return n;
    }
};

TEST_F(WorldTextWindowTest, ReadsFromTheFrontOnlyAndNotThroughWalls)
{
    OpenWindow();
    if (!window) return;
    BuildRow();
    EXPECT_GT(InkNear({-3, 2, 6}), 40) << "the line facing the camera is not drawn";
    EXPECT_EQ(InkNear({3, 2, 6}), 0) << "a line seen from behind is drawn (mirrored)";
    EXPECT_EQ(InkNear({0, 5, 9}, 30), 0) << "a line behind a wall shows through it";
}

TEST_F(WorldTextWindowTest, LinesReadLeftToRightAndFitTheirWidth)
{
    OpenWindow();
    if (!window) return;
    BuildRow();
    render::WorldText text;
    std::string error;
    ASSERT_TRUE(text.Init(false, error)) << error;
    ASSERT_EQ(text.Build(window->gather(), window->height()), 3) << "facing, hidden (depth decides) and fitted";
    const auto& v = text.vertices();
    ASSERT_EQ(v.size() % 4, 0u);

    // The fitted line is the last one built: its panel first, then its glyphs.
    const size_t glyphs = std::string("ALONGLINEOFWORDS").size();
    ASSERT_GE(v.size(), (glyphs + 1) * 4);
    const size_t panel = v.size() - (glyphs + 1) * 4;
    float left = 1e9f, right = -1e9f;
    for (size_t i = panel; i < panel + 4; ++i) {
        left = std::min(left, v[i].x);
        right = std::max(right, v[i].x);
    }
    EXPECT_NEAR(right - left, fitted->maxWidth + 2 * fitted->padding, 0.02f);
    EXPECT_NEAR(0.5f * (left + right), 0.0f, 0.02f) << "centred on its object";

    // First glyph on the reader's left: the camera looks along +Z, so its left is -X.
    auto centreX = [&](size_t quad) { return 0.25f * (v[quad * 4].x + v[quad * 4 + 1].x + v[quad * 4 + 2].x + v[quad * 4 + 3].x); };
    const size_t firstGlyph = panel / 4 + 1, lastGlyph = v.size() / 4 - 1;
    EXPECT_LT(centreX(firstGlyph), centreX(lastGlyph));

    // Panel and words on screen: green round red, inside the metre it was given.
    const glm::vec2 mid = ProjectToPixels(window->gather(), {0, 0.7f, 6}, window->width(), window->height());
    int panelPixels = 0;
    for (int dx = -60; dx <= 60; dx += 2)
        if (Near(PixelAt(static_cast<int>(mid.x) + dx, static_cast<int>(mid.y)), kPanel, 40)) ++panelPixels;
    EXPECT_GT(panelPixels, 5);
}
