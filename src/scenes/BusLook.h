#pragma once
// A bus's look, built in code from its record: body and livery, windscreen and side windows, the
// destination board, lamps, wheel arches, mirrors and door leaves, and the driver's seat the
// driver's view sits at. Each bus number has its own style.
namespace engine {
class Scene;
class SceneObject;
struct VehicleSettings;
}  // namespace engine

// body: the bus's "Body" child; root: the bus. Adds "Lamps" (with "HeadL", "HeadR", "TailL",
// "TailR", "IndicatorFL", "IndicatorFR", "IndicatorRL", "IndicatorRR", "Beams") and "DriverSeat"
// under root.
void BuildBusLook(engine::Scene& scene, engine::SceneObject& root, engine::SceneObject& body,
                   const engine::VehicleSettings& s, int number);
// The leaves of one door under its door object, sliding apart while its Animator's "IsOpen" is on.
void BuildDoorLeaves(engine::Scene& scene, engine::SceneObject& door, const engine::VehicleSettings& s);
