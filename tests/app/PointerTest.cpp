// The UI's pointer path headless: the case table through a script's tap (press and release at one
// point) or press, move and release (drags), and a script's click refused on a covered button.
#include <gtest/gtest.h>

#include <sstream>

#include "app/Script.h"
#include "platform/KeyShortcut.h"
#include "support/EngineFixture.h"
#include "support/PointerCases.h"

using pointer_cases::Case;

namespace {

// Drives the UI through pointer presses, key shortcuts, focus loss and typing, and reads the
// outcome from a Probe that the test scene reports to. The fixture boots that scene, and RunScript
// sends text commands through the same Script class the program uses, with each script step
// advancing the engine by one frame of this length. The cases from the shared table run as one
// parameterised test; the other tests cover covered, disabled, destroyed and hidden widgets.
constexpr float kFrame = 0.25f;

class PointerFixture : public EngineFixture {
protected:
    void SetUp() override
    {
        // Set before Boot, so that the scene has a probe to report to from the start.
        pointer_cases::probe = &probe;
        Boot({pointer_cases::Build});
        Frames(1, kFrame);
    }
    void TearDown() override
    {
        // The scene is torn down while the global still points at a live probe; it is cleared
        // afterwards, because the probe dies with the fixture.
        EngineFixture::TearDown();
        pointer_cases::probe = nullptr;
    }
    // Returns the script's own result, 0 when it ran through and 1 in the tests where a command is
    // refused. A text that does not parse gives -1, which no test here expects.
    int RunScript(const std::string& text)
    {
        std::string error;
        auto script = Script::Parse(text, "pointer.txt", error);
        // ASSERT_TRUE cannot stand here, because it returns without a value and this function
        // returns int; the check after it does the leaving.
        EXPECT_TRUE(script.has_value()) << error;
        if (!script) return -1;
        ScriptHost host;
        host.step = [this] { engine->Step(kFrame); };
        return script->Run(host);
    }
    pointer_cases::Probe probe;
};

class PointerCaseTest : public PointerFixture, public ::testing::WithParamInterface<Case> {};

}  // namespace

TEST_P(PointerCaseTest, HeadlessThroughThePointerPath)
{
    const Case& c = GetParam();
    // Cases with the same down and up point go through the script's tap command, the others are
    // drags. The exact comparison works because such a case states the same numbers twice.
    if (c.down.x == c.up.x && c.down.y == c.up.y) {
        std::ostringstream tap;
        tap << "tap " << c.down.x << " " << c.down.y << "\n";
        ASSERT_EQ(RunScript(tap.str()), 0);
    } else {
        engine::PointerEvents& pointer = engine->pointers();
        pointer.Press(scene(), engine::kMousePointer, c.down);
        // A frame runs after the press, the move and the release, so that the drag is spread over
        // frames as a player's would be.
        Frames(1, kFrame);
        pointer.Move(scene(), engine::kMousePointer, c.up);
        Frames(1, kFrame);
        pointer.Release(scene(), engine::kMousePointer, c.up);
        Frames(1, kFrame);
    }
    pointer_cases::ExpectOutcome(c, probe);
}

INSTANTIATE_TEST_SUITE_P(Cases, PointerCaseTest, ::testing::ValuesIn(pointer_cases::kCases), pointer_cases::CaseName);

TEST_F(PointerFixture, AScriptClickPressesTheButtonsCentreAndIsRefusedWhereSomethingCoversIt)
{
    EXPECT_EQ(RunScript("click Hud/Front\nclick Game/Below\n"), 0);
    EXPECT_EQ(probe.clicks["Front"], 1);
    EXPECT_EQ(probe.clicks["Below"], 1);

    ::testing::internal::CaptureStderr();
    // The 1 in the expected "pointer.txt:1" is the line within the script, and the file name is
    // the one RunScript gives to Parse.
    EXPECT_EQ(RunScript("click Game/Covered\n"), 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("pointer.txt:1: click: Game/Covered is covered at its "
                                                             "centre by Overlay/Shade"),
              std::string::npos);
    EXPECT_EQ(probe.clicks["Covered"], 0);

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunScript("click Game/Disabled\n"), 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Game/Disabled is not interactable"), std::string::npos);
}

TEST_F(PointerFixture, AHeldPressWhoseWidgetDiesClicksNothing)
{
    engine::PointerEvents& pointer = engine->pointers();
    ASSERT_TRUE(pointer.Press(scene(), 3, {290, 560}));
    EXPECT_TRUE(pointer.IsPressed(*scene().Find("Hud/Front")->GetComponent<engine::Button>()));
    scene().Destroy(*scene().Find("Hud/Front"));
    // Gives the destruction a frame to take effect while the pointer is still down.
    Frames(1, kFrame);
    // Back lies under the dead button's place: a release there is not its click either.
    EXPECT_FALSE(pointer.Release(scene(), 3, {290, 560}));
    EXPECT_EQ(probe.clicks["Back"], 0);
}

TEST_F(PointerFixture, AKeyShortcutPressesItsButtonUnlessCoveredAndTheGameNeverSeesTheKey)
{
    auto bind = [this](const char* path, engine::Key key) {
        scene().Find(path)->AddComponent<engine::KeyShortcut>().key = key;
    };
    bind("Hud/Front", engine::Key::C);
    bind("Game/Covered", engine::Key::Space);
    bool gameSawC = false;
    ASSERT_EQ(RunScript("key C\nkey Space\n"), 0);
    EXPECT_EQ(probe.clicks["Front"], 1);
    EXPECT_EQ(probe.clicks["Covered"], 0) << "the overlay covers it for the key as for a finger";

    // The key is set directly here, since the test needs it held over two frames to look at what
    // the game reads in each.
    engine::Input::SetKey(engine::Key::C, true);
    Frames(1, kFrame);
    gameSawC = engine::Input::GetKeyDown(engine::Key::C) || engine::Input::GetKey(engine::Key::C);
    EXPECT_EQ(probe.clicks["Front"], 2);
    Frames(1, kFrame);
    gameSawC = gameSawC || engine::Input::GetKey(engine::Key::C);
    EXPECT_FALSE(gameSawC) << "a held shortcut key reads as up until released";
    // The release is hidden as well: a game that was not shown the press must not see a key come
    // up.
    engine::Input::SetKey(engine::Key::C, false);
    Frames(1, kFrame);
    EXPECT_FALSE(engine::Input::GetKeyUp(engine::Key::C));

    scene().Find("Hud/Front")->SetActive(false);
    ASSERT_EQ(RunScript("key C\n"), 0);
    EXPECT_EQ(probe.clicks["Front"], 2) << "an inactive button's shortcut does nothing";
}

TEST_F(PointerFixture, LosingTheFocusPressesTheButtonsThatAskWhenAFingerCould)
{
    auto bind = [this](const char* path, bool onFocusLoss) {
        auto& s = scene().Find(path)->AddComponent<engine::KeyShortcut>();
        // Both buttons share a key, but no key is pressed in this test, so any click comes from
        // the focus loss.
        s.key = engine::Key::P;
        s.pressOnFocusLoss = onFocusLoss;
    };
    bind("Hud/Front", true);
    bind("Game/Covered", true);
    engine::Input::LoseFocus();
    Frames(1, kFrame);
    EXPECT_EQ(probe.clicks["Front"], 1);
    EXPECT_EQ(probe.clicks["Covered"], 0) << "covered, as for a finger";
    Frames(3, kFrame);
    EXPECT_EQ(probe.clicks["Front"], 1) << "one press per loss, not one a frame while away";

    scene().Find("Hud/Front")->GetComponent<engine::KeyShortcut>()->pressOnFocusLoss = false;
    engine::Input::LoseFocus();
    Frames(1, kFrame);
    EXPECT_EQ(probe.clicks["Front"], 1) << "a shortcut that did not ask is not pressed";
    // Switched back on, so that being inactive is the one reason left for the next loss to press
    // nothing.
    scene().Find("Hud/Front")->GetComponent<engine::KeyShortcut>()->pressOnFocusLoss = true;

    scene().Find("Hud/Front")->SetActive(false);
    engine::Input::LoseFocus();
    Frames(1, kFrame);
    EXPECT_EQ(probe.clicks["Front"], 1) << "an inactive button is not pressed";
}

TEST_F(PointerFixture, TypingGoesToTheFocusedFieldAndErasesWholeCharacters)
{
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(RunScript("type \"early\"\n"), 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("type: no text field has the focus"), std::string::npos);

    // The tap gives the field the focus, and it keeps it for the second type command, which
    // appends. The escape \xC3\xA9 is the UTF-8 form of one accented letter, stored in two bytes.
    ASSERT_EQ(RunScript("tap 240 80\ntype \"bus \"\ntype \"7\xC3\xA9\"\n"), 0);
    EXPECT_EQ(probe.field->text, "bus 7\xC3\xA9");
    engine::PointerEvents& pointer = engine->pointers();
    // Erasing a single byte would leave a lone \xC3, which is not valid UTF-8.
    EXPECT_TRUE(pointer.EraseLastCharacter());
    EXPECT_EQ(probe.field->text, "bus 7") << "the two bytes of one character go together";
    EXPECT_TRUE(pointer.EraseLastCharacter());
    EXPECT_EQ(probe.field->text, "bus ");

    // The focus goes with its field: a hidden field takes no more typing.
    scene().Find("Game/Field")->SetActive(false);
    EXPECT_FALSE(pointer.TypeText("x"));
    EXPECT_EQ(probe.field->text, "bus ");
}
