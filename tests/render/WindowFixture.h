#pragma once
// A real window on a real GL context for the render tests: SDL's offscreen driver (EGL, no display
// server) unless a display is there (xvfb-run), vsync off, no audio device. Tests skip cleanly
// where no GL context can be made.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Preferences.h"
#include "platform/Time.h"
#include "platform/Ui.h"
#include "platform/Vehicle.h"
#include "render/Window.h"

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// Window pixels (top left origin) of a world point as the gathered camera sees it.
inline glm::vec2 ProjectToPixels(const render::SceneGather& g, const glm::vec3& world, int width, int height)
{
    const glm::vec4 clip = g.projection * g.view * glm::vec4(world, 1.0f);
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * static_cast<float>(width), (0.5f - ndc.y * 0.5f) * static_cast<float>(height)};
}

class WindowFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }

    void OpenWindow(int width = 1280, int height = 720)
    {
        render::WindowSettings s;
        s.width = width;
        s.height = height;
        s.vsync = false;
        s.audio = false;
        s.keepFrames = true;
        std::string error;
        window = render::Window::Open(s, error);
        if (!window) GTEST_SKIP() << "no GL window here: " << error;
    }

    void Boot(std::vector<engine::SceneEntry> list, int first = 0)
    {
        engine::Preferences::OpenInMemory();
        engine::Input::Reset();
        engine::Time::Reset();
        engine::VehicleInputs::Reset();
        eng = std::make_unique<engine::Engine>(std::move(list));
        if (window) window->Attach(*eng);
        ASSERT_TRUE(eng->Start(first));
    }

    void TearDown() override
    {
        if (window) window->Detach();
        eng.reset();
        window.reset();
        engine::VehicleInputs::Reset();
    }

    void Frames(int n, float seconds = 1.0f / 60.0f)
    {
        for (int i = 0; i < n; ++i) eng->Step(seconds);
        stale = true;
    }

    // The pixel at a canvas point of the last frame.
    Rgb PixelAtCanvas(const engine::Vector2& canvas)
    {
        const engine::Vector2 px = window->mapping().ToWindow(canvas);
        return PixelAt(static_cast<int>(px.x), static_cast<int>(px.y));
    }
    Rgb PixelAt(int x, int y)
    {
        // One read-back per drawn frame: probing pixel by pixel must not read the whole frame each time.
        if (stale) {
            pixels = window->ReadPixels(w, h);
            stale = false;
        }
        if (x < 0 || y < 0 || x >= w || y >= h || pixels.empty()) return {-1, -1, -1};
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    static bool Near(const Rgb& p, const engine::Color& c, int tolerance = 12)
    {
        return std::abs(p.r - static_cast<int>(c.r * 255 + 0.5f)) <= tolerance &&
               std::abs(p.g - static_cast<int>(c.g * 255 + 0.5f)) <= tolerance &&
               std::abs(p.b - static_cast<int>(c.b * 255 + 0.5f)) <= tolerance;
    }

    // A left click as SDL delivers it, at a canvas point: button down, a frame, button up, a frame.
    void ClickCanvas(const engine::Vector2& canvas) { ClickCanvas(canvas, canvas); }
    void ClickCanvas(const engine::Vector2& downAt, const engine::Vector2& upAt)
    {
        PushMouse(SDL_MOUSEMOTION, downAt);
        PushMouse(SDL_MOUSEBUTTONDOWN, downAt);
        Frames(1);
        PushMouse(SDL_MOUSEMOTION, upAt);
        PushMouse(SDL_MOUSEBUTTONUP, upAt);
        Frames(1);
    }
    void PushMouse(Uint32 type, const engine::Vector2& canvas)
    {
        const engine::Vector2 p = window->CanvasToPoints(canvas);
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = SDL_GetWindowID(window->sdlWindow());
            e.motion.x = static_cast<int>(p.x);
            e.motion.y = static_cast<int>(p.y);
        } else {
            e.button.windowID = SDL_GetWindowID(window->sdlWindow());
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = static_cast<int>(p.x);
            e.button.y = static_cast<int>(p.y);
        }
        SDL_PushEvent(&e);
    }

    std::unique_ptr<render::Window> window;
    std::unique_ptr<engine::Engine> eng;
    std::vector<unsigned char> pixels;
    int w = 0, h = 0;
    bool stale = true;
};
