/*
 * Steps a linear amount toward 1 or 0 as the bool asks and derives the pose from the rest pose
 * that OnCreate stored, so rounding never adds up across frames.
 */
#include "platform/AnimatedPart.h"

#include <nlohmann/json.hpp>

#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "platform/Transform.h"

namespace engine {

void AnimatedPart::OnCreate()
{
    restPosition = transform().localPosition;
    restRotation = transform().localRotation;
    for (Transform* t = &transform(); t && !animator.Get(); t = t->parent())
        animator = t->object().GetComponent<Animator>();
}

void AnimatedPart::OnUpdate()
{
    const Animator* a = animator.Get();
    const float wanted = a && a->GetBool(parameter) ? 1.0f : 0.0f;
    if (amount == wanted) return;
    // With seconds at 0.6, a 0.06 s frame moves amount by 0.1; zero or negative seconds allows the
    // full range in one step.
    amount = Mathf::MoveTowards(amount, wanted, seconds > 0 ? Time::delta / seconds : 1.0f);
    // Smoothstep: a leaf starts and stops gently instead of snapping to speed.
    const float eased = amount * amount * (3 - 2 * amount);
    transform().localPosition = restPosition + openOffset * eased;
    transform().localRotation = restRotation * Quaternion::Euler(openEulerDeg * eased);
}

void AnimatedPart::Describe(nlohmann::ordered_json& out) const { out["openAmount"] = amount; }

}  // namespace engine
