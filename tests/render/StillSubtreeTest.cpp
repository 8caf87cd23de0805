// The scene walk keeps what still subtrees gave and hands it out again: after any change to a kept
// subtree, the next walk must give exactly what a walk from scratch gives. No GL needed.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Rendering.h"
#include "render/SceneGather.h"
#include "support/EngineFixture.h"

using engine::Color;
using engine::Primitive;
using engine::SceneObject;
using engine::Vector3;

namespace {

// The new renderer is handed back so that a caller can set what the arguments leave out, as
// BuildTown does with the texture; other fields keep their defaults.
engine::MeshRenderer& Put(SceneObject& o, Primitive p, Vector3 size, Color c)
{
    auto& r = o.AddComponent<engine::MeshRenderer>();
    r.primitive = p;
    r.size = size;
    r.color = c;
    return r;
}

// A town in small: a group of boxes (one hidden), a tree with a round crown, a lamp and a sign.
void BuildTown(engine::Scene& s)
{
    // Everything that is drawn, lit or written hangs under this one root, so the changes that move
    // or scale Town reach every piece through its parents and not through its own fields.
    SceneObject& town = s.CreateObject("Town");
    SceneObject& boxes = s.CreateObject("Boxes", &town);
    for (int i = 0; i < 4; ++i) {
        SceneObject& b = s.CreateObject("Box" + std::to_string(i), &boxes);
        b.transform.localPosition = Vector3{static_cast<float>(i) * 3.0f, 0.5f, 10.0f};
        // Boxes 1 and 3 are brick and boxes 0 and 2 have no texture, so the four cannot all share
        // one key in Collect.
        Put(b, Primitive::Box, {2, 1, 2}, Color::Hex(0x8a6a4a)).texture = i % 2 ? "brick" : "";
    }
    // Switched off before it gets its mesh, and so not among the six instances the test counts
    // until ShowTheHidden turns it on.
    s.CreateObject("Hidden", &boxes).SetActive(false);
    Put(*s.Find("Town/Boxes/Hidden"), Primitive::Box, {1, 1, 1}, Color::Hex(0xff0000));
    SceneObject& tree = s.CreateObject("Tree", &town);
    tree.transform.localPosition = Vector3{-6, 0, 20};
    Put(tree, Primitive::Cylinder, {0.4f, 3, 0.4f}, Color::Hex(0x5a3a1a));
    SceneObject& crown = s.CreateObject("Crown", &tree);
    crown.transform.localPosition = Vector3{0, 3, 0};
    Put(crown, Primitive::Sphere, {3, 3, 3}, Color::Hex(0x3f7a34));
    SceneObject& lamp = s.CreateObject("Lamp", &town);
    lamp.transform.localPosition = Vector3{4, 4, 12};
    lamp.AddComponent<engine::Light>().range = 10;
    SceneObject& sign = s.CreateObject("Sign", &town);
    sign.transform.localPosition = Vector3{0, 2, 14};
    sign.AddComponent<engine::TextMesh>().text = "Market";

    // The camera stays outside Town, so WalkAway can move the view without touching any object of
    // the kept subtree.
    SceneObject& cam = s.CreateObject("Main Camera");
    cam.tag = "MainCamera";
    cam.AddComponent<engine::Camera>();
}

// What a walk gave, in a form two walks can be compared by.
using Drawn = std::map<std::tuple<int, int, bool, bool>, std::vector<std::tuple<std::vector<float>, const void*>>>;

// The map makes the order of batches irrelevant, but within one key the instances stay in drawing
// order, so a kept walk must also give them in the same order. The source pointer is compared too:
// an equal box from another object is a difference.
Drawn Collect(const render::SceneGather& g)
{
    Drawn out;
    for (const render::Batch& b : g.batches())
        for (size_t i = 0; i < b.instances.size(); ++i) {
            const render::Instance& inst = b.instances[i];
            std::vector<float> values;
            // Sixteen matrix values, then four of colour and four of params. They are compared
            // with plain equality, without a tolerance, so a kept result may not drift even by
            // rounding.
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r) values.push_back(inst.model[c][r]);
            for (int k = 0; k < 4; ++k) values.push_back(inst.color[k]);
            for (int k = 0; k < 4; ++k) values.push_back(inst.params[k]);
            out[{b.mesh, b.texture, b.castShadows, b.transparent}].push_back({values, b.sources[i]});
        }
    return out;
}

// Seven numbers a light in one flat list, so a missing light, another order or a changed value all
// make the lists differ. DimTheLamp has to show up here, since the lamp draws no instance.
std::vector<float> Lights(const render::SceneGather& g)
{
    std::vector<float> out;
    for (const render::LightInstance& l : g.lights())
        out.insert(out.end(), {l.position.x, l.position.y, l.position.z, l.color.r, l.color.g, l.color.b, l.range});
    return out;
}

// The text is compared by its pointer, not by its letters, along with its position; a turned sign
// would not be told apart here.
std::vector<std::tuple<const void*, float, float, float>> Texts(const render::SceneGather& g)
{
    std::vector<std::tuple<const void*, float, float, float>> out;
    for (const render::TextItem& t : g.texts) out.push_back({t.text, t.at.position.x, t.at.position.y, t.at.position.z});
    return out;
}

struct Change {
    const char* name;
    std::function<void(engine::Scene&)> apply;
};

// GoogleTest finds this by the namespace of Change and prints the name when a case fails;
// otherwise it would dump the raw bytes of the struct.
void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }

class StillSubtree : public EngineFixture, public ::testing::WithParamInterface<Change> {};

}  // namespace

TEST_P(StillSubtree, TheNextWalkAfterAChangeGivesWhatAWalkFromScratchGives)
{
    Boot({BuildTown});
    Frames(1);
    render::SceneGather kept;
    // The first walk has nothing to reuse, so the town is walked several times unchanged before
    // the counts are looked at.
    for (int i = 0; i < 3; ++i) kept.Gather(scene(), 16.0f / 9);
    ASSERT_EQ(kept.stillInstanceCount(), kept.instanceCount()) << "an unchanged town is all kept";
    // Four boxes, the trunk and the crown. The lamp and the sign give a light and a text instead
    // of instances, and the hidden box gives nothing.
    ASSERT_EQ(kept.instanceCount(), 6);

    GetParam().apply(scene());
    Frames(1);  // removals take effect at the end of a frame
    kept.Gather(scene(), 16.0f / 9);
    kept.Gather(scene(), 16.0f / 9);  // the level of detail follows the camera of the walk before
    render::SceneGather fresh;
    fresh.Gather(scene(), 16.0f / 9);
    fresh.ForgetStillSubtrees();  // a full walk, with the camera and the fog of the walk before
    fresh.Gather(scene(), 16.0f / 9);
    // Shows that the yardstick reused nothing; otherwise both sides could share the same stale
    // result and still agree.
    ASSERT_EQ(fresh.stillInstanceCount(), 0);

    EXPECT_EQ(Collect(kept), Collect(fresh));
    EXPECT_EQ(Lights(kept), Lights(fresh));
    EXPECT_EQ(Texts(kept), Texts(fresh));
    EXPECT_EQ(kept.instanceCount(), fresh.instanceCount());
}

namespace {
// A gtest ASSERT returns without a value and so cannot stand in a function that returns a
// reference; the path in the message tells which change named a missing object.
SceneObject& At(engine::Scene& s, const char* path)
{
    SceneObject* o = s.Find(path);
    EXPECT_NE(o, nullptr) << path;
    return *o;
}
engine::MeshRenderer& MeshAt(engine::Scene& s, const char* path) { return *At(s, path).GetComponent<engine::MeshRenderer>(); }
}  // namespace

// Each change runs as a test of its own on a newly built town, so the changes never add up. The
// names become part of the test names and must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Changes, StillSubtree,
    ::testing::Values(
        Change{"MoveABox", [](engine::Scene& s) { At(s, "Town/Boxes/Box1").transform.localPosition = Vector3{1, 2, 3}; }},
        Change{"TurnTheGroup",
               [](engine::Scene& s) { At(s, "Town/Boxes").transform.localRotation = engine::Quaternion::Euler(0, 30, 0); }},
        Change{"MoveTheRoot", [](engine::Scene& s) { At(s, "Town").transform.localPosition = Vector3{0, 0, 5}; }},
        Change{"ScaleTheRoot", [](engine::Scene& s) { At(s, "Town").transform.localScale = Vector3{2, 2, 2}; }},
        Change{"Repaint", [](engine::Scene& s) { MeshAt(s, "Town/Boxes/Box2").color = Color::Hex(0x00ff00); }},
        Change{"MakeSeeThrough", [](engine::Scene& s) { MeshAt(s, "Town/Boxes/Box2").color.a = 0.5f; }},
        Change{"Resize", [](engine::Scene& s) { MeshAt(s, "Town/Tree/Crown").size = Vector3{6, 6, 6}; }},
        Change{"Retexture", [](engine::Scene& s) { MeshAt(s, "Town/Boxes/Box0").texture = "grass"; }},
        Change{"NoShadow", [](engine::Scene& s) { MeshAt(s, "Town/Boxes/Box0").castShadows = false; }},
        Change{"Reshape", [](engine::Scene& s) { MeshAt(s, "Town/Boxes/Box3").primitive = Primitive::Capsule; }},
        Change{"DisableAMesh", [](engine::Scene& s) { MeshAt(s, "Town/Boxes/Box3").SetEnabled(false); }},
        Change{"HideAnObject", [](engine::Scene& s) { At(s, "Town/Tree/Crown").SetActive(false); }},
        Change{"ShowTheHidden", [](engine::Scene& s) { At(s, "Town/Boxes/Hidden").SetActive(true); }},
        Change{"AddAChild",
               [](engine::Scene& s) {
                   // The parent is a box that already has a mesh, so the new object appears below
                   // a part of the tree that was kept until now.
                   SceneObject& o = s.CreateObject("New", &At(s, "Town/Boxes/Box0"));
                   Put(o, Primitive::Box, {1, 1, 1}, Color::White());
               }},
        Change{"AddAMesh", [](engine::Scene& s) { Put(At(s, "Town/Sign"), Primitive::Box, {1, 1, 0.1f}, Color::White()); }},
        Change{"DestroyAnObject", [](engine::Scene& s) { s.Destroy(At(s, "Town/Boxes/Box1")); }},
        Change{"DestroyAMesh", [](engine::Scene& s) { s.Destroy(MeshAt(s, "Town/Boxes/Box2")); }},
        Change{"Reparent",
               [](engine::Scene& s) { At(s, "Town/Boxes/Box3").transform.SetParent(&At(s, "Town/Tree").transform); }},
        Change{"DimTheLamp", [](engine::Scene& s) { At(s, "Town/Lamp").GetComponent<engine::Light>()->intensity = 0.3f; }},
        Change{"MoveTheSign", [](engine::Scene& s) { At(s, "Town/Sign").transform.localPosition = Vector3{0, 3, 14}; }},
        Change{"WalkAway", [](engine::Scene& s) { At(s, "Main Camera").transform.localPosition = Vector3{0, 0, -300}; }},
        Change{"FogComesIn",
               [](engine::Scene& s) {
                   // From 40 m the crown is at its finest in clear air and one level coarser in fog.
                   At(s, "Main Camera").transform.localPosition = Vector3{0, 0, -20};
                   // Sky is a new root of its own: nothing inside Town changes, and yet the crown
                   // must come out with another mesh.
                   auto& env = s.CreateObject("Sky").AddComponent<engine::Environment>();
                   env.fogStart = 2;
                   env.fogEnd = 12;
               }},
        Change{"UnlightTheCrown", [](engine::Scene& s) { MeshAt(s, "Town/Tree/Crown").unlit = true; }}),
    [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });
