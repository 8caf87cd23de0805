#pragma once
// A node of the scene: name, tag, own active flag, a Transform and the components it owns.
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/Component.h"
#include "platform/Transform.h"

namespace engine {

class Scene;

class SceneObject : public Object {
public:
    SceneObject(Scene& scene, std::string name);
    ~SceneObject() override;
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    std::string name;
    std::string tag = "Untagged";
    Transform transform{*this};

    Scene& scene() const { return *scene_; }
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // True when this object and all its ancestors are set active, even before a scene's creation
    // pass has reached it (lookups made from creation steps must see the objects still to come).
    bool IsActiveChain() const;
    // Activation runs OnCreate (first time) and OnEnable at once, inside the call; deactivation
    // runs OnDisable and stops the routines and scheduled calls that run on the object.
    void SetActive(bool value);
    bool CompareTag(std::string_view t) const { return tag == t; }
    bool IsDestroyed() const { return destroyed; }
    std::string Path() const;  // "Canvas/MainMenu/PlayButton"

    template <class T, class... Args>
    T& AddComponent(Args&&... args)
    {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        ref.hooks = FrameHooksOf<T>();
        if constexpr (std::is_copy_constructible_v<T>)
            cloners.push_back([](const Component& c) -> std::unique_ptr<Component> {
                return std::make_unique<T>(static_cast<const T&>(c));
            });
        else
            cloners.push_back(nullptr);
        Attach(std::move(component));
        return ref;
    }

    // The answer for each type asked is kept until a component comes or goes: game code asks the
    // bus for its parts every frame, and a type test of each of its components costs more than
    // the rest of many of those calls. A component marked for removal is looked past, as before.
    template <class T>
    T* GetComponent() const
    {
        const std::type_info& type = typeid(T);
        if (remembering)
            for (Lookup& l : lookups)
                if (l.type == &type) {
                    if (!l.component || !l.component->pendingDestroy) return static_cast<T*>(l.typed);
                    l.type = nullptr;  // that one is going: ask again
                    break;
                }
        for (const auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->pendingDestroy) {
                Remember(type, c.get(), t);
                return t;
            }
        Remember(type, nullptr, nullptr);
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const
    {
        std::vector<T*> out;
        for (const auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->pendingDestroy) out.push_back(t);
        return out;
    }
    // Depth first, this object first; inactive objects only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const
    {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* child : transform.Children())
            if (T* t = child->object().template GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const
    {
        if (!includeInactive && !activeInHierarchy_) return;
        for (T* t : GetComponents<T>()) out.push_back(t);
        for (Transform* child : transform.Children())
            child->object().template GetComponentsInChildren<T>(out, includeInactive);
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }

    // Calls every handler registered under name on this object's components; none is fine.
    bool SendMessage(std::string_view message, const MessageArg& arg = {});

private:
    friend class Scene;
    friend class Transform;
    friend class Component;
    void Attach(std::unique_ptr<Component> component);
    struct Lookup {
        const std::type_info* type;  // none: a free slot
        Component* component;
        void* typed;  // the same component as that type
    };
    void Remember(const std::type_info& type, Component* component, void* typed) const;
    void Forget() const { lookups.clear(); }
    void OnParentChanged();
    void RefreshActive(bool parentActive);

    Scene* scene_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyed = false;
    bool kept = false;
    // Declared before components, so that it outlives them: their destructors may still ask.
    mutable std::vector<Lookup> lookups;
    bool remembering = true;  // off while the object goes
    std::vector<std::unique_ptr<Component>> components;
    std::vector<std::unique_ptr<Component> (*)(const Component&)> cloners;
};

}  // namespace engine
