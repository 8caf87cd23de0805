// See-through things are blended farthest first, whatever order the scene holds them in: each one
// then tints what lies behind it, and the nearest colour is the strongest where they overlap.
#include "WindowFixture.h"
#include "render/PreviewScene.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"

using engine::Color;

class BlendOrderWindowTest : public WindowFixture {};

TEST_F(BlendOrderWindowTest, TheNearerOfTwoSeeThroughPanesTintsMost)
{
    OpenWindow();
    if (!window) return;
    // Both orders of the hierarchy: the picture must not change with it.
    for (bool nearFirst : {true, false}) {
        Boot({{"Panes", [nearFirst](engine::Scene& s) {
                   auto pane = [&](const char* name, float z, Color c) {
                       engine::SceneObject& o = s.CreateObject(name);
                       o.transform.localPosition = {0, 0, z};
                       c.a = 0.5f;
                       preview::Mesh(o, engine::Primitive::Box, {4, 4, 0.1f}, c).unlit = true;
                   };
                   if (nearFirst) pane("Near", 6, Color::Hex(0xff0000));
                   pane("Far", 9, Color::Hex(0x0000ff));
                   if (!nearFirst) pane("Near", 6, Color::Hex(0xff0000));
                   engine::SceneObject& cam = s.CreateObject("Main Camera");
                   cam.tag = "MainCamera";
                   cam.AddComponent<engine::Camera>().background = Color::Hex(0x000000);
               }}});
        Frames(2);
        const Rgb p = PixelAt(window->width() / 2, window->height() / 2);
        // Far then near over black: red 0.5, blue 0.25; the other way round the two swap.
        EXPECT_NEAR(p.r, 128, 12) << "near first in the scene: " << nearFirst;
        EXPECT_NEAR(p.b, 64, 12) << "near first in the scene: " << nearFirst;
    }
}
