#include "platform/Particles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/SceneObject.h"
#include "platform/Time.h"

namespace engine {

namespace {
std::uint32_t Mix(std::uint32_t h, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    h ^= bits + 0x9e3779b9u + (h << 6) + (h >> 2);
    return h;
}
}  // namespace

void ParticleEmitter::OnCreate()
{
    // Copies of one template share a seed; where they were made tells them apart, repeatably.
    const Vector3 at = transform().position();
    std::uint32_t h = seed;
    h = Mix(Mix(Mix(h, at.x), at.y), at.z);
    state = h ? h : 1;
    pool.assign(static_cast<size_t>(std::max(0, maxParticles)), Birth{});
    head = held = 0;
}

void ParticleEmitter::OnUpdate() { Simulate(Time::delta); }

float ParticleEmitter::Random01()
{
    // xorshift32: tiny, fast and the same on every platform, unlike the standard distributions.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
}

void ParticleEmitter::Simulate(float dt)
{
    const size_t capacity = static_cast<size_t>(std::max(0, maxParticles));
    if (capacity > pool.size()) {
        // A larger pool asked for after creation: grow once, keeping who is alive in order.
        std::vector<Birth> grown(capacity);
        for (size_t i = 0; i < held; ++i) grown[i] = pool[(head + i) % pool.size()];
        pool.swap(grown);
        head = 0;
    }
    if (dt <= 0 || pool.empty()) return;
    clock += dt;
    // Oldest first: lifetimes differ a little, so a younger one may die first; it stays in the ring
    // (unseen) until those born before it are gone.
    while (held > 0 && !Alive(pool[head])) {
        head = (head + 1) % pool.size();
        --held;
    }
    if (!emitting) return;
    owed += rate * dt;
    if (owed < 1.0f) return;
    const Vector3 origin = transform().position();
    while (owed >= 1.0f) {
        owed -= 1.0f;
        if (held >= capacity) continue;  // the pool is full: this one is dropped
        Birth& b = pool[(head + held) % pool.size()];
        b.origin = origin + Vector3(spawnSpread.x * RandomSigned(), spawnSpread.y * RandomSigned(),
                                    spawnSpread.z * RandomSigned());
        b.velocity = startVelocity + Vector3(velocitySpread.x * RandomSigned(), velocitySpread.y * RandomSigned(),
                                             velocitySpread.z * RandomSigned());
        b.life = std::max(0.05f, lifetime + lifetimeSpread * RandomSigned());
        // Born in the course of this frame, not all at its end: a steady stream, not puffs.
        b.born = clock - dt * Random01();
        ++held;
        ++spawned;
    }
}

void ParticleEmitter::CollectParticles(std::vector<Particle>& out) const
{
    out.clear();
    for (size_t i = 0; i < held; ++i) {
        const Birth& b = pool[(head + i) % pool.size()];
        if (!Alive(b)) continue;
        const float age = static_cast<float>(clock - b.born);
        Particle p;
        p.age = age;
        p.life = b.life;
        p.velocity = b.velocity + acceleration * age;
        p.position = b.origin + b.velocity * age + acceleration * (0.5f * age * age);
        out.push_back(p);
    }
}

std::vector<Particle> ParticleEmitter::particles() const
{
    std::vector<Particle> out;
    CollectParticles(out);
    return out;
}

size_t ParticleEmitter::liveCount() const
{
    size_t n = 0;
    for (size_t i = 0; i < held; ++i)
        if (Alive(pool[(head + i) % pool.size()])) ++n;
    return n;
}

float ParticleEmitter::SizeOf(const Particle& p) const
{
    const float t = Mathf::Clamp01(p.age / p.life);
    return startSize + (endSize - startSize) * t;
}

Color ParticleEmitter::ColorOf(const Particle& p) const
{
    const float t = Mathf::Clamp01(p.age / p.life);
    return {startColor.r + (endColor.r - startColor.r) * t, startColor.g + (endColor.g - startColor.g) * t,
            startColor.b + (endColor.b - startColor.b) * t, startColor.a + (endColor.a - startColor.a) * t};
}

void ParticleEmitter::Describe(nlohmann::ordered_json& out) const
{
    out["particles"] = liveCount();
    out["emitting"] = emitting;
}

}  // namespace engine
