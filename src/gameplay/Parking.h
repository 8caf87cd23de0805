#pragma once
// A parking bay: two marks on the ground, one for a front-left wheel and one for a rear-right
// wheel. While the vehicle (tag "Player") is inside the bay's trigger volume the bay shows a circle;
// while both marked wheels stand on their marks (either way round) the circle fills, and when it
// is full the bay's minimap marker goes. Nothing of a mission's success depends on a bay.
//
// One fill series at a time: a new alignment cancels whatever series this bay still has scheduled
// before it schedules its own, and leaving the bay cancels it too, so losing and regaining the
// marks never fills faster than 0.02 per 0.05 s.
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"

namespace engine {
class Collider;
}
class GameLogic;

class Parking : public engine::Behaviour {
public:
    engine::Handle<engine::Collider> parkingFL;
    engine::Handle<engine::Collider> parkingRR;
    engine::Handle<engine::SceneObject> WheelFLCollider;
    engine::Handle<engine::SceneObject> WheelRR2Collider;
    engine::Handle<GameLogic> gameLogic;
    engine::Handle<engine::SceneObject> miniMapItemObj;
    engine::Handle<engine::SceneObject> parkingParent;
    engine::Handle<engine::Image> parkingCircle;
    bool isparked = false;
    bool oneTimeOnly = false;
    bool wheelBouned = false;

    static constexpr float kWheelLookupDelay = 2.0f;
    static constexpr float kFillDelay = 1.0f;
    static constexpr float kFillPeriod = 0.05f;
    static constexpr float kFillStep = 0.02f;

    void OnStart() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    void GetVehicleWheels();
    void LoadingParking();
    void INIT();
    // No game code calls these: the parked sequence a bay could ask for.
    void ParkedAnimation(engine::SceneObject& currentPlayer);
    void ParkedSuccessfully(bool) {}

    // Whether both marked wheels stand on their marks, front-first or rear-first.
    bool WheelsAligned() const;
};

class GameLogic : public engine::Behaviour {
public:
    void PlayAnimationOnTruckParked();
    engine::Routine PlayAnimationAndGameWin();
};
