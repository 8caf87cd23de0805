/*
 * Aims again on every update, so the arrow stays right while the vehicle moves and turns.
 */
#include "gameplay/LookAtBehaviour.h"

#include "platform/Transform.h"

void LookAtBehaviour::OnUpdate()
{
    if (engine::SceneObject* target = Target.Get())
        transform().LookAt(target->transform.position(), engine::Vector3::Up());
}
