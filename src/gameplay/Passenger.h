#pragma once
// A person waiting at a level's pickup point. Waits in place until the bus arrives, then walks on
// the navmesh to the bus door nearest to it, round the bus's body rather than through it; the bus
// removes it when they touch.
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Navigation.h"
#include "platform/Routine.h"

enum class AI_STATE { IDLE = 0, WALK = 1 };

class Passenger : public engine::Behaviour {
public:
    AI_STATE CurrentState = AI_STATE::IDLE;
    float speed = 10;        // the agent's speed while walking to the bus
    bool isWalking = false;  // play the walk animation from the start (standing still)
    engine::Handle<engine::Animator> ThisAnimator;
    engine::Handle<engine::NavAgent> ThisAgent;
    engine::Handle<engine::AudioSource> doorSound;  // the door's sigh as they step in

    void OnCreate() override;
    void OnStart() override;
    // The walk to the bus. The vehicle starts it on its own object when it reaches the pickup
    // point, so a vehicle change in the next frame cancels it.
    engine::Routine State_Walk();
    static constexpr float kWaypointReach = 0.4f;  // metres: close enough to a waypoint to head for the next

    // Steps into the bus (the bus removes them right after): the door sighs.
    void Board();

private:
    float RouteClearance() const;
};
