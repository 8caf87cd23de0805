#pragma once
// The advertising-consent dialog of the menu scene, its rejection confirmation, and the settings
// panel's "Privacy" (the dialog again) and "Diagnostics" (the ad test console) entries.
namespace engine {
class SceneObject;
}

// Builds both panels under the canvas (after the screens, so they draw and take clicks above them)
// and the behaviour that drives them; returns the consent panel, shown unless consent was given.
engine::SceneObject& BuildConsentPanels(engine::SceneObject& canvas, engine::SceneObject& settingsPanel);
