#pragma once
// The menu scene's panels, one builder each, all under the scene's canvas. Names are stable: the
// automation scripts click buttons by path ("Canvas/SelectionMenu/PlayButton").
#include <string>
#include <vector>

#include "platform/Handle.h"

namespace engine {
class Scene;
class SceneObject;
}
class UIScreen;
class MainMenu;

// 3D show models of the first four buses, turning in front of the menu camera; inactive until
// the showcase shows one.
std::vector<engine::Handle<engine::SceneObject>> BuildShowcaseModels(engine::Scene& scene);
// Inactive turntable models of the first buses, one per name, under parent; their display names.
std::vector<engine::Handle<engine::SceneObject>> BuildTurntableBuses(engine::Scene& scene, engine::SceneObject& parent,
                                                                     const std::vector<std::string>& names);
std::vector<std::string> ShowcaseBusNames();

MainMenu& BuildMainMenuPanel(engine::SceneObject& canvas);
engine::SceneObject& BuildSettingsPanel(engine::SceneObject& canvas);
UIScreen& BuildShowcasePanel(engine::SceneObject& canvas, std::vector<engine::Handle<engine::SceneObject>> models);
UIScreen& BuildCarGridPanel(engine::SceneObject& canvas);
UIScreen& BuildModeSelectionPanel(engine::SceneObject& canvas);
UIScreen& BuildLevelSelectionPanel(engine::SceneObject& canvas);
UIScreen& BuildLoadingPanel(engine::SceneObject& canvas);
