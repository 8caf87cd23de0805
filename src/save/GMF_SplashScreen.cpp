/*
 * Reloads the save record, then leaves the wait and the scene change to a routine.
 */
#include "save/GMF_SplashScreen.h"

#include "save/FlowScene.h"

void GMF_SplashScreen::OnStart()
{
    InitGame();
    StartRoutine(LoadNextScene());
}

void GMF_SplashScreen::InitGame() { flow::StartUp(); }

engine::Routine GMF_SplashScreen::LoadNextScene()
{
    co_await engine::WaitSeconds{waitTime};
    // The switch happens at the end of the frame, so the line below still runs.
    flow::Load(nextScene);
    StopAllRoutines();
}
