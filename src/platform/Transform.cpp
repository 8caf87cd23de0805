#include "platform/Transform.h"

#include <algorithm>
#include <cassert>

#include "platform/SceneObject.h"

namespace engine {

Transform* Transform::GetChild(int index) const
{
    if (index < 0 || index >= childCount()) return nullptr;
    return children[static_cast<size_t>(index)];
}

Transform* Transform::Find(std::string_view name) const
{
    for (Transform* child : children)
        if (child->object().name == name) return child;
    return nullptr;
}

int Transform::SiblingIndex() const
{
    if (!parent_) return 0;
    const auto& siblings = parent_->children;
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

// Each level's products are taken once per change of its chain, in the getters' order, so a cached
// value is the same to the bit as a fresh walk. A level's cache holds while neither it nor its
// parent's cache changed since it was taken: the parent is brought up to date first, and any
// write on its chain after this cache was taken gives the parent a newer one.
const Transform::World& Transform::Placement() const
{
    const World* up = parent_ ? &parent_->Placement() : nullptr;
    if (stamp_ <= worldAt_ && (!parent_ || parent_->worldAt_ <= worldAt_)) return world_;
    if (up)
        world_ = {up->Apply(localPosition), up->rotation * localRotation.get(), Vector3::Scale(up->scale, localScale)};
    else
        world_ = {localPosition, localRotation, localScale};
    worldAt_ = clock_;
    return world_;
}

Vector3 Transform::position() const { return Placement().position; }

void Transform::SetPosition(const Vector3& world)
{
    localPosition = parent_ ? parent_->InverseTransformPoint(world) : world;
}

Quaternion Transform::rotation() const { return Placement().rotation; }

void Transform::SetRotation(const Quaternion& world)
{
    localRotation = parent_ ? parent_->rotation().Inverse() * world : world;
}

Vector3 Transform::lossyScale() const { return Placement().scale; }

Vector3 Transform::TransformPoint(const Vector3& local) const { return Placement().Apply(local); }

Vector3 Transform::InverseTransformPoint(const Vector3& world) const
{
    const World& p = Placement();
    const Vector3 s = p.scale;
    const Vector3 v = p.rotation.Inverse() * (world - p.position);
    auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {div(v.x, s.x), div(v.y, s.y), div(v.z, s.z)};
}

void Transform::Translate(const Vector3& delta, Space space)
{
    const Vector3 worldDelta = space == Space::Self ? TransformDirection(delta) : delta;
    SetPosition(position() + worldDelta);
}

void Transform::Rotate(const Vector3& eulerDeg, Space space)
{
    const Quaternion q = Quaternion::Euler(eulerDeg);
    if (space == Space::Self)
        localRotation = localRotation.get() * q;
    else
        SetRotation(q * rotation());
}

void Transform::LookAt(const Vector3& worldTarget, const Vector3& worldUp)
{
    const Vector3 dir = worldTarget - position();
    if (dir.SqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(dir, worldUp));
}

bool Transform::IsChildOf(const Transform& other) const
{
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

void Transform::SetParent(Transform* newParent, bool keepWorld)
{
    assert((!newParent || !newParent->IsChildOf(*this)) && "parenting an object under its own child");
    if (newParent == parent_) return;
    const Vector3 worldPos = position();
    const Quaternion worldRot = rotation();
    if (parent_) {
        auto& siblings = parent_->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = newParent;
    if (parent_) parent_->children.push_back(this);
    Touch();
    if (keepWorld) {
        SetPosition(worldPos);
        SetRotation(worldRot);
    }
    owner->OnParentChanged();
}

void Transform::SetAsLastSibling()
{
    if (!parent_) return;  // roots keep the order the scene created them in
    auto& siblings = parent_->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    siblings.push_back(this);
}

}  // namespace engine
