// The physics world's trigger pairs: which trigger overlaps which solid collider after each step,
// and the enter / stay / exit calls both sides hear (the rules are in Physics.h).
//
// Index
//   --- Finding the pairs ---
//   --- Calls ---
#include <algorithm>

#include "platform/Physics.h"
#include "platform/PhysicsInternal.h"
#include "platform/SceneObject.h"

namespace engine {

// --- Finding the pairs ---

namespace {
// Whether a trigger can meet this other object at all: not its own body, not another trigger, and
// static against static raises nothing (a trigger with no body meets only bodies).
bool MayMeet(const ColliderRecord& trigger, const btCollisionObject* other)
{
    const PhysicsRecord* r = RecordOf(other);
    if (!r) return false;
    if (r->kind == RecordKind::Body) {
        const auto* b = static_cast<const BodyRecord*>(r);
        return b != trigger.body && !b->built.empty();
    }
    const auto* c = static_cast<const ColliderRecord*>(r);
    return c->registered && !c->trigger && trigger.body;
}

// The solid colliders that really overlap one trigger (contact points, not just boxes).
struct TriggerContacts : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self = nullptr;  // the trigger's object in the pair at hand
    const ColliderRecord* trigger;
    std::vector<ColliderRecord*>& found;

    TriggerContacts(const ColliderRecord* t, std::vector<ColliderRecord*>& out) : trigger(t), found(out) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return MayMeet(*trigger, static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override
    {
        if (cp.getDistance() > 0) return 0;
        const btCollisionObjectWrapper* other = w0->getCollisionObject() == self ? w1 : w0;
        // Compound children are one level below the object's own wrapper; meshes may add more.
        const btCollisionObjectWrapper* w = other;
        while (w->m_parent && w->m_parent->m_parent) w = w->m_parent;
        PhysicsRecord* r = RecordOf(w->getCollisionObject());
        ColliderRecord* hit = nullptr;
        if (r && r->kind == RecordKind::Body) {
            auto* b = static_cast<BodyRecord*>(r);
            const int index = w->m_parent ? w->m_index : (b->built.size() == 1 ? 0 : -1);
            if (index >= 0 && index < static_cast<int>(b->built.size())) hit = b->built[static_cast<size_t>(index)].get();
        } else if (r) {
            hit = static_cast<ColliderRecord*>(r);
        }
        if (hit && hit->registered && std::find(found.begin(), found.end(), hit) == found.end()) found.push_back(hit);
        return 0;
    }
};

std::uint64_t PairKey(const ColliderRecord& a, const ColliderRecord& b) { return (a.id << 32) ^ b.id; }
}  // namespace

void PhysicsWorld::FindTriggerPairs()
{
    pairIndex.clear();
    for (size_t i = 0; i < pairs.size(); ++i) pairIndex.emplace_back(PairKey(*pairs[i].trigger, *pairs[i].other), i);
    std::sort(pairIndex.begin(), pairIndex.end());

    // Candidates from the broadphase's pair cache: it holds every pair whose bounds overlap (and
    // a few that did until lately), kept up as things move, instead of a tree query per trigger.
    candidates.clear();
    const btBroadphasePairArray& cached = dynamics->getPairCache()->getOverlappingPairArray();
    auto consider = [&](const btCollisionObject* trigger, const btCollisionObject* other) {
        PhysicsRecord* r = RecordOf(trigger);
        if (!r || r->kind != RecordKind::Collider) return;
        auto* rec = static_cast<ColliderRecord*>(r);
        if (!rec->registered || !rec->trigger || !rec->owns(trigger)) return;
        const btBroadphaseProxy* self = trigger->getBroadphaseHandle();
        const btBroadphaseProxy* proxy = other->getBroadphaseHandle();
        if (!MayMeet(*rec, other) || !TestAabbAgainstAabb2(self->m_aabbMin, self->m_aabbMax, proxy->m_aabbMin, proxy->m_aabbMax))
            return;
        candidates.push_back({rec, trigger, other});
    };
    for (int i = 0; i < cached.size(); ++i) {
        const auto* a = static_cast<const btCollisionObject*>(cached[i].m_pProxy0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(cached[i].m_pProxy1->m_clientObject);
        if (IsTrigger(a)) consider(a, b);
        if (IsTrigger(b)) consider(b, a);
    }
    // The cache keeps no useful order: triggers go in the order they came (ids rise with it).
    std::sort(candidates.begin(), candidates.end(),
              [](const TriggerCandidate& x, const TriggerCandidate& y) { return x.trigger->id < y.trigger->id; });

    std::vector<TriggerPair> started;
    for (size_t first = 0; first < candidates.size();) {
        ColliderRecord* trigger = candidates[first].trigger;
        size_t end = first;
        touching.clear();
        TriggerContacts contacts(trigger, touching);
        for (; end < candidates.size() && candidates[end].trigger == trigger; ++end) {
            contacts.self = candidates[end].self;
            dynamics->contactPairTest(const_cast<btCollisionObject*>(candidates[end].self),
                                      const_cast<btCollisionObject*>(candidates[end].other), contacts);
        }
        first = end;
        std::sort(touching.begin(), touching.end(),
                  [](const ColliderRecord* x, const ColliderRecord* y) { return x->id < y->id; });
        for (ColliderRecord* other : touching) {
            const std::uint64_t key = PairKey(*trigger, *other);
            const auto it = std::lower_bound(pairIndex.begin(), pairIndex.end(), std::make_pair(key, size_t{0}));
            if (it != pairIndex.end() && it->first == key)
                pairs[it->second].seenStep = steps;
            else
                started.push_back({trigger->shared_from_this(), other->shared_from_this(), steps});
        }
    }

    stepEvents.clear();
    keptPairs.clear();
    for (TriggerPair& p : pairs) {
        if (p.seenStep == steps) {
            stepEvents.push_back({TriggerKind::Stay, p.trigger, p.other});
            keptPairs.push_back(std::move(p));
        } else {
            stepEvents.push_back({TriggerKind::Exit, p.trigger, p.other});
        }
    }
    for (TriggerPair& p : started) {
        stepEvents.push_back({TriggerKind::Enter, p.trigger, p.other});
        keptPairs.push_back(std::move(p));
    }
    pairs.swap(keptPairs);
    keptPairs.clear();
    Dispatch(stepEvents);
    stepEvents.clear();  // the records go now, not a step later
}

size_t PhysicsWorld::triggerPairCount() const { return pairs.size(); }

// --- Calls ---

void PhysicsWorld::ColliderDestroyed(Collider& collider)
{
    // Its pairs cannot wait for the next step: by then the collider is gone and there would be
    // nothing to hand the other side. The other side hears its Exit now, the destroyed side nothing.
    std::vector<TriggerEvent> events;
    for (size_t i = 0; i < pairs.size();) {
        TriggerPair& p = pairs[i];
        const bool triggerGoes = p.trigger->collider.Get() == &collider;
        const bool otherGoes = p.other->collider.Get() == &collider;
        if (!triggerGoes && !otherGoes) {
            ++i;
            continue;
        }
        if (triggerGoes && !otherGoes) events.push_back({TriggerKind::Exit, p.other, p.trigger, false});
        if (otherGoes && !triggerGoes) events.push_back({TriggerKind::Exit, p.trigger, p.other, false});
        pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(i));
    }
    Dispatch(events);
}

namespace {
// Every component of the side's object hears the call, and so does the object of the body the
// side belongs to, when that is an ancestor: a behaviour on the bus root hears its body collider.
void Deliver(TriggerKind kind, const ColliderRecord& side, const ColliderRecord& otherSide)
{
    if (!side.registered) return;
    Collider* self = side.collider.Get();
    Collider* other = otherSide.collider.Get();
    if (!self || !other || !self->object().activeInHierarchy()) return;
    if (kind != TriggerKind::Exit && !otherSide.registered) return;  // it left mid-dispatch: its Exit comes next step

    std::vector<Handle<Component>> targets;
    for (Component* c : self->object().GetComponents<Component>()) targets.emplace_back(c);
    if (side.body)
        if (RigidBody* rb = side.body->rigidBody.Get(); rb && &rb->object() != &self->object())
            for (Component* c : rb->object().GetComponents<Component>()) targets.emplace_back(c);

    for (const Handle<Component>& h : targets) {
        if (!side.registered) return;
        if (kind != TriggerKind::Exit && !otherSide.registered) return;
        Component* target = h.Get();
        if (!target || !target->isActiveAndEnabled()) continue;
        switch (kind) {
        case TriggerKind::Enter: target->OnTriggerEnter(*other); break;
        case TriggerKind::Stay: target->OnTriggerStay(*other); break;
        case TriggerKind::Exit: target->OnTriggerExit(*other); break;
        }
    }
}
}  // namespace

void PhysicsWorld::Dispatch(std::vector<TriggerEvent>& events)
{
    // Callbacks may deactivate, disable or add anything (removals wait for the end of the frame):
    // each delivery re-checks that both sides are still in the world. The records stay alive
    // through the events' own references.
    for (const TriggerEvent& e : events) {
        Deliver(e.kind, *e.a, *e.b);
        if (e.bothSides) Deliver(e.kind, *e.b, *e.a);
    }
}

}  // namespace engine
