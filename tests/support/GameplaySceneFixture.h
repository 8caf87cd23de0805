#pragma once
// The real gameplay scene of the main build list, booted on the shipped content: for tests that
// check what the scene builders put in it (levels, props, hurdles).
#include <gtest/gtest.h>

#include "scenes/BuildList.h"
#include "scenes/GameContent.h"
#include "support/GameFixture.h"

class GameplaySceneFixture : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        GameContent::ResetForTests();
        ASSERT_EQ(GameContent::Load(), "");
        BootList(MainBuildList(), kGameplaySceneIndex);
    }
    void TearDown() override
    {
        GameFixture::TearDown();
        GameContent::ResetForTests();
    }
};
