// The pointer case table once more with real SDL mouse events through the window.
#include "WindowFixture.h"
#include "support/PointerCases.h"

using pointer_cases::Case;

class PointerWindowTest : public WindowFixture, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        OpenWindow();
        if (!window) return;
        pointer_cases::probe = &probe;
        Boot({{"Pointer", pointer_cases::Build}});
        Frames(2);
    }
    void TearDown() override
    {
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
