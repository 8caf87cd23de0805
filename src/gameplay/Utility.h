#pragma once
// Small helpers the gameplay behaviours share.
#include <vector>

#include "platform/Handle.h"
#include "platform/SceneObject.h"

class Utility {
public:
    Utility() = delete;

    // The entry of targetObjects nearest to reference: world positions, or positions relative to
    // each object's parent when isLocal. Ties keep the earlier entry, so of two doors at the same
    // distance the first in child order wins. Destroyed entries are skipped; none when no entry
    // is left (the game always passes at least one door).
    static engine::SceneObject* GetClosestObject(const engine::SceneObject& reference,
                                                 const std::vector<engine::Handle<engine::SceneObject>>& targetObjects,
                                                 bool isLocal);
};
