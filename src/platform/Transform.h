#pragma once
// Placement of a scene object relative to its parent. Every write to a local field, and every
// re-parenting, stamps the transform from one engine-wide clock; the world placement is cached
// against that clock, so reading it again costs a walk up the chain and no products until
// something on the chain is written. The physics world uses the same stamps to skip colliders
// that did not move.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace engine {

class SceneObject;
class Transform;

enum class Space { Self, World };

// A local placement field: reads as its value, and every write stamps the owning transform. The
// parts cannot be written one by one (t.localPosition.x = 1 would slip past the stamp): read them
// through -> and assign the whole value.
template <class T>
class PlacementField {
public:
    PlacementField(Transform& owner, const T& value) : owner_(&owner), value_(value) {}
    PlacementField(const PlacementField&) = delete;
    PlacementField& operator=(const PlacementField& other) { return *this = other.value_; }
    inline PlacementField& operator=(const T& value);

    operator const T&() const { return value_; }
    const T& get() const { return value_; }
    const T* operator->() const { return &value_; }
    bool operator==(const T& other) const { return value_ == other; }

private:
    Transform* owner_;
    T value_;
};

// The value's own arithmetic, with the field on the left.
template <class T, class U>
auto operator+(const PlacementField<T>& a, const U& b) -> decltype(a.get() + b)
{
    return a.get() + b;
}
template <class T, class U>
auto operator-(const PlacementField<T>& a, const U& b) -> decltype(a.get() - b)
{
    return a.get() - b;
}
template <class T, class U>
auto operator*(const PlacementField<T>& a, const U& b) -> decltype(a.get() * b)
{
    return a.get() * b;
}
template <class T, class U>
auto operator/(const PlacementField<T>& a, const U& b) -> decltype(a.get() / b)
{
    return a.get() / b;
}

class Transform {
public:
    explicit Transform(SceneObject& owner) : owner(&owner) {}

    SceneObject& object() const { return *owner; }

    PlacementField<Vector3> localPosition{*this, Vector3::Zero()};
    PlacementField<Quaternion> localRotation{*this, Quaternion::Identity()};
    PlacementField<Vector3> localScale{*this, Vector3::One()};

    Transform* parent() const { return parent_; }
    int childCount() const { return static_cast<int>(children.size()); }
    Transform* GetChild(int index) const;
    // Direct children only, by exact name; the first in child order wins.
    Transform* Find(std::string_view name) const;
    const std::vector<Transform*>& Children() const { return children; }
    int SiblingIndex() const;
    // Moves this to the end of its parent's children: UI drawn last sits on top and wins presses.
    void SetAsLastSibling();

    Vector3 position() const;
    void SetPosition(const Vector3& world);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& world);
    Vector3 eulerAngles() const { return rotation().EulerAngles(); }
    void SetEulerAngles(const Vector3& worldDeg) { SetRotation(Quaternion::Euler(worldDeg)); }
    Vector3 localEulerAngles() const { return localRotation->EulerAngles(); }
    void SetLocalEulerAngles(const Vector3& deg) { localRotation = Quaternion::Euler(deg); }
    Vector3 lossyScale() const;
    void SetPositionAndRotation(const Vector3& world, const Quaternion& rot)
    {
        SetPosition(world);
        SetRotation(rot);
    }

    Vector3 forward() const { return rotation() * Vector3::Forward(); }
    Vector3 right() const { return rotation() * Vector3::Right(); }
    Vector3 up() const { return rotation() * Vector3::Up(); }

    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    Vector3 TransformDirection(const Vector3& local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(const Vector3& world) const { return rotation().Inverse() * world; }

    void Translate(const Vector3& delta, Space space = Space::Self);
    void Rotate(const Vector3& eulerDeg, Space space = Space::Self);
    void LookAt(const Vector3& worldTarget, const Vector3& worldUp = Vector3::Up());
    void LookAt(const Transform& target, const Vector3& worldUp = Vector3::Up()) { LookAt(target.position(), worldUp); }

    // Re-parents keeping the world placement when keepWorld is true.
    void SetParent(Transform* newParent, bool keepWorld = true);
    bool IsChildOf(const Transform& other) const;

    // Stamps: a cache of anything derived from this transform's world placement, taken when the
    // clock read `takenAt`, still holds while ChangedSince(takenAt) is false.
    static std::uint64_t Clock() { return clock_; }
    bool ChangedSince(std::uint64_t takenAt) const
    {
        for (const Transform* t = this; t; t = t->parent_)
            if (t->stamp_ > takenAt) return true;
        return false;
    }

private:
    template <class T>
    friend class PlacementField;
    friend class SceneObject;
    friend class Scene;

    struct World {
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
        Vector3 Apply(const Vector3& local) const { return position + rotation * Vector3::Scale(scale, local); }
    };
    const World& Placement() const;
    void Touch() { stamp_ = ++clock_; }

    inline static std::uint64_t clock_ = 0;
    SceneObject* owner;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children;
    std::uint64_t stamp_ = ++clock_;
    mutable World world_;
    mutable std::uint64_t worldAt_ = 0;  // the clock when world_ was computed; 0: never
};

template <class T>
PlacementField<T>& PlacementField<T>::operator=(const T& value)
{
    value_ = value;
    owner_->Touch();
    return *this;
}

}  // namespace engine
