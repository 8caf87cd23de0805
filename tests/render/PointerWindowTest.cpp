// The pointer case table once more with real SDL mouse events through the window.
#include "WindowFixture.h"
#include "support/PointerCases.h"

using pointer_cases::Case;

// Boots the pointer scene in a real window for each case. The shared probe pointer leads to this
// fixture's own probe, so no outcome carries over from one test to the next.
class PointerWindowTest : public WindowFixture, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        OpenWindow();
        if (!window) return;
        // Set before Boot, so the pointer is in place when the scene is built.
        pointer_cases::probe = &probe;
        Boot({{"Pointer", pointer_cases::Build}});
        Frames(2);
    }
    void TearDown() override
    {
        // The base tears down first, while the pointer still leads to a live probe.
        WindowFixture::TearDown();
        pointer_cases::probe = nullptr;
    }
    pointer_cases::Probe probe;
};

TEST_P(PointerWindowTest, ThroughSdlMouseEvents)
{
    const Case& c = GetParam();
    ClickCanvas(c.down, c.up);
    pointer_cases::ExpectOutcome(c, probe);
}

INSTANTIATE_TEST_SUITE_P(Cases, PointerWindowTest, ::testing::ValuesIn(pointer_cases::kCases), pointer_cases::CaseName);

// Runs without a parameter, so it must not call GetParam.
TEST_F(PointerWindowTest, TextTypedIntoAFocusedFieldIsTextNotDriving)
{
    ClickCanvas({240, 80});
    auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    SDL_strlcpy(text.text.text, "ab", sizeof(text.text.text));
    push(text);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.state = SDL_PRESSED;
    key.key.keysym.scancode = SDL_SCANCODE_C;
    push(key);
    // The text event has made the field "ab"; Backspace takes off the b, leaving "a".
    key.key.keysym.scancode = SDL_SCANCODE_BACKSPACE;
    push(key);
    Frames(1);
    EXPECT_EQ(probe.field->text, "a");
    EXPECT_FALSE(engine::Input::GetKey(engine::Key::C)) << "a key typed into a field must not reach the game";

    key.key.keysym.scancode = SDL_SCANCODE_RETURN;
    push(key);
    // Return gets a frame of its own before more text is pushed.
    Frames(1);
    push(text);
    Frames(1);
    EXPECT_EQ(probe.field->text, "a") << "Enter ends the typing";
}
