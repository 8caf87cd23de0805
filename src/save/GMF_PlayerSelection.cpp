/*
 * Pages an index through the vehicle entries and redraws the buttons and bars after each step.
 * LeftNav and RightNav change the index first, since both HideNavButtons and ShowAttributes read
 * it. NextButton takes a separate path: it shows the loading screen and starts a routine whose
 * load OnUpdate follows with the bar.
 */
#include "save/GMF_PlayerSelection.h"

#include "platform/Log.h"
#include "save/FlowScene.h"

namespace {
// Switches the button's whole object on or off, so a hidden button disappears instead of being
// greyed out.
void SetShown(const engine::Handle<engine::Button>& button, bool shown)
{
    if (engine::Button* b = button.Get()) b->object().SetActive(shown);
}
void Fill(const engine::Handle<engine::Image>& bar, float value)
{
    if (engine::Image* image = bar.Get()) image->SetFillAmount(value);
}
}  // namespace

void GMF_PlayerSelection::OnStart() { INIT(); }

void GMF_PlayerSelection::INIT()
{
    navCount = 0;
    flow::StartUp();
}

void GMF_PlayerSelection::LeftNav()
{
    if (navCount < 1) return;
    engine::Log::Info("left");
    --navCount;
    HideNavButtons();
    engine::Log::Info("Nav" + std::to_string(navCount));
    ShowAttributes();
}

// The list is laid out for three vehicles: paging right stops at index 2 whatever its length.
void GMF_PlayerSelection::RightNav()
{
    if (navCount > 1) return;
    engine::Log::Info("right");
    ++navCount;
    HideNavButtons();
    engine::Log::Info("Nav" + std::to_string(navCount));
    ShowAttributes();
}

void GMF_PlayerSelection::HideNavButtons()
{
    if (navCount == 0) {
        SetShown(leftNavButton, false);
        SetShown(rightNavButton, true);
        return;
    }
    // The size is cast before 1 is taken off, so an empty list gives -1 and not a huge unsigned
    // number. With three entries, index 1 shows both buttons and index 2 only the left one.
    SetShown(rightNavButton, navCount != static_cast<int>(playerAttributeObj.size()) - 1);
    SetShown(leftNavButton, true);
}

void GMF_PlayerSelection::ShowAttributes()
{
    // A scene with fewer entries than the paging allows shows the bars as they are.
    if (navCount >= static_cast<int>(playerAttributeObj.size())) return;
    const PlayerAttributes& a = playerAttributeObj[static_cast<size_t>(navCount)];
    Attribute(a.torqueV, a.accelerationV, a.handlingV, a.offRoadV);
}

void GMF_PlayerSelection::Attribute(float torqueValue, float accelerationValue, float handlingValue, float offRoadValue)
{
    Fill(torque, torqueValue);
    Fill(acceleration, accelerationValue);
    Fill(handling, handlingValue);
    Fill(offRoad, offRoadValue);
}

void GMF_PlayerSelection::NextButton() { LoadLevel(); }

void GMF_PlayerSelection::LoadLevel()
{
    if (engine::SceneObject* screen = loadingScreen.Get()) screen->SetActive(true);
    StartRoutine(StartLoading());
}

engine::Routine GMF_PlayerSelection::StartLoading()
{
    // Held in the member so that OnUpdate can read the progress while this routine is suspended.
    async = flow::LoadInBackground(nextScene);
    if (!async) co_return;
    co_await async;
}

void GMF_PlayerSelection::OnUpdate()
{
    if (flow::BackKeyHeld()) flow::Load(previousScene);
    flow::FollowLoad(loadingSlider.Get(), async.get());
}
