// The minimap's marker list and its map projection.
#include <gtest/gtest.h>

#include "platform/Minimap.h"
#include "support/EngineFixture.h"

using engine::MinimapMarker;
using engine::Vector3;

class MinimapTest : public EngineFixture {};

TEST_F(MinimapTest, ShowsLiveMarkersAndRemovesOneAtOnceForGood)
{
    engine::Minimap* map = nullptr;
    MinimapMarker *pickup = nullptr, *bay = nullptr, *hidden = nullptr;
    // The pointers are filled in by this callback, which Boot has run by the time it returns.
    Boot({[&](engine::Scene& s) {
        map = &s.CreateObject("Map").AddComponent<engine::Minimap>();
        pickup = &s.CreateObject("Pickup").AddComponent<MinimapMarker>();
        bay = &s.CreateObject("Bay").AddComponent<MinimapMarker>();
        engine::SceneObject& off = s.CreateObject("OtherLevel");
        hidden = &s.CreateObject("Stop", &off).AddComponent<MinimapMarker>();
        // Switching off the parent is enough to keep the child's marker out of the list, though
        // the child itself was never switched off.
        off.SetActive(false);
    }});
    EXPECT_EQ(map->Markers(), (std::vector<MinimapMarker*>{pickup, bay}));
    bay->RemoveMarker();
    EXPECT_EQ(map->Markers(), (std::vector<MinimapMarker*>{pickup}));
    // Switching an object off and on again brings back ordinary markers, so this proves that
    // RemoveMarker is lasting.
    bay->object().SetActive(false);
    bay->object().SetActive(true);
    EXPECT_EQ(map->Markers(), (std::vector<MinimapMarker*>{pickup}));
    // The marker under the parent was hidden, not removed, so it joins the list now, after the one
    // already there.
    hidden->object().transform.parent()->object().SetActive(true);
    EXPECT_EQ(map->Markers(), (std::vector<MinimapMarker*>{pickup, hidden}));
    nlohmann::ordered_json dump;
    map->Describe(dump);
    ASSERT_EQ(dump["markers"].size(), 2u);
    EXPECT_EQ(dump["markers"][1]["object"], "OtherLevel/Stop");
}

TEST_F(MinimapTest, FitsTheWorldIntoThePanelNorthUpKeepingItsAspect)
{
    engine::Minimap map;
    map.worldMin = {-100, -50};
    map.worldMax = {100, 50};
    const engine::Vector2 centre = map.ToPanel({0, 0, 0});
    EXPECT_FLOAT_EQ(centre.x, 0.5f);
    EXPECT_FLOAT_EQ(centre.y, 0.5f);
    // The world is 200 by 100 and the longer side sets one scale for both axes: x is 0.5 + 100/200
    // = 1 and z is 0.5 + 50/200 = 0.75. The height of 7 plays no part.
    const engine::Vector2 northEast = map.ToPanel({100, 7, 50});
    EXPECT_FLOAT_EQ(northEast.x, 1.0f);
    EXPECT_FLOAT_EQ(northEast.y, 0.75f);
}
