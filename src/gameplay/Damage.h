#pragma once
// The damage bar of a vehicle: knocks against scenery tagged "CollideWithObject" fill it by a fixed
// step; once it is full every further knock sets two fires burning, one at what was hit and one
// where the vehicle stands. A full bar ends nothing: the hurdle meter is what ends a mission.
//
// Every knock goes through Contact(), whoever noticed it: the vehicle's own trigger volume (a
// little larger than its body) calls it on trigger enter, and other impact code can call it with
// the object it hit, so a bus's knocks are counted in one place and by one rule.
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"

namespace engine {
class Collider;
}

class Damage : public engine::Behaviour {
public:
    engine::Handle<engine::Image> damgeBarBG;  // the bar's background (art only)
    engine::Handle<engine::Image> damgeBar;
    engine::Handle<engine::SceneObject> fireOnDamage;  // template copied on knocks with a full bar
    float collisionValue = 0.03f;
    bool onTimeOnly = false;

    static constexpr const char* kKnockTag = "CollideWithObject";
    static constexpr float kCollisionValue = 0.03f;

    void OnStart() override;
    void OnTriggerEnter(engine::Collider& other) override;
    // One knock against other: counted only when other is tagged "CollideWithObject". True when it
    // counted (filled the bar or, with the bar full, started two fires).
    bool Contact(engine::SceneObject& other);
};
