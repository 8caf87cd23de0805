#pragma once
// GameFixture on the shipped content files: for tests of the real scenes, whose levels and
// vehicles are read from them.
#include <gtest/gtest.h>

#include "scenes/GameContent.h"
#include "support/GameFixture.h"

class ShippedContentFixture : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        GameContent::ResetForTests();
        ASSERT_EQ(GameContent::Load(), "");
    }
    void TearDown() override
    {
        GameFixture::TearDown();
        GameContent::ResetForTests();
    }
};
