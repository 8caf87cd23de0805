#pragma once
// The real gameplay scene of the main build list, booted on the shipped content: for tests that
// check what the scene builders put in it (levels, props, hurdles).
#include <gtest/gtest.h>

#include "scenes/BuildList.h"
#include "support/ShippedContentFixture.h"

class GameplaySceneFixture : public ShippedContentFixture {
protected:
    void SetUp() override
    {
        ShippedContentFixture::SetUp();
        if (HasFatalFailure()) return;
        BootList(MainBuildList(), kGameplaySceneIndex);
    }
};
