/*
 * Binds two methods of one component and a free lambda to a button, clicks it, destroys the
 * component's object and clicks again, to show that only the bound calls drop out.
 */
#include <gtest/gtest.h>

#include "platform/Ui.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

struct Counter : Behaviour {
    int clicks = 0;
    int last = 0;
    void Click() { ++clicks; }
    void ClickWith(int value)
    {
        ++clicks;
        last = value;
    }
};

}  // namespace

class ListenerTest : public EngineFixture {};

TEST_F(ListenerTest, AListenerCallsItsTargetWhileItLivesAndSkipsItOnceDestroyed)
{
    Boot({[](Scene& s) { s.CreateObject("Button").AddComponent<Button>(); }});
    SceneObject& holder = scene().CreateObject("Holder");
    auto& counter = holder.AddComponent<Counter>();
    auto& button = *scene().Find("Button")->GetComponent<Button>();
    button.AddListener(counter, &Counter::Click);
    button.AddListener(counter, &Counter::ClickWith, 7);
    int plain = 0;
    button.AddListener([&plain] { ++plain; });

    ASSERT_TRUE(button.Click());
    EXPECT_EQ(counter.clicks, 2);
    EXPECT_EQ(counter.last, 7);

    scene().Destroy(holder);
    Frames(1);
    EXPECT_TRUE(button.Click()) << "the button still works for its other listeners";
    // One from each click. The counter reference is not read here, because its object was
    // destroyed a frame earlier.
    EXPECT_EQ(plain, 2);
}
