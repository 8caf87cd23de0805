// World placement is cached against the transforms' write stamps: every kind of write must reach
// the cached values of the object written and of everything below it, to the bit.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/EngineFixture.h"

using namespace engine;

namespace {

// Expected world placement, worked out from the locals on every call so that it can't share a
// stale cached value with the getters.
struct World {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
};

// The chain's products by hand, from the locals, in the order the getters take them.
World Walk(const Transform& t)
{
    // A root has nothing above it, so its locals are its world values; this ends the recursion.
    if (!t.parent()) return {t.localPosition, t.localRotation, t.localScale};
    const World up = Walk(*t.parent());
    // The parent's scale stretches the local position before the parent's rotation turns it. For
    // Mid under Root, (1, 0, 4) scaled by 2 gives (2, 0, 8), which is turned 30 degrees about y
    // and then added to (3, 1, -2). Floating-point results depend on the order of the products, so
    // a change of order in the getters has to be repeated here.
    return {up.position + up.rotation * Vector3::Scale(up.scale, t.localPosition), up.rotation * t.localRotation.get(),
            Vector3::Scale(up.scale, t.localScale)};
}

struct WriteCase {
    const char* name;
    std::function<void(Scene&)> write;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// WriteCase; failures then show the case's name instead of raw bytes.
void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

// Used by TEST_P and by the plain TEST_F at the end; the latter has no parameter, so SetUp and the
// helpers must not call GetParam.
class CachedPlacementTest : public EngineFixture, public ::testing::WithParamInterface<WriteCase> {
protected:
    // Root -> Mid -> Leaf, each placed, turned and scaled, and a second root "Other".
    void SetUp() override
    {
        Boot({[](Scene& s) {
            SceneObject& root = s.CreateObject("Root");
            root.transform.localPosition = {3, 1, -2};
            root.transform.localRotation = Quaternion::Euler(0, 30, 0);
            root.transform.localScale = {2, 2, 2};
            SceneObject& mid = s.CreateObject("Mid", &root);
            mid.transform.localPosition = {1, 0, 4};
            mid.transform.localRotation = Quaternion::Euler(10, 0, 0);
            SceneObject& leaf = s.CreateObject("Leaf", &mid);
            leaf.transform.localPosition = {0, 2, 1};
            leaf.transform.localRotation = Quaternion::Euler(0, 0, 45);
            leaf.transform.localScale = {1, 0.5f, 1};
            SceneObject& other = s.CreateObject("Other");
            other.transform.localPosition = {-7, 0, 9};
            other.transform.localRotation = Quaternion::Euler(0, -60, 0);
        }});
    }
    // Compares with EXPECT_EQ and no tolerance, so a value one write behind can't pass as
    // rounding. TransformPoint is checked apart from the three getters, with a point whose
    // coordinates all differ, so swapped axes show.
    static void ExpectCurrent(const Transform& t, const std::string& when)
    {
        const World w = Walk(t);
        EXPECT_EQ(t.position(), w.position) << t.object().name << " " << when;
        EXPECT_EQ(t.rotation(), w.rotation) << t.object().name << " " << when;
        EXPECT_EQ(t.lossyScale(), w.scale) << t.object().name << " " << when;
        EXPECT_EQ(t.TransformPoint({1, 2, 3}), w.position + w.rotation * Vector3::Scale(w.scale, {1, 2, 3}))
            << t.object().name << " " << when;
    }
};

TEST_P(CachedPlacementTest, EveryWriteReachesTheObjectAndItsChildren)
{
    // These are the paths before the write. A re-parenting case moves Leaf to Other/Leaf, so the
    // loop after the write skips a path that is no longer found, and the extra lookup checks Leaf
    // in its new place.
    const char* paths[] = {"Root", "Root/Mid", "Root/Mid/Leaf", "Other"};
    for (const char* path : paths) ExpectCurrent(scene().Find(path)->transform, "before");  // fills the caches
    for (int round = 1; round <= 2; ++round) {  // a second write on warm caches too
        GetParam().write(scene());
        for (const char* path : paths)
            if (SceneObject* o = scene().Find(path))
                ExpectCurrent(o->transform, "after write " + std::to_string(round));
        if (SceneObject* leaf = scene().Find("Other/Leaf")) ExpectCurrent(leaf->transform, "re-parented");
    }
}

// The path must exist, as the result of Find is dereferenced unchecked; cases that move Leaf test
// with Find first.
Transform& Named(Scene& s, const char* path)
{
    return s.Find(path)->transform;
}

// Each write runs twice per test, so it must work from the state its first run left. The names
// become part of the test names and so must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Writes, CachedPlacementTest,
    ::testing::Values(
        WriteCase{"LeafPosition",
                  [](Scene& s) {
                      // Leaf has no children here, so this covers the written object's own cache;
                      // the Mid and Root cases also reach the objects below.
                      Named(s, "Root/Mid/Leaf").localPosition =
                          Named(s, "Root/Mid/Leaf").localPosition + Vector3(1, 0, 0);
                  }},
        WriteCase{"MidRotation",
                  [](Scene& s) {
                      Named(s, "Root/Mid").localRotation =
                          Named(s, "Root/Mid").localRotation * Quaternion::Euler(0, 25, 0);
                  }},
        WriteCase{"RootScale", [](Scene& s) { Named(s, "Root").localScale = Named(s, "Root").localScale * 1.5f; }},
        WriteCase{"RootSetPositionAndRotation",
                  [](Scene& s) {
                      // Root has no parent, so world and local placement agree; each round moves
                      // it 2 further along z, and Mid and Leaf must follow.
                      Named(s, "Root").SetPositionAndRotation(Named(s, "Root").position() + Vector3(0, 0, 2),
                                                              Quaternion::Euler(0, 75, 5));
                  }},
        WriteCase{"MidTranslateAndRotate",
                  [](Scene& s) {
                      Named(s, "Root/Mid").Translate({0, 1, 0});
                      Named(s, "Root/Mid").Rotate({0, 40, 0}, Space::World);
                  }},
        WriteCase{"LeafLookAt",
                  [](Scene& s) {
                      Named(s, "Root/Mid/Leaf").LookAt(Named(s, "Root/Mid/Leaf").position() + Vector3(5, 1, 1));
                  }},
        WriteCase{"LeafReparentedKeepingWorld",
                  [](Scene& s) {
                      // Round one finds Leaf under Mid and hangs it on Other; round two finds it
                      // under Other and takes it back. Both directions are thus checked with
                      // filled caches.
                      Transform& leaf = s.Find("Root/Mid/Leaf") ? Named(s, "Root/Mid/Leaf") : Named(s, "Other/Leaf");
                      leaf.SetParent(leaf.parent() == &Named(s, "Other") ? &Named(s, "Root/Mid") : &Named(s, "Other"),
                                     true);
                  }},
        WriteCase{"LeafReparentedKeepingLocals",
                  [](Scene& s) {
                      Transform& leaf = s.Find("Root/Mid/Leaf") ? Named(s, "Root/Mid/Leaf") : Named(s, "Other/Leaf");
                      // With false the locals stay as they are, so the world placement changes
                      // with the parent although no local field is assigned.
                      leaf.SetParent(leaf.parent() == &Named(s, "Other") ? &Named(s, "Root/Mid") : &Named(s, "Other"),
                                     false);
                  }},
        WriteCase{"MidCopiedFromOther",
                  [](Scene& s) { Named(s, "Root/Mid").localRotation = Named(s, "Other").localRotation; }}),
    [](const auto& info) { return std::string(info.param.name); });

// A clone's children hang on the clone, not on the original's cached placement.
TEST_F(CachedPlacementTest, ACloneIsPlacedFromItsOwnChain)
{
    SceneObject& mid = *scene().Find("Root/Mid");
    // Reading the position first fills the original's cache, so a clone that took over cached
    // values would be caught below.
    const Vector3 before = scene().Find("Root/Mid/Leaf")->transform.position();
    SceneObject* copy = scene().Clone(mid, {50, 0, 0}, Quaternion::Identity());
    ASSERT_NE(copy, nullptr);
    Transform* leafCopy = copy->transform.Find("Leaf");
    ASSERT_NE(leafCopy, nullptr);
    // Walk climbs from the copied leaf through the clone's own parents, so the expected place
    // follows the clone's position near (50, 0, 0) and not the original Mid.
    ExpectCurrent(*leafCopy, "in the clone");
    EXPECT_EQ(scene().Find("Root/Mid/Leaf")->transform.position(), before) << "the original stays";
}

}  // namespace
