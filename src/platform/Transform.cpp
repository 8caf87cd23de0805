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

namespace {
struct WorldPlacement {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;

    Vector3 Apply(const Vector3& local) const { return position + rotation * Vector3::Scale(scale, local); }
};

// Position, rotation and scale together, each level of the chain taken once: asked one at a time,
// a point's world position costs a walk for every ancestor. The products are the getters' own, in
// their order, so the results are the same to the bit.
WorldPlacement PlacementOf(const Transform& t)
{
    if (!t.parent()) return {t.localPosition, t.localRotation, t.localScale};
    const WorldPlacement up = PlacementOf(*t.parent());
    return {up.Apply(t.localPosition), up.rotation * t.localRotation, Vector3::Scale(up.scale, t.localScale)};
}
}  // namespace

Vector3 Transform::position() const
{
    return parent_ ? PlacementOf(*parent_).Apply(localPosition) : localPosition;
}

void Transform::SetPosition(const Vector3& world)
{
    localPosition = parent_ ? parent_->InverseTransformPoint(world) : world;
}

Quaternion Transform::rotation() const
{
    return parent_ ? parent_->rotation() * localRotation : localRotation;
}

void Transform::SetRotation(const Quaternion& world)
{
    localRotation = parent_ ? parent_->rotation().Inverse() * world : world;
}

Vector3 Transform::lossyScale() const
{
    return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale) : localScale;
}

Vector3 Transform::TransformPoint(const Vector3& local) const { return PlacementOf(*this).Apply(local); }

Vector3 Transform::InverseTransformPoint(const Vector3& world) const
{
    const WorldPlacement p = PlacementOf(*this);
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
        localRotation = localRotation * q;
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
