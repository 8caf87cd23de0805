#pragma once
// The bus's doors open as a passenger walks up to them and close once nobody is coming: each door
// object ("Doors" children) carries an Animator whose "IsOpen" the leaves (AnimatedPart) follow,
// and the doors hiss as they move. With playerControl the doors move only when the player works
// them (SetAllOpen, the HUD button), and boarding waits for them to be open.
//
// The doors are interlocked with the brakes, as on a real bus: while any door is open, or its
// leaves are still sliding shut, the bus stands on its brakes whatever the pedals say, and the
// HUD's notice says why it will not go.
#include <vector>

#include "platform/Component.h"
#include "platform/Handle.h"

namespace engine {
class AudioSource;
class RigidBody;
class Text;
class VehicleController;
}
class Passenger;

class BusDoors : public engine::Behaviour {
public:
    float reachMeters = 3.5f;       // a walking passenger this close to a door opens it
    float closeDelaySeconds = 1.0f;  // after the last one has gone in
    engine::Handle<engine::AudioSource> sound;
    engine::Handle<engine::Text> notice;  // the HUD line shown while the doors hold the bus
    bool playerControl = false;  // set from the stored setting when the drive starts

    bool IsOpen(size_t door) const { return door < doors.size() && doors[door].open; }
    bool AnyOpen() const;
    // Whether someone at the bus may step in now: always, unless the player works the doors and
    // they are shut.
    bool LetsBoard() const { return !playerControl || AnyOpen(); }
    void SetAllOpen(bool open);
    // The door control on the bus being driven: opens them if all are shut, else shuts them.
    static void TogglePlayer();

    // Whether every door leaf has slid fully shut (a door told to close takes a moment).
    bool LeavesShut() const;
    // Whether the doors, open or still closing, are what keeps the bus standing now (not the stop).
    bool Interlocked() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;
    void Describe(nlohmann::ordered_json& out) const override;

private:
    struct Door {
        bool open = false;
        float sinceWanted = 1e9f;
    };
    void Set(size_t index, bool open);
    void UpdateDoors();
    void ApplyInterlock();
    bool Holding() const;  // open, or a leaf still sliding shut
    bool Interlocked(bool holding) const;
    std::vector<Door> doors;
    engine::Handle<engine::RigidBody> body;
    engine::Handle<engine::VehicleController> controller;
    // The level's passengers, looked up once when the bus stops for them: nobody new turns up at a
    // stop, and a scene full of town life is too big to walk every frame.
    std::vector<engine::Handle<Passenger>> passengers;
    bool passengersFound = false;
};
