// The simple flow's real scenes in-process: a damaged save file met at the splash, and the picker's
// bars, which come from the buses' figures in vehicles.json.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/DataFolder.h"
#include "platform/Log.h"
#include "platform/Ui.h"
#include "save/GMF_LoadSaved.h"
#include "save/GMF_PlayerSelection.h"
#include "save/GMF_SaveData.h"
#include "scenes/GameContent.h"
#include "scenes/SimpleFlow.h"
#include "support/DataFolderFixture.h"
#include "support/ShippedContentFixture.h"

using engine::DataFolder;
using engine::Log;

namespace {

class SimpleFlowScenes : public ShippedContentFixture {
protected:
    TempDataFolder folder;
    void SetUp() override
    {
        ShippedContentFixture::SetUp();
        folder.Make();
        GMF_SaveData::Instance = GMF_SaveData();
    }
    bool Press(const std::string& path)
    {
        engine::SceneObject* o = scene().Find(path);
        engine::Button* b = o ? o->GetComponent<engine::Button>() : nullptr;
        return b && b->Click();
    }
    int FramesTo(const std::string& name) { return FramesUntil([&] { return scene().name() == name; }, 1.0f / 60, 400); }
};

}  // namespace

TEST_F(SimpleFlowScenes, AnEditedSaveFileAtTheSplashResetsAndTheFlowGoesOn)
{
    GMF_SaveData::Instance = GMF_SaveData(true, 7, 900);
    ASSERT_TRUE(GMF_LoadSaved::SaveProgress());
    std::string text = *DataFolder::Read(GMF_LoadSaved::kFileName);
    const size_t at = text.find("900");
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, 3, "9000");  // coins added by hand, digest left alone
    ASSERT_TRUE(DataFolder::Write(GMF_LoadSaved::kFileName, text));

    Log::Capture log;
    BootList(SimpleBuildList(), static_cast<int>(Scenes::SplashScreen));
    ASSERT_GT(FramesTo("MainMenu"), 0);
    EXPECT_EQ(log.Count("Save file modification detected, Resetting your progress !"), 1);
    Frames(1, 1.0f / 60);  // the main menu's own start reads the rewritten file: no second reset
    EXPECT_EQ(log.Count("Save file modification detected, Resetting your progress !"), 1);
    EXPECT_EQ(GMF_SaveData::Instance.Level, 1);
    EXPECT_EQ(GMF_SaveData::Instance.Coins, 0);
    EXPECT_FALSE(GMF_SaveData::Instance.RemoveAds);
    EXPECT_TRUE(Press("Canvas/MainMenu/PlayButton"));
    EXPECT_GT(FramesTo("PlayerSelection"), 0);
}

TEST_F(SimpleFlowScenes, PickerBarsAreTheBusesFigures)
{
    BootList(SimpleBuildList(), static_cast<int>(Scenes::PlayerSelection));
    Frames(1, 1.0f / 60);
    auto* picker = scene().FindFirst<GMF_PlayerSelection>();
    ASSERT_NE(picker, nullptr);
    const auto& stats = GameContent::Current()->vehicleStats;
    const auto bars = [&] {
        return std::vector<float>{picker->torque->fillAmount(), picker->acceleration->fillAmount(),
                                  picker->handling->fillAmount(), picker->offRoad->fillAmount()};
    };
    const auto figures = [&](int vehicle) {
        const VehicleStats& s = stats[static_cast<size_t>(vehicle - 1)];
        return std::vector<float>{s.torque, s.acceleration, s.handling, s.offRoad};
    };
    EXPECT_EQ(bars(), figures(simple_flow::kPickerVehicles[0])) << "filled at start for the first bus";
    ASSERT_TRUE(Press("Canvas/RightNavButton"));
    EXPECT_EQ(bars(), figures(simple_flow::kPickerVehicles[1]));
    ASSERT_TRUE(Press("Canvas/RightNavButton"));
    EXPECT_EQ(bars(), figures(simple_flow::kPickerVehicles[2]));
    // Different buses, different bars: nothing here is one typed-in set of values.
    EXPECT_NE(figures(simple_flow::kPickerVehicles[0]), figures(simple_flow::kPickerVehicles[2]));
}

// The loading bar shows the load and takes no drag: drawn as a filling picture, never as a slider
// with a knob, and the picture follows the load to full.
TEST_F(SimpleFlowScenes, TheLoadingBarFillsWithoutAKnob)
{
    BootList(SimpleBuildList(), static_cast<int>(Scenes::PlayerSelection));
    Frames(1, 1.0f / 60);
    auto* picker = scene().FindFirst<GMF_PlayerSelection>();
    ASSERT_NE(picker, nullptr);
    engine::Slider* bar = picker->loadingSlider.Get();
    ASSERT_NE(bar, nullptr);
    engine::SceneObject& barObject = bar->object();
    engine::Transform* fillAt = barObject.transform.Find("Fill");
    ASSERT_NE(fillAt, nullptr) << "a bare slider draws its knob";
    auto* fill = fillAt->object().GetComponent<engine::Image>();
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->fillMethod, engine::Image::FillMethod::Horizontal);
    EXPECT_FLOAT_EQ(fill->fillAmount(), 0.0f);

    picker->NextButton();
    float last = 0;
    for (int i = 0; i < 400 && scene().name() == "PlayerSelection"; ++i) {
        EXPECT_FLOAT_EQ(fill->fillAmount(), bar->value());
        last = fill->fillAmount();
        Frames(1, 1.0f / 60);
    }
    EXPECT_FLOAT_EQ(last, 1.0f) << "the bar was not full before the switch";
}
