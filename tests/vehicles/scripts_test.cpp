// The vehicle scripts without a network: set-up, the remote blend, the death and
// damage rules, the car templates and the repair-point jump.
#include <gtest/gtest.h>

#include <cmath>

#include "core/GameManager.h"
#include "core/WorldManager.h"
#include "platform/physics/Rigidbody.h"
#include "vehicles_fixture.h"

namespace Tolvane::Testing {
namespace {

// Exercises the vehicle scripts by calling them as the network layer would. Most tests spawn a car
// template, create a LocalVehicle or RemoteVehicle on a separate network object, and join the two
// with Init or initOnNewMaster. Messages then go in through onRemoteCall and onSerializeView, and
// the view id given to this helper decides whether they arrive through the script's own view or
// another one. The game type lives in the shared GameManager and starts as Online, so a test that
// needs another type sets it before the car or message that depends on it.
Net::MessageInfo through(int viewId, int sender = 1) {
    Net::MessageInfo info;
    info.viewId = viewId;
    info.sender = sender;
    return info;
}

TEST_F(VehiclesTest, EveryCarTemplateHasTheGamesParts) {
    const char* names[] = {"BMW3", "BMW850", "BMWTURBO", "BMWM3E46", "I8", "X5M", "X5", "Police", "bot"};
    std::vector<std::tuple<float, float, float>> handling;
    float x = 0;
    for (const char* n : names) {
        // x grows before it is used, so the cars stand at 10, 20 and so on up to 90, and do not
        // overlap once the physics runs.
        GameObject* car = spawnCar(std::string("Vehicles/") + n, {x += 10, 0.2f, 0});
        // ASSERT ends the whole test here, because the lines below dereference the car; the EXPECT
        // checks let the remaining templates still be examined.
        ASSERT_NE(car, nullptr) << n;
        EXPECT_EQ(car->layer(), Layers::nameToLayer("Car")) << n;
        auto* vs = car->getComponent<VehicleScript>();
        ASSERT_NE(vs, nullptr) << n;
        EXPECT_TRUE(vs->bottom && vs->walk && vs->additionalCollider) << n;
        for (const char* w : {"Wheel_Front_Left", "Wheel_Front_Right", "Wheel_Back_Left", "Wheel_Back_Right"})
            EXPECT_NE(car->findChild(w), nullptr) << n << " " << w;
        for (const char* z : {"Front", "Middle", "Back"}) {
            GameObject* zone = car->findChild(z);
            ASSERT_NE(zone, nullptr) << n << " " << z;
            EXPECT_TRUE(zone->getComponent<BoxCollider>()->isTrigger) << n << " " << z;
        }
        EXPECT_NE(car->getComponent<ArenaPlayerScript>(), nullptr) << n;
        auto* cc = car->getComponent<CarController>();
        ASSERT_NE(cc, nullptr) << n;
        // Two cars count as different as soon as one of the three numbers differs.
        handling.emplace_back(cc->maxspeed, cc->engineTorque, car->getComponent<Rigidbody>()->mass);
    }
    steps(2);
    // Only the first seven names are compared, 21 pairs in all. Police and bot come last in the
    // list so that they may share their handling with another car; a new player car belongs before
    // them, and the bound 7 must grow with it.
    for (std::size_t i = 0; i < 7; ++i)
        for (std::size_t j = i + 1; j < 7; ++j)
            EXPECT_NE(handling[i], handling[j]) << names[i] << " and " << names[j] << " handle alike";
    // The look-up by name works because Init, which renames a car, has not run on any of these.
    EXPECT_NE(Worlds::find("Car")->getComponent<CarController>()->wheelCount(), 0);
}

TEST_F(VehiclesTest, InitCopiesTheCarAndRenamesItAfterTheView) {
    GameObject* car = spawnCar("Vehicles/BMW3", {5, 0.2f, 7});
    auto* cc = car->getComponent<CarController>();
    // These values are set before Init so that the checks below can tell a copy from a default.
    // The fuel flag goes the other way: it is switched on here to show that Init switches it off.
    cc->gear = 2;
    cc->lowBeamHeadLightsOn = true;
    cc->useFuelConsumption = true;
    // The wheel's place in this list is also its index in cambers, so wheel 2 must turn up as
    // cambers[2].
    car->getComponentsInChildren<VehicleWheelCollider>()[2]->camber = -2.0f;
    auto* lv = networkObject<LocalVehicle>(1001);
    lv->Init(car, false);
    EXPECT_EQ(car->name(), "Car1001");
    EXPECT_EQ(lv->carController.get(), cc);
    EXPECT_FALSE(cc->useFuelConsumption);
    EXPECT_EQ(lv->wheelColliders.size(), 4u);
    ASSERT_EQ(lv->cambers.size(), 4u);
    EXPECT_FLOAT_EQ(lv->cambers[2], -2.0f);
    EXPECT_EQ(lv->gear, 2);
    EXPECT_TRUE(lv->lowBeamHeadLightsOn);
    EXPECT_EQ(lv->correctPlayerPos, car->position());
    EXPECT_EQ(GameManager::instance().carController.get(), cc) << "the player's car is recorded";
    EXPECT_EQ(VehicleKit::activePlayerVehicle(), cc);

    // Known controller and wheels: no second look-up, but the values and the name follow.
    lv->wheelColliders.pop_back();
    // With one wheel taken out, a second collection would show as 4 instead of 3, while the
    // changed gear shows that the plain values are still copied.
    cc->gear = 4;
    lv->Init(car, false);
    EXPECT_EQ(lv->wheelColliders.size(), 3u) << "the wheels were not collected again";
    EXPECT_EQ(lv->gear, 4);
    // Init appends the view id to whatever the name is at that moment, so the second call turns
    // "Car1001" into "Car10011001".
    EXPECT_EQ(car->name(), "Car10011001");
}

TEST_F(VehiclesTest, NewMasterTakesOverARobotWithItsHealth) {
    GameManager::instance().gameType = Enums::GameType::Online; // the damage link is made in every game type
    GameObject* car = spawnCar("Vehicles/bot", {0, 0.2f, 0});
    auto* lv = networkObject<LocalVehicle>(2);
    // The health is handed in by the caller, so a robot that was already hit goes on with 35 and
    // not with a full 100.
    lv->initOnNewMaster(car, true, 35);
    EXPECT_FLOAT_EQ(lv->health, 35.0f);
    ASSERT_TRUE(lv->playerScript);
    EXPECT_TRUE(lv->playerScript->isBot);
    EXPECT_EQ(lv->playerScript->vehicleBehaviour.get(), lv);
    // Between the takeover and the first frame the car is held: nobody drives it until the
    // script's own update has run.
    EXPECT_TRUE(lv->carController->externalController);
    EXPECT_FALSE(lv->carController->canControl);
    EXPECT_EQ(lv->aiCarController.get(), car->getComponent<AICarController>());
    steps(1);
    EXPECT_FALSE(lv->carController->externalController) << "its first frame hands it to the driver";
    EXPECT_TRUE(lv->carController->canControl);
    EXPECT_NE(GameManager::instance().carController.get(), lv->carController.get()) << "a robot is not the player's car";
}

TEST_F(VehiclesTest, RemoteCopyClosesTenPercentOfTheGapPerStep) {
    GameObject* car = spawnCar("Vehicles/X5", {0, 0.2f, 0});
    auto* rv = networkObject<RemoteVehicle>(2001);
    rv->Init(car, false);
    EXPECT_EQ(car->name(), "((RemoteVehicle))");
    // Before any record the target is the spawn point with no velocity: the copy stays.
    const Vector3 spawn = rv->correctPlayerPos;
    EXPECT_EQ(rv->currentVelocity, (Vector3{}));
    // With no velocity the age of the record does not matter, so any time may be passed here.
    rv->blendStep(3.0f, 0.02f);
    EXPECT_NEAR((car->position() - spawn).magnitude(), 0.0f, 1e-5f);
    // The control flags are read only after a frame. Unlike the robot's takeover above, the frame
    // leaves a remote copy under external control.
    steps(1);
    EXPECT_TRUE(rv->carController->externalController);
    EXPECT_FALSE(rv->carController->canControl);

    // A far target, at rest: every 0.02 s step closes 10 % of what is left, with no snapping.
    car->position({0, 0, 0});
    rv->correctPlayerPos = {1000, 0, 0};
    rv->currentVelocity = {};
    // The update time equals the time given to blendStep, so the record's age is zero and only the
    // blend moves the car. The gap runs 900, 810, 729, 656.1, 590.49.
    rv->updateTime = 10;
    float gap = 1000;
    for (int i = 0; i < 5; ++i) {
        rv->blendStep(10, 0.02f);
        gap *= 0.9f;
        EXPECT_NEAR(1000 - car->position().x, gap, 1e-2f) << "step " << i;
    }
    // Moving target: carried forward along the last velocity by the time since the record.
    car->position({0, 0, 0});
    rv->correctPlayerPos = {0, 0, 0};
    rv->currentVelocity = {0, 0, 10};
    // updateTime is still 10 from the case above. The target lies at 10 * 2 = 20, and one step
    // covers a tenth of the way from 0, which gives 2.
    rv->blendStep(12, 0.02f); // 2 s after the record: target z = 20
    EXPECT_NEAR(car->position().z, 2.0f, 1e-4f);
    // The mirror drives the controller and the wheels.
    rv->gear = 3;
    // The values are written to the script, not to the controller; it is blendStep that passes
    // them on, each camber to the wheel with the same index.
    rv->highBeamHeadLightsOn = true;
    rv->cambers[1] = 4.0f;
    rv->blendStep(12, 0.02f);
    EXPECT_EQ(rv->carController->gear, 3);
    EXPECT_TRUE(rv->carController->highBeamHeadLightsOn);
    EXPECT_FLOAT_EQ(rv->wheelColliders[1]->camber, 4.0f);
}

TEST_F(VehiclesTest, DeathAndDamageOnlyCountInTheArenaAndThroughTheOwnView) {
    // The script always gets view 2001, so a death needs both the Arena type and that same number
    // in view.
    struct Case { Enums::GameType type; int view; bool dies; };
    const Case cases[] = {{Enums::GameType::Arena, 2001, true},
                          {Enums::GameType::Arena, 2002, false}, // another car's view
                          {Enums::GameType::Online, 2001, false}};
    for (const auto& c : cases) {
        GameManager::instance().gameType = c.type;
        GameObject* car = spawnCar("Vehicles/BMW850", {0, 0.2f, 0});
        // The Ref turns false when the car is destroyed, whereas the raw pointer would dangle at
        // the check after the destruction.
        Ref<GameObject> carRef(car);
        auto* rv = networkObject<RemoteVehicle>(2001);
        rv->Init(car, false);
        steps(1);
        // A new capture for each case keeps the first case's death message from satisfying the
        // later ones.
        LogCapture log;
        rv->onRemoteCall("receiveDamageRPC", {50.0f, std::int32_t{2}}, through(c.view));
        // This holds even in the arena and through the right view: a hit leaves a remote copy
        // alone, and its death comes as a message of its own.
        EXPECT_FLOAT_EQ(rv->health, 100.0f) << "remote copies take no damage";
        rv->onRemoteCall("doDeathRPC", {std::int32_t{2}}, through(c.view));
        EXPECT_EQ(rv->isDestroyed, c.dies);
        EXPECT_EQ(rv->carController->canControl, false) << "remote copies never had control";
        EXPECT_EQ(log.contains("Remote player is dead, stop car, etc."), c.dies);
        if (c.dies) {
            // The effects are counted, not just flagged, so that a repeated message would show as
            // 2.
            EXPECT_EQ(rv->playerScript->deathEffectsPlayed, 1);
            // A second death message changes nothing.
            rv->onRemoteCall("doDeathRPC", {std::int32_t{2}}, through(c.view));
            EXPECT_EQ(rv->playerScript->deathEffectsPlayed, 1);
            // A destroyed copy no longer takes the streamed state.
            Net::NetStream s = Net::NetStream::reader(Net::ValueList(58, Net::Value(0.0f)));
            // The health is read just before the call, so the check does not depend on what the
            // death did to it.
            const float h = rv->health;
            rv->onSerializeView(s, through(2001));
            EXPECT_FLOAT_EQ(rv->health, h);
        }
        // Only the network object is destroyed; the car must follow. This also clears the spot and
        // view id 2001 for the next case.
        GameObject::destroy(&rv->gameObject());
        steps(1);
        EXPECT_FALSE(carRef) << "the car goes with its network object";
    }
}

TEST_F(VehiclesTest, ClearFromSceneBlocksTheStreamAndRemovesTheCar) {
    GameObject* car = spawnCar("Vehicles/I8", {0, 0.2f, 0});
    Ref<GameObject> carRef(car);
    auto* rv = networkObject<RemoteVehicle>(2001);
    rv->Init(car, false);
    // The foreign view has to be tried first, since the call through the own view removes the car
    // for good.
    rv->onRemoteCall("clearFromScene", {}, through(2005));
    EXPECT_FALSE(rv->blockSynch) << "through another view: ignored";
    rv->onRemoteCall("clearFromScene", {}, through(2001));
    EXPECT_TRUE(rv->blockSynch);
    // No frame runs in between: the car is already gone when the call returns.
    EXPECT_FALSE(carRef);
}

TEST_F(VehiclesTest, DefenceReducesEveryHit) {
    GameManager::instance().gameType = Enums::GameType::Arena;
    struct Case { float defence; float damage; float health; };
    // Defence is a percentage taken off the damage. With 50 and a hit of 30, 15 gets through and
    // 85 remains; with 25 and a hit of 40, 30 gets through and 70 remains; 100 lets nothing
    // through.
    const Case cases[] = {{100, 60, 100}, {50, 30, 85}, {0, 30, 70}, {25, 40, 70}};
    for (const auto& c : cases) {
        // A new object per case starts at full health, so hits do not add up. No car is attached:
        // the damage rule works without Init.
        auto* lv = networkObject<DefenceVehicle>(1001);
        lv->carDefence = c.defence;
        lv->onRemoteCall("receiveDamageRPC", {c.damage, std::int32_t{0}}, through(1001));
        EXPECT_FLOAT_EQ(lv->health, c.health) << "defence " << c.defence;
        GameObject::destroy(&lv->gameObject());
    }
}

TEST_F(VehiclesTest, VehicleScriptLeavesCarsOutsideFreeDriving) {
    GameObject* online = spawnCar("Vehicles/BMW3", {0, 0.2f, 0});
    steps(2);
    EXPECT_EQ(online->getComponent<VehicleScript>(), nullptr) << "online: the script is removed";
    // The type changes only after the first car has lost its script, so each car runs its frames
    // under one game type.
    GameManager::instance().gameType = Enums::GameType::Local;
    GameObject* local = spawnCar("Vehicles/BMW3", {10, 0.2f, 0});
    steps(2);
    ASSERT_NE(local->getComponent<VehicleScript>(), nullptr);
    EXPECT_NE(local->getComponent<VehicleScript>()->additionalCollider.get(), nullptr)
        << "outside the garage the extra collider stays";
}

TEST_F(VehiclesTest, RepairPointJumpTakesTheNearestFirstFoundAndReleasesAfterATenthOfASecond) {
    GameManager::instance().gameType = Enums::GameType::Local;
    GameObject* car = spawnCar("Vehicles/BMWM3E46", {0, 0.2f, 0});
    steps(2);
    // Init normally records the player's car; it is not called here, so the car is recorded by
    // hand.
    GameManager::instance().carController = car->getComponent<CarController>();
    auto* vs = car->getComponent<VehicleScript>();
    ASSERT_NE(vs, nullptr);

    // No repair point: nothing happens.
    vs->goingToNearPosition = true;
    const Vector3 before = car->position();
    vs->goToNearChechkpoint();
    EXPECT_EQ(car->position(), before);
    EXPECT_TRUE(vs->goingToNearPosition);

    // The points are marked by their tag; the names only tell them apart for the reader.
    auto point = [](const char* name, Vector3 at) {
        GameObject* p = GameObject::create(name);
        p->tag("RepairPoint");
        p->position(at);
        return p;
    };
    // The creation order matters. The far point comes first, so taking simply the first one found
    // would fail, and "First" precedes "Tie", which is equally far away at 40.
    point("Far", {0, 0, 300});
    point("First", {40, 0, 0});
    point("Tie", {-40, 0, 0});
    car->rotation(Quaternion::euler(0, 90, 0));
    const Quaternion heading = car->rotation();
    vs->goToNearChechkpoint();
    EXPECT_NEAR(car->position().x, 40.0f, 1e-3f) << "of two at the same distance, the first found";
    // The points lie at height 0, so the car is set down 3 above the one it jumps to.
    EXPECT_NEAR(car->position().y, 3.0f, 1e-3f);
    EXPECT_FALSE(vs->goingToNearPosition);
    EXPECT_NEAR(Quaternion::angle(car->rotation(), heading), 0.0f, 0.01f);
    auto* rb = car->getComponent<Rigidbody>();
    // After the jump the body is frozen and the wheels are off; both come back together once the
    // delay is over.
    EXPECT_TRUE(rb->isKinematic());
    for (auto* w : car->getComponentsInChildren<VehicleWheelCollider>(true)) EXPECT_FALSE(w->enabled());
    steps(3); // 0.06 s
    EXPECT_TRUE(rb->isKinematic());
    // Seven steps in all make 0.14 s, so the release falls between the two checks.
    steps(4); // past 0.1 s
    EXPECT_FALSE(rb->isKinematic());
    for (auto* w : car->getComponentsInChildren<VehicleWheelCollider>(true)) EXPECT_TRUE(w->enabled());
}

TEST_F(VehiclesTest, RemoteCopyNeverTakesANonFiniteState) {
    GameManager::instance().gameType = Enums::GameType::Online;
    GameObject* car = spawnCar("Vehicles/BMW850", {0, 0.2f, 0});
    auto* rv = networkObject<RemoteVehicle>(2001);
    rv->Init(car, false);
    steps(1);
    // Sends a record through the real writer and reader, so the values have the layout the script
    // expects.
    auto deliver = [&](Platform::Vector3 position, Platform::Vector3 velocity) {
        VehicleRecord r;
        // One camber per wheel of this script, to agree with the shape passed to the writer below.
        r.controller.cambers.assign(rv->cambers.size(), 0.0f);
        r.controller.gasInput = 0.5f;
        r.position = position;
        r.rotation = {0, 0, 0, 1};
        r.velocity = velocity;
        Net::NetStream w = Net::NetStream::writer();
        writeVehicleRecord(w, r, rv->recordShape());
        Net::NetStream s = Net::NetStream::reader(w.values());
        rv->onSerializeView(s, through(2001));
    };
    deliver({3, 1, 4}, {10, 0, 0});
    ASSERT_EQ(rv->correctPlayerPos, (Platform::Vector3{3, 1, 4}));
    const float nan = std::nanf("");
    LogCapture log;
    // Each bad record has one faulty field and repeats the good values in the other, so each log
    // line can be traced to its own cause.
    deliver({nan, 1, 4}, {10, 0, 0});
    deliver({3, 1, 4}, {0, 0, INFINITY});
    EXPECT_TRUE(log.contains("view 2001 skipped: a non-finite or absurd position"));
    EXPECT_TRUE(log.contains("view 2001 skipped: a non-finite or absurd velocity"));
    // A bad record is dropped whole: position and velocity are both still those of the first
    // delivery.
    EXPECT_EQ(rv->correctPlayerPos, (Platform::Vector3{3, 1, 4}));
    EXPECT_EQ(rv->currentVelocity, (Platform::Vector3{10, 0, 0}));
    // The blend carries on from the last good state: the car stays finite.
    for (int i = 0; i < 10; ++i) rv->blendStep(static_cast<float>(Platform::Time::time()), 0.02f);
    const Platform::Vector3 p = car->position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

} // namespace
} // namespace Tolvane::Testing
