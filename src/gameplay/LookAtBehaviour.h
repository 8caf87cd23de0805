#pragma once
// The guidance arrow above the vehicle: faces whatever the mission points it at.
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/SceneObject.h"

class LookAtBehaviour : public engine::Behaviour {
public:
    // The point to face (the pickup point, then the destination). A removed target leaves the
    // arrow where it last pointed.
    engine::Handle<engine::SceneObject> Target;

    void OnUpdate() override;
};
