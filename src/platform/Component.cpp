/*
 * Keeps a component's enabled state in step with its lifecycle hooks and forwards routines and
 * timed calls to its owner's scene. Those forwards dereference owner, so the component must be
 * attached to an object first. Messages are matched by name against the component's own handler
 * list.
 */
#include "platform/Component.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/Scene.h"
#include "platform/SceneObject.h"

namespace engine {

Transform& Component::transform() const { return owner->transform; }
Scene& Component::scene() const { return owner->scene(); }

bool Component::isActiveAndEnabled() const { return enabled_ && owner && owner->activeInHierarchy(); }

void Component::SetEnabled(bool value)
{
    if (enabled_ == value) return;
    enabled_ = value;
    // The flag is stored even when no hook may run yet. owner is tested before scene(), which
    // dereferences it.
    if (!owner || !owner->activeInHierarchy() || scene().IsBuilding()) return;
    if (value && !enabledCalled) {
        // Each flag changes before its hook runs, so a hook that calls SetEnabled again sees the
        // current state and cannot trigger OnCreate twice.
        if (!created) {
            created = true;
            OnCreate();
        }
        enabledCalled = true;
        OnEnable();
        scene().QueueStart(*this);
    } else if (!value && enabledCalled) {
        enabledCalled = false;
        OnDisable();
    }
}

std::string Component::TypeName() const
{
    const char* mangled = typeid(*this).name();
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, hence std::free; if it fails, the mangled name is
    // used.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    std::string full = status == 0 && demangled ? demangled.get() : mangled;
    const auto cut = full.rfind("::");
    return cut == std::string::npos ? full : full.substr(cut + 2);
}

RoutineHandle Component::StartRoutine(Routine routine) { return scene().StartRoutine(std::move(routine), *owner, this); }

void Component::StopAllRoutines() { scene().StopRoutinesStartedBy(*this); }

void Component::Schedule(std::string name, float delaySeconds, std::function<void()> fn)
{
    scene().Schedule(*this, std::move(name), delaySeconds, 0, std::move(fn));
}

void Component::ScheduleRepeating(std::string name, float delaySeconds, float periodSeconds, std::function<void()> fn)
{
    // Schedule passes period 0 for its single call, so a period of zero or less becomes 0.0001 s
    // here.
    scene().Schedule(*this, std::move(name), delaySeconds, periodSeconds > 0 ? periodSeconds : 1e-4, std::move(fn));
}

void Component::CancelScheduled(std::string_view name) { scene().CancelScheduled(*this, name); }
void Component::CancelScheduled() { scene().CancelScheduled(*this, {}); }
bool Component::IsScheduled(std::string_view name) const { return scene().IsScheduled(*this, name); }

bool Component::ReceiveMessage(std::string_view name, const MessageArg& arg)
{
    bool any = false;
    // Indexing against a fresh size() survives a push_back that reallocates; a handler added under
    // the same name meanwhile is called too.
    for (size_t i = 0; i < handlers.size(); ++i) {
        if (handlers[i].name != name) continue;
        auto fn = handlers[i].fn;  // the handler may register more handlers
        fn(*this, arg);
        any = true;
    }
    return any;
}

}  // namespace engine
