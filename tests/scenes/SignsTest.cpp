// Words in the world as the gameplay scene writes them: every stop's name on its sign (and the
// pickup's shelter), which stay up once the bus has taken the pickup's trigger away, and the
// mission's destination on the front of the bus.
#include <gtest/gtest.h>

#include "core/GameManager.h"
#include "gameplay/DestinationBoard.h"
#include "gameplay/GameController.h"
#include "gameplay/Level.h"
#include "gameplay/Player.h"
#include "platform/Rendering.h"
#include "support/GameplaySceneFixture.h"

using engine::SceneObject;

namespace {
constexpr float kFrame = 1.0f / 64;

std::vector<const engine::TextMesh*> LinesUnder(const SceneObject& o)
{
    // The search fills a vector of plain pointers; they are handed back as const, so the tests can
    // read the lines but not change them.
    std::vector<engine::TextMesh*> found;
    o.GetComponentsInChildren(found, true);
    return {found.begin(), found.end()};
}
}  // namespace

class SignsTest : public GameplaySceneFixture {
protected:
    // Boots the gameplay scene afresh, then sets the mission before the first frame so that the
    // scene starts with it. Pointers taken from an earlier mission are no longer good after this.
    void StartMission(int level, GAME_MODE mode = GAME_MODE::LEVELS)
    {
        BootList(MainBuildList(), kGameplaySceneIndex);
        GameManager& gm = GameManager::Instance();
        gm.currentLevel = level;
        gm.GameMode = mode;
        gm.gameStatus = GAME_STATUS::GAME_PLAY;
        Frames(2, kFrame);
    }
    // Looks the player up on every call, so it follows a change of bus. Null when there is no
    // player or no board, which is why callers check it before reading the text.
    const engine::TextMesh* Board() const
    {
        Player* player = GameManager::player.Get();
        if (!player) return nullptr;
        std::vector<DestinationBoard*> boards;
        player->object().GetComponentsInChildren(boards);
        return boards.empty() ? nullptr : boards.front()->object().GetComponent<engine::TextMesh>();
    }
};

TEST_F(SignsTest, EveryStopCarriesItsNameFromTheLevelData)
{
    auto* controller = scene().FindFirst<GameController>();
    ASSERT_NE(controller, nullptr);
    const auto& records = GameContent::Current()->levels;
    ASSERT_EQ(controller->levels.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const SceneObject& level = controller->levels[i]->object();
        struct Stop {
            const char* furniture;
            std::string name;
            size_t lines;  // the flag's two faces, and the shelter's fascia at the pickup
        };
        // The pickup has one line more than the destination, and all the lines of a stop must
        // carry the same name.
        for (const Stop& stop : {Stop{"PickupPointStop", records[i].pickup, 3}, Stop{"DestinationStop", records[i].destination, 2}}) {
            SCOPED_TRACE(stop.furniture);
            const engine::Transform* at = level.transform.Find(stop.furniture);
            ASSERT_NE(at, nullptr);
            const auto lines = LinesUnder(at->object());
            EXPECT_EQ(lines.size(), stop.lines);
            for (const engine::TextMesh* line : lines) {
                EXPECT_EQ(line->text, stop.name);
                EXPECT_GT(line->height, 0.2f) << "a name too small to read from the road";
            }
        }
    }
}

TEST_F(SignsTest, ThePickupsSignStaysUpAfterTheBusTakesItsTrigger)
{
    StartMission(1);
    Level* level = scene().FindFirst<Level>();
    ASSERT_NE(level, nullptr);
    SceneObject* pickup = level->PickupPoint.Get();
    ASSERT_NE(pickup, nullptr);
    // Stands in for the bus taking the trigger. A frame has to run before the result is checked,
    // and the sign survives because it is found under the level's own object, not under the
    // pickup.
    scene().Destroy(*pickup);
    Frames(1, kFrame);
    EXPECT_FALSE(level->PickupPoint);
    const engine::Transform* furniture = level->object().transform.Find("PickupPointStop");
    ASSERT_NE(furniture, nullptr);
    EXPECT_TRUE(furniture->object().activeInHierarchy());
    EXPECT_EQ(LinesUnder(furniture->object()).size(), 3u);
}

TEST_F(SignsTest, TheBusShowsTheChosenMissionsDestination)
{
    const auto& records = GameContent::Current()->levels;
    // The first level, one in between and the last, each in a newly booted scene.
    for (int level : {1, 4, static_cast<int>(records.size())}) {
        SCOPED_TRACE(level);
        StartMission(level);
        const engine::TextMesh* board = Board();
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(board->text, records[static_cast<size_t>(level - 1)].destination);
    }

    // A change of bus mid-mission: the next bus shows the same destination.
    StartMission(2);
    scene().FindFirst<GameController>()->ChangeCar();
    Frames(2, kFrame);
    // The board is fetched again because the earlier one belonged to the bus that was replaced.
    // Level 2 is records[1].
    ASSERT_NE(Board(), nullptr);
    EXPECT_EQ(Board()->text, records[1].destination);

    // Level 1 is still set here, so the board has to go by the game mode: in free ride it must not
    // show that level's destination.
    StartMission(1, GAME_MODE::FREE_RIDE);
    ASSERT_NE(Board(), nullptr);
    EXPECT_EQ(Board()->text, DestinationBoard::kNotInService);
}
