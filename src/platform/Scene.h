#pragma once
// A loaded scene: owns its objects, the registry of their components, the routines and
// scheduled calls that run on them, and per-scene systems (physics world, navigation crowd).
//
// Index
//   Scene            creation, lookup, destruction, systems
//   --- Frame passes --- called by Engine::Step in the frame order, nowhere else
//   --- Routines and scheduled calls ---
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/SceneObject.h"

namespace engine {

class Scene;

// Per-scene machinery that steps with the frame (physics, navigation). Systems see the frame after
// the behaviours' hooks of the same step.
class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    virtual void FixedStep(float /*fixedDelta*/) {}  // after every OnFixedUpdate of the step
    virtual void Update(float /*scaledDelta*/) {}    // after every OnUpdate of the frame
};

class Scene {
public:
    Scene(int buildIndex, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    int buildIndex() const { return buildIndex_; }
    const std::string& name() const { return name_; }

    // While a builder runs, objects only record structure; lifecycle starts when the build ends.
    SceneObject& CreateObject(std::string objectName, SceneObject* parent = nullptr);
    // Copies a template object (and its children and copyable components) into the scene.
    SceneObject* Clone(const SceneObject& original, const Vector3& position, const Quaternion& rotation,
                       SceneObject* parent = nullptr);
    // Removal takes effect at the end of the frame.
    void Destroy(SceneObject& object);
    void Destroy(Component& component);
    void KeepAcrossScenes(SceneObject& object);

    std::vector<SceneObject*> Roots() const;
    // "A/B/C": a root named A (active or not), then direct children by name.
    SceneObject* Find(std::string_view path) const;
    SceneObject* FindWithTag(std::string_view tag) const;  // active objects only
    std::vector<SceneObject*> FindAllWithTag(std::string_view tag) const;
    template <class T>
    T* FindFirst() const  // active objects only
    {
        for (const TypeMatch& m : MatchesOf<T>())
            if (!m.component->pendingDestroy && m.component->owner->IsActiveChain()) return static_cast<T*>(m.typed);
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindAll(bool includeInactive = false) const
    {
        std::vector<T*> out;
        for (const TypeMatch& m : MatchesOf<T>())
            if (!m.component->pendingDestroy && (includeInactive || m.component->owner->IsActiveChain()))
                out.push_back(static_cast<T*>(m.typed));
        return out;
    }

    template <class T>
    T& System()
    {
        for (auto& s : systems)
            if (auto* t = dynamic_cast<T*>(s.get())) return *t;
        auto made = std::make_unique<T>(*this);
        T& ref = *made;
        systems.push_back(std::move(made));
        return ref;
    }
    template <class T>
    T* FindSystem() const
    {
        for (auto& s : systems)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    bool IsBuilding() const { return building; }
    size_t ObjectCount() const { return objects.size(); }
    size_t RoutineCount() const;

    // --- Frame passes ---
    void BeginBuild() { building = true; }
    void EndBuild();  // OnCreate/OnEnable of every active object, in hierarchy order
    void FixedPass(float fixedDelta);
    void StartPass();
    void UpdatePass(float scaledDelta);
    void LateUpdatePass();
    void ResumeRoutines();
    void RunScheduled();
    void RemoveDestroyed();
    void GuiPass();
    void ResumeEndOfFrame();
    // Moves objects kept across scenes, with their routines and scheduled calls, into next.
    void TransferKept(Scene& next);

    // --- Routines and scheduled calls ---
    RoutineHandle StartRoutine(Routine routine, SceneObject& runsOn, Component* starter);
    void StopRoutinesStartedBy(const Component& starter);
    void StopRoutinesOn(const SceneObject& object);
    void Schedule(Component& owner, std::string name, double delay, double period, std::function<void()> fn);
    void CancelScheduled(const Component& owner, std::string_view name);  // empty name: all of owner's
    bool IsScheduled(const Component& owner, std::string_view name) const;

private:
    friend class SceneObject;
    friend class Component;

    struct RoutineRecord {
        Routine::CoHandle co;
        SceneObject* runsOn;
        std::shared_ptr<LifeToken> runsOnLife;
        const Component* starter;
        std::shared_ptr<RoutineHandle::State> state;
        bool running = false;
        bool dead = false;
    };
    struct ScheduledCall {
        const Component* owner;
        std::shared_ptr<LifeToken> ownerLife;
        SceneObject* object;
        std::string name;
        double due;
        double period;  // <= 0: once
        std::function<void()> fn;
        bool dead = false;
    };

    void Register(Component& component);
    void Unregister(Component* component);
    template <class Fn>
    void ForEachHookList(Fn&& fn)
    {
        ++registryVersion;
        ++registryRemovals;
        fn(registry), fn(updateList), fn(lateUpdateList), fn(fixedUpdateList), fn(guiList);
    }
    // The registry's components of one type, in registration order, kept until the registry
    // changes: the window's front end looks up the vehicle and the map's markers every frame, and a
    // type test of every component of a full town costs more than the rest of its frame. While
    // components only come (a scene being built, whose OnEnables look things up as they go), the
    // list takes in the newcomers only.
    struct TypeMatch {
        Component* component;
        void* typed;  // the same component as the looked-up type
    };
    // A cast is asked once per concrete type: where the looked-up type sits in a component depends
    // on its concrete type only, and a scene holds thousands of components of a few hundred types.
    static constexpr std::ptrdiff_t kNoMatch = PTRDIFF_MIN;
    struct TypeMatches {
        std::uint64_t version = ~std::uint64_t{0};
        std::uint64_t removals = ~std::uint64_t{0};
        size_t scanned = 0;  // registry entries already looked at
        std::vector<TypeMatch> list;
        std::unordered_map<const std::type_info*, std::ptrdiff_t> offsets;  // by concrete type; kNoMatch: none
    };
    template <class T>
    const std::vector<TypeMatch>& MatchesOf() const
    {
        TypeMatches& m = typeMatches[std::type_index(typeid(T))];
        if (m.version != registryVersion) {
            if (m.removals != registryRemovals || m.scanned > registry.size()) {
                m.list.clear();
                m.scanned = 0;
            }
            for (size_t i = m.scanned; i < registry.size(); ++i) {
                Component* c = registry[i];
                if (!c) continue;
                auto [at, fresh] = m.offsets.try_emplace(&typeid(*c), kNoMatch);
                if (fresh)
                    if (T* t = dynamic_cast<T*>(c)) at->second = reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c);
                if (at->second != kNoMatch) m.list.push_back({c, reinterpret_cast<char*>(c) + at->second});
            }
            m.scanned = registry.size();
            m.version = registryVersion;
            m.removals = registryRemovals;
        }
        return m.list;
    }
    void QueueStart(Component& component);
    void Resume(RoutineRecord& record);
    void ResumePass(bool endOfFrame);
    bool Ready(const RoutineRecord& record, bool endOfFrame) const;
    void SweepRoutines();
    void CancelScheduledOnObject(const SceneObject& object);
    void DestroyNow(SceneObject& object);
    SceneObject* CloneInto(const SceneObject& original, SceneObject* parent);

    int buildIndex_;
    std::string name_;
    bool building = false;
    bool unloading = false;
    std::vector<std::unique_ptr<SceneObject>> objects;
    std::vector<Component*> registry;  // registration order; nulled on removal, compacted in RemoveDestroyed
    // The components that override each per-frame hook, in registration order, nulled and compacted
    // with the registry: a frame walks only what has something to do.
    std::vector<Component*> updateList, lateUpdateList, fixedUpdateList, guiList;
    bool registryHoles = false;
    std::uint64_t registryVersion = 0;   // moves on every change of the registry
    std::uint64_t registryRemovals = 0;  // moves on every change but a registration at the end
    mutable std::unordered_map<std::type_index, TypeMatches> typeMatches;
    bool objectsDestroyed = false;
    std::vector<Handle<Component>> pendingStart;
    std::vector<Handle<SceneObject>> destroyQueue;
    std::vector<Handle<Component>> componentDestroyQueue;
    std::vector<std::unique_ptr<RoutineRecord>> routines;
    std::vector<std::unique_ptr<ScheduledCall>> scheduled;
    int routinePassDepth = 0;
    std::vector<std::unique_ptr<SceneSystem>> systems;
};

}  // namespace engine
