// The damage bar on a fixture: a kinematic "bus" with a knock volume pushed through scenery.
#include <gtest/gtest.h>

#include <string>

#include "gameplay/Damage.h"
#include "platform/Particles.h"
#include "platform/Physics.h"
#include "support/GameFixture.h"

using engine::SceneObject;
using engine::Vector3;

// Boots a small scene with a bar image, an inactive fire template and a kinematic bus, then checks
// how Damage turns contacts with objects tagged CollideWithObject into bar fill, log lines and
// copies of the fire. SetUp builds the scene and runs one frame, so a test begins after Damage has
// started. Contacts then come in one of two ways: MoveTo carries the bus into a prop so that
// physics reports the touch, or the test calls Contact directly. Results are read from the bar,
// the log capture and Fires.
class DamageTest : public GameFixture {
protected:
    SceneObject* bus = nullptr;
    Damage* damage = nullptr;
    engine::Image* bar = nullptr;
    SceneObject* fire = nullptr;

    void SetUp() override
    {
        GameFixture::SetUp();
        Boot({[&](engine::Scene& s) {
            SceneObject& canvas = s.CreateObject("Canvas");
            canvas.AddComponent<engine::Canvas>();
            SceneObject& fill = s.CreateObject("damgeBar", &canvas);
            bar = &fill.AddComponent<engine::Image>();
            bar->SetFillAmount(0.7f);  // the scene's art value; the bar starts empty all the same

            fire = &s.CreateObject("FireOnDamage");
            fire->AddComponent<engine::ParticleEmitter>();
            // Left inactive so that it serves purely as a template: Fires must not find it, and it
            // must emit nothing itself.
            fire->SetActive(false);

            bus = &s.CreateObject("Bus");
            auto& body = bus->AddComponent<engine::RigidBody>();
            // Kinematic without gravity, so the bus stays exactly where MoveTo puts it and fire
            // positions can be compared to within 1e-4.
            body.isKinematic = true;
            body.useGravity = false;
            bus->AddComponent<engine::BoxCollider>(Vector3(2, 2, 6), Vector3(0, 1.5f, 0));
            SceneObject& volume = s.CreateObject("KnockVolume", bus);
            // Half the width is 1.15 against 1.0 for the solid body. With a post 0.4 wide at a
            // distance of 1.2, its near side lies 1.0 from the bus centre, 0.15 inside this
            // volume; at 1.25 it is still 0.1 inside.
            volume.AddComponent<engine::BoxCollider>(Vector3(2.3f, 2.3f, 6.3f), Vector3(0, 1.5f, 0)).isTrigger = true;
            damage = &bus->AddComponent<Damage>();
            damage->damgeBar = bar;
            damage->fireOnDamage = fire;
            damage->collisionValue = 0.5f;  // replaced at start
        }});
        // Damage's start runs in this frame; before it the bar would still read 0.7 and the step
        // 0.5.
        Frames(1, kFrame);
    }
    SceneObject& Prop(const std::string& name, const std::string& tag, const Vector3& at)
    {
        SceneObject& o = scene().CreateObject(name);
        o.tag = tag;
        o.transform.localPosition = at;
        o.AddComponent<engine::BoxCollider>(Vector3(0.4f, 1, 0.4f), Vector3(0, 0.5f, 0));
        return o;
    }
    // Moves the bus there and lets physics see it.
    void MoveTo(const Vector3& at)
    {
        bus->transform.SetPosition(at);
        Frames(3, kFrame);
    }
    std::vector<SceneObject*> Fires() const
    {
        std::vector<SceneObject*> out;
        // The copies carry the template's name, so the name alone cannot tell them apart. The
        // tests count on the search passing over the inactive template.
        for (engine::ParticleEmitter* e : engine->ActiveScene().FindAll<engine::ParticleEmitter>())
            if (e->object().name == "FireOnDamage") out.push_back(&e->object());
        return out;
    }
    static constexpr float kFrame = 1.0f / 64;
};

TEST_F(DamageTest, StartsEmptyWithItsOwnStep)
{
    EXPECT_EQ(bar->fillAmount(), 0.0f);
    EXPECT_EQ(damage->collisionValue, 0.03f);
}

TEST_F(DamageTest, OnlyKnocksAgainstTaggedSceneryCountThroughTheVolume)
{
    // The knock volume reaches a little past the body: a post just beside the body is touched.
    Prop("Cone", "Hurdle", {4, 0, 0});
    Prop("Wall", "Untagged", {8, 0, 0});
    Prop("Post", "CollideWithObject", {12, 0, 0});
    engine::Log::Capture log;
    MoveTo({4 + 1.2f, 0, 0});
    MoveTo({8 + 1.2f, 0, 0});
    EXPECT_EQ(bar->fillAmount(), 0.0f);
    EXPECT_EQ(log.Count("damage bar"), 0);
    MoveTo({12 + 1.2f, 0, 0});
    // Exact comparison holds because the first step is added to zero.
    EXPECT_EQ(bar->fillAmount(), 0.03f);
    EXPECT_EQ(log.Count("damage bar"), 1);
    // Standing against it counts once; leaving and coming back is a second knock.
    MoveTo({12 + 1.25f, 0, 0});
    EXPECT_EQ(log.Count("damage bar"), 1);
    MoveTo({20, 0, 0});
    MoveTo({12 + 1.2f, 0, 0});
    // At x 20 the post at 12 is far outside the volume, so the touch has ended and the return
    // counts as new.
    EXPECT_EQ(log.Count("damage bar"), 2);
}

TEST_F(DamageTest, ThirtyFourKnocksFillTheBarAndTheThirtyFifthStartsFire)
{
    SceneObject& post = Prop("Post", "CollideWithObject", {30, 0, 0});
    // 33 steps of 0.03 give 0.99, just short of full. The 34th would reach 1.02, and the bar must
    // stop at exactly 1 without starting a fire yet.
    for (int i = 1; i <= 33; ++i) damage->Contact(post);
    EXPECT_LT(bar->fillAmount(), 1.0f);
    damage->Contact(post);
    EXPECT_EQ(bar->fillAmount(), 1.0f);
    EXPECT_TRUE(Fires().empty());
    EXPECT_FALSE(damage->onTimeOnly);
    // Captured only from here, so the zero count of bar lines below covers the 35th knock alone
    // and not the ones that filled the bar.
    engine::Log::Capture log;
    EXPECT_TRUE(damage->Contact(post));
    EXPECT_EQ(Fires().size(), 2u);
    EXPECT_TRUE(damage->onTimeOnly);
    EXPECT_TRUE(log.Contains("Post"));
    EXPECT_EQ(log.Count("damage bar"), 0);
    EXPECT_EQ(bar->fillAmount(), 1.0f);
}

TEST_F(DamageTest, AFullBarAndThreeKnocksMakeSixFiresWhereTheyHappened)
{
    // Fills the bar directly, so the first knock already makes fire.
    bar->SetFillAmount(1.0f);
    const Vector3 posts[] = {{10, 0, 5}, {20, 0, -5}, {30, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        SceneObject& post = Prop("Post" + std::to_string(i), "CollideWithObject", posts[i]);
        // The bus stands 1.2 beside the post, so the two fires of one knock are far enough apart
        // for the 1e-4 checks below to tell them apart.
        MoveTo(posts[i] + Vector3(1.2f, 0, 0));
        (void)post;
    }
    const std::vector<SceneObject*> fires = Fires();
    ASSERT_EQ(fires.size(), 6u);
    for (int i = 0; i < 3; ++i) {
        int atPost = 0, atBus = 0;
        for (SceneObject* f : fires) {
            EXPECT_TRUE(f->activeInHierarchy());
            if ((f->transform.position() - posts[i]).Magnitude() < 1e-4f) ++atPost;
            if ((f->transform.position() - (posts[i] + Vector3(1.2f, 0, 0))).Magnitude() < 1e-4f) ++atBus;
        }
        EXPECT_EQ(atPost, 1) << "post " << i;
        EXPECT_EQ(atBus, 1) << "post " << i;
    }
    // The fires burn and the template does not.
    Frames(32, kFrame);
    EXPECT_FALSE(fire->activeSelf());
    EXPECT_EQ(fire->GetComponent<engine::ParticleEmitter>()->liveCount(), 0u);
    for (SceneObject* f : Fires()) EXPECT_GT(f->GetComponent<engine::ParticleEmitter>()->liveCount(), 0u);
}

TEST_F(DamageTest, AnOtherTagIsNoKnockEvenWhenCalledDirectly)
{
    SceneObject& cone = Prop("Cone", "Hurdle", {30, 0, 0});
    // One letter longer than the real tag: a match on the beginning of the tag would wrongly
    // accept it.
    SceneObject& near = Prop("Post", "CollideWithObjects", {40, 0, 0});
    EXPECT_FALSE(damage->Contact(cone));
    EXPECT_FALSE(damage->Contact(near));
    EXPECT_EQ(bar->fillAmount(), 0.0f);
}
