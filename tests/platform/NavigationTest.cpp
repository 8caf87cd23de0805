// Walking on a navmesh: agents go round obstacles to their destination, speed 0 holds, agents that
// are removed or deactivated leave the crowd, the crowd steps in scaled time and clamps long frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/Navigation.h"
#include "platform/Time.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 64;  // exact in binary
constexpr int kPerSecond = 64;

// A 40 x 20 m plaza with its floor at y = 0, and a wall across the middle: 1 m thick along X,
// 12 m long along Z, so the way from the west half to the east half goes round one of its ends.
constexpr float kWallHalfX = 0.5f;
constexpr float kWallHalfZ = 6.0f;

void BuildPlaza(Scene& s, bool wall = true)
{
    SceneObject& plaza = s.CreateObject("Plaza");
    NavSurface& nav = plaza.AddComponent<NavSurface>();
    nav.AddWalkableBox({0, -0.5f, 0}, {40, 1, 20});
    if (wall) nav.AddObstacleBox({0, 1, 0}, {kWallHalfX * 2, 2, kWallHalfZ * 2});
    // An island out of reach: walkable, but not joined to the plaza.
    nav.AddWalkableBox({0, -0.5f, 40}, {10, 1, 10});
}

class NavFixture : public EngineFixture {
protected:
    std::vector<NavAgent*> agents;

    NavAgent& AddAgent(Scene& s, const std::string& name, const Vector3& at, float speed = 3.5f)
    {
        SceneObject& o = s.CreateObject(name);
        o.transform.localPosition = at;
        NavAgent& a = o.AddComponent<NavAgent>();
        a.speed = speed;
        a.radius = 0.3f;
        agents.push_back(&a);
        return a;
    }
    NavWorld& nav() { return *scene().FindSystem<NavWorld>(); }
    static bool InWall(const Vector3& p) { return std::abs(p.x) < kWallHalfX && std::abs(p.z) < kWallHalfZ; }
};

TEST_F(NavFixture, AgentsWalkRoundTheWallToTheirTargetAndNeverThroughIt)
{
    Boot({[&](Scene& s) {
        BuildPlaza(s);
        AddAgent(s, "A", {-10, 0, 0});
        AddAgent(s, "B", {-12, 0, 2});
        AddAgent(s, "C", {-8, 0, -3});
    }});
    ASSERT_TRUE(nav().HasMesh());
    // Each to its own point on the far side, a stride apart.
    const std::vector<Vector3> targets{{10, 0, 0}, {10, 0, 1.5f}, {10, 0, -1.5f}};
    for (size_t i = 0; i < agents.size(); ++i) {
        NavAgent* a = agents[i];
        ASSERT_TRUE(a->isOnNavMesh()) << a->object().name;
        ASSERT_TRUE(a->SetDestination(targets[i])) << a->object().name;
        EXPECT_NEAR(a->destination().y, 0.0f, 0.01f) << "the snapped target sits on the floor";
        const float straight = Vector3::Distance(a->transform().position(), targets[i]);
        EXPECT_GT(a->remainingDistance(), straight + 1.0f) << "the way round is longer than the straight line";
    }
    int frames = 0;
    bool everyoneThere = false;
    for (; frames < 30 * kPerSecond && !everyoneThere; ++frames) {
        engine->Step(kFrame);
        everyoneThere = true;
        for (NavAgent* a : agents) {
            const Vector3 p = a->transform().position();
            ASSERT_FALSE(InWall(p)) << a->object().name << " walked into the wall at " << p.x << ", " << p.z;
            ASSERT_NEAR(p.y, 0.0f, 0.01f) << "walks on the floor";
            everyoneThere &= !a->hasPath();
        }
    }
    ASSERT_TRUE(everyoneThere);
    for (size_t i = 0; i < agents.size(); ++i) {
        EXPECT_LT(Vector3::Distance(agents[i]->transform().position(), targets[i]), 0.1f) << agents[i]->object().name;
        EXPECT_EQ(agents[i]->remainingDistance(), 0.0f);
    }
    // Round the wall's end at 3.5 m/s takes its time: they were not put there.
    EXPECT_GT(frames, 6 * kPerSecond);
}

TEST_F(NavFixture, WalkersHeadingForOnePointAllGetClose)
{
    Boot({[&](Scene& s) {
        BuildPlaza(s, false);
        for (int i = 0; i < 4; ++i) AddAgent(s, "P" + std::to_string(i), {-8, 0, -3.0f + 2.0f * static_cast<float>(i)});
    }});
    const Vector3 door{8, 0, 0};
    for (NavAgent* a : agents) ASSERT_TRUE(a->SetDestination(door));
    Frames(15 * kPerSecond, kFrame);
    // They cannot all stand on it; each gets within a couple of body widths, as a passenger must
    // to reach the bus beside its door.
    for (NavAgent* a : agents) EXPECT_LT(Vector3::Distance(a->transform().position(), door), 1.3f) << a->object().name;
}

// Two walkers whose ways meet: each sees the other coming in time and goes round it, neither
// walks through the other, and both get where they were going without a stall.
TEST_F(NavFixture, WalkersWhoseWaysMeetPassEachOther)
{
    struct Case {
        const char* name;
        Vector3 fromA, toA;
        float speedA;
        Vector3 fromB, toB;
        float speedB;
    };
    const Case cases[] = {
        {"head on", {-8, 0, 0}, {8, 0, 0}, 2.0f, {8, 0, 0.05f}, {-8, 0, 0.05f}, 2.0f},
        {"at right angles", {-8, 0, 0}, {8, 0, 0}, 2.0f, {0, 0, -8}, {0, 0, 8}, 2.0f},
        {"overtaking", {-8, 0, 0}, {9, 0, 0}, 3.5f, {-5, 0, 0.05f}, {7, 0, 0.05f}, 1.0f},
        {"round one standing in the way", {-8, 0, 0}, {8, 0, 0}, 2.0f, {0, 0, 0.1f}, {0, 0, 0.1f}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        agents.clear();
        NavAgent *a = nullptr, *b = nullptr;
        Boot({[&](Scene& s) {
            BuildPlaza(s, false);
            a = &AddAgent(s, "A", c.fromA, c.speedA);
            b = &AddAgent(s, "B", c.fromB, c.speedB);
        }});
        ASSERT_TRUE(a->SetDestination(c.toA));
        if (c.speedB > 0) ASSERT_TRUE(b->SetDestination(c.toB));
        const Vector3 bStart = b->transform().position();
        float closest = 100;
        int frames = 0;
        for (; frames < 20 * kPerSecond && (a->hasPath() || b->hasPath()); ++frames) {
            engine->Step(kFrame);
            closest = std::min(closest, Vector3::Distance(a->transform().position(), b->transform().position()));
        }
        EXPECT_FALSE(a->hasPath() || b->hasPath()) << "still walking after 20 s";
        EXPECT_LT(Vector3::Distance(a->transform().position(), c.toA), 0.1f);
        if (c.speedB > 0) EXPECT_LT(Vector3::Distance(b->transform().position(), c.toB), 0.1f);
        else EXPECT_LT(Vector3::Distance(b->transform().position(), bStart), 0.01f) << "the standing one stays put";
        // Bodies 0.6 m across: a brush of shoulders at most.
        EXPECT_GT(closest, 0.5f);
        float straight = Vector3::Distance(c.fromA, c.toA) / c.speedA;
        if (c.speedB > 0) straight = std::max(straight, Vector3::Distance(c.fromB, c.toB) / c.speedB);
        EXPECT_LT(static_cast<float>(frames) / kPerSecond, straight + 3.0f) << "no stall on the way";
    }
}

TEST_F(NavFixture, PathCornersGoRoundTheWall)
{
    Boot({[&](Scene& s) { BuildPlaza(s); }});
    std::vector<Vector3> corners;
    ASSERT_TRUE(nav().CalculatePath({-10, 0, 0}, {10, 0, 0}, corners));
    ASSERT_GE(corners.size(), 3u);
    bool roundAnEnd = false;
    for (const Vector3& c : corners) roundAnEnd |= std::abs(c.z) >= kWallHalfZ;
    EXPECT_TRUE(roundAnEnd);
    EXPECT_FALSE(nav().CalculatePath({-10, 0, 0}, {0, 0, 40}, corners)) << "the island is out of reach";
    Vector3 hit;
    EXPECT_TRUE(nav().SamplePosition({5, 0.3f, 5}, 1, hit));
    EXPECT_FALSE(nav().SamplePosition({0, 0, 0}, 0.2f, hit)) << "inside the wall's footprint";
}

// A plaza loaded again takes the tiles baked the first time, and its walkers walk it as before; the
// tiles of a plaza that differs are baked afresh, but for those the difference does not reach.
TEST_F(NavFixture, APlazaLoadedAgainTakesTheTilesBakedBefore)
{
    NavWorld::ForgetBakedTiles();
    struct Load {
        int tiles, reused;
        std::vector<Vector3> corners, walk;
    };
    auto load = [&](bool wall) {
        agents.clear();
        Boot({[&](Scene& s) {
            BuildPlaza(s, wall);
            AddAgent(s, "A", {-10, 0, 1});
        }});
        Load l{nav().tileCount(), nav().tilesReused(), {}, {}};
        EXPECT_TRUE(nav().CalculatePath({-10, 0, 0}, {10, 0, 0}, l.corners));
        EXPECT_TRUE(agents[0]->SetDestination({10, 0, 1}));
        for (int f = 0; f < 8 * kPerSecond; ++f) {
            engine->Step(kFrame);
            l.walk.push_back(agents[0]->transform().position());
        }
        EXPECT_FALSE(agents[0]->hasPath());
        return l;
    };
    const Load first = load(true);
    EXPECT_GT(first.tiles, 0);
    EXPECT_EQ(first.reused, 0);
    const Load again = load(true);
    EXPECT_EQ(again.tiles, first.tiles);
    EXPECT_EQ(again.reused, first.tiles);
    EXPECT_EQ(again.corners, first.corners);
    EXPECT_EQ(again.walk, first.walk);
    const Load open = load(false);
    EXPECT_GT(open.reused, 0) << "the island's tiles are as they were";
    EXPECT_LT(open.reused, open.tiles) << "the plaza's, without the wall, are not";
    EXPECT_LT(open.corners.size(), first.corners.size()) << "and the way no longer goes round it";
}

TEST_F(NavFixture, UnreachableDestinationIsRefusedAndTheAgentStays)
{
    NavAgent* a = nullptr;
    Boot({[&](Scene& s) {
        BuildPlaza(s);
        a = &AddAgent(s, "A", {-10, 0, 0});
    }});
    EXPECT_FALSE(a->SetDestination({0, 0, 40}));
    EXPECT_FALSE(a->SetDestination({100, 0, 0})) << "off every mesh";
    EXPECT_FALSE(a->hasPath());
    Frames(2 * kPerSecond, kFrame);
    EXPECT_LT(Vector3::Distance(a->transform().position(), {-10, 0, 0}), 0.05f);
}

TEST_F(NavFixture, SpeedZeroNeverArrivesEvenWhenOthersPushPast)
{
    NavAgent *still = nullptr, *walker = nullptr;
    Boot({[&](Scene& s) {
        BuildPlaza(s, false);
        still = &AddAgent(s, "Still", {0, 0, 0}, 0);
        walker = &AddAgent(s, "Walker", {-6, 0, 0.1f});
    }});
    const Vector3 start = still->transform().position();
    EXPECT_TRUE(still->SetDestination({5, 0, 0}));
    EXPECT_TRUE(walker->SetDestination({6, 0, 0}));
    Frames(20 * kPerSecond, kFrame);
    EXPECT_LT(Vector3::Distance(still->transform().position(), start), 0.01f);
    EXPECT_TRUE(still->hasPath()) << "still heading there, never arrived";
    EXPECT_FALSE(walker->hasPath()) << "the walker went round it";
    // Given a speed, it walks on to the destination it kept.
    still->speed = 2;
    ASSERT_GT(FramesUntil([&] { return !still->hasPath(); }, kFrame, 10 * kPerSecond), 0);
    EXPECT_LT(Vector3::Distance(still->transform().position(), {5, 0, 0}), 0.5f);
}

TEST_F(NavFixture, RemovedAndDeactivatedAgentsLeaveTheCrowd)
{
    NavAgent *a = nullptr, *b = nullptr;
    Boot({[&](Scene& s) {
        BuildPlaza(s, false);
        a = &AddAgent(s, "A", {-10, 0, -5});
        b = &AddAgent(s, "B", {-10, 0, 5});
    }});
    EXPECT_EQ(nav().agentCount(), 2);
    ASSERT_TRUE(a->SetDestination({10, 0, -5}));
    ASSERT_TRUE(b->SetDestination({10, 0, 5}));
    Frames(kPerSecond, kFrame);

    a->object().SetActive(false);
    EXPECT_EQ(nav().agentCount(), 1);
    EXPECT_FALSE(a->isOnNavMesh());
    const Vector3 parked = a->transform().position();
    Frames(2 * kPerSecond, kFrame);
    EXPECT_EQ(a->transform().position(), parked) << "a deactivated agent does not move";

    // Back on, it joins where it stands; its walk was dropped with it.
    a->object().SetActive(true);
    EXPECT_EQ(nav().agentCount(), 2);
    EXPECT_TRUE(a->isOnNavMesh());
    EXPECT_FALSE(a->hasPath());
    EXPECT_TRUE(a->SetDestination({10, 0, -5}));

    Handle<NavAgent> gone = b;
    scene().Destroy(b->object());
    Frames(1, kFrame);
    EXPECT_FALSE(gone);
    EXPECT_EQ(nav().agentCount(), 1);
    // The crowd goes on with the one that is left.
    ASSERT_GT(FramesUntil([&] { return !a->hasPath(); }, kFrame, 15 * kPerSecond), 0);
}

TEST_F(NavFixture, CrowdMovesInScaledTimeAndClampsALongFrame)
{
    NavAgent* a = nullptr;
    Boot({[&](Scene& s) {
        BuildPlaza(s, false);
        a = &AddAgent(s, "A", {-10, 0, 0}, 2);
    }});
    a->acceleration = 1000;  // at full speed at once, so distances are speed x time
    ASSERT_TRUE(a->SetDestination({10, 0, 0}));
    Frames(kPerSecond / 2, kFrame);
    Vector3 before = a->transform().position();

    Time::scale = 0;
    Frames(kPerSecond, kFrame);
    EXPECT_EQ(a->transform().position(), before) << "frozen game: nobody walks";

    Time::scale = 0.5f;
    Frames(kPerSecond, kFrame);
    EXPECT_NEAR(a->transform().position().x - before.x, 1.0f, 0.15f) << "half speed";
    Time::scale = 1;

    before = a->transform().position();
    engine->Step(2.0f);  // a long stall
    EXPECT_LE(a->transform().position().x - before.x, 2 * NavWorld::kMaxStep + 0.01f);
    EXPECT_GT(a->transform().position().x - before.x, 0.0f);
}

// Walkers on their way when the crowd outgrows its first slots walk on as if nobody had joined:
// frame for frame where they are in a run where nobody does.
TEST_F(NavFixture, WalkersGoOnUnchangedWhenTheCrowdGrows)
{
    const int walkers = NavWorld::kFirstAgentSlots;
    auto walk = [&](int latecomers) {
        agents.clear();
        Boot({[&](Scene& s) {
            BuildPlaza(s);
            for (int i = 0; i < walkers; ++i)
                AddAgent(s, "W" + std::to_string(i), {-15.0f + 1.5f * static_cast<float>(i % 4), 0, -4.5f + 1.5f * static_cast<float>(i / 4)});
        }});
        for (int i = 0; i < walkers; ++i) {
            const Vector3 from = agents[static_cast<size_t>(i)]->transform().position();
            EXPECT_TRUE(agents[static_cast<size_t>(i)]->SetDestination({from.x + 25, 0, from.z}));
        }
        std::vector<Vector3> track;
        for (int f = 0; f < 20 * kPerSecond; ++f) {
            // Some on the island, out of everyone's reach, a second into the walk.
            if (f == kPerSecond)
                for (int k = 0; k < latecomers; ++k)
                    AddAgent(scene(), "L" + std::to_string(k),
                             {-3.0f + 1.2f * static_cast<float>(k % 5), 0, 37.0f + 1.2f * static_cast<float>(k / 5)});
            engine->Step(kFrame);
            for (int i = 0; i < walkers; ++i) track.push_back(agents[static_cast<size_t>(i)]->transform().position());
        }
        for (int i = 0; i < walkers; ++i) EXPECT_FALSE(agents[static_cast<size_t>(i)]->hasPath()) << "W" << i << " still walking";
        return track;
    };
    const std::vector<Vector3> alone = walk(0);
    EXPECT_EQ(nav().agentSlots(), NavWorld::kFirstAgentSlots);
    const std::vector<Vector3> joined = walk(20);
    EXPECT_GE(nav().agentSlots(), walkers + 20);
    for (NavAgent* a : agents) EXPECT_TRUE(a->isOnNavMesh()) << a->object().name;
    ASSERT_EQ(alone.size(), joined.size());
    float worst = 0;
    for (size_t i = 0; i < alone.size(); ++i) worst = std::max(worst, Vector3::Distance(alone[i], joined[i]));
    EXPECT_EQ(worst, 0.0f);
}

// A crowd where everyone stands is stepped as timers only. Walking on from there, pushed about,
// with a parameter changed or a path search dropped half way, it does exactly what a crowd
// stepped in full every frame does.
TEST_F(NavFixture, ACrowdAtRestWalksOnAsIfSteppedInFull)
{
    auto play = [&](bool skip, int& rested) {
        agents.clear();
        Boot({[&](Scene& s) {
            // A long plaza set with pillars: a way from end to end is a search of many polygons,
            // more than the crowd plans at once, so it goes through the crowd's path queue.
            SceneObject& plaza = s.CreateObject("Plaza");
            NavSurface& nav = plaza.AddComponent<NavSurface>();
            nav.AddWalkableBox({0, -0.5f, 0}, {160, 1, 24});
            for (int x = -76; x <= 76; x += 3)
                for (int z = -9; z <= 9; z += 3)
                    if ((x / 3 + z / 3) % 2 == 0) nav.AddObstacleBox({static_cast<float>(x), 1, static_cast<float>(z)}, {1, 2, 1});
            for (int i = 0; i < 6; ++i)
                AddAgent(s, "S" + std::to_string(i), {-31.5f + 2.0f * static_cast<float>(i % 3), 0, -2.0f + 4.0f * static_cast<float>(i / 3)});
            AddAgent(s, "Post", {-22, 0, 0}, 0);
        }});
        nav().skipRestingSteps = skip;
        std::vector<Vector3> track;
        auto frames = [&](int n) {
            for (int f = 0; f < n; ++f) {
                engine->Step(kFrame);
                for (NavAgent* a : agents) track.push_back(a->transform().position());
            }
        };
        frames(2 * kPerSecond);  // standing from the start
        EXPECT_TRUE(agents[0]->SetDestination({-18, 0, 2}));  // past the post, brushing the others
        frames(kPerSecond / 2);
        agents[0]->ResetPath();  // stopped on the way: stands again
        frames(3 * kPerSecond);
        EXPECT_TRUE(agents[1]->SetDestination({75, 0, 7.5f}));  // the far end: a queued search
        frames(1);
        agents[1]->ResetPath();  // dropped while the queue works on it
        frames(2 * kPerSecond);
        agents[2]->speed = 1.5f;  // a parameter changed while standing
        frames(kPerSecond);
        for (int i = 3; i < 6; ++i) EXPECT_TRUE(agents[static_cast<size_t>(i)]->SetDestination({-10, 0, -4.0f + 4.0f * static_cast<float>(i - 3)}));
        frames(12 * kPerSecond);
        for (int i = 3; i < 6; ++i) EXPECT_FALSE(agents[static_cast<size_t>(i)]->hasPath()) << "S" << i << " still walking";
        rested = nav().restingSteps();
        return track;
    };
    int restedFull = 0, restedSkipping = 0;
    const std::vector<Vector3> full = play(false, restedFull);
    const std::vector<Vector3> skipping = play(true, restedSkipping);
    EXPECT_EQ(restedFull, 0);
    EXPECT_GT(restedSkipping, 5 * kPerSecond) << "the standing spells were taken as rests";
    ASSERT_EQ(full.size(), skipping.size());
    for (size_t i = 0; i < full.size(); ++i)
        ASSERT_EQ(full[i], skipping[i]) << agents[i % agents.size()]->object().name << " at frame " << i / agents.size();
}

TEST_F(NavFixture, MovedAgentObjectTakesItsAgentAlong)
{
    NavAgent* a = nullptr;
    Boot({[&](Scene& s) {
        BuildPlaza(s, false);
        a = &AddAgent(s, "A", {-10, 0, 0});
    }});
    a->transform().SetPosition({8, 0, 8});
    Frames(1, kFrame);
    EXPECT_LT(Vector3::Distance(a->transform().position(), {8, 0, 8}), 0.05f);
    ASSERT_TRUE(a->SetDestination({8, 0, -8}));
    ASSERT_GT(FramesUntil([&] { return !a->hasPath(); }, kFrame, 10 * kPerSecond), 0);
    EXPECT_LT(Vector3::Distance(a->transform().position(), {8, 0, -8}), 0.2f);
}

TEST_F(NavFixture, DestinationAskedBeforeTheAgentStandsOnAMeshIsKept)
{
    NavAgent* a = nullptr;
    Boot({[&](Scene& s) {
        BuildPlaza(s, false);
        a = &AddAgent(s, "A", {0, 0, -100});  // nowhere near any mesh
    }});
    EXPECT_FALSE(a->isOnNavMesh());
    EXPECT_FALSE(a->SetDestination({10, 0, 0}));
    Frames(10, kFrame);
    a->transform().SetPosition({-10, 0, 0});
    Frames(1, kFrame);
    EXPECT_TRUE(a->isOnNavMesh());
    EXPECT_TRUE(a->hasPath());
    ASSERT_GT(FramesUntil([&] { return !a->hasPath(); }, kFrame, 15 * kPerSecond), 0);
}

}  // namespace
