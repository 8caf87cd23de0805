// Looking components up by type: the scene keeps each type's matches until its registry changes,
// so every change in between (a new component, a removal, a deactivation) must show in the next
// lookup, in registration order.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Component.h"
#include "support/EngineFixture.h"

namespace {
class Marker : public engine::Component {};
class Special : public Marker {};  // found as a Marker too
class Other : public engine::Component {};
// Found through its second base: the cast moves the pointer.
class Listener {
public:
    virtual ~Listener() = default;
    int heard = 0;
};
class Hearing : public engine::Component, public Listener {};
}  // namespace

class SceneLookupTest : public EngineFixture {};

TEST_F(SceneLookupTest, LookupsFollowAdditionsRemovalsAndActivation)
{
    Marker *a = nullptr, *b = nullptr;
    Boot({[&](engine::Scene& s) {
        a = &s.CreateObject("A").AddComponent<Marker>();
        s.CreateObject("O").AddComponent<Other>();
        b = &s.CreateObject("B").AddComponent<Special>();
    }});
    Frames(1);
    using List = std::vector<Marker*>;
    EXPECT_EQ(scene().FindAll<Marker>(), (List{a, b}));
    EXPECT_EQ(scene().FindFirst<Special>(), b);

    Marker* c = &scene().CreateObject("C").AddComponent<Marker>();
    EXPECT_EQ(scene().FindAll<Marker>(), (List{a, b, c})) << "a component added after the last lookup";

    a->object().SetActive(false);
    EXPECT_EQ(scene().FindAll<Marker>(), (List{b, c})) << "an inactive object's component";
    EXPECT_EQ(scene().FindAll<Marker>(true), (List{a, b, c}));
    EXPECT_EQ(scene().FindFirst<Marker>(), b);
    a->object().SetActive(true);
    EXPECT_EQ(scene().FindFirst<Marker>(), a);

    scene().Destroy(b->object());
    EXPECT_EQ(scene().FindAll<Marker>(), (List{a, b, c})) << "an object goes at the end of the frame";
    Frames(1);
    EXPECT_EQ(scene().FindAll<Marker>(), (List{a, c}));
    EXPECT_EQ(scene().FindFirst<Special>(), nullptr);
    scene().Destroy(*a);
    Frames(1);
    EXPECT_EQ(scene().FindAll<Marker>(), (List{c}));
    Special* d = &scene().CreateObject("D").AddComponent<Special>();
    EXPECT_EQ(scene().FindAll<Marker>(), (List{c, d}));
    EXPECT_EQ(scene().FindFirst<Special>(), d);
    EXPECT_EQ(scene().FindAll<Other>().size(), 1u);

    // Several of one concrete type, looked up through a base that does not start the object.
    Hearing* e = &scene().CreateObject("E").AddComponent<Hearing>();
    Hearing* f = &scene().CreateObject("F").AddComponent<Hearing>();
    EXPECT_EQ(scene().FindAll<Listener>(), (std::vector<Listener*>{e, f}));
    EXPECT_EQ(scene().FindFirst<Listener>(), static_cast<Listener*>(e));
    scene().FindFirst<Listener>()->heard = 1;
    EXPECT_EQ(e->heard, 1);
}

// An object keeps its GetComponent answers between changes, so each change to its components must
// show in the next call: a component added after a "none", the first of two going (the second is
// found; while it is only marked for removal it is looked past already) and a derived type found
// as its base.
TEST_F(SceneLookupTest, AnObjectsComponentsFollowAdditionsAndRemovals)
{
    engine::SceneObject* o = nullptr;
    Boot({[&](engine::Scene& s) { o = &s.CreateObject("O"); }});
    Frames(1);
    EXPECT_EQ(o->GetComponent<Marker>(), nullptr);
    Special& first = o->AddComponent<Special>();
    EXPECT_EQ(o->GetComponent<Marker>(), &first) << "added after a lookup found none";
    EXPECT_EQ(o->GetComponent<Special>(), &first);
    Marker& second = o->AddComponent<Marker>();
    EXPECT_EQ(o->GetComponent<Marker>(), &first);
    scene().Destroy(first);
    EXPECT_EQ(o->GetComponent<Marker>(), &second) << "marked for removal: looked past";
    EXPECT_EQ(o->GetComponent<Special>(), nullptr);
    Frames(1);
    EXPECT_EQ(o->GetComponent<Marker>(), &second);
    EXPECT_EQ(o->GetComponents<Marker>().size(), 1u);
    scene().Destroy(second);
    Frames(1);
    EXPECT_EQ(o->GetComponent<Marker>(), nullptr);
    Marker& third = o->AddComponent<Marker>();
    EXPECT_EQ(o->GetComponent<Marker>(), &third);
}
