#pragma once
// What scene builders put on objects so the window front end can draw them. Data only: headless
// runs carry these components and never look at them.
#include <string>

#include "platform/Color.h"
#include "platform/Component.h"
#include "platform/Math.h"

namespace engine {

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
    bool unlit = false;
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

}  // namespace engine
