#pragma once
// A small gameplay scene for mission tests: the real frame screens, a game controller with a few
// levels (spawn, pickup trigger, destination trigger, passengers) and vehicles carrying Player on
// a body without driving physics. Trigger entries are handed to the vehicle directly, as the
// physics world would.
#include <string>
#include <vector>

#include "gameplay/GameController.h"
#include "gameplay/GamePlayUI.h"
#include "gameplay/Level.h"
#include "gameplay/LevelComplete.h"
#include "gameplay/LookAtBehaviour.h"
#include "gameplay/Passenger.h"
#include "gameplay/Player.h"
#include "gameplay/Timer.h"
#include "platform/Application.h"
#include "platform/Physics.h"
#include "platform/Scene.h"
#include "platform/SceneManager.h"
#include "platform/Ui.h"
#include "scenes/BuildList.h"
#include "scenes/GameplayScreens.h"
#include "support/GameFixture.h"
#include "ui/FrameScreens.h"
#include "ui/UIManager.h"

struct MissionSetup {
    std::vector<float> levelTimes{100};  // one level per entry
    int passengers = 2;
    int vehicles = 1;
};

class MissionFixture : public GameFixture {
protected:
    MissionSetup setup;

    static void BuildMission(engine::Scene& s, const MissionSetup& setup)
    {
        using namespace engine;
        ::AddGameManager(s);
        SceneObject& controllerObj = s.CreateObject("GameController");
        auto& controller = controllerObj.AddComponent<GameController>();
        SceneObject& freeRide = s.CreateObject("FreeRidePoint");
        freeRide.transform.localPosition = {50, 0, 50};
        controller.freeRidePoint = &freeRide;

        for (size_t i = 0; i < setup.levelTimes.size(); ++i) {
            SceneObject& levelObj = s.CreateObject("Level" + std::to_string(i + 1));
            auto& level = levelObj.AddComponent<Level>();
            level.LevelTime = setup.levelTimes[i];
            s.CreateObject("PlayerSpawningPoint", &levelObj).transform.localPosition = {0, 0, -30};
            SceneObject& pickup = s.CreateObject("PickupPoint", &levelObj);
            pickup.tag = "PickupPoint";
            pickup.transform.localPosition = {0, 0, 0};
            pickup.AddComponent<BoxCollider>(Vector3{6, 4, 6}).isTrigger = true;
            SceneObject& destination = s.CreateObject("Destination", &levelObj);
            destination.tag = "Destination";
            destination.transform.localPosition = {0, 0, 80};
            destination.AddComponent<BoxCollider>(Vector3{6, 4, 6}).isTrigger = true;
            SceneObject& group = s.CreateObject("Passengers", &levelObj);
            for (int p = 0; p < setup.passengers; ++p) {
                SceneObject& person = s.CreateObject("Passenger" + std::to_string(p + 1), &group);
                person.tag = "Passenger";
                person.transform.localPosition = {8.0f + 2.0f * static_cast<float>(p), 0, 0};
                person.AddComponent<CapsuleCollider>(0.3f, 1.8f).isTrigger = true;
                person.AddComponent<Passenger>();
            }
            levelObj.SetActive(false);
            controller.levels.emplace_back(&level);
        }
        for (int v = 0; v < setup.vehicles; ++v) {
            SceneObject& bus = s.CreateObject("Bus" + std::to_string(v + 1));
            bus.tag = "Player";
            auto& body = bus.AddComponent<RigidBody>();
            body.useGravity = false;
            body.mass = 1000;
            bus.AddComponent<BoxCollider>(Vector3{2.5f, 3, 10});
            s.CreateObject("FollowedObject", &bus);
            s.CreateObject("Arrow", &bus).AddComponent<LookAtBehaviour>();
            SceneObject& doors = s.CreateObject("Doors", &bus);
            s.CreateObject("DoorLeft", &doors).transform.localPosition = {-1.5f, 0, 2};
            s.CreateObject("DoorRight", &doors).transform.localPosition = {1.5f, 0, 2};
            bus.AddComponent<Player>();
            bus.SetActive(false);
            controller.vehicles.emplace_back(&bus);
        }
        BuildGameplayScreens(s);
    }

    // Boots the mission scene as the gameplay scene (index 2, after two empty scenes) with the
    // given status and level, and runs the first frame (the controller's set-up).
    void BootMission(int level = 1, GAME_STATUS status = GAME_STATUS::GAME_PLAY, int vehicle = 1)
    {
        const MissionSetup s = setup;
        engine::Time::Reset();
        Boot({[](engine::Scene& sc) { ::AddGameManager(sc); }, [](engine::Scene& sc) { ::AddGameManager(sc); },
              [s](engine::Scene& sc) { BuildMission(sc, s); }},
             2);
        GameManager& gm = GameManager::Instance();
        gm.currentLevel = level;
        gm.selectedVehicle = vehicle;
        gm.gameStatus = status;
        engine::Vibration::ResetCount();
        Frames(1, kFrame);
        // The instructions hold game time still until they are read, as a player would read them.
        if (dismissInstructions) CloseInstructions();
    }
    bool dismissInstructions = true;

    static constexpr float kFrame = 0.03125f;  // exact in binary

    // Steps frames of kFrame for this many seconds of unscaled time.
    void Run(float seconds) { Frames(static_cast<int>(seconds / kFrame + 0.5f), kFrame); }

    GameManager& gm() { return GameManager::Instance(); }
    Player& player() { return *GameManager::player.Get(); }
    Level& level(int n = 1) { return *GameManager::CONTROLLER->levels[static_cast<size_t>(n - 1)].Get(); }
    Timer& timer() { return *GameManager::TIMER.Get(); }
    UIManager& ui() { return *GameManager::UI.Get(); }
    engine::SceneObject* Find(const std::string& path) { return scene().Find(path); }
    bool Click(const std::string& path) { return PressAndRelease(path); }
    // The vehicle meets the trigger or passenger of this object, as the physics world reports it.
    void Enter(engine::SceneObject& other)
    {
        engine::Collider* c = other.GetComponent<engine::Collider>();
        ASSERT_NE(c, nullptr);
        player().OnTriggerEnter(*c);
    }
    void Leave(engine::SceneObject& other) { player().OnTriggerExit(*other.GetComponent<engine::Collider>()); }
    std::vector<engine::SceneObject*> Waiting(int n = 1)
    {
        std::vector<engine::SceneObject*> out;
        if (engine::Transform* group = level(n).object().transform.Find("Passengers"))
            for (engine::Transform* child : group->Children()) out.push_back(&child->object());
        return out;
    }
    bool Kinematic() { return player().ThisRigidBody->isKinematic; }
    // Boards every waiting passenger, one a frame.
    void BoardEveryone(int n = 1)
    {
        for (engine::SceneObject* p : Waiting(n)) {
            Enter(*p);
            Frames(1, kFrame);
        }
    }
};
