#pragma once
// A key bound to the Button on the same object: pressing the key presses the button at its
// centre through the pointer path, so it does exactly what a finger there would, and nothing while
// the button is inactive, not interactable or covered (a pause panel over the HUD). The key is
// then swallowed: the game does not also see it as pressed.
#include <vector>

#include "platform/Component.h"
#include "platform/Input.h"

namespace engine {

class PointerEvents;
class Scene;

class KeyShortcut : public Behaviour {
public:
    Key key = Key::Space;
    // Also pressed when the application loses the focus, as a phone game pauses when put aside.
    bool pressOnFocusLoss = false;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Describe(nlohmann::ordered_json& out) const override;

    // Step 1, after the input is latched: the shortcuts whose key went down (or whose focus
    // loss came) this frame.
    static void FirePass(Scene& scene, PointerEvents& pointer);

private:
    bool Due() const;
};

}  // namespace engine
