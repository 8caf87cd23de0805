#pragma once
// A minimap: a UI panel (on a UiRect) that shows the roads of a map from above, the followed
// object as an arrow and every live MinimapMarker of its scene as its icon. Any object registers a
// marker by carrying a MinimapMarker; RemoveMarker takes it off the map at once and for good.
//
// The map is north-up and fits worldMin..worldMax (x, z) into the panel. The window draws it; a
// headless run keeps the same data, and the automation dump lists the markers the map would draw.
#include <functional>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/Component.h"
#include "platform/Math.h"

namespace engine {

class SceneObject;

class MinimapMarker : public Component {
public:
    // What the marker stands for, as the dump lists it; the window draws it by its shape.
    std::string icon = "dot";
    enum class Shape { Dot, Ring, Flag, Lettered };
    Shape shape = Shape::Dot;
    char letter = 0;  // Lettered: drawn in a rounded square
    Color color = Color::White();
    // Off the map from now on, whatever happens to the object.
    void RemoveMarker() { removed = true; }
    bool isRemoved() const { return removed; }
    // On the map: not removed, enabled and on an active object.
    bool Shown() const;
    void Describe(nlohmann::ordered_json& out) const override;

private:
    bool removed = false;
};

struct MapSegment {
    Vector2 a, b;  // world x, z
};

class Minimap : public Component {
public:
    std::vector<MapSegment> roads;
    float roadWidth = 12;  // metres, drawn to scale
    Vector2 worldMin{-100, -100}, worldMax{100, 100};
    Color background = Color::Hex(0x1d2b3a, 0.85f);
    Color roadColor = Color::Hex(0x8a97a6);
    Color arrowColor = Color::Hex(0xffffff);
    // The object shown as the arrow (the vehicle being driven); asked every time the map is drawn
    // or described, so a vehicle change shows at once. None: no arrow.
    std::function<SceneObject*()> follow;

    // The markers on the map now, in registration (component) order.
    std::vector<MinimapMarker*> Markers() const;
    // A world point (x, z) in the panel's 0..1 square, north (+z) up; the map keeps its aspect.
    Vector2 ToPanel(const Vector3& world) const;
    void Describe(nlohmann::ordered_json& out) const override;
};

}  // namespace engine
