/*
 * Holds a scene's objects and drives their components through start, update, GUI and destruction
 * passes, together with coroutines and delayed calls. While `building` is set objects are only
 * wired together; EndBuild then activates them. Hook lists, routines and scheduled calls are
 * walked by index while gameplay code runs, so stopping or unregistering one only nulls its slot
 * or marks it dead, and RemoveDestroyed, SweepRoutines and RunScheduled drop the leftovers.
 * Destroy merely queues its target for RemoveDestroyed. TransferKept hands surviving trees, with
 * their live routines and calls, to the next scene.
 */
#include "platform/Scene.h"

#include <algorithm>
#include <cassert>

#include "platform/Gui.h"
#include "platform/Log.h"
#include "platform/SceneManager.h"
#include "platform/Time.h"

namespace engine {

namespace {
// Frame sums of 1/60 s and float periods such as 0.05 drift by a few ulps; without slack a 1 s wait
// would sometimes take 61 frames. A microsecond is far below any frame length.
constexpr double kTimeSlack = 1e-6;
}  // namespace

Scene::Scene(int buildIndex, std::string sceneName) : buildIndex_(buildIndex), name_(std::move(sceneName)) {}

Scene::~Scene()
{
    unloading = true;
    // Objects go first, with their hooks, while the systems they unregister from still exist.
    for (auto& object : objects) {
        if (object->destroyed) continue;
        for (auto& c : object->components)
            if (c->enabledCalled) {
                // Cleared before the hook runs, so code that looks at the component during
                // OnDisable already sees it as disabled.
                c->enabledCalled = false;
                c->OnDisable();
            }
    }
    for (auto& object : objects)
        for (auto& c : object->components) c->OnDestroy();
    for (auto& record : routines)
        if (record->co) {
            // Coroutine frames are freed while the objects still exist, because destroying a
            // suspended routine runs the destructors of its locals, which may refer to them.
            // Handles held elsewhere then report that the routine is no longer running.
            record->state->finished = true;
            record->co.destroy();
        }
    routines.clear();
    scheduled.clear();
    ForEachHookList([](std::vector<Component*>& list) { list.clear(); });
    objects.clear();
    systems.clear();
}

SceneObject& Scene::CreateObject(std::string objectName, SceneObject* parent)
{
    objects.push_back(std::make_unique<SceneObject>(*this, std::move(objectName)));
    // The object lives on the heap behind a unique_ptr, so this reference stays good when
    // `objects` grows.
    SceneObject& object = *objects.back();
    if (parent) {
        object.transform.parent_ = &parent->transform;
        parent->transform.children.push_back(&object.transform);
        object.transform.Touch();
    }
    // After the build an object becomes active on creation, unless its parent is inactive. During
    // the build this is left to EndBuild, which activates whole trees.
    if (!building) {
        Transform* p = object.transform.parent();
        object.RefreshActive(p ? p->object().activeInHierarchy() : true);
    }
    return object;
}

SceneObject* Scene::CloneInto(const SceneObject& original, SceneObject* parent)
{
    objects.push_back(std::make_unique<SceneObject>(*this, original.name));
    SceneObject& copy = *objects.back();
    copy.tag = original.tag;
    copy.activeSelf_ = original.activeSelf_;
    copy.transform.localPosition = original.transform.localPosition;
    copy.transform.localRotation = original.transform.localRotation;
    copy.transform.localScale = original.transform.localScale;
    if (parent) {
        copy.transform.parent_ = &parent->transform;
        parent->transform.children.push_back(&copy.transform);
        copy.transform.Touch();
    }
    for (size_t i = 0; i < original.components.size(); ++i) {
        // `cloners` runs parallel to `components`: entry i copies component i. Whatever adds or
        // removes a component must change both at the same index.
        auto cloner = original.cloners[i];
        if (!cloner) {
            Log::Error("Clone: component " + original.components[i]->TypeName() + " of " + original.name +
                       " cannot be copied; the copy goes without it");
            continue;
        }
        auto component = cloner(*original.components[i]);
        component->owner = &copy;
        copy.Forget();
        copy.components.push_back(std::move(component));
        copy.cloners.push_back(cloner);
        Register(*copy.components.back());
    }
    for (Transform* child : original.transform.Children()) CloneInto(child->object(), &copy);
    return &copy;
}

SceneObject* Scene::Clone(const SceneObject& original, const Vector3& position, const Quaternion& rotation,
                          SceneObject* parent)
{
    // The old value is put back rather than reset to false, so a clone made while the scene is
    // still being built stays inactive until EndBuild.
    const bool wasBuilding = building;
    building = true;  // structure first; hooks once the whole copy exists
    SceneObject* copy = CloneInto(original, parent);
    building = wasBuilding;
    // The pose is set before RefreshActive, so activation hooks already find the copy in its final
    // place.
    copy->transform.SetPosition(position);
    copy->transform.SetRotation(rotation);
    if (!building) {
        Transform* p = copy->transform.parent();
        copy->RefreshActive(p ? p->object().activeInHierarchy() : true);
    }
    return copy;
}

void Scene::Destroy(SceneObject& object)
{
    if (object.destroyed) return;
    // Queuing the same object twice does no harm: DestroyNow returns early for one already
    // destroyed.
    destroyQueue.emplace_back(&object);
}

void Scene::Destroy(Component& component)
{
    if (component.pendingDestroy) return;
    // Set at once, although the component is freed later: the frame passes skip it from here on,
    // and a second Destroy call returns above.
    component.pendingDestroy = true;
    componentDestroyQueue.emplace_back(&component);
}

void Scene::KeepAcrossScenes(SceneObject& object)
{
    // TransferKept reads `kept` on roots only, so the mark has to go to the top of the tree.
    // Keeping one child therefore keeps its whole hierarchy.
    SceneObject* root = &object;
    while (root->transform.parent()) root = &root->transform.parent()->object();
    root->kept = true;
}

std::vector<SceneObject*> Scene::Roots() const
{
    std::vector<SceneObject*> roots;
    for (const auto& o : objects)
        if (!o->transform.parent() && !o->destroyed) roots.push_back(o.get());
    return roots;
}

// For "A/B/C", `head` is "A" and `rest` starts as "B/C", losing one part per step down. Only the
// first living root of that name is tried, in list order, and a missing part ends the search with
// null. Inactive roots are found too, unlike in the tag searches.
SceneObject* Scene::Find(std::string_view path) const
{
    const auto slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    SceneObject* current = nullptr;
    for (const auto& o : objects)
        if (!o->transform.parent() && !o->destroyed && o->name == head) {
            current = o.get();
            break;
        }
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    while (current && !rest.empty()) {
        const auto next = rest.find('/');
        const std::string_view part = rest.substr(0, next);
        Transform* child = current->transform.Find(part);
        current = child ? &child->object() : nullptr;
        rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
    }
    return current;
}

SceneObject* Scene::FindWithTag(std::string_view tag) const
{
    for (const auto& o : objects)
        if (o->tag == tag && o->IsActiveChain()) return o.get();
    return nullptr;
}

std::vector<SceneObject*> Scene::FindAllWithTag(std::string_view tag) const
{
    std::vector<SceneObject*> out;
    for (const auto& o : objects)
        if (o->tag == tag && o->IsActiveChain()) out.push_back(o.get());
    return out;
}

size_t Scene::RoutineCount() const
{
    // Dead records can linger until the next sweep, so the size of the list would count too many.
    return static_cast<size_t>(std::count_if(routines.begin(), routines.end(), [](const auto& r) { return !r->dead; }));
}

void Scene::Register(Component& component)
{
    ++registryVersion;
    registry.push_back(&component);
    if (component.hooks & kHookUpdate) updateList.push_back(&component);
    if (component.hooks & kHookLateUpdate) lateUpdateList.push_back(&component);
    if (component.hooks & kHookFixedUpdate) fixedUpdateList.push_back(&component);
    if (component.hooks & kHookGui) guiList.push_back(&component);
}

// Slots are nulled instead of erased, because a pass may be indexing these lists right now and
// erasing would shift later components under it. RemoveDestroyed closes the gaps once
// `registryHoles` is set.
void Scene::Unregister(Component* component)
{
    registryHoles = true;
    ForEachHookList([component](std::vector<Component*>& list) {
        std::replace(list.begin(), list.end(), component, static_cast<Component*>(nullptr));
    });
}

void Scene::QueueStart(Component& component)
{
    if (!component.started) pendingStart.emplace_back(&component);
}

// --- Frame passes ---

void Scene::EndBuild()
{
    building = false;
    // Hierarchy order: roots in creation order, each depth first. Objects carried over from the
    // previous scene are already active, so this leaves them alone.
    for (SceneObject* root : Roots()) root->RefreshActive(true);
}

void Scene::FixedPass(float fixedDelta)
{
    // The count is fixed up front, so components registered by a hook wait for the next pass.
    // Indexing, unlike iterators, survives the list growing meanwhile. The other component passes
    // work the same way.
    const size_t n = fixedUpdateList.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = fixedUpdateList[i];
        if (c && c->started && c->enabledCalled && !c->pendingDestroy) c->OnFixedUpdate();
    }
    // Systems step after the components and see what those changed. Here the size is read again
    // each turn, so a system added during the loop is still reached.
    for (size_t i = 0; i < systems.size(); ++i) systems[i]->FixedStep(fixedDelta);
}

void Scene::StartPass()
{
    // Objects activated by an OnStart start in this same pass, before the frame's OnUpdate.
    while (!pendingStart.empty()) {
        // Swapping the queue out lets OnStart append to `pendingStart` without disturbing the
        // batch being walked; the outer loop then picks up the additions.
        std::vector<Handle<Component>> batch;
        batch.swap(pendingStart);
        for (auto& handle : batch) {
            Component* c = handle.Get();
            // A component disabled since it was queued is dropped here, not held back, so it must
            // go through QueueStart again to be started later.
            if (!c || c->started || !c->enabledCalled || c->pendingDestroy) continue;
            // Set before the hook, so QueueStart ignores this component if OnStart switches it off
            // and on again.
            c->started = true;
            c->OnStart();
        }
    }
}

void Scene::UpdatePass(float scaledDelta)
{
    const size_t n = updateList.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = updateList[i];
        if (c && c->started && c->enabledCalled && !c->pendingDestroy) c->OnUpdate();
    }
    for (size_t i = 0; i < systems.size(); ++i) systems[i]->Update(scaledDelta);
}

void Scene::LateUpdatePass()
{
    const size_t n = lateUpdateList.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = lateUpdateList[i];
        if (c && c->started && c->enabledCalled && !c->pendingDestroy) c->OnLateUpdate();
    }
}

void Scene::GuiPass()
{
    Gui::BeginPass();
    const size_t n = guiList.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = guiList[i];
        if (c && c->started && c->enabledCalled && !c->pendingDestroy) c->OnGui();
    }
}

// Takes down a whole subtree but frees nothing. Deactivation comes first, from the top, then the
// children are destroyed, then this object's own OnDestroy hooks run. The memory stays valid until
// RemoveDestroyed erases the flagged objects.
void Scene::DestroyNow(SceneObject& object)
{
    if (object.destroyed) return;
    // Children first, so a parent's OnDestroy still finds nothing half-removed above it.
    const std::vector<Transform*> kids = object.transform.Children();
    if (object.activeInHierarchy()) {
        object.activeSelf_ = false;
        object.RefreshActive(false);
    }
    for (Transform* child : kids) DestroyNow(child->object());
    // Flagged before the OnDestroy hooks, so a nested DestroyNow on this object returns at once.
    object.destroyed = true;
    objectsDestroyed = true;
    StopRoutinesOn(object);
    for (auto& c : object.components) {
        c->OnDestroy();
        c->pendingDestroy = true;
    }
    CancelScheduledOnObject(object);
}

void Scene::RemoveDestroyed()
{
    // Removal is deferred to here: callbacks earlier in the frame may still hold the objects.
    while (!destroyQueue.empty() || !componentDestroyQueue.empty()) {
        // Hooks run below may queue further destruction. Each round works on a swapped-out batch,
        // and the outer loop repeats until both queues stay empty. A handle whose target is
        // already gone yields null.
        std::vector<Handle<SceneObject>> batch;
        batch.swap(destroyQueue);
        for (auto& h : batch)
            if (SceneObject* o = h.Get()) DestroyNow(*o);
        std::vector<Handle<Component>> cbatch;
        cbatch.swap(componentDestroyQueue);
        for (auto& h : cbatch) {
            Component* c = h.Get();
            // Objects are handled first in each round, so a component whose owner has just been
            // destroyed has had its OnDestroy and is freed with that owner.
            if (!c || c->owner->destroyed) continue;
            if (c->enabledCalled) {
                c->enabledCalled = false;
                c->OnDisable();
            }
            c->OnDestroy();
            StopRoutinesStartedBy(*c);
            CancelScheduled(*c, {});
            SceneObject* owner = c->owner;  // erasing frees c
            auto& list = owner->components;
            for (size_t i = 0; i < list.size(); ++i)
                if (list[i].get() == c) {
                    // Every list entry pointing at the component has to go before the erase below
                    // frees it.
                    Unregister(c);
                    owner->Forget();
                    owner->cloners.erase(owner->cloners.begin() + static_cast<std::ptrdiff_t>(i));
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                    owner->Forget();
                    break;
                }
        }
    }
    if (objectsDestroyed) {
        objectsDestroyed = false;
        registryHoles = true;
        // This must come before the objects are erased, since the test reads each component's
        // owner.
        ForEachHookList([](std::vector<Component*>& list) {
            for (Component*& c : list)
                if (c && c->owner->destroyed) c = nullptr;
        });
        // Destroyed objects are unlinked from their parents while both still exist; a surviving
        // parent would otherwise keep a pointer to a freed child.
        for (auto& o : objects)
            if (o->destroyed && o->transform.parent()) {
                auto& siblings = o->transform.parent()->children;
                siblings.erase(std::remove(siblings.begin(), siblings.end(), &o->transform), siblings.end());
                o->transform.parent_ = nullptr;
            }
        std::erase_if(objects, [](const auto& o) { return o->destroyed; });
    }
    if (registryHoles) {
        registryHoles = false;
        ForEachHookList([](std::vector<Component*>& list) { std::erase(list, nullptr); });
    }
    // Inside a routine pass the list must not shrink under the loop, so the sweep is left for
    // later.
    if (routinePassDepth == 0) SweepRoutines();
}

void Scene::TransferKept(Scene& next)
{
    std::vector<SceneObject*> moving;
    for (const auto& o : objects)
        if (o->kept && !o->destroyed && !o->transform.parent()) {
            // Collects the root and all its descendants. Visiting order does not matter, because
            // `moving` is only used for membership tests.
            std::vector<SceneObject*> stack{o.get()};
            while (!stack.empty()) {
                SceneObject* s = stack.back();
                stack.pop_back();
                moving.push_back(s);
                for (Transform* t : s->transform.Children()) stack.push_back(&t->object());
            }
        }
    if (moving.empty()) return;
    auto isMoving = [&](const SceneObject* s) { return std::find(moving.begin(), moving.end(), s) != moving.end(); };
    // Keep creation order: the kept objects become the first objects of the next scene.
    for (auto& o : objects)
        if (o && isMoving(o.get())) {
            o->scene_ = &next;
            for (auto& c : o->components) next.Register(*c);
            next.objects.push_back(std::move(o));
        }
    std::erase(objects, nullptr);
    ForEachHookList([&](std::vector<Component*>& list) {
        // The moved objects now belong to `next` but keep their addresses, so reading `owner` here
        // and comparing it with `moving` still works.
        std::erase_if(list, [&](Component* c) { return c && isMoving(c->owner); });
    });
    // Records moved out leave null entries behind, hence the null test and the erase after the
    // loop. Dead routines stay here and are freed with this scene.
    for (auto& r : routines)
        if (r && !r->dead && isMoving(r->runsOn)) next.routines.push_back(std::move(r));
    std::erase(routines, nullptr);
    for (auto& s : scheduled)
        if (s && !s->dead && isMoving(s->object)) next.scheduled.push_back(std::move(s));
    std::erase(scheduled, nullptr);
    for (auto& h : pendingStart)
        if (Component* c = h.Get(); c && isMoving(c->owner)) next.pendingStart.push_back(h);
}

// --- Routines and scheduled calls ---

RoutineHandle Scene::StartRoutine(Routine routine, SceneObject& runsOn, Component* starter)
{
    auto state = std::make_shared<RoutineHandle::State>();
    // When refused, the routine never runs a line: it was created suspended, and its frame is
    // freed when the parameter goes out of scope. The caller gets a handle that already reads as
    // finished.
    if (!routine.Valid() || !runsOn.activeInHierarchy() || runsOn.destroyed) {
        // Starting a routine on an inactive object does nothing, as deactivation would end it anyway.
        state->finished = true;
        return RoutineHandle(state);
    }
    auto record = std::make_unique<RoutineRecord>();
    record->co = routine.Release();
    record->runsOn = &runsOn;
    record->runsOnLife = runsOn.Life();
    record->starter = starter;
    record->state = state;
    // The routine may start others and make `routines` reallocate, so Resume gets the heap record
    // itself. The raised depth keeps a sweep from erasing records meanwhile.
    RoutineRecord& ref = *record;
    routines.push_back(std::move(record));
    ++routinePassDepth;
    Resume(ref);  // runs up to its first wait right away
    --routinePassDepth;
    return RoutineHandle(state);
}

void Scene::Resume(RoutineRecord& record)
{
    auto& promise = record.co.promise();
    // Clears the old condition, releasing its predicate or load, before the coroutine runs on and
    // its next co_await writes a new one.
    promise.wait = WaitState{};
    record.running = true;
    record.co.resume();
    record.running = false;
    // `dead` may have been set during the resume, for instance when the routine deactivates its
    // own object. It still runs on to its next suspension, and is not resumed after that.
    if (record.co.done() || record.dead) {
        record.dead = true;
        record.state->finished = true;
    }
}

bool Scene::Ready(const RoutineRecord& record, bool endOfFrame) const
{
    const WaitState& wait = record.co.promise().wait;
    // The two passes divide the waits between them: the end-of-frame pass takes only EndOfFrame,
    // and the normal pass takes everything else.
    if (endOfFrame) return wait.kind == WaitKind::EndOfFrame;
    switch (wait.kind) {
    case WaitKind::None: return true;
    case WaitKind::Seconds: return Time::now + kTimeSlack >= wait.until;
    case WaitKind::NextFrame: return Time::frame >= wait.frame;
    case WaitKind::EndOfFrame: return false;
    case WaitKind::Until: return !wait.predicate || wait.predicate();
    case WaitKind::Load: return !wait.load || wait.load->isDone;
    }
    return false;
}

void Scene::ResumeRoutines() { ResumePass(false); }

void Scene::ResumeEndOfFrame()
{
    ResumePass(true);
    if (routinePassDepth == 0) SweepRoutines();
}

void Scene::ResumePass(bool endOfFrame)
{
    ++routinePassDepth;
    // Routines started during this pass have already run to their first wait, so they are left for
    // the next one.
    const size_t n = routines.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineRecord& r = *routines[i];
        if (r.dead) continue;
        // Stop requests and dead objects are noticed here, even if the wait is not over.
        // `runsOnLife` covers the object hosting the routine, `subject` the one whose member
        // function it is; either dying ends it before it can touch freed memory.
        if (r.state->stopRequested || !r.runsOnLife->alive ||
            (r.co.promise().subject && !r.co.promise().subject->alive)) {
            r.dead = true;
            r.state->finished = true;
            continue;
        }
        if (Ready(r, endOfFrame)) Resume(r);
    }
    --routinePassDepth;
}

void Scene::SweepRoutines()
{
    bool any = false;
    // A coroutine may not be destroyed while it executes, so one that ended itself midway stays
    // listed until it has suspended.
    for (auto& r : routines)
        if (r->dead && !r->running) {
            if (r->co) r->co.destroy();
            r->co = {};
            any = true;
        }
    if (any) std::erase_if(routines, [](const auto& r) { return !r->co; });
}

// Only marks the records: their frames may be executing or under iteration, so freeing is left to
// SweepRoutines.
void Scene::StopRoutinesStartedBy(const Component& starter)
{
    for (auto& r : routines)
        if (r->starter == &starter && !r->dead) {
            r->dead = true;
            r->state->finished = true;
        }
}

void Scene::StopRoutinesOn(const SceneObject& object)
{
    for (auto& r : routines)
        if (r->runsOn == &object && !r->dead) {
            r->dead = true;
            r->state->finished = true;
        }
    CancelScheduledOnObject(object);
}

void Scene::CancelScheduledOnObject(const SceneObject& object)
{
    for (auto& s : scheduled)
        if (s->object == &object) s->dead = true;
}

void Scene::Schedule(Component& owner, std::string callName, double delay, double period, std::function<void()> fn)
{
    // Like StartRoutine, this does nothing for an inactive object.
    if (!owner.owner->activeInHierarchy()) return;
    auto call = std::make_unique<ScheduledCall>();
    call->owner = &owner;
    call->ownerLife = owner.Life();
    call->object = owner.owner;
    call->name = std::move(callName);
    // A negative delay counts as zero, making the call due at the next RunScheduled. A period of
    // zero or less means it runs once.
    call->due = Time::now + std::max(0.0, delay);
    call->period = period;
    call->fn = std::move(fn);
    scheduled.push_back(std::move(call));
}

void Scene::CancelScheduled(const Component& owner, std::string_view callName)
{
    // Without a name, all of the owner's calls match; RemoveDestroyed relies on this when it drops
    // a component.
    for (auto& s : scheduled)
        if (s->owner == &owner && (callName.empty() || s->name == callName)) s->dead = true;
}

bool Scene::IsScheduled(const Component& owner, std::string_view callName) const
{
    return std::any_of(scheduled.begin(), scheduled.end(), [&](const auto& s) {
        return !s->dead && s->owner == &owner && (callName.empty() || s->name == callName);
    });
}

void Scene::RunScheduled()
{
    constexpr int kMaxCatchUp = 1000;  // a repeating call never runs away after a long frame
    const size_t n = scheduled.size();
    for (size_t i = 0; i < n; ++i) {
        ScheduledCall* s = scheduled[i].get();
        // Catches up on missed periods. Due at 1.0 with period 0.05, at time 1.12 the call runs
        // for 1.0, 1.05 and 1.10 and is next due at 1.15. Runs beyond the cap stay due for the
        // next pass.
        for (int k = 0; k < kMaxCatchUp && !s->dead && Time::now + kTimeSlack >= s->due; ++k) {
            if (!s->ownerLife->alive) {
                s->dead = true;
                break;
            }
            // Rescheduled or retired before the call runs, so the call can cancel itself or
            // schedule itself anew. Adding to `due` rather than to the current time keeps the
            // rhythm from drifting with frame length.
            if (s->period > 0)
                s->due += s->period;
            else
                s->dead = true;
            auto fn = s->fn;  // the call may schedule more and grow the list
            fn();
            s = scheduled[i].get();
        }
    }
    // Cancelled and finished calls are erased only after the loop, so its indexes hold throughout.
    std::erase_if(scheduled, [](const auto& s) { return s->dead; });
}

}  // namespace engine
