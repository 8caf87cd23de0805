#pragma once
// Turns or moves an object at a constant rate along one of its own axes, every frame, in scaled
// time (a frozen game holds it still).
#include "platform/Component.h"

enum class TRANSFORMATION_TYPE { ROTATION = 0, TRANSLATION = 1 };
enum class DIRECTION { FORWARD = 0, RIGHT = 1, UP = 2 };

class BasicTransformation : public engine::Behaviour {
public:
    TRANSFORMATION_TYPE type = TRANSFORMATION_TYPE::TRANSLATION;
    DIRECTION direction = DIRECTION::FORWARD;
    float speed = 1.0f;

    void OnUpdate() override;
};
