// Headless runs with the same inputs give the same results: the same scene driven the
// same way gives bit-identical placements in two fresh engines, and in another process.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vehicle_fixture.h"

namespace Tolvane::Testing {
namespace {

// A scene with a bit of everything: a height field, static boxes, a stack of dynamic
// crates, a driven car that ploughs into them, and an AI car chasing it.
std::uint64_t runScene() {
    // Belongs to this call alone, so each run starts with a new engine and a newly created world.
    auto engine = std::make_unique<Engine>();
    Worlds::createEmpty("Determinism");
    const int n = 64;
    std::vector<float> h(static_cast<std::size_t>(n) * n);
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) h[static_cast<std::size_t>(z) * n + x] = 0.4f * std::sin(x * 0.3f) * std::cos(z * 0.2f);
    GameObject* t = GameObject::create("Terrain");
    t->position({-64, 0, -64});
    t->addComponent<TerrainCollider>()->setHeights(n, n, {2, 2}, std::move(h));
    for (int i = 0; i < 6; ++i) {
        GameObject* c = GameObject::create("Crate");
        c->position({0, 1.0f + i * 1.05f, 25});
        c->addComponent<BoxCollider>();
        c->addComponent<Rigidbody>()->mass = 50;
    }
    GameObject* post = GameObject::create("Post");
    post->position({4, 1, 30});
    post->addComponent<BoxCollider>()->size = {1, 2, 1};

    auto makeCar = [](const char* name, Vector3 pos) {
        GameObject* car = GameObject::create(name);
        // Inactive while it is put together, so the car goes live with its body and all four
        // wheels in place.
        car->setActive(false);
        car->position(pos);
        car->addComponent<Rigidbody>()->mass = 1400;
        car->getComponent<Rigidbody>()->centerOfMass = {0, 0.25f, 0};
        GameObject* body = GameObject::create("Body");
        body->setParent(car, false);
        body->localPosition({0, 0.75f, 0});
        body->addComponent<BoxCollider>()->size = {1.8f, 0.8f, 4.3f};
        car->addComponent<CarController>();
        const char* names[4] = {"Wheel_Front_Left", "Wheel_Front_Right", "Wheel_Back_Left", "Wheel_Back_Right"};
        const Vector3 at[4] = {{-0.8f, 0.45f, 1.35f}, {0.8f, 0.45f, 1.35f}, {-0.8f, 0.45f, -1.35f}, {0.8f, 0.45f, -1.35f}};
        for (int i = 0; i < 4; ++i) {
            GameObject* w = GameObject::create(names[i]);
            w->setParent(car, false);
            w->localPosition(at[i]);
            w->addComponent<VehicleWheelCollider>();
        }
        car->setActive(true);
        return car;
    };
    GameObject* player = makeCar("Player", {0, 1.5f, 0});
    GameObject* bot = makeCar("Bot", {-10, 1.5f, -10});
    auto* ai = bot->addComponent<AICarController>();
    ai->aiType = AIType::ChaseTarget;
    ai->targetChase = player;
    auto* cc = player->getComponent<CarController>();
    // 12 s in fixed steps: 8 s of full gas, then 4 s of full brake. The inputs depend on the frame
    // number and the step is a constant; reading a clock here would let two runs differ.
    for (int f = 0; f < 600; ++f) {
        cc->gasInput = f < 400 ? 1.0f : 0.0f;
        cc->brakeInput = f >= 400 ? 1.0f : 0.0f;
        cc->steerInput = 0.3f * std::sin(f * 0.02f);
        engine->frame(0.02f);
    }
    // Hash of every object's placement, bit for bit.
    std::uint64_t hash = 1469598103934665603ull;
    // Takes the raw bits, so a difference in the last digit or in the sign of zero changes the
    // hash. Xor followed by multiply makes the order of the values count as well.
    auto mix = [&](float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        hash = (hash ^ bits) * 1099511628211ull;
    };
    // The order of the visit enters the hash, so it has to repeat between runs too.
    Worlds::forEachObject([&](GameObject& o) {
        Vector3 p = o.position();
        Quaternion q = o.rotation();
        for (float v : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) mix(v);
    });
    // Engine speed and gear are added because placements alone do not show them.
    mix(cc->engineRPM);
    mix(static_cast<float>(cc->gear));
    // Comes after the last use of cc, whose car lives in this engine's world.
    engine.reset();
    return hash;
}

// Two runs in one process show whether the first leaves state behind that alters the second.
TEST(VehicleDeterminism, TwoFreshEnginesGiveTheSameRun) {
    std::uint64_t a = runScene();
    std::uint64_t b = runScene();
    EXPECT_EQ(a, b);
}

TEST(VehicleDeterminism, AnotherProcessGivesTheSameRun) {
    std::uint64_t mine = runScene();
    // The child runs this same test: it prints its hash and returns here, or it would start a
    // child of its own, without end.
    if (std::getenv("TOLVANE_DETERMINISM_CHILD")) {
        std::printf("SCENE-HASH=%llu\n", static_cast<unsigned long long>(mine));
        return;
    }
    // The variable is set for the child alone, and the filter keeps it to this one test.
    std::string cmd = std::string("TOLVANE_DETERMINISM_CHILD=1 \"") + TOLVANE_BIN_DIR +
                      "/test_vehicle\" --gtest_filter=VehicleDeterminism.AnotherProcessGivesTheSameRun 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    // The test framework prints lines of its own, so the output is read to its end and the marked
    // line picked out.
    char line[512];
    unsigned long long theirs = 0;
    bool found = false;
    while (std::fgets(line, sizeof line, p))
        if (std::sscanf(line, "SCENE-HASH=%llu", &theirs) == 1) found = true;
    pclose(p);
    ASSERT_TRUE(found) << "the other process printed no result";
    EXPECT_EQ(static_cast<std::uint64_t>(theirs), mine);
}

} // namespace
} // namespace Tolvane::Testing
