#include "ui/BasicTransformation.h"

#include "platform/SceneObject.h"
#include "platform/Time.h"

void BasicTransformation::OnUpdate()
{
    engine::Transform& t = transform();
    engine::Vector3 axis;
    switch (direction) {
    case DIRECTION::FORWARD: axis = t.forward(); break;
    case DIRECTION::RIGHT: axis = t.right(); break;
    case DIRECTION::UP: axis = t.up(); break;
    }
    // The world-space axis is applied in the object's own space, as the scenes were tuned with:
    // for an object turned away from the world axes it moves along a mixed direction.
    const engine::Vector3 v = axis * (engine::Time::delta * speed);
    if (type == TRANSFORMATION_TYPE::ROTATION) t.Rotate(v, engine::Space::Self);
    else t.Translate(v, engine::Space::Self);
}
