/*
 * Picks one horizontal movement per update and turns the model by it, or by the idle spin when it
 * is zero.
 */
#include "garage/TouchRotation.h"

#include "platform/Input.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"

// The idle spin is fixed: it does not follow speed.
constexpr float kIdleDegreesPerSecond = 10.0f;

void TouchRotation::OnUpdate()
{
    // While a finger is down the mouse is ignored, so a finger held still gives 0 and the idle
    // spin goes on.
    const float movement = engine::Input::touchCount() > 0 ? engine::Input::GetTouch(0).deltaPosition.x
                                                           : engine::Input::GetMouseAxisX();
    engine::Transform& t = transform();
    if (movement == 0.0f) t.Rotate(t.up() * (kIdleDegreesPerSecond * engine::Time::delta), engine::Space::Self);
    else t.Rotate(-t.up() * (engine::Time::delta * movement * speed), engine::Space::Self);
}
