#pragma once
// The game's behaviour on every drivable vehicle, beside the vehicle controller: registers the
// vehicle as the one being driven and reacts to what it drives into (pickup point, passengers,
// destination, hurdles), and owns the two closing sequences, level complete and game over.
#include <vector>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"

namespace engine {
class Collider;
class RigidBody;
class VehicleController;
}  // namespace engine
class LookAtBehaviour;

class Player : public engine::Behaviour {
public:
    engine::Handle<engine::SceneObject> FollowdObject;  // child "FollowedObject", the camera's point
    engine::Handle<LookAtBehaviour> Arrow;               // on the child "Arrow"
    engine::Handle<engine::VehicleController> CarController;
    bool IsReadyToDrop = false;
    engine::Handle<engine::RigidBody> ThisRigidBody;
    std::vector<engine::Handle<engine::SceneObject>> Doors;  // children of "Doors", in child order
    int Lives = 0;
    bool isReadyToCrash = true;
    int passengers = 0;                       // sent walking at the pickup point
    engine::Handle<engine::Slider> damageSlider;  // the HUD's damage meter, set by the scene

    static constexpr int kHurdlesToFail = 20;

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    void OnUpdate() override;

    engine::Routine CompleteLevel();
    engine::Routine GameOver();
    void MakeReadyToCrash() { isReadyToCrash = true; }

    // The stars for a mission finished with remainingTime of levelTime left: 3 above half the
    // time, 2 above 40 %, else 1 (both strict).
    static int StarsFor(float remainingTime, float levelTime);

private:
    void LookUpParts();
    void React(engine::Collider& other);
    void Board(engine::SceneObject& passenger);

    // The bus is several colliders (body, wheels) and each one that meets a trigger reports it:
    // only the first of them to enter a volume counts as the vehicle entering it.
    struct Overlap {
        engine::Handle<engine::Collider> other;
        int colliders = 0;
    };
    std::vector<Overlap> overlaps;
    // Passengers who reached the bus while its doors were shut; they step in once they open.
    std::vector<engine::Handle<engine::SceneObject>> atDoor;
};
