#include "save/Loading.h"

#include "save/FlowScene.h"

void Loading::OnStart() { StartRoutine(LoadGamePlay()); }

engine::Routine Loading::LoadGamePlay()
{
    async = flow::LoadInBackground(Scenes::GamePlay);
    if (!async) co_return;  // no such scene: the error is logged and this scene stays up
    co_await async;
}

void Loading::OnUpdate() { flow::FollowLoad(loadingSlider.Get(), async.get()); }
