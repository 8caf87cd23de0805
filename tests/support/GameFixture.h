#pragma once
// EngineFixture plus the game's class-level state reset between tests.
#include "core/GameManager.h"
#include "platform/Application.h"
#include "platform/Audio.h"
#include "platform/Log.h"
#include "support/EngineFixture.h"

class GameFixture : public EngineFixture {
protected:
    void SetUp() override
    {
        GameManager::ResetClassFieldsForTests();
        engine::Audio::ResetCounts();
        engine::Audio::SetPaused(false);
        engine::Audio::SetEffectsMuted(false);
        engine::Application::ResetForTests();
        engine::Time::Reset();
    }
    void TearDown() override
    {
        EngineFixture::TearDown();
        GameManager::ResetClassFieldsForTests();
    }
    // A scene object carrying a GameManager with a click sound, as every scene of the game has.
    static GameManager& AddGameManager(engine::Scene& s, const std::string& name = "GameManager")
    {
        engine::SceneObject& o = s.CreateObject(name);
        auto& click = o.AddComponent<engine::AudioSource>();
        click.clip = "click";
        auto& gm = o.AddComponent<GameManager>();
        gm.buttonSound = &click;
        return gm;
    }
    static int Clicks() { return engine::Audio::PlayCount("click"); }
    // The first run's instructions hold game time still until a player closes them: closed here as
    // a finger would, when they show. The gameplay scene must have them.
    void CloseInstructions()
    {
        if (Active("Canvas/GamePlay/Instructions"))
            EXPECT_TRUE(PressAndRelease("Canvas/GamePlay/Instructions/OkButton")) << "the instructions' OK is not clickable";
    }
};
