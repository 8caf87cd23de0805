#include "platform/Rendering.h"
#include "platform/Scene.h"
#include "scenes/BuildList.h"
#include "scenes/GameplayScreens.h"

void BuildGameplayScene(engine::Scene& scene)
{
    AddGameManager(scene);
    engine::SceneObject& cam = scene.CreateObject("Main Camera");
    cam.tag = "MainCamera";
    cam.AddComponent<engine::Camera>();

    BuildGameplayScreens(scene);
}
