/*
 * Keeps an object's active state, its components' callbacks and its remembered lookups in step.
 * SetActive and OnParentChanged pass the parent's state to RefreshActive, which runs the callbacks
 * and then goes down into the children. Attach gives a component added to an active object the
 * same callbacks at once. While the scene is building, these paths only record structure and
 * flags.
 */
#include "platform/SceneObject.h"

#include <cassert>

#include "platform/Scene.h"

namespace engine {

SceneObject::SceneObject(Scene& scene, std::string objectName) : name(std::move(objectName)), scene_(&scene) {}

// Component destructors run after this body and may still call GetComponent; with remembering off,
// no pointer to a dying component is kept.
SceneObject::~SceneObject()
{
    remembering = false;
    Forget();
}

// A null component records that the object has none of this type. The 25th distinct type clears
// the other 24 and is then the lone entry.
void SceneObject::Remember(const std::type_info& type, Component* component, void* typed) const
{
    if (!remembering) return;
    constexpr size_t kMostRemembered = 24;  // an object asked for more types than this starts over
    for (Lookup& l : lookups)
        if (l.type == &type || !l.type) {
            l = {&type, component, typed};
            return;
        }
    if (lookups.size() >= kMostRemembered) lookups.clear();
    lookups.push_back({&type, component, typed});
}

std::string SceneObject::Path() const
{
    std::string path = name;
    for (Transform* p = transform.parent(); p; p = p->parent()) path = p->object().name + "/" + path;
    return path;
}

bool SceneObject::IsActiveChain() const
{
    for (const SceneObject* o = this; o; o = o->transform.parent() ? &o->transform.parent()->object() : nullptr)
        if (!o->activeSelf_ || o->destroyed) return false;
    return true;
}

void SceneObject::SetActive(bool value)
{
    if (activeSelf_ == value) return;
    activeSelf_ = value;
    if (scene_->IsBuilding() || destroyed) return;
    Transform* p = transform.parent();
    // A root has no parent to hold it back, so it counts as having an active one.
    RefreshActive(p ? p->object().activeInHierarchy_ : true);
}

void SceneObject::OnParentChanged()
{
    if (scene_->IsBuilding() || destroyed) return;
    Transform* p = transform.parent();
    RefreshActive(p ? p->object().activeInHierarchy_ : true);
}

void SceneObject::RefreshActive(bool parentActive)
{
    const bool now = parentActive && activeSelf_ && !destroyed;
    if (now == activeInHierarchy_) return;
    // Set before the callbacks, so that a callback calling SetActive(false) re-enters here, sees a
    // change and turns the object off; the loops below then stop on the flag.
    activeInHierarchy_ = now;
    // Callbacks may add components or change flags; walk by index and re-check as we go.
    if (now) {
        // Creation gets its own pass so that an OnEnable finds its sibling components already
        // through OnCreate.
        for (size_t i = 0; i < components.size() && activeInHierarchy_; ++i) {
            Component& c = *components[i];
            if (!c.created && !c.pendingDestroy) {
                c.created = true;
                c.OnCreate();
            }
        }
        for (size_t i = 0; i < components.size() && activeInHierarchy_; ++i) {
            Component& c = *components[i];
            if (c.enabled_ && !c.enabledCalled && !c.pendingDestroy) {
                c.enabledCalled = true;
                c.OnEnable();
                scene_->QueueStart(c);
            }
        }
    } else {
        for (size_t i = 0; i < components.size(); ++i) {
            Component& c = *components[i];
            if (c.enabledCalled) {
                c.enabledCalled = false;
                c.OnDisable();
            }
        }
        scene_->StopRoutinesOn(*this);
    }
    // Children follow this object's state as it stands after the callbacks.
    const std::vector<Transform*> kids = transform.Children();
    for (Transform* child : kids) child->object().RefreshActive(activeInHierarchy_);
}

void SceneObject::Attach(std::unique_ptr<Component> component)
{
    Component& c = *component;
    c.owner = this;
    // A remembered "none" for this type would otherwise hide the new component.
    Forget();
    components.push_back(std::move(component));
    scene_->Register(c);
    if (activeInHierarchy_ && !scene_->IsBuilding()) {
        c.created = true;
        c.OnCreate();
        if (c.enabled_ && activeInHierarchy_) {
            c.enabledCalled = true;
            c.OnEnable();
            scene_->QueueStart(c);
        }
    }
}

bool SceneObject::SendMessage(std::string_view message, const MessageArg& arg)
{
    bool received = false;
    // Indexed because a handler may add components, which then get the message too; |= still calls
    // the rest after one has received it.
    for (size_t i = 0; i < components.size(); ++i)
        if (!components[i]->pendingDestroy) received |= components[i]->ReceiveMessage(message, arg);
    return received;
}

}  // namespace engine
