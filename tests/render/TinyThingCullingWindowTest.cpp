// What is too small on screen to matter is not sent to GL at all: a box's bounding sphere below
// SceneRenderer::kMinPixels across is dropped, one above it is drawn, however far or near.
#include <cmath>

#include "WindowFixture.h"
#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "render/PreviewScene.h"
#include "render/SceneRenderer.h"

namespace {

struct Tiny {
    float size;      // metres, a cube's side
    float distance;  // metres straight ahead of the camera
};

// Pixels across the cube's bounding sphere on the fixture's 720-line window with a 60 degree lens.
float PixelsAcross(const Tiny& s)
{
    const float pixelsPerUnit = 360.0f / std::tan(30.0f * engine::kDeg2Rad);
    return std::sqrt(3.0f) * s.size * pixelsPerUnit / s.distance;
}

}  // namespace

class TinyThingCullingWindowTest : public WindowFixture {};

TEST_F(TinyThingCullingWindowTest, ThingsUnderAPixelAndAHalfAreNotDrawnAndLargerOnesAre)
{
    OpenWindow();
    if (!window) return;
    const Tiny tinies[] = {
        {0.05f, 10},   // a bolt close by: 5 px
        {0.05f, 100},  // the same far off: half a pixel
        {1.0f, 300},   // a box far off: 3.6 px
        {0.2f, 120},   // just above the line
        {0.2f, 160},   // just below it
    };
    for (const Tiny& tiny : tinies) {
        Boot({{"Tiny", [tiny](engine::Scene& s) {
                   engine::SceneObject& box = s.CreateObject("Box");
                   box.transform.localPosition = {0, 0, tiny.distance};
                   preview::Mesh(box, engine::Primitive::Box, {tiny.size, tiny.size, tiny.size},
                                 engine::Color::Hex(0xd2453c));
                   engine::SceneObject& cam = s.CreateObject("Main Camera");
                   cam.tag = "MainCamera";
                   cam.AddComponent<engine::Camera>();
               }}});
        Frames(2);
        const float pixels = PixelsAcross(tiny);
        const bool shouldDraw = pixels >= render::SceneRenderer::kMinPixels;
        ASSERT_GT(std::abs(pixels - render::SceneRenderer::kMinPixels), 0.1f) << "a case too close to the line to tell";
        EXPECT_EQ(window->lastDrawStats().instances, shouldDraw ? 1 : 0)
            << tiny.size << " m at " << tiny.distance << " m, " << pixels << " px across";
    }
}
