// Particle systems: presets, emission over time, lifetimes and limits.

#include "render/render_fixture.h"

namespace Tolvane::Testing {

// The presets are tried on a bare object. Tests that count particles call simulate() with fixed
// steps, so their numbers don't depend on frame time.
class ParticlesTest : public RenderTest {
protected:
    ParticleSystem* system(ParticlePreset preset) {
        auto* o = GameObject::create("Particles");
        auto* ps = o->addComponent<ParticleSystem>();
        ps->setPreset(preset);
        return ps;
    }
};

TEST_F(ParticlesTest, PresetsGiveTheirLook) {
    struct Case {
        ParticlePreset preset;
        bool additive;
        bool playOnAwake;
        bool rises;
    };
    // Tyre smoke and sparks don't play on awake: they wait for a call.
    const Case cases[] = {{ParticlePreset::Smoke, false, true, true},      {ParticlePreset::Fire, true, true, true},
                          {ParticlePreset::Explosion, true, true, true},   {ParticlePreset::TyreSmoke, false, false, true},
                          {ParticlePreset::Sparks, true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(enumName(c.preset)));
        auto* ps = system(c.preset);
        EXPECT_EQ(ps->additive, c.additive);
        EXPECT_EQ(ps->playOnAwake, c.playOnAwake);
        // Gravity pulls down when positive, so a negative value makes particles rise. Of these
        // presets only the sparks fall.
        EXPECT_EQ(ps->gravity < 0, c.rises);
        EXPECT_GT(ps->lifetime, 0);
        // A preset may emit steadily, in one burst or both; with neither it would show nothing.
        EXPECT_GT(ps->rate + ps->burst, 0);
    }
}

TEST_F(ParticlesTest, TyreSmokeKeepsTheColourItIsGiven) {
    // As a file sets it: the preset first, then the colour of the ground's smoke.
    auto* o = GameObject::create("Wheel");
    auto* ps = o->addComponent<ParticleSystem>();
    ps->setPreset(ParticlePreset::TyreSmoke);
    ps->color = {0.6f, 0.45f, 0.3f, 0.7f};
    // This preset doesn't start by itself.
    ps->play();
    frame();
    for (int i = 0; i < 10; ++i) ps->simulate(0.05f);
    ASSERT_GT(ps->particleCount(), 0u);
    camera("Cam", {0, 0, -10});
    QualitySettings::setQualityLevel(2);
    const ViewData& v = build();
    ASSERT_FALSE(v.particles.empty());
    // The youngest particles carry nearly the given colour.
    bool found = false;
    // The view holds colours as bytes: 0.6, 0.45 and 0.3 times 255 are about 153, 115 and 77. The
    // margin of 6 leaves room for the change with age.
    for (const auto& pv : v.particles)
        found |= std::abs(pv.r - 153) <= 6 && std::abs(pv.g - 115) <= 6 && std::abs(pv.b - 77) <= 6;
    EXPECT_TRUE(found);
}

TEST_F(ParticlesTest, EmitsAtItsRateForItsDurationAndParticlesDie) {
    QualitySettings::setQualityLevel(2);
    auto* ps = system(ParticlePreset::Custom);
    ps->rate = 100;
    ps->lifetime = 0.5f;
    ps->duration = 1.0f;
    ps->speed = 0;
    ps->play();
    // Lifetimes lie between 0.4 and 0.6 s, so nothing dies within these 0.25 s.
    for (int i = 0; i < 25; ++i) ps->simulate(0.01f);
    // 0.25 s at 100 a second (lifetimes vary by a fifth, none has ended yet).
    EXPECT_NEAR(static_cast<int>(ps->particleCount()), 25, 1);
    // This ends at 1.25 s. Emission stopped at 1 s, but the last particles live until at least 1.4
    // s, so the system still plays.
    for (int i = 0; i < 100; ++i) ps->simulate(0.01f);
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying());
    // By 2.25 s even the longest lifetime, ending near 1.6 s, is over.
    for (int i = 0; i < 100; ++i) ps->simulate(0.01f);
    EXPECT_EQ(ps->particleCount(), 0u);
}

TEST_F(ParticlesTest, StopLetsLivingParticlesFadeAndTheCapHolds) {
    QualitySettings::setQualityLevel(2);
    auto* ps = system(ParticlePreset::Custom);
    ps->rate = 10000;
    ps->maxParticles = 50;
    ps->lifetime = 1;
    ps->play();
    // The rate asks for 1000 particles in this step, and the cap keeps 50.
    ps->simulate(0.1f);
    EXPECT_EQ(ps->particleCount(), 50u);
    ps->stop();
    ps->simulate(0.1f);
    // The particles are about 0.1 s old, far from the end of their life, so stop() must not have
    // removed them.
    EXPECT_EQ(ps->particleCount(), 50u);
    for (int i = 0; i < 20; ++i) ps->simulate(0.1f);
    EXPECT_EQ(ps->particleCount(), 0u);
}

TEST_F(ParticlesTest, GravityAndSpeedMoveParticles) {
    auto* ps = system(ParticlePreset::Custom);
    ps->gameObject().position({0, 10, 0});
    // With no rate, speed or drag, the one particle emitted below moves by gravity alone. Its long
    // lifetime keeps it alive for the whole fall.
    ps->rate = 0;
    ps->speed = 0;
    ps->drag = 0;
    ps->gravity = 10;
    ps->lifetime = 100;
    ps->emit(1);
    ASSERT_EQ(ps->particleCount(), 1u);
    float y0 = ps->particles()[0].position.y;
    for (int i = 0; i < 100; ++i) ps->simulate(0.01f);
    // One second of free fall: about 5 m.
    EXPECT_NEAR(y0 - ps->particles()[0].position.y, 5.0f, 0.1f);
}

TEST_F(ParticlesTest, PausedGameTimeFreezesParticles) {
    auto* ps = system(ParticlePreset::Smoke);
    frame();
    // Smoke plays on awake, so plain frames are enough to fill it.
    for (int i = 0; i < 30; ++i) frame();
    std::size_t n = ps->particleCount();
    ASSERT_GT(n, 0u);
    // Frames still run at scale 0 but game time stands still, so no particle is born and none
    // dies.
    Time::timeScale(0);
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(ps->particleCount(), n);
}

} // namespace Tolvane::Testing
