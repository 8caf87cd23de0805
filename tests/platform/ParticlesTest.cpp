// The particle emitter: rate, lifetime, the bounded pool, scaled time and repeatable streams.
#include <gtest/gtest.h>

#include "platform/Particles.h"
#include "support/EngineFixture.h"

using engine::ParticleEmitter;
using engine::Vector3;

class ParticlesTest : public EngineFixture {
protected:
    // Boots a scene with one emitter and hands back a pointer to it. The seed defaults to the same
    // 3, so runs that don't pass one differ only in place.
    ParticleEmitter* MakeEmitter(const Vector3& at, std::uint32_t seed = 3)
    {
        ParticleEmitter* made = nullptr;
        Boot({[&](engine::Scene& s) {
            engine::SceneObject& o = s.CreateObject("Fire");
            o.transform.localPosition = at;
            made = &o.AddComponent<ParticleEmitter>();
            made->seed = seed;
            made->rate = 16;
            made->lifetime = 1.0f;
            // No spread: each particle lives exactly one second, so the live count settles near 16
            // x 1 = 16.
            made->lifetimeSpread = 0;
            made->maxParticles = 100;
        }});
        return made;
    }
};

TEST_F(ParticlesTest, SpawnsAtItsRateAndRetiresAtTheEndOfLife)
{
    ParticleEmitter* e = MakeEmitter({5, 0, 5});
    Frames(2, 0.25f);  // first frame starts it; half a second of simulated time after it
    // 16 a second over two steps of 0.25 s: 16 x 0.5 = 8.
    EXPECT_EQ(e->spawnedCount(), 8u);
    Frames(8, 0.25f);
    // A steady state: about one second's worth alive.
    EXPECT_GE(e->liveCount(), 15u);
    EXPECT_LE(e->liveCount(), 17u);
    for (const engine::Particle& p : e->particles()) {
        EXPECT_LT(p.age, p.life);
        EXPECT_GT(p.position.y, -1.0f);  // they rise
    }
    e->emitting = false;
    // 1.25 s with nothing new, longer than the one-second life, so even the youngest has expired.
    Frames(5, 0.25f);
    EXPECT_EQ(e->liveCount(), 0u);
}

TEST_F(ParticlesTest, ThePoolIsBoundedAndAFrozenGameFreezesTheFire)
{
    ParticleEmitter* e = MakeEmitter({0, 0, 0});
    e->maxParticles = 5;
    // Five seconds at 16 a second would ask for 80 particles, far past the cap of 5.
    Frames(20, 0.25f);
    EXPECT_EQ(e->liveCount(), 5u);
    const Vector3 before = e->particles().front().position;
    engine::Time::scale = 0;
    Frames(10, 0.25f);
    EXPECT_EQ(e->particles().front().position, before);
}

TEST_F(ParticlesTest, SizeAndColourRunFromStartToEndOverLife)
{
    ParticleEmitter* e = MakeEmitter({0, 0, 0});
    engine::Particle p;
    // With a life of 2, the ages 0, 1 and 2 below are the start, the middle and the end.
    p.life = 2;
    p.age = 0;
    EXPECT_FLOAT_EQ(e->SizeOf(p), e->startSize);
    p.age = 1;
    EXPECT_FLOAT_EQ(e->SizeOf(p), (e->startSize + e->endSize) / 2);
    EXPECT_FLOAT_EQ(e->ColorOf(p).a, (e->startColor.a + e->endColor.a) / 2);
    p.age = 2;
    EXPECT_FLOAT_EQ(e->ColorOf(p).r, e->endColor.r);
}

TEST_F(ParticlesTest, TheSameSeedAndPlaceRepeatAndAnotherPlaceDiffers)
{
    auto run = [&](const Vector3& at) {
        ParticleEmitter* e = MakeEmitter(at);
        // 1.5 s outlasts one life, so the comparison also covers particles spawned after the first
        // ones retired.
        Frames(12, 0.125f);
        std::vector<Vector3> offsets;
        for (const engine::Particle& p : e->particles()) offsets.push_back(p.position - at);
        return offsets;
    };
    const auto a = run({1, 0, 1});
    const auto b = run({1, 0, 1});
    const auto c = run({9, 0, 1});
    // Two empty runs would compare equal and prove nothing.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}
