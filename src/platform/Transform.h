#pragma once
// Placement of a scene object relative to its parent. World values are computed on demand by
// walking up the parent chain: hierarchies here are a few levels deep, and a cache would have to
// be invalidated by physics, tweens and scripts alike.
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace engine {

class SceneObject;

enum class Space { Self, World };

class Transform {
public:
    explicit Transform(SceneObject& owner) : owner(&owner) {}

    SceneObject& object() const { return *owner; }

    Vector3 localPosition = Vector3::Zero();
    Quaternion localRotation = Quaternion::Identity();
    Vector3 localScale = Vector3::One();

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
    Vector3 localEulerAngles() const { return localRotation.EulerAngles(); }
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

private:
    friend class SceneObject;
    friend class Scene;
    SceneObject* owner;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children;
};

}  // namespace engine
