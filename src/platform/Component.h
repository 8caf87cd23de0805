#pragma once
// Components live on scene objects. Every hook is optional; the engine calls them in the frame
// order of Engine.cpp. Behaviour is what the game derives from.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/Routine.h"

namespace engine {

class SceneObject;
class Scene;
class Transform;
class Collider;

using MessageArg = std::variant<std::monostate, int, float, std::string, Vector3>;

class Component : public Object {
public:
    Component() = default;
    // A copy (Clone of a template) is a new, not yet created component with the same settings.
    Component(const Component& other)
        : Object(other), enabled_(other.enabled_), hooks(other.hooks), handlers(other.handlers)
    {
    }
    Component& operator=(const Component&) = delete;
    ~Component() override = default;

    SceneObject& object() const { return *owner; }
    Transform& transform() const;
    Scene& scene() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool isActiveAndEnabled() const;

    // --- Lifecycle hooks ---
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void OnUpdate() {}
    virtual void OnLateUpdate() {}
    virtual void OnFixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnGui() {}

    // Values an automation dump shows for this component (widgets fill it in).
    virtual void Describe(nlohmann::ordered_json&) const {}
    // The class name without namespace, as the automation dump prints it.
    std::string TypeName() const;

    // --- Routines and scheduled calls (all run on this component's object) ---
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& handle) { handle.Stop(); }
    void StopAllRoutines();  // those started through this component
    void Schedule(std::string name, float delaySeconds, std::function<void()> fn);
    void ScheduleRepeating(std::string name, float delaySeconds, float periodSeconds, std::function<void()> fn);
    void CancelScheduled(std::string_view name);
    void CancelScheduled();
    bool IsScheduled(std::string_view name) const;

    // --- Messages by name: SceneObject::SendMessage calls every handler registered under it ---
    // Handlers are member functions, so a cloned component answers on itself, not on its original.
    template <class T>
    void OnMessage(std::string name, void (T::*fn)())
    {
        handlers.push_back({std::move(name), [fn](Component& self, const MessageArg&) { (static_cast<T&>(self).*fn)(); }});
    }
    template <class T, class A>
    void OnMessage(std::string name, void (T::*fn)(A))
    {
        using Arg = std::remove_cvref_t<A>;
        handlers.push_back({std::move(name), [fn](Component& self, const MessageArg& arg) {
                                if (const Arg* value = std::get_if<Arg>(&arg)) (static_cast<T&>(self).*fn)(*value);
                                else (static_cast<T&>(self).*fn)(Arg{});
                            }});
    }
    bool ReceiveMessage(std::string_view name, const MessageArg& arg);

private:
    friend class SceneObject;
    friend class Scene;
    SceneObject* owner = nullptr;
    bool enabled_ = true;
    bool created = false;
    bool started = false;
    bool enabledCalled = false;  // OnEnable ran and OnDisable has not yet
    bool pendingDestroy = false;
    // Which per-frame hooks the concrete type overrides; a scene calls only those. All, unless
    // AddComponent knew the type.
    std::uint8_t hooks = 0xFF;
    struct MessageHandler {
        std::string name;
        std::function<void(Component&, const MessageArg&)> fn;
    };
    std::vector<MessageHandler> handlers;
};

class Behaviour : public Component {};

enum FrameHook : std::uint8_t { kHookUpdate = 1, kHookLateUpdate = 2, kHookFixedUpdate = 4, kHookGui = 8 };

// A hook inherited untouched from Component names Component's member; an override names the
// type's own. An override we cannot see (not public) counts as present.
#define BUSDRIVE_OVERRIDES(T, hook) \
    [] { \
        if constexpr (requires { &T::hook; }) return !std::is_same_v<decltype(&T::hook), void (Component::*)()>; \
        else return true; \
    }()

template <class T>
constexpr std::uint8_t FrameHooksOf()
{
    return static_cast<std::uint8_t>((BUSDRIVE_OVERRIDES(T, OnUpdate) ? kHookUpdate : 0) |
                                     (BUSDRIVE_OVERRIDES(T, OnLateUpdate) ? kHookLateUpdate : 0) |
                                     (BUSDRIVE_OVERRIDES(T, OnFixedUpdate) ? kHookFixedUpdate : 0) |
                                     (BUSDRIVE_OVERRIDES(T, OnGui) ? kHookGui : 0));
}
#undef BUSDRIVE_OVERRIDES

}  // namespace engine
