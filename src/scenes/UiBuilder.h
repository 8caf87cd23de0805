#pragma once
// A small builder API for UI content: scene builders describe panels, labels and buttons in code.
// Positions are offsets from the anchor point of the parent rect on the 1280x720 canvas (+y up).
#include <functional>
#include <string>

#include "platform/Color.h"
#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/Input.h"
#include "platform/Ui.h"

namespace ui_build {

using engine::Color;
using engine::SceneObject;
using engine::Vector2;

constexpr Vector2 kCenter{0.5f, 0.5f};
constexpr Vector2 kTop{0.5f, 1.0f};
constexpr Vector2 kBottom{0.5f, 0.0f};
constexpr Vector2 kTopLeft{0.0f, 1.0f};
constexpr Vector2 kTopRight{1.0f, 1.0f};
constexpr Vector2 kBottomLeft{0.0f, 0.0f};
constexpr Vector2 kBottomRight{1.0f, 0.0f};
constexpr Vector2 kLeft{0.0f, 0.5f};
constexpr Vector2 kRight{1.0f, 0.5f};

// The top middle of the window is the ad banner's once the player has accepted ads (640x100 on the
// reference canvas): screen titles sit under it, or beside it in a bar that holds it whole.
constexpr float kUnderBannerY = -112;  // a top-anchored title's offset that clears the banner
constexpr float kBannerBarHeight = 100;

// Palette shared by every screen so the game looks like one game.
namespace palette {
constexpr Color kPanel = Color::Hex(0x1d2b3a, 0.92f);
constexpr Color kDim = Color(0, 0, 0, 0.55f);
constexpr Color kCard = Color::Hex(0x1d2b3a);  // a dialog's card over a menu: nothing behind shows through
constexpr Color kPrimary = Color::Hex(0xf2a922);
constexpr Color kSecondary = Color::Hex(0x2f80c8);
constexpr Color kDanger = Color::Hex(0xd2453c);
constexpr Color kGood = Color::Hex(0x3fae5a);
constexpr Color kText = Color::Hex(0xffffff);
constexpr Color kMuted = Color::Hex(0x9fb3c8);
constexpr Color kStar = Color::Hex(0xffd23f);
}  // namespace palette

// A root object with a Canvas and a full-canvas rect.
SceneObject& MakeCanvas(engine::Scene& scene, std::string name = "Canvas");
// An empty rect (a group) under parent.
SceneObject& MakeRect(SceneObject& parent, std::string name, Vector2 position, Vector2 size, Vector2 anchor = kCenter);
// A group that fills its parent.
SceneObject& MakeFill(SceneObject& parent, std::string name);
// Full-screen washes and edge bars follow the window's shape, not the reference canvas's.
void FillParent(SceneObject& o);
void SpanParentWidth(SceneObject& o);
// A rect with an Image.
engine::Image& MakeImage(SceneObject& parent, std::string name, Vector2 position, Vector2 size, Color color,
                         Vector2 anchor = kCenter, engine::Image::Shape shape = engine::Image::Shape::Rectangle,
                         std::string sprite = {});
// A HUD meter's dark plate (its first child), so its label reads over sky and pavement alike; it
// takes no pointer.
engine::Image& MakeMeterBacking(SceneObject& meter);
// A full-screen wash or background that follows the window's shape.
engine::Image& MakeWash(SceneObject& parent, std::string name, Color color);
engine::Text& MakeText(SceneObject& parent, std::string name, std::string text, Vector2 position, Vector2 size,
                       float fontSize = 28, Color color = palette::kText, Vector2 anchor = kCenter,
                       engine::Text::Align align = engine::Text::Align::Center);
// A button: an Image and a Button on the object, its caption in a child "Text" (none when empty).
engine::Button& MakeButton(SceneObject& parent, std::string name, std::string caption, Vector2 position,
                           Vector2 size, Color color, std::function<void()> onClick, Vector2 anchor = kCenter,
                           std::string sprite = {});

// A keyboard shortcut for a button: the key presses it as a click at its centre would.
engine::Button& BindKey(engine::Button& button, engine::Key key);

// A listener that calls a handler of a behaviour through a handle: nothing once the behaviour is gone.
template <class T>
std::function<void()> Bind(const engine::Handle<T>& target, void (T::*method)())
{
    return [target, method] {
        if (T* t = target.Get()) (t->*method)();
    };
}
template <class T>
std::function<void(bool)> Bind(const engine::Handle<T>& target, void (T::*method)(bool))
{
    return [target, method](bool on) {
        if (T* t = target.Get()) (t->*method)(on);
    };
}

}  // namespace ui_build
