#pragma once
// The bus store panel of the menu scene, and its way in: a "StoreButton" on the vehicle showcase.
namespace engine {
class SceneObject;
}
class UIScreen;

// Builds the store under canvas, its turntable buses in the scene, and the showcase's StoreButton.
UIScreen& BuildStorePanel(engine::SceneObject& canvas, UIScreen& showcase);
