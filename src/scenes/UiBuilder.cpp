/*
 * Builds UI objects by layering small helpers: MakeRect creates the object and places it,
 * MakeImage and MakeText add one visual to such a rect, and MakeButton combines them. Each returns
 * a reference to what it made, so callers set further fields afterwards. Nothing is kept here
 * between calls.
 */
#include "scenes/UiBuilder.h"

#include "platform/KeyShortcut.h"

namespace ui_build {

SceneObject& MakeCanvas(engine::Scene& scene, std::string name)
{
    SceneObject& canvas = scene.CreateObject(std::move(name));
    canvas.AddComponent<engine::Canvas>();
    auto& rect = canvas.AddComponent<engine::UiRect>();
    rect.stretch = true;
    rect.size = {0, 0};
    return canvas;
}

SceneObject& MakeRect(SceneObject& parent, std::string name, Vector2 position, Vector2 size, Vector2 anchor)
{
    SceneObject& o = parent.scene().CreateObject(std::move(name), &parent);
    auto& rect = o.AddComponent<engine::UiRect>();
    rect.anchor = anchor;
    rect.size = size;
    // Anchored at an edge, the rect sits inside it rather than centred on it.
    rect.pivot = anchor;
    // The offset goes on the transform and the anchor on the rect. With kTopRight and {-10, -10},
    // the rect's top right corner sits 10 units in from both parent edges.
    o.transform.localPosition = {position.x, position.y, 0};
    return o;
}

// The object must already have a UiRect. Its size is zeroed along with the stretch, replacing
// whatever size it was made with.
void FillParent(SceneObject& o)
{
    auto* rect = o.GetComponent<engine::UiRect>();
    rect->stretch = true;
    rect->size = {0, 0};
}

// Only the width follows the parent; the height and the vertical placement stay as set.
void SpanParentWidth(SceneObject& o)
{
    auto* rect = o.GetComponent<engine::UiRect>();
    rect->stretchWidth = true;
    rect->size.x = 0;
}

SceneObject& MakeFill(SceneObject& parent, std::string name)
{
    SceneObject& o = parent.scene().CreateObject(std::move(name), &parent);
    auto& rect = o.AddComponent<engine::UiRect>();
    rect.stretch = true;
    rect.size = {0, 0};
    return o;
}

engine::Image& MakeImage(SceneObject& parent, std::string name, Vector2 position, Vector2 size, Color color,
                         Vector2 anchor, engine::Image::Shape shape, std::string sprite)
{
    SceneObject& o = MakeRect(parent, std::move(name), position, size, anchor);
    auto& image = o.AddComponent<engine::Image>();
    image.color = color;
    image.shape = shape;
    image.sprite = std::move(sprite);
    // A sprite passed with the default shape becomes an icon, while an explicitly chosen shape
    // such as RoundedRectangle is kept.
    if (!image.sprite.empty() && shape == engine::Image::Shape::Rectangle) image.shape = engine::Image::Shape::Icon;
    return image;
}

engine::Image& MakeMeterBacking(SceneObject& meter)
{
    // Read once, so resizing the meter later does not resize its plate.
    const Vector2 size = meter.GetComponent<engine::UiRect>()->size;
    // The 4 unit shift offsets half of the extra width, so all 8 units go to the right: a meter
    // 100 wide spans -50 to 50 and its plate -50 to 58. The height grows by 6 above and 6 below.
    engine::Image& plate = MakeImage(meter, "Backing", {4, 0}, {size.x + 8, size.y + 12}, palette::kPanel, kCenter,
                                     engine::Image::Shape::RoundedRectangle);
    plate.raycastTarget = false;
    return plate;
}

engine::Image& MakeWash(SceneObject& parent, std::string name, Color color)
{
    // The zero size is a placeholder, since FillParent sets the stretch next.
    engine::Image& image = MakeImage(parent, std::move(name), {0, 0}, {0, 0}, color);
    FillParent(image.object());
    return image;
}

engine::Text& MakeText(SceneObject& parent, std::string name, std::string text, Vector2 position, Vector2 size,
                       float fontSize, Color color, Vector2 anchor, engine::Text::Align align)
{
    SceneObject& o = MakeRect(parent, std::move(name), position, size, anchor);
    auto& label = o.AddComponent<engine::Text>();
    label.text = std::move(text);
    label.fontSize = fontSize;
    label.color = color;
    label.align = align;
    return label;
}

engine::Button& MakeButton(SceneObject& parent, std::string name, std::string caption, Vector2 position,
                           Vector2 size, Color color, std::function<void()> onClick, Vector2 anchor, std::string sprite)
{
    SceneObject& o = MakeRect(parent, std::move(name), position, size, anchor);
    auto& image = o.AddComponent<engine::Image>();
    image.color = color;
    image.shape = engine::Image::Shape::RoundedRectangle;
    auto& button = o.AddComponent<engine::Button>();
    // An empty function is not registered, so a button can be made without an action and given
    // listeners later.
    if (onClick) button.AddListener(std::move(onClick));
    if (!sprite.empty())
        MakeImage(o, "Icon", {0, 0}, {size.y * 0.6f, size.y * 0.6f}, palette::kText, kCenter,
                  engine::Image::Shape::Icon, std::move(sprite));
    if (!caption.empty()) {
        // Text scales with the button's height up to a cap: a height of 60 gives 27, while 80
        // would give 36 and is held at 34.
        auto& label = MakeText(o, "Text", std::move(caption), {0, 0}, size, std::min(34.0f, size.y * 0.45f));
        label.bold = true;
    }
    return button;
}

// Returns the same button, so the call can wrap MakeButton directly.
engine::Button& BindKey(engine::Button& button, engine::Key key)
{
    button.object().AddComponent<engine::KeyShortcut>().key = key;
    return button;
}

}  // namespace ui_build
