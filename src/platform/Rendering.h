#pragma once
// What scene builders put on objects so the window front end can draw them. Data only: headless
// runs carry these components and never look at them.
#include <string>

#include "platform/Color.h"
#include "platform/Component.h"
#include "platform/Math.h"

namespace engine {

// Every primitive fills the unit cube [-0.5, 0.5]^3 of its mesh space before size scales it:
// Box a unit cube; Cylinder, Capsule and Cone stand along +Y (Cone's tip up); Sphere a unit-diameter
// ball; Plane a 1x1 quad at y = 0 facing +Y, seen from above only. A capsule keeps round caps
// whatever its size: the caps take the width, the straight part the rest of the height.
// Texture coordinates: top and bottom faces and planes run u along +X and v along +Z; side faces run
// v up (+Y) and u along the face; cylinder and cone sides wrap u once around. textureTiling repeats.
enum class Primitive { Box, Cylinder, Sphere, Capsule, Plane, Cone };

class MeshRenderer : public Component {
public:
    Primitive primitive = Primitive::Box;
    Color color = Color::White();
    Vector3 size = Vector3::One();      // mesh extents in the object's local space (on top of its scale)
    Vector3 offset = Vector3::Zero();   // mesh centre in the object's local space
    std::string texture;                // a texture made in code by name ("road", "grass", ...); empty: none
    Vector2 textureTiling{1, 1};
    bool castShadows = true;
    bool unlit = false;  // flat colour, no light, shadow or fog (markers, the guidance arrow)
};

// Swings a limb (a passenger's leg or arm) about its object's own origin while the nearest Animator
// at or above it in the hierarchy has the bool `parameter` on. Builders place the limb object at the
// hip or shoulder and offset its mesh downwards, so the swing turns it about the joint.
class LimbSwing : public Component {
public:
    Vector3 axis = Vector3::Right();  // local axis of the joint
    float amplitudeDeg = 30;          // swing either way from the rest pose
    float phase = 0;                  // degrees along the cycle: 180 swings opposite to 0
    float cyclesPerSecond = 1.6f;     // in scaled game time, so a paused game freezes mid-step
    std::string parameter = "IsWalk";
};

// Words written on something in the world: a stop's name on its sign, a destination board. One line,
// centred on the object's origin, upright along its +Y and facing along its forward (+Z): read from
// in front, not drawn from behind (the board it is painted on shows there). Drawn unlit, like paint
// that glows a little, so a board reads in the shade too.
class TextMesh : public Component {
public:
    std::string text;
    float height = 0.3f;    // metres: the font's line height
    float maxWidth = 0;     // metres; a longer line is drawn smaller to fit; 0: no limit
    Color color = Color::White();
    bool bold = true;
    Color background = Color::Hex(0x000000, 0);  // a panel behind the line; alpha 0: none
    float padding = 0.05f;                       // metres of panel round the line
    void Describe(nlohmann::ordered_json& out) const override;
};

// The scene's view. The front end draws with the first active camera tagged "MainCamera".
class Camera : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000;
    Color background = Color::Hex(0x87b8e8);
};

// Sun, ambient light, fog and sky of a scene; the front end uses the first active one.
class Environment : public Component {
public:
    Vector3 sunDirection{-0.4f, -1.0f, 0.3f};  // direction the light travels
    Color sunColor = Color::Hex(0xfff4e0);
    float sunIntensity = 1.0f;
    Color ambient = Color::Hex(0x6a7a8c);
    Color sky = Color::Hex(0x87b8e8);
    Color fogColor = Color::Hex(0xb0c8dc);
    float fogStart = 120;
    float fogEnd = 450;
    bool shadows = true;
};

// Below this sun intensity a scene is night: lamps and headlights are on by default, and the front
// end leans on the scene's lights instead of the sun.
constexpr float kNightSunIntensity = 0.35f;
inline bool IsNight(const Environment& environment) { return environment.sunIntensity < kNightSunIntensity; }

enum class LightType { Point, Spot };

// A lamp that lights the meshes around it: a street light, a headlight. The front end shades each
// lit mesh with the sun plus the few lights that reach it most; no shadows from these. A spot
// shines along its object's forward (+Z). Light fades smoothly to nothing at `range` metres.
class Light : public Component {
public:
    LightType type = LightType::Point;
    Color color = Color::White();
    float intensity = 1;
    float range = 12;
    float spotAngleDeg = 45;  // full cone angle; the edge softens over its outer fifth
};

class SceneObject;

// Whether an object is drawn: an enabled MeshRenderer on it or on one of its direct children. Static
// scenery keeps one collider on a group object while each piece under it keeps its own drawing, so a
// ray that hits the group's collider has hit something drawn.
bool HasRenderer(const SceneObject& object);

}  // namespace engine
