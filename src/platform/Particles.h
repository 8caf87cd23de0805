#pragma once
// A small particle emitter: spawns points at its object's position at a steady rate, moves them
// with their velocity (plus an optional lift) and ages them in scaled game time, so a paused game
// freezes its effects. Sizes and colours go from their start to their end value over a particle's
// life. The same seed and the same frames give the same particles; copies made from one template
// get different (still repeatable) streams from the place they are made at.
//
// The window draws the live particles as camera-facing quads with additive blending; headless runs
// simulate them all the same, so tests and the automation dump can count them.
//
// The pool is bounded (maxParticles) and reused: a burning emitter allocates nothing per frame. A
// particle is kept as where and when it was born; its state now follows from its age (constant
// acceleration), so a frame costs an emitter only its births and retirements, whatever it holds:
// a hundred fires burning cost the frame a few microseconds, and only the window, which draws
// them, works out every particle's place.
#include <cstdint>
#include <vector>

#include "platform/Color.h"
#include "platform/Component.h"
#include "platform/Math.h"

namespace engine {

struct Particle {
    Vector3 position;  // world
    Vector3 velocity;  // m/s, world
    float age = 0;     // seconds
    float life = 1;    // seconds
};

class ParticleEmitter : public Behaviour {
public:
    float rate = 24;                     // particles per second
    float lifetime = 0.9f;               // seconds, before the spread
    float lifetimeSpread = 0.3f;         // each particle lives lifetime +- up to this
    Vector3 startVelocity{0, 2.2f, 0};   // m/s, world
    Vector3 velocitySpread{0.6f, 0.6f, 0.6f};  // +- on each axis
    Vector3 spawnSpread{0.4f, 0.1f, 0.4f};     // +- around the object's position on each axis
    Vector3 acceleration{0, 0.8f, 0};    // m/s^2: hot gas rises
    float startSize = 0.9f;              // metres across
    float endSize = 0.2f;
    Color startColor = Color(1.0f, 0.75f, 0.25f, 0.9f);
    Color endColor = Color(0.8f, 0.1f, 0.0f, 0.0f);
    std::uint32_t seed = 1;
    int maxParticles = 40;
    bool emitting = true;

    void OnCreate() override;
    void OnUpdate() override;
    // Advances the effect by dt seconds (OnUpdate passes the frame's scaled delta).
    void Simulate(float dt);

    // Every live particle as it is now, oldest first (out is cleared first).
    void CollectParticles(std::vector<Particle>& out) const;
    std::vector<Particle> particles() const;
    size_t liveCount() const;
    std::uint64_t spawnedCount() const { return spawned; }
    // Size and colour of a particle at its age.
    float SizeOf(const Particle& p) const;
    Color ColorOf(const Particle& p) const;

    void Describe(nlohmann::ordered_json& out) const override;

private:
    float Random01();
    float RandomSigned() { return Random01() * 2.0f - 1.0f; }

    struct Birth {
        Vector3 origin;    // world
        Vector3 velocity;  // m/s at birth
        double born = 0;   // on the emitter's own clock
        float life = 1;
    };
    bool Alive(const Birth& b) const { return clock - b.born < b.life; }

    std::vector<Birth> pool;  // a ring of maxParticles, oldest at head
    size_t head = 0, held = 0;
    double clock = 0;  // scaled seconds this emitter has run
    std::uint32_t state = 1;
    float owed = 0;  // particles due but not yet spawned (fractions carry to the next frame)
    std::uint64_t spawned = 0;
};

}  // namespace engine
