#include "gameplay/CameraViews.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/GameManager.h"
#include "gameplay/LookAtBehaviour.h"
#include "gameplay/Player.h"
#include "gameplay/SmoothFollowCamera.h"
#include "platform/Input.h"
#include "platform/Math.h"
#include "platform/Rendering.h"
#include "platform/Time.h"
#include "platform/Transform.h"

using engine::Quaternion;
using engine::Vector3;

namespace {
// The chase view looks at a point this high over the bus's origin: the roof, not the wheels.
constexpr float kChaseLookHeight = 2.0f;
// In the driver's view the arrow floats this far ahead of the driver's eyes, a little above them:
// over the road's vanishing point, under the windscreen's top, small enough to hide no traffic.
constexpr float kArrowAheadMetres = 4.5f;
constexpr float kArrowAboveEyeMetres = 0.3f;
constexpr float kArrowScale = 0.45f;
// Seen from the seat, an arrow lying flat is a thin line: it is tipped up to face the driver.
constexpr float kArrowTiltDeg = 55;
}  // namespace

const char* CameraViews::NameOf(CameraView v)
{
    switch (v) {
    case CameraView::Driver: return "Driver";
    case CameraView::Chase: return "Chase";
    default: return "Follow";
    }
}

void CameraViews::OnStart()
{
    follow = object().GetComponent<SmoothFollowCamera>();
    lens = object().GetComponent<engine::Camera>();
    Apply();
}

void CameraViews::OnDisable() { PlaceArrow(nullptr); }

void CameraViews::PlaceArrow(engine::SceneObject* bus)
{
    engine::Transform* arrow = bus && view == CameraView::Driver ? bus->transform.Find("Arrow") : nullptr;
    if (movedArrow.Get() == (arrow ? &arrow->object() : nullptr)) return;
    if (engine::SceneObject* old = movedArrow.Get()) {
        old->transform.localPosition = arrowHome;
        old->transform.localScale = arrowHomeScale;
    }
    movedArrow.Reset();
    if (!arrow) return;
    arrowHome = arrow->localPosition;
    arrowHomeScale = arrow->localScale;
    movedArrow = &arrow->object();
    const engine::Transform* seat = bus->transform.Find("DriverSeat");
    const Vector3 eye = seat ? seat->localPosition.get() : Vector3(0, 2, 0);
    arrow->localPosition = eye + Vector3(0, kArrowAboveEyeMetres, kArrowAheadMetres);
    arrow->localScale = arrowHomeScale * kArrowScale;
}

void CameraViews::NextView() { SetView(static_cast<CameraView>((static_cast<int>(view) + 1) % 3)); }

void CameraViews::SetView(CameraView next)
{
    view = next;
    Apply();
}

void CameraViews::Apply()
{
    ride.Reset();
    if (SmoothFollowCamera* f = follow.Get()) f->SetEnabled(view == CameraView::Follow);
    if (engine::Camera* c = lens.Get())
        c->fieldOfView = view == CameraView::Driver ? driverFieldOfView : followFieldOfView;
    if (engine::SceneObject* d = dashboard.Get()) d->SetActive(view == CameraView::Driver);
    // The dashboard reads the speed and gear too, where the gauge sits: two would overlap.
    if (engine::SceneObject* g = replacedByDashboard.Get()) g->SetActive(view != CameraView::Driver);
}

engine::SceneObject* CameraViews::Bus() const
{
    Player* player = GameManager::player.Get();
    return player ? &player->object() : nullptr;
}

void CameraViews::OnUpdate()
{
    if (engine::Input::GetKeyDown(engine::Key::V)) NextView();
}

void CameraViews::OnLateUpdate()
{
    engine::SceneObject* bus = Bus();
    PlaceArrow(bus);
    if (!bus || view == CameraView::Follow) return;
    const engine::Transform& t = bus->transform;
    if (view == CameraView::Driver) {
        // The arrow turned to its target this frame (OnUpdate); tipped up from that, so no frame
        // adds to the last one's tilt.
        if (engine::SceneObject* arrow = movedArrow.Get())
            if (const auto* look = arrow->GetComponent<LookAtBehaviour>(); look && look->Target.Get()) {
                Vector3 at = look->Target->transform.position();
                at.y = arrow->transform.position().y;
                arrow->transform.LookAt(at, Vector3::Up());
                arrow->transform.SetRotation(arrow->transform.rotation() * Quaternion::Euler(-kArrowTiltDeg, 0, 0));
            }
        const engine::Transform* seat = t.Find("DriverSeat");
        if (riddenBus.Get() != bus) {
            riddenBus = bus;
            ride.Reset();
        }
        const SeatPose eyes =
            ride.Step(seat ? seat->position() : t.position() + Vector3(0, 2, 0), t.rotation(), engine::Time::delta);
        transform().SetPositionAndRotation(eyes.position, eyes.rotation * Quaternion::Euler(driverPitchDeg, 0, 0));
        return;
    }
    // High behind the bus, easing only its heading so the town turns smoothly under it.
    const float dt = engine::Time::delta;
    const float heading =
        engine::Mathf::LerpAngle(transform().eulerAngles().y, t.eulerAngles().y, chaseDamping * dt);
    const Vector3 target = t.position();
    Vector3 placed = target - (Quaternion::Euler(0, heading, 0) * Vector3::Forward()) * chaseDistance;
    placed.y = target.y + chaseHeight;
    transform().SetPosition(placed);
    transform().LookAt(target + Vector3(0, kChaseLookHeight, 0), Vector3::Up());
}

void CameraViews::Describe(nlohmann::ordered_json& out) const
{
    out["view"] = NameOf(view);
    out["seatTravel"] = ride.travel();
    out["seatThrowDeg"] = std::max(std::abs(ride.extraPitchDeg()), std::abs(ride.extraRollDeg()));
}
