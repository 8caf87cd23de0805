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
    live.reserve(static_cast<size_t>(std::max(0, maxParticles)));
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
    if (dt <= 0) return;
    for (Particle& p : live) {
        p.age += dt;
        p.velocity += acceleration * dt;
        p.position += p.velocity * dt;
    }
    live.erase(std::remove_if(live.begin(), live.end(), [](const Particle& p) { return p.age >= p.life; }), live.end());

    if (!emitting) return;
    owed += rate * dt;
    const Vector3 origin = transform().position();
    while (owed >= 1.0f) {
        owed -= 1.0f;
        if (static_cast<int>(live.size()) >= maxParticles) continue;  // the pool is full: this one is dropped
        Particle p;
        p.position = origin + Vector3(spawnSpread.x * RandomSigned(), spawnSpread.y * RandomSigned(),
                                      spawnSpread.z * RandomSigned());
        p.velocity = startVelocity + Vector3(velocitySpread.x * RandomSigned(), velocitySpread.y * RandomSigned(),
                                             velocitySpread.z * RandomSigned());
        p.life = std::max(0.05f, lifetime + lifetimeSpread * RandomSigned());
        live.push_back(p);
        ++spawned;
    }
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
    out["particles"] = live.size();
    out["emitting"] = emitting;
}

}  // namespace engine
