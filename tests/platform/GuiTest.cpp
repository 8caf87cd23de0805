// The immediate-mode drawing layer: what a GUI pass records, run headless by the engine's frame;
// scroll views clamp and scroll by drag; labels lay out only the lines in view; rich-text markup.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/Gui.h"
#include "platform/Input.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

GuiText Lines(int count)
{
    GuiText text;
    for (int i = 0; i < count; ++i) text.Append((i ? "\n" : "") + std::string("line ") + std::to_string(i));
    return text;
}

// A console-like view: a 400-unit tall scroll view at the bottom of the screen over a long text.
class ConsoleView : public Behaviour {
public:
    GuiText text = Lines(100);
    Vector2 scroll{0, kInf};
    GuiStyle style;
    int passes = 0;
    void OnGui() override
    {
        ++passes;
        style.fontSize = 20;
        Gui::BeginGroup({10, 300, 600, 400}, GuiStyle{});
        const Vector2 size = Gui::CalcSize(text, style);
        scroll = Gui::BeginScrollView({0, 0, 600, 400}, scroll, {0, 0, size.x, size.y}, false, true);
        Gui::Label({0, 0, size.x, size.y}, text, style);
        Gui::EndScrollView();
        Gui::EndGroup();
    }
};

}  // namespace

class GuiTest : public EngineFixture {
protected:
    void SetUp() override
    {
        Gui::ResetForTests();
        Boot({[this](Scene& s) { view = &s.CreateObject("Console").AddComponent<ConsoleView>(); }});
    }
    void TearDown() override
    {
        Input::Reset();
        Gui::ResetForTests();
        EngineFixture::TearDown();
    }
    ConsoleView* view = nullptr;
};

TEST_F(GuiTest, HeadlessFramesRunTheGuiPassAndAFarEndScrollShowsTheLastLines)
{
    Frames(1);
    EXPECT_EQ(view->passes, 1);
    const float lh = Gui::LineHeight(20);
    const float visible = 400 - 0;  // no horizontal bar: the lines are narrower than the view
    EXPECT_FLOAT_EQ(view->scroll.y, 100 * lh - visible) << "infinity means the end, clamped";
    const auto lines = Gui::DrawnLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "line 99");
    // Only what the 400 units show (plus the lines cut at the edges) is laid out.
    EXPECT_LE(lines.size(), static_cast<size_t>(visible / lh) + 2);
    // The vertical bar always shows, so the text clip is narrower than the group by its width.
    bool clipped = false;
    for (const GuiCommand& c : Gui::Commands())
        if (c.kind == GuiCommand::Kind::PushClip && c.rect.height == 400 && c.rect.width == 600 - Gui::skin().verticalScrollbar.fixedWidth)
            clipped = true;
    EXPECT_TRUE(clipped);
}

TEST_F(GuiTest, AHundredThousandLinesLayOutNoMoreThanAHundred)
{
    view->text = Lines(100000);
    view->scroll = {0, 0};
    Frames(1);
    const auto few = Gui::DrawnLines();
    ASSERT_FALSE(few.empty());
    EXPECT_EQ(few.front(), "line 0");
    EXPECT_LT(few.size(), 30u);
    view->scroll = {0, kInf};
    Frames(1);
    EXPECT_EQ(Gui::DrawnLines().back(), "line 99999");
}

TEST_F(GuiTest, DraggingInsideTheViewScrollsTheContentAndStopsAtTheEnds)
{
    view->scroll = {0, 0};
    Frames(1);
    const float screenH = Gui::ScreenSize().y;
    // Mouse positions are canvas units from the bottom; GUI units run from the top.
    auto at = [screenH](float x, float guiY) { return Vector2{x, screenH - guiY}; };
    Input::SetMousePosition(at(200, 600));
    Input::SetMouseButton(0, true);
    Frames(1);
    Input::SetMousePosition(at(200, 500));  // dragged 100 up: the text moves up, later lines show
    Frames(1);
    EXPECT_FLOAT_EQ(view->scroll.y, 100);
    Input::SetMousePosition(at(200, 3000));  // far down: back to the top, no further
    Frames(1);
    EXPECT_FLOAT_EQ(view->scroll.y, 0);
    Input::SetMouseButton(0, false);
    Frames(1);
    Input::SetMousePosition(at(200, 100));  // no button held: nothing moves
    Frames(1);
    EXPECT_FLOAT_EQ(view->scroll.y, 0);
}

TEST(GuiTextTest, KeepsWhereEachLineStartsAsItGrows)
{
    GuiText t;
    EXPECT_EQ(t.LineCount(), 1u);
    t.Append("ab");
    t.Append("\ncd\n");
    t.Append("e");
    ASSERT_EQ(t.LineCount(), 3u);
    EXPECT_EQ(t.Line(0), "ab");
    EXPECT_EQ(t.Line(1), "cd");
    EXPECT_EQ(t.Line(2), "e");
    EXPECT_EQ(t.Line(3), "");
    // Headless measure: half the font size per character; the last line may still grow.
    EXPECT_FLOAT_EQ(t.MaxLineWidth(10, false), 10);
    t.Append("efgh");
    EXPECT_FLOAT_EQ(t.MaxLineWidth(10, false), 25);
    EXPECT_FLOAT_EQ(Gui::TextWidth("<b>ab</b>", 10, true), 10) << "markup takes no room";
}

struct RichCase {
    const char* name;
    const char* line;
    std::vector<RichRun> runs;
};
class RichTextTest : public ::testing::TestWithParam<RichCase> {};

TEST_P(RichTextTest, SplitsIntoRuns)
{
    const auto& c = GetParam();
    const auto runs = ParseRichText(c.line, Color::White(), 20);
    ASSERT_EQ(runs.size(), c.runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].text, c.runs[i].text);
        EXPECT_EQ(runs[i].color, c.runs[i].color) << i;
        EXPECT_EQ(runs[i].fontSize, c.runs[i].fontSize) << i;
        EXPECT_EQ(runs[i].bold, c.runs[i].bold) << i;
    }
}

constexpr Color kW = Color::White();
INSTANTIATE_TEST_SUITE_P(
    Markup, RichTextTest,
    ::testing::Values(
        RichCase{"Plain", "[12:00:00] hello", {{"[12:00:00] hello", kW, 20, false, false}}},
        RichCase{"Bold", "a<b>b</b>c", {{"a", kW, 20, false, false}, {"b", kW, 20, true, false}, {"c", kW, 20, false, false}}},
        RichCase{"HexColour", "<color=#ff0000>x</color>y", {{"x", Color(1, 0, 0, 1), 20, false, false}, {"y", kW, 20, false, false}}},
        RichCase{"NamedColourAndSize", "<color=cyan><size=30>z</size></color>", {{"z", Color(0, 1, 1, 1), 30, false, false}}},
        RichCase{"UnknownTagIsText", "<tag> 1 < 2", {{"<tag> 1 < 2", kW, 20, false, false}}},
        RichCase{"StrayCloseIsText", "</b>x", {{"</b>x", kW, 20, false, false}}},
        RichCase{"BadColourIsText", "<color=#zz>q", {{"<color=#zz>q", kW, 20, false, false}}}),
    [](const auto& info) { return std::string(info.param.name); });
