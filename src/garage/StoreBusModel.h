#pragma once
// Ties a store entry to its 3D model: the model shows exactly while the entry is active in the
// hierarchy, so hiding the entry, or the whole store panel, takes the model away too.
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/SceneObject.h"

class StoreBusModel : public engine::Behaviour {
public:
    engine::Handle<engine::SceneObject> model;

    void OnEnable() override
    {
        if (engine::SceneObject* m = model.Get()) m->SetActive(true);
    }
    void OnDisable() override
    {
        if (engine::SceneObject* m = model.Get()) m->SetActive(false);
    }
};
