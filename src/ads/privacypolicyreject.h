#pragma once
// Re-opens a consent panel from another screen (the settings panel's "Privacy").
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/SceneObject.h"

class privacypolicyreject : public engine::Behaviour {
public:
    engine::Handle<engine::SceneObject> gdprpolicy;
    void showgdprrejectoption();
};
