// F11 on a real X server with no window manager (plain xvfb-run): SDL takes its fullscreen request
// as granted and reports the display's size, but nothing resizes the X window. The frame must follow
// the window the X server really shows, so an edge-anchored control stays inside it, in and out of
// fullscreen.
#include <stdlib.h>

#include <vector>

#include "WindowFixture.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "render/NativeWindow.h"
#include "scenes/UiBuilder.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using engine::Color;
using engine::Vector2;

namespace {

constexpr Color kWash = Color::Hex(0x1b3a57);
constexpr Color kCorner = Color::Hex(0xd2453c);

void BuildCorner(engine::Scene& scene)
{
    using namespace ui_build;
    SceneObject& canvas = MakeCanvas(scene);
    MakeWash(canvas, "Wash", kWash);
    // Like the HUD's pause button: held to the top right corner at any window shape.
    MakeImage(canvas, "Corner", {-10, -10}, {120, 80}, kCorner, kTopRight);
}

struct Shown {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    Rgb At(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height) return {-1, -1, -1};
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

// What the X server shows of the window: not our framebuffer, whose size is our own idea.
Shown ShownByX(SDL_Window* window)
{
    Shown shown;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return shown;
    Display* display = info.info.x11.display;
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, info.info.x11.window, &attributes);
    XImage* image = XGetImage(display, info.info.x11.window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) return shown;
    shown.width = attributes.width;
    shown.height = attributes.height;
    shown.pixels.reserve(static_cast<size_t>(shown.width) * static_cast<size_t>(shown.height));
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            shown.pixels.push_back({static_cast<int>((p & image->red_mask) >> 16), static_cast<int>((p & image->green_mask) >> 8),
                                    static_cast<int>(p & image->blue_mask)});
        }
    XDestroyImage(image);
    return shown;
}

void PushF11()
{
    for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = SDL_SCANCODE_F11;
        e.key.keysym.sym = SDLK_F11;
        SDL_PushEvent(&e);
    }
}

}  // namespace

class FullscreenWindowTest : public WindowFixture {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (the suite runs this under xvfb-run)";
        OpenWindow(1280, 720);
        if (!window) return;
        if (!render::NativeWindowSize(window->sdlWindow())) GTEST_SKIP() << "SDL is not on X11 here";
        if (render::WindowManagerRunning(window->sdlWindow())) GTEST_SKIP() << "a window manager runs on this display";
        Boot({{"Corner", BuildCorner}});
        Frames(2);
    }

    // The frame is as big as the X window, and the corner control is drawn inside the X window's
    // top right corner, not past its edge.
    void ExpectTheFrameFillsTheWindow(const char* when)
    {
        const auto real = render::NativeWindowSize(window->sdlWindow());
        ASSERT_TRUE(real);
        EXPECT_EQ(window->width(), real->width) << when;
        EXPECT_EQ(window->height(), real->height) << when;
        const Shown shown = ShownByX(window->sdlWindow());
        ASSERT_EQ(shown.width, real->width) << when;
        const float scale = window->mapping().scale;
        // 10 canvas units in from each edge, plus a few units into the control.
        const int inset = static_cast<int>(scale * 20);
        EXPECT_TRUE(Near(shown.At(shown.width - inset, inset), kCorner, 16)) << when << ": no corner control at the top right";
        EXPECT_TRUE(Near(shown.At(shown.width / 2, shown.height / 2), kWash, 16)) << when;
    }
};

TEST_F(FullscreenWindowTest, F11WithNoWindowManagerKeepsTheFrameInsideTheWindow)
{
    ExpectTheFrameFillsTheWindow("windowed");

    PushF11();
    Frames(3);
    EXPECT_TRUE(window->fullscreen());
    ExpectTheFrameFillsTheWindow("fullscreen");
    SDL_Rect display{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0);
    EXPECT_EQ(window->width(), display.w) << "F11 covers the display even with nobody to ask";

    PushF11();
    Frames(3);
    EXPECT_FALSE(window->fullscreen());
    ExpectTheFrameFillsTheWindow("windowed again");
    EXPECT_EQ(window->width(), 1280);
    EXPECT_EQ(window->height(), 720);
}
