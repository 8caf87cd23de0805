// Passengers walking to the nearest door, the closest-object rule and the level's boarding check,
// on small fixture scenes.
#include <gtest/gtest.h>

#include <cmath>

#include "gameplay/Level.h"
#include "gameplay/LookAtBehaviour.h"
#include "gameplay/Passenger.h"
#include "gameplay/Player.h"
#include "gameplay/Utility.h"
#include "platform/Animator.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "support/GameFixture.h"

using engine::SceneObject;
using engine::Vector3;

namespace {
// Tests boarding in stages: choosing the nearest door, walking there around a wall or the bus
// itself, and the level's count that finally releases the bus. Each test builds a small scene of
// its own and steps it frame by frame. Walks and boarding checks are routines started on the bus's
// Player, so they act when a frame runs and depend on the bus staying active. Boarded passengers
// are destroyed, so code that outlives them has to hold a handle or a copied position.
constexpr float kFrame = 1.0f / 64;
}

// --- Utility.GetClosestObject ---

struct ClosestCase {
    const char* what;
    std::vector<Vector3> targets;
    Vector3 parentOffset;  // every target's parent sits here
    // True compares positions relative to the parent, false compares them in the world.
    bool isLocal;
    // Index into targets, counted from zero, while the door names count from one.
    int expected;
};
class ClosestObjectTest : public GameFixture, public ::testing::WithParamInterface<ClosestCase> {};

TEST_P(ClosestObjectTest, PicksTheNearestAndKeepsTheFirstOnATie)
{
    const ClosestCase& c = GetParam();
    std::vector<engine::Handle<SceneObject>> targets;
    SceneObject* reference = nullptr;
    Boot({[&](engine::Scene& s) {
        // Left at the origin, so a door's distance is simply the length of its position.
        reference = &s.CreateObject("Passenger");
        SceneObject& parent = s.CreateObject("Doors");
        parent.transform.localPosition = c.parentOffset;
        for (size_t i = 0; i < c.targets.size(); ++i) {
            SceneObject& t = s.CreateObject("Door" + std::to_string(i + 1), &parent);
            t.transform.localPosition = c.targets[i];
            targets.emplace_back(&t);
        }
    }});
    SceneObject* best = Utility::GetClosestObject(*reference, targets, c.isLocal);
    EXPECT_EQ(best, targets[static_cast<size_t>(c.expected)].Get());
}

// In the shared-parent cases the offset of 9 puts the doors at x 0 and 11 in the world, so index 0
// wins. By local position they lie 9 and 2 away, so index 1 wins. In the tie after a worse one the
// distances are 8, 3 and 3, and the first of the two threes is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClosestObjectTest,
    ::testing::Values(ClosestCase{"single_far", {{500, 0, 0}}, {}, false, 0},
                      ClosestCase{"second_nearer", {{4, 0, 0}, {0, 0, 2}, {9, 0, 9}}, {}, false, 1},
                      ClosestCase{"tie_keeps_first", {{-3, 0, 0}, {3, 0, 0}}, {}, false, 0},
                      ClosestCase{"tie_after_a_worse_one", {{8, 0, 0}, {0, 0, -3}, {3, 0, 0}}, {}, false, 1},
                      // World: the parent moves door 1 next to the reference; local: door 2 is nearer.
                      ClosestCase{"world_positions", {{-9, 0, 0}, {2, 0, 0}}, {9, 0, 0}, false, 0},
                      ClosestCase{"local_positions", {{-9, 0, 0}, {2, 0, 0}}, {9, 0, 0}, true, 1}),
    [](const auto& info) { return std::string(info.param.what); });

// --- Walking to the door ---

// A walkable square with a wall between the waiting passengers and a bus with a door on each side.
class PassengerWalkTest : public GameFixture {
protected:
    SceneObject* bus = nullptr;
    std::vector<Passenger*> people;

    // The wall is one metre thick, from z -4.5 to -3.5, and spans x from -6 to 6. Passengers start
    // behind it and the bus stands at z 4, so a straight walk would go through it.
    static constexpr float kWallZ = -4;
    static constexpr float kWallHalfWidth = 6;

    void Build(std::vector<Vector3> spots, float speed = 3.0f, bool isWalking = false)
    {
        Boot({[&](engine::Scene& s) {
            AddGameManager(s);
            SceneObject& ground = s.CreateObject("Ground");
            auto& nav = ground.AddComponent<engine::NavSurface>();
            nav.AddWalkableBox({0, -0.1f, 0}, {40, 0.2f, 40});
            // The box takes full sizes, hence twice the half width.
            nav.AddObstacleBox({0, 1, kWallZ}, {2 * kWallHalfWidth, 2, 1});

            bus = &s.CreateObject("Bus");
            bus->transform.localPosition = {0, 0, 4};
            SceneObject& doors = s.CreateObject("Doors", bus);
            s.CreateObject("Door1", &doors).transform.localPosition = {-3, 0, 0};
            s.CreateObject("Door2", &doors).transform.localPosition = {3, 0, 0};
            SceneObject& arrow = s.CreateObject("Arrow", bus);
            arrow.AddComponent<LookAtBehaviour>();
            bus->AddComponent<Player>();

            for (size_t i = 0; i < spots.size(); ++i) {
                SceneObject& p = s.CreateObject("Passenger" + std::to_string(i + 1));
                p.tag = "Passenger";
                p.transform.localPosition = spots[i];
                p.AddComponent<engine::Animator>();
                p.AddComponent<engine::NavAgent>().radius = 0.35f;
                auto& passenger = p.AddComponent<Passenger>();
                passenger.speed = speed;
                passenger.isWalking = isWalking;
                people.push_back(&passenger);
            }
        }});
        // Gives the components their first frames, so that agents and doors are ready before a
        // walk starts.
        Frames(2, kFrame);
    }
    void SendWalking()
    {
        // The routine belongs to the bus and not to the passenger, so switching the bus off ends
        // the walk.
        for (Passenger* p : people) bus->GetComponent<Player>()->StartRoutine(p->State_Walk());
    }
    // Leaves out the height, since only the place on the ground matters.
    static float Distance2D(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }
    Vector3 DoorAt(int n) { return scene().Find("Bus/Doors/Door" + std::to_string(n))->transform.position(); }
};

TEST_F(PassengerWalkTest, EachWalksAroundTheWallToTheDoorNearestToIt)
{
    // Left, right, and one exactly between the doors (the tie goes to the first door).
    Build({{-4, 0, -9}, {5, 0, -9}, {0, 0, -10}});
    for (Passenger* p : people) EXPECT_EQ(p->CurrentState, AI_STATE::IDLE);
    SendWalking();
    // Starting the routine changes nothing yet; the state and the agent's speed are set when the
    // next frame runs.
    Frames(1, kFrame);
    for (Passenger* p : people) {
        EXPECT_EQ(p->CurrentState, AI_STATE::WALK);
        EXPECT_TRUE(p->ThisAnimator->GetBool("IsWalk"));
        EXPECT_EQ(p->ThisAgent->speed, 3.0f);
    }
    const int expectedDoor[] = {1, 2, 1};
    bool crossedWall = false;
    // Twelve seconds at 3 m/s allow 36 m, plenty for the detour round the wall.
    for (int frame = 0; frame < 64 * 12; ++frame) {
        Frames(1, kFrame);
        for (Passenger* p : people) {
            const Vector3 at = p->transform().position();
            // Looks at each frame on the way, because a passenger who cut through the wall would
            // still end at the right door.
            if (std::abs(at.x) < kWallHalfWidth && std::abs(at.z - kWallZ) < 0.5f) crossedWall = true;
        }
    }
    EXPECT_FALSE(crossedWall) << "someone walked through the wall";
    for (size_t i = 0; i < people.size(); ++i) {
        SCOPED_TRACE(i + 1);
        // The destination shows which door was chosen, even if another passenger already stands in
        // front of it.
        EXPECT_LT(Distance2D(people[i]->ThisAgent->destination(), DoorAt(expectedDoor[i])), 0.05f);
        // Two heading for the same door keep an agent's width apart.
        EXPECT_LT(Distance2D(people[i]->transform().position(), DoorAt(expectedDoor[i])), 1.0f);
    }
}

TEST_F(PassengerWalkTest, WalkAnimationFromTheStartButNoStepBeforeTheBus)
{
    Build({{-4, 0, -9}}, 3.0f, /*isWalking=*/true);
    const Vector3 start = people[0]->transform().position();
    // One second is enough: a passenger really walking at 3 m/s would be about three metres away
    // by then.
    Frames(64, kFrame);
    EXPECT_TRUE(people[0]->ThisAnimator->GetBool("IsWalk"));
    EXPECT_EQ(people[0]->CurrentState, AI_STATE::IDLE);
    EXPECT_LT(Distance2D(people[0]->transform().position(), start), 0.01f);
}

TEST_F(PassengerWalkTest, ZeroSpeedNeverReachesTheBus)
{
    Build({{-4, 0, -9}}, 0.0f);
    SendWalking();
    const Vector3 start = people[0]->transform().position();
    Frames(64 * 5, kFrame);
    // The state turns to WALK even though nothing moves, so the state alone does not show
    // progress.
    EXPECT_EQ(people[0]->CurrentState, AI_STATE::WALK);
    EXPECT_LT(Distance2D(people[0]->transform().position(), start), 0.01f);
}

TEST_F(PassengerWalkTest, AVehicleChangeBeforeTheNextFrameCancelsTheWalk)
{
    Build({{-4, 0, -9}});
    SendWalking();
    // Comes before any frame, while the routine is still pending. The passenger must then stay
    // idle and get no path.
    bus->SetActive(false);
    Frames(64, kFrame);
    EXPECT_EQ(people[0]->CurrentState, AI_STATE::IDLE);
    EXPECT_FALSE(people[0]->ThisAgent->hasPath());
}

// --- Round the bus to the kerb-side door ---

// A bus held at a stop, turned off the world's axes, with its doors on the kerb (right) side; the
// passengers' reach is the game's, so touching the body anywhere boards them there.
struct RoundCase {
    const char* what;
    float x, z;  // the start in the bus's frame
};
class BoardingRouteTest : public GameFixture, public ::testing::WithParamInterface<RoundCase> {
protected:
    // The half sizes serve both the collider and the distance check, so the two describe the same
    // body. The reach is the radius of the passenger's trigger and is wider than the agent's 0.35.
    static constexpr float kHalfWidth = 1.25f, kHalfLength = 5.0f, kReach = 0.9f;
    SceneObject* bus = nullptr;
    SceneObject* person = nullptr;

    void Build(const Vector3& startInBus)
    {
        Boot({[&](engine::Scene& s) {
            AddGameManager(s);
            SceneObject& ground = s.CreateObject("Ground");
            // No obstacle is added for the bus, so the surface by itself would allow a straight
            // line through the body.
            ground.AddComponent<engine::NavSurface>().AddWalkableBox({0, -0.1f, 0}, {60, 0.2f, 60});

            bus = &s.CreateObject("Bus");
            // With the bus turned by 30 degrees, a mix-up of world and bus axes would send the
            // passenger to the wrong place.
            bus->transform.SetPositionAndRotation({2, 0, 1}, engine::Quaternion::Euler(0, 30, 0));
            auto& body = bus->AddComponent<engine::RigidBody>();
            body.useGravity = false;
            SceneObject& hull = s.CreateObject("Body", bus);
            hull.AddComponent<engine::BoxCollider>(Vector3(2 * kHalfWidth, 3, 2 * kHalfLength), Vector3(0, 1.8f, 0));
            SceneObject& doors = s.CreateObject("Doors", bus);
            // Both doors lie at x 1.5, a quarter of a metre outside the body's side at 1.25.
            s.CreateObject("Door1", &doors).transform.localPosition = {1.5f, 0, 3.5f};
            s.CreateObject("Door2", &doors).transform.localPosition = {1.5f, 0, -1.0f};
            s.CreateObject("Arrow", bus).AddComponent<LookAtBehaviour>();
            bus->AddComponent<Player>();

            person = &s.CreateObject("Passenger1");
            person->tag = "Passenger";
            // The start is given in the bus's frame, so a case such as "behind" stays behind the
            // bus however it is turned.
            person->transform.localPosition = bus->transform.TransformPoint(startInBus);
            person->AddComponent<engine::Animator>();
            person->AddComponent<engine::NavAgent>().radius = 0.35f;
            person->AddComponent<engine::CapsuleCollider>(kReach, 1.8f, Vector3(0, 0.9f, 0)).isTrigger = true;
            person->AddComponent<Passenger>().speed = 3.0f;
        }});
        Frames(2, kFrame);
        bus->GetComponent<engine::RigidBody>()->SetKinematic(true);
    }
};

TEST_P(BoardingRouteTest, WalksRoundTheBodyAndBoardsAtTheDoor)
{
    const RoundCase& c = GetParam();
    Build({c.x, 0, c.z});
    // Boarding destroys the passenger, so the loop tests this handle; the raw pointer must not be
    // used after that.
    engine::Handle<SceneObject> walker = person;
    auto* passenger = person->GetComponent<Passenger>();
    const Vector3 door1 = scene().Find("Bus/Doors/Door1")->transform.position();
    const Vector3 door2 = scene().Find("Bus/Doors/Door2")->transform.position();
    bus->GetComponent<Player>()->StartRoutine(passenger->State_Walk());

    Vector3 last = person->transform.position();
    float closestToBody = 1e9f;
    for (int frame = 0; frame < 64 * 20 && walker; ++frame) {
        // Taken before the frame runs, so the last position is still known when that frame removes
        // the passenger.
        last = walker->transform.position();
        const Vector3 local = bus->transform.InverseTransformPoint(last);
        // How far outside the body's rectangle the walker's centre is (negative: inside it).
        const float dx = std::abs(local.x) - kHalfWidth, dz = std::abs(local.z) - kHalfLength;
        // Beside a side or an end one of the two is negative and the larger one is the distance;
        // past a corner it is the diagonal. At local x 2, z 0 they are 0.75 and -5, giving 0.75.
        // With 3 and 4 the result is 5, and at x 1, z 0 it is -0.25, inside the body.
        const float outside = dx > 0 && dz > 0 ? std::hypot(dx, dz) : std::max(dx, dz);
        closestToBody = std::min(closestToBody, outside);
        Frames(1, kFrame);
    }
    EXPECT_FALSE(walker) << "never boarded; stuck at " << last.x << ", " << last.z;
    // The limit is the agent's radius: with its centre nearer than that, the walker would overlap
    // the body.
    EXPECT_GT(closestToBody, 0.35f) << "the walk cut through the bus";
    const float atDoor = std::min(std::hypot(last.x - door1.x, last.z - door1.z), std::hypot(last.x - door2.x, last.z - door2.z));
    // Touching the body anywhere is enough to board, so this is what tells a boarding at a door
    // from one at the tail or the far side.
    EXPECT_LT(atDoor, kReach + 0.6f) << "boarded away from the doors, at " << last.x << ", " << last.z;
}

// The doors are on the positive x side, so negative x starts have to go round an end of the bus.
// The tail is at z -5, which leaves "close_behind" only one metre of room.
INSTANTIATE_TEST_SUITE_P(Starts, BoardingRouteTest,
                         ::testing::Values(RoundCase{"behind", 0, -9}, RoundCase{"behind_road_side", -3, -7},
                                           RoundCase{"road_side", -5, 0}, RoundCase{"ahead_road_side", -2, 8},
                                           RoundCase{"kerb_side_behind", 4, -8}, RoundCase{"close_behind", 0.5f, -6}),
                         [](const auto& info) { return std::string(info.param.what); });

// --- The level's boarding check ---

class BoardingTest : public GameFixture {
protected:
    Level* level = nullptr;
    Player* player = nullptr;
    engine::RigidBody* body = nullptr;
    std::vector<SceneObject*> waiting;

    void Build(int passengers)
    {
        Boot({[&](engine::Scene& s) {
            AddGameManager(s);
            SceneObject& busObject = s.CreateObject("Bus");
            body = &busObject.AddComponent<engine::RigidBody>();
            busObject.AddComponent<engine::BoxCollider>(Vector3(2, 2, 6), Vector3(0, 1.5f, 0));
            SceneObject& arrow = s.CreateObject("Arrow", &busObject);
            arrow.AddComponent<LookAtBehaviour>();
            s.CreateObject("Door1", &s.CreateObject("Doors", &busObject));
            player = &busObject.AddComponent<Player>();

            SceneObject& root = s.CreateObject("Level1");
            level = &root.AddComponent<Level>();
            level->LevelTime = 60;
            s.CreateObject("PlayerSpawningPoint", &root);
            s.CreateObject("PickupPoint", &root).tag = "PickupPoint";
            s.CreateObject("Destination", &root).tag = "Destination";
            SceneObject& group = s.CreateObject("Passengers", &root);
            for (int i = 0; i < passengers; ++i) {
                SceneObject& p = s.CreateObject("Passenger" + std::to_string(i + 1), &group);
                p.tag = "Passenger";
                // Plain pointers that are valid until the passenger is destroyed, so each one is
                // boarded once.
                waiting.push_back(&p);
            }
        }});
        body->SetKinematic(true);  // held at the pickup
        // Hidden here, so that seeing it active later proves the release switched it on.
        player->Arrow->object().SetActive(false);
        Frames(1, kFrame);
    }
    // What the bus does when a passenger touches it.
    void Board(SceneObject& passenger)
    {
        scene().Destroy(passenger);
        // The check waits for the next frame, so boardings made in between overlap. The tests run
        // a frame before they read the counts.
        player->StartRoutine(level->CheckForMorePassengers());
    }
};

TEST_F(BoardingTest, CountsWhoIsAboardAndReleasesTheBusAfterTheLast)
{
    Build(3);
    EXPECT_EQ(level->TotalPassengers, 3);
    // Until the first check this equals the total; from then on it holds the number aboard, so it
    // drops from 3 to 1 at the first boarding.
    EXPECT_EQ(level->RemainingPassengers, 3);
    EXPECT_TRUE(level->Passengers.empty()) << "filled by the first check";
    EXPECT_EQ(level->PickupPoint->tag, "PickupPoint");

    for (int i = 0; i < 3; ++i) {
        Board(*waiting[static_cast<size_t>(i)]);
        Frames(1, kFrame);
        EXPECT_EQ(level->RemainingPassengers, i + 1);
        // Aboard and waiting always add up to three: 1 and 2 after the first boarding, 3 and 0
        // after the last.
        EXPECT_EQ(static_cast<int>(level->Passengers.size()), 2 - i);
        const bool last = i == 2;
        EXPECT_EQ(player->IsReadyToDrop, last);
        EXPECT_EQ(GameManager::Instance().isReadyToFinish, last);
        EXPECT_EQ(body->isKinematic, !last);
        EXPECT_EQ(player->Arrow->object().activeSelf(), last);
    }
    EXPECT_EQ(player->Arrow->Target.Get(), level->Destination.Get());
}

TEST_F(BoardingTest, TwoBoardingInOneFrameReleaseOnce)
{
    Build(2);
    Board(*waiting[0]);
    // No frame runs between the two boardings, so two checks are under way at once and both have
    // to finish.
    Board(*waiting[1]);
    Frames(1, kFrame);
    EXPECT_EQ(level->RemainingPassengers, 2);
    EXPECT_TRUE(player->IsReadyToDrop);
    EXPECT_FALSE(body->isKinematic);
    EXPECT_EQ(player->Arrow->Target.Get(), level->Destination.Get());
    EXPECT_EQ(scene().RoutineCount(), 0u) << "both checks ended";
}
