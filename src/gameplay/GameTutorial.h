#pragma once
// A fixed sequence of on-screen instructions for a new player. The first shows over its background
// when the tutorial starts; each waits for its own numbered event; an accepted event hides it, sets
// the time scale back to 1 and brings the next one up 3 seconds later. Events out of turn are
// ignored. It keeps no record: every load of its scene starts it afresh.
//
// TutorialCues sends the events from what the player really does: the accelerator pressed, a
// steering input held, the pickup reached, the first passenger aboard.
#include <vector>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"
#include "platform/SceneObject.h"

class GameTutorial : public engine::Behaviour {
public:
    engine::Handle<engine::SceneObject> tutorialBG;
    std::vector<engine::Handle<engine::SceneObject>> tutorialsInstructions;
    bool enableTutorial = false;
    int counter = 0;

    static constexpr float kPauseSeconds = 3.0f;

    void OnStart() override;
    void TutorialEvent(int currentCounter);
    engine::Routine ShowNextTutorial(int value);
};

// The game's side of the tutorial's events, numbered in the order the level-1 tutorial asks them.
enum class TutorialCue { Accelerate = 1, Steer = 2, ReachPickup = 3, PassengerAboard = 4 };

class TutorialCues : public engine::Behaviour {
public:
    engine::Handle<GameTutorial> tutorial;
    engine::Handle<engine::SceneObject> pickupPoint;  // the level's; gone once the bus has reached it
    engine::Handle<engine::SceneObject> passengers;   // the level's group; people leave it as they board

    static constexpr float kThrottleOn = 0.1f;
    static constexpr float kSteerOn = 0.3f;
    static constexpr float kSteerHoldSeconds = 0.4f;

    void OnStart() override;
    void OnUpdate() override;

private:
    // Only the awaited event is sent, so an instruction never misses a step the player took early:
    // the pickup reached while the steering instruction was up answers the pickup one when it shows.
    bool Happened(TutorialCue cue);
    int waitingAtStart = 0;
    float steerHeld = 0;
};
