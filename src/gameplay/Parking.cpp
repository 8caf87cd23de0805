/*
 * The trigger callbacks drive the bay: entering shows the marks, staying tests the wheels and
 * starts the fill series, and leaving resets the display. LoadingParking is the tick of that
 * series. Two flags link them: oneTimeOnly says that a series was started for the present
 * alignment, and wheelBouned lets its ticks count. No alignment is possible until GetVehicleWheels
 * has found the wheels, two seconds after the start.
 */
#include "gameplay/Parking.h"

#include "platform/Log.h"
#include "platform/Minimap.h"
#include "platform/Physics.h"
#include "platform/Scene.h"

namespace {
// Scheduling and cancelling find the series by this name, so they must use the same one.
constexpr const char* kFillSeries = "LoadingParking";

const engine::Collider* ColliderOf(const engine::Handle<engine::SceneObject>& wheel)
{
    const engine::SceneObject* o = wheel.Get();
    return o ? o->GetComponent<engine::Collider>() : nullptr;
}
// Compares bounding boxes, not exact shapes; a missing collider meets nothing.
bool Meet(const engine::Collider* a, const engine::Collider* b) { return a && b && a->bounds().Intersects(b->bounds()); }
}  // namespace

void Parking::OnStart()
{
    INIT();
    Schedule("GetVehicleWheels", kWheelLookupDelay, [this] { GetVehicleWheels(); });
}

void Parking::INIT()
{
    if (engine::Image* circle = parkingCircle.Get()) circle->SetFillAmount(0.0f);
    if (engine::SceneObject* group = parkingParent.Get()) group->SetActive(false);
}

void Parking::GetVehicleWheels()
{
    // Once only: a vehicle changed later keeps being measured by the wheels found now.
    WheelFLCollider = scene().FindWithTag("WheelFLCollider");
    WheelRR2Collider = scene().FindWithTag("WheelRR2Collider");
}

void Parking::OnTriggerEnter(engine::Collider& other)
{
    if (!other.object().CompareTag("Player")) return;
    if (engine::SceneObject* group = parkingParent.Get()) group->SetActive(true);
    engine::Log::Info("On Trigger Enter");
}

bool Parking::WheelsAligned() const
{
    const engine::Collider* fl = ColliderOf(WheelFLCollider);
    const engine::Collider* rr = ColliderOf(WheelRR2Collider);
    const engine::Collider* markFL = parkingFL.Get();
    const engine::Collider* markRR = parkingRR.Get();
    // Each mark needs a different wheel, so one wheel touching both marks is not enough.
    return (Meet(markFL, fl) && Meet(markRR, rr)) || (Meet(markFL, rr) && Meet(markRR, fl));
}

void Parking::OnTriggerStay(engine::Collider& other)
{
    if (!other.object().CompareTag("Player")) return;
    engine::Log::Info("On Trigger Stay");
    isparked = true;
    if (WheelsAligned()) {
        wheelBouned = true;
        // This callback repeats while the vehicle is inside. Without the flag each call would
        // restart the series, and its one-second delay would not run out.
        if (!oneTimeOnly) {
            oneTimeOnly = true;
            CancelScheduled(kFillSeries);
            ScheduleRepeating(kFillSeries, kFillDelay, kFillPeriod, [this] { LoadingParking(); });
        }
    } else {
        // The scheduled series is left running, but its ticks do nothing while wheelBouned is
        // false. The circle keeps its fill, and a new alignment restarts the series with its
        // delay.
        oneTimeOnly = false;
        wheelBouned = false;
    }
}

void Parking::OnTriggerExit(engine::Collider& other)
{
    if (!other.object().CompareTag("Player")) return;
    if (engine::SceneObject* group = parkingParent.Get()) group->SetActive(false);
    if (engine::Image* circle = parkingCircle.Get()) circle->SetFillAmount(0.0f);
    isparked = false;
    oneTimeOnly = false;
    CancelScheduled(kFillSeries);
}

void Parking::LoadingParking()
{
    if (!wheelBouned) return;
    engine::Image* circle = parkingCircle.Get();
    // From empty, about 50 steps of 0.02 fill the circle in roughly 2.5 seconds after the delay.
    // The tick that finds it full goes on to the marker, as does the first tick when there is no
    // circle.
    if (circle && circle->fillAmount() < 1.0f) {
        circle->SetFillAmount(circle->fillAmount() + kFillStep);
        return;
    }
    if (engine::SceneObject* item = miniMapItemObj.Get())
        if (auto* marker = item->GetComponent<engine::MinimapMarker>()) marker->RemoveMarker();
    // oneTimeOnly stays set, so the finished series does not start again until the wheels leave
    // the marks or the vehicle leaves the bay.
    CancelScheduled(kFillSeries);
    engine::Log::Info("Enter in parking......");
}

void Parking::ParkedAnimation(engine::SceneObject& currentPlayer)
{
    if (auto* body = currentPlayer.GetComponent<engine::RigidBody>()) body->SetKinematic(true);
    if (auto* volume = object().GetComponent<engine::BoxCollider>()) volume->SetEnabled(false);
    if (GameLogic* logic = gameLogic.Get()) logic->PlayAnimationOnTruckParked();
}

void GameLogic::PlayAnimationOnTruckParked()
{
    engine::Log::Info("Enter in Play Animation Truck");
    StartRoutine(PlayAnimationAndGameWin());
}

engine::Routine GameLogic::PlayAnimationAndGameWin() { co_await engine::WaitSeconds{2.0f}; }
