/*
 * Turns knocks against tagged scenery into bar fill and, once the bar is full, into cloned fires.
 * The bar image's own fill amount is the running damage count, so without a bar no knock counts.
 */
#include "gameplay/Damage.h"

#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Scene.h"

void Damage::OnStart()
{
    collisionValue = kCollisionValue;
    if (engine::Image* bar = damgeBar.Get()) bar->SetFillAmount(0.0f);
}

void Damage::OnTriggerEnter(engine::Collider& other) { Contact(other.object()); }

bool Damage::Contact(engine::SceneObject& other)
{
    if (!other.CompareTag(kKnockTag)) return false;
    engine::Image* bar = damgeBar.Get();
    if (!bar) return false;
    // From empty, 33 knocks of 0.03 give about 0.99 and the 34th fills the bar; fires start with
    // the 35th.
    if (bar->fillAmount() < 1.0f) {
        bar->SetFillAmount(bar->fillAmount() + collisionValue);
        engine::Log::Info("damage bar");
        return true;
    }
    engine::Log::Info(other.name);
    if (engine::SceneObject* fire = fireOnDamage.Get()) {
        engine::Scene& s = scene();
        // The template waits inactive in the scene, so it never burns itself; its copies do.
        s.Clone(*fire, other.transform.position(), other.transform.rotation())->SetActive(true);
        s.Clone(*fire, transform().position(), transform().rotation())->SetActive(true);
    }
    if (!onTimeOnly) onTimeOnly = true;
    return true;
}
