// Doors worked by hand, the player's choice in the settings: nobody steps through a shut door,
// and the door button (key O) lets them in; left off, boarding is as it always was.
#include <gtest/gtest.h>

#include "core/AppConstants.h"
#include "gameplay/BusDoors.h"
#include "platform/Input.h"
#include "scenes/DoorControls.h"
#include "support/MissionFixture.h"

using namespace engine;

class DoorControlTest : public MissionFixture {
protected:
    // The drive as the gameplay scene starts it with the stored setting: doors on the bus, then the
    // door control read from the setting.
    BusDoors& StartDrive(bool byHand)
    {
        BootMission();
        prefs::SetBool(AppConstants::DOOR_CONTROL, byHand);
        auto& doors = player().object().AddComponent<BusDoors>();
        BuildDoorControl(scene(), *Find("Canvas"));
        Enter(*level().PickupPoint.Get());
        Frames(2, kFrame);
        return doors;
    }
    void PressDoorKey()
    {
        Input::SetKey(Key::O, true);
        Frames(1, kFrame);
        Input::SetKey(Key::O, false);
        Frames(1, kFrame);
    }
};

TEST_F(DoorControlTest, LeftOffPassengersBoardAtOnceAndThereIsNoDoorButton)
{
    BusDoors& doors = StartDrive(false);
    EXPECT_FALSE(doors.playerControl);
    EXPECT_EQ(Find("Canvas/DoorButton"), nullptr);
    SceneObject* first = Waiting().front();
    Enter(*first);
    Frames(1, kFrame);
    EXPECT_EQ(Waiting().size(), 1u) << "aboard without anyone working the doors";
    PressDoorKey();
    EXPECT_FALSE(doors.AnyOpen()) << "the key does nothing to doors that work themselves";
}

TEST_F(DoorControlTest, ByHandAPassengerWaitsAtTheShutDoorUntilItOpens)
{
    BusDoors& doors = StartDrive(true);
    ASSERT_TRUE(doors.playerControl);
    ASSERT_NE(Find("Canvas/DoorButton"), nullptr);
    EXPECT_FALSE(doors.AnyOpen());
    std::vector<SceneObject*> waiting = Waiting();
    ASSERT_EQ(waiting.size(), 2u);
    waiting[0]->transform.localPosition = {-1.5f, 0, 2};  // right at the door
    Enter(*waiting[0]);
    Frames(8, kFrame);
    EXPECT_EQ(Waiting().size(), 2u) << "nobody steps through a shut door";
    EXPECT_FALSE(doors.AnyOpen()) << "someone at the door does not open it";

    PressDoorKey();
    EXPECT_TRUE(doors.AnyOpen());
    EXPECT_EQ(Waiting().size(), 1u) << "the one waiting stepped in";

    PressDoorKey();
    EXPECT_FALSE(doors.AnyOpen()) << "the same control shuts them";
    Enter(*Waiting().front());
    Frames(2, kFrame);
    EXPECT_EQ(Waiting().size(), 1u);
    Leave(*Waiting().front());  // walked off before the doors opened
    Click("Canvas/DoorButton");
    Frames(2, kFrame);
    EXPECT_TRUE(doors.AnyOpen()) << "the on-screen button works them too";
    EXPECT_EQ(Waiting().size(), 1u) << "only someone still at the bus boards";
}
