#pragma once
// The view switch of the drive (key V, the HUD's view button, the pad's shoulder): the follow
// camera, the driver's seat with the dashboard, and a high chase view, in turn.
//
// On the gameplay camera beside SmoothFollowCamera, which it switches off outside the follow
// view. The driver's view sits at the driven bus's child "DriverSeat" and looks along the bus, a
// little down, as a driver watches the road rather than the sky; the eyes ride in the seat
// (SeatRide), so a kerb or a hard stop is felt. The guidance arrow rides over
// the roof, out of a driver's sight, so in that view it floats ahead of the windscreen instead.
#include <string>

#include "gameplay/SeatRide.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/SceneObject.h"

class SmoothFollowCamera;
namespace engine {
class Camera;
}

enum class CameraView { Follow = 0, Driver = 1, Chase = 2 };

class CameraViews : public engine::Behaviour {
public:
    CameraView view = CameraView::Follow;
    float followFieldOfView = 60;
    float driverFieldOfView = 70;
    float chaseDistance = 20;  // behind the bus, metres
    float chaseHeight = 11;    // above it
    float chaseDamping = 3;    // per second, heading and place
    float driverPitchDeg = 6;  // down from the bus's own level
    engine::Handle<engine::SceneObject> dashboard;  // shown in the driver's view only
    engine::Handle<engine::SceneObject> replacedByDashboard;  // the HUD's gauge, hidden while the dashboard shows

    void NextView();
    void SetView(CameraView next);
    static const char* NameOf(CameraView v);

    void OnStart() override;
    void OnDisable() override;
    void OnUpdate() override;
    // Runs after SmoothFollowCamera's (it is added after it), so in its views it has the last word.
    void OnLateUpdate() override;
    void Describe(nlohmann::ordered_json& out) const override;

private:
    void Apply();
    engine::SceneObject* Bus() const;
    // Puts the driven bus's arrow ahead of the windscreen in the driver's view, and back over the
    // roof in the others (or when the bus changes).
    void PlaceArrow(engine::SceneObject* bus);

    engine::Handle<SmoothFollowCamera> follow;
    engine::Handle<engine::Camera> lens;
    engine::Handle<engine::SceneObject> movedArrow;
    engine::Handle<engine::SceneObject> riddenBus;  // the bus the seat ride has followed
    SeatRide ride;
    engine::Vector3 arrowHome, arrowHomeScale;
};
