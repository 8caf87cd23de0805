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

struct Speck {
    float size;      // metres, a cube's side
    float distance;  // metres straight ahead of the camera
};

// Pixels across the cube's bounding sphere on the fixture's 720-line window with a 60 degree lens.
float PixelsAcross(const Speck& s)
{
    const float pixelsPerUnit = 360.0f / std::tan(30.0f * engine::kDeg2Rad);
    return std::sqrt(3.0f) * s.size * pixelsPerUnit / s.distance;
}

}  // namespace

class SpeckCullingWindowTest : public WindowFixture {};

TEST_F(SpeckCullingWindowTest, ThingsUnderAPixelAndAHalfAreNotDrawnAndLargerOnesAre)
{
    OpenWindow();
    if (!window) return;
    const Speck specks[] = {
        {0.05f, 10},   // a bolt close by: 5 px
        {0.05f, 100},  // the same far off: half a pixel
        {1.0f, 300},   // a box far off: 3.6 px
        {0.2f, 120},   // just above the line
        {0.2f, 160},   // just below it
    };
    for (const Speck& speck : specks) {
        Boot({{"Speck", [speck](engine::Scene& s) {
                   engine::SceneObject& box = s.CreateObject("Box");
                   box.transform.localPosition = {0, 0, speck.distance};
                   preview::Mesh(box, engine::Primitive::Box, {speck.size, speck.size, speck.size},
                                 engine::Color::Hex(0xd2453c));
                   engine::SceneObject& cam = s.CreateObject("Main Camera");
                   cam.tag = "MainCamera";
                   cam.AddComponent<engine::Camera>();
               }}});
        Frames(2);
        const float pixels = PixelsAcross(speck);
        const bool shouldDraw = pixels >= render::SceneRenderer::kMinPixels;
        ASSERT_GT(std::abs(pixels - render::SceneRenderer::kMinPixels), 0.1f) << "a case too close to the line to tell";
        EXPECT_EQ(window->lastDrawStats().instances, shouldDraw ? 1 : 0)
            << speck.size << " m at " << speck.distance << " m, " << pixels << " px across";
    }
}
