// The window draws what the immediate-mode GUI pass recorded: the ad test console's semi-transparent
// strip along the bottom, its scrollbar, and its newest lines.
#include <gtest/gtest.h>

#include "WindowFixture.h"
#include "ads/ScrollingTextArea.h"
#include "core/GameManager.h"
#include "platform/AdMediation.h"
#include "scenes/BuildList.h"

class GuiWindowTest : public WindowFixture {
protected:
    void TearDown() override
    {
        WindowFixture::TearDown();
        engine::AdMediation::ResetForTests();
        GameManager::ResetClassFieldsForTests();
    }
};

TEST_F(GuiWindowTest, TheConsoleStripItsBarAndItsLinesAreDrawn)
{
    OpenWindow();
    if (!window) return;
    GameManager::ResetClassFieldsForTests();
    std::vector<engine::SceneEntry> list = MainBuildList();
    int index = 0;
    while (list[static_cast<size_t>(index)].name != kAdTestConsoleSceneName) ++index;
    Boot(std::move(list), index);
    Frames(2);
    auto* console = eng->ActiveScene().FindFirst<ScrollingTextArea>();
    ASSERT_NE(console, nullptr);
    for (int i = 0; i < 30; ++i) console->Append("line " + std::to_string(i), true);
    Frames(2);

    // Canvas units from the bottom: the strip is 260 high, 10 up from the bottom and in from the sides.
    const engine::Color wash = engine::Color::Hex(0x1f2d3b);
    const engine::Color shaded(wash.r * 0.3f, wash.g * 0.3f, wash.b * 0.3f);
    EXPECT_TRUE(Near(PixelAtCanvas({1100, 40}), shaded, 6)) << "black at 0.7 over the background";
    EXPECT_TRUE(Near(PixelAtCanvas({1100, 300}), wash, 6)) << "above the strip";
    EXPECT_TRUE(Near(PixelAtCanvas({1100, 4}), wash, 6)) << "below it, the padding";
    // The vertical bar, 0.05 of the screen wide, at the right end of the strip; its thumb at the
    // bottom after scrolling to the newest line.
    EXPECT_TRUE(Near(PixelAtCanvas({1270 - 32, 20}), engine::Color(0.72f, 0.74f, 0.78f), 12));
    int bright = 0;
    for (int x = 14; x < 400; ++x) {
        const Rgb p = PixelAtCanvas({static_cast<float>(x), 27});
        if (p.r > 180 && p.g > 180 && p.b > 180) ++bright;
    }
    EXPECT_GT(bright, 20) << "the newest line's white text";
}
