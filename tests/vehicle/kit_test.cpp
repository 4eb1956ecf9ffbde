// The kit around the car model: who drives, the player's controls and their lock,
// the customization component, wheels and ground contact, the camera, the info
// label, templates and bad input.

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/test_support.h"
#include "vehicle_fixture.h"
#include "platform/input/Input.h"
#include "platform/runner/Scenario.h"
#include "platform/vehicle/VehicleScenario.h"

namespace Tolvane::Testing {
namespace {

// Sends the event straight to the button's handler with a default-constructed PointerEventData. A
// single call with true is enough to hold a pedal, which stays down over the following steps until
// the call with false.
void press(DrivingButton* b, bool down) {
    PointerEventData e;
    if (down)
        b->onPointerDown(e);
    else
        b->onPointerUp(e);
}

// Puts each button on a GameObject of its own, so a test can have several at once. Nothing here
// hands the button to VehicleKit: readPlayerInputs and inputOf take no button pointer and tell
// buttons apart by the buttonType set here.
DrivingButton* button(DrivingButtonType type) {
    GameObject* g = GameObject::create(std::string("Button ") + std::string(enumName(type)));
    auto* b = g->addComponent<DrivingButton>();
    b->buttonType = type;
    return b;
}

// Walks one car through the four answers to who drives, changing a flag or adding a component
// between them. State carries over from case to case, including the held axis, so the order of the
// blocks matters.
TEST_F(VehicleTest, WhoDrivesExternalThenCanControlThenAIThenPlayer) {
    flatGround();
    GameObject* car = buildCar("Car", {0, 0.3f, 0});
    auto& cc = controller(car);
    steps(5);
    // Player's car: the keyboard axis drives it.
    VehicleKit::setActivePlayerVehicle(&cc);
    // The axis stays held at 1 through the next two cases as well. If the player's input were
    // still read there, gasInput would come out as 1 instead of 0.25 or 0.
    Input::holdAxis("Vertical", 1);
    steps(2);
    EXPECT_FLOAT_EQ(cc.gasInput, 1.0f);
    // External mode: what is written stays (a remote copy).
    cc.externalController = true;
    // 0.25 is neither the 1 of the held axis nor the 0 of a car without control, so finding it
    // after two steps means that nothing wrote over it.
    cc.gasInput = 0.25f;
    steps(2);
    EXPECT_FLOAT_EQ(cc.gasInput, 0.25f);
    // No control: nothing moves it, even written values are cleared.
    cc.externalController = false;
    cc.canControl = false;
    // A non-zero value is written first so that the 0 after the step proves active clearing, not
    // just a field nobody touched.
    cc.gasInput = 0.5f;
    steps(1);
    EXPECT_FLOAT_EQ(cc.gasInput, 0.0f);
    // An AI driver on the car takes over from the player.
    cc.canControl = true;
    auto* ai = car->addComponent<AICarController>();
    GameObject* target = GameObject::create("Target");
    target->position({0, 0, 100});
    ai->aiType = AIType::ChaseTarget;
    ai->targetChase = target;
    // The axis now points the other way from what the AI needs: the target lies 100 units ahead
    // along +Z, so chasing it takes throttle, while the player's axis at -1 would show up as
    // brake.
    Input::holdAxis("Vertical", -1);
    steps(3);
    EXPECT_GT(cc.gasInput, 0.5f) << "the AI's throttle, not the held brake";
    EXPECT_FLOAT_EQ(cc.brakeInput, 0.0f);
    Input::clearHeldAxis("Vertical");
}

// Pedals ramp over steps, so each press or release is followed by enough steps to settle before
// the combined value is read. The lock is different: its effect is read at once, with no step
// between.
TEST_F(VehicleTest, PlayerInputsCombineButtonsAxesAndTheLock) {
    auto* gas = button(DrivingButtonType::Gas);
    auto* left = button(DrivingButtonType::Left);
    auto* right = button(DrivingButtonType::Right);
    auto* hand = button(DrivingButtonType::Handbrake);
    press(gas, true);
    press(right, true);
    steps(1);
    EXPECT_GT(gas->input, 0.0f);
    EXPECT_LT(gas->input, 1.0f) << "a pressed pedal rises, it does not jump";
    // Thirty steps take the ramp all the way to its end at 1. With fewer, the exact comparisons
    // below could catch a pedal that is still rising.
    steps(30);
    PlayerInputs in = VehicleKit::readPlayerInputs();
    EXPECT_FLOAT_EQ(in.gas, 1.0f);
    EXPECT_FLOAT_EQ(in.steer, 1.0f);
    // Right is still held at this point, so both directions reach full travel and the steer is 1 -
    // 1 = 0.
    press(left, true);
    steps(30);
    EXPECT_NEAR(VehicleKit::readPlayerInputs().steer, 0.0f, 1e-5f) << "left and right cancel";
    press(left, false);
    press(right, false);
    press(hand, true);
    steps(30);
    EXPECT_FLOAT_EQ(VehicleKit::readPlayerInputs().handbrake, 1.0f);
    // The lock zeroes everything the player drives with.
    VehicleKit::setControlsLocked(true);
    in = VehicleKit::readPlayerInputs();
    EXPECT_EQ(in.gas, 0.0f);
    EXPECT_EQ(in.steer, 0.0f);
    EXPECT_EQ(in.handbrake, 0.0f);
    // The gas button is still physically pressed. The lock has to hide it from a query by type
    // too, not only from the combined PlayerInputs.
    EXPECT_EQ(DrivingButton::inputOf(DrivingButtonType::Gas), 0.0f);
    // The lock is lifted before the release is tested. Otherwise the final 0 would come from the
    // lock and say nothing about the pedal falling back.
    VehicleKit::setControlsLocked(false);
    // Releasing lets the pedal fall back.
    press(gas, false);
    steps(30);
    EXPECT_EQ(VehicleKit::readPlayerInputs().gas, 0.0f);
}

TEST_F(VehicleTest, SteeringSourceFollowsTheMobileModeAndKeysWinOverTilt) {
    auto* right = button(DrivingButtonType::Right);
    press(right, true);
    steps(30);
    VehicleKit::setTilt(-0.5f);
    auto* wheelObj = GameObject::create("Wheel");
    auto* wheelControl = wheelObj->addComponent<SteeringWheelControl>();
    // The drag is sent without a pointer-down before it, so the pressed state is set by hand.
    wheelControl->pressing = true;
    PointerEventData drag;
    drag.delta = {100, 0};
    wheelControl->onDrag(drag); // half of the 200 px range
    struct Case {
        int mode;
        float steer;
    };
    for (const Case c : {Case{0, 1.0f}, Case{1, -0.5f}, Case{2, 0.5f}}) {
        VehicleKit::setMobileControlMode(c.mode);
        EXPECT_NEAR(VehicleKit::readPlayerInputs().steer, c.steer, 1e-4f) << "mode " << c.mode;
    }
    Input::holdAxis("Horizontal", 0.8f);
    EXPECT_NEAR(VehicleKit::readPlayerInputs().steer, 0.8f, 1e-4f) << "a key or stick wins over tilt";
    Input::clearHeldAxis("Horizontal");
    LogCapture log;
    // A mode outside the known ones is logged and ignored. The mode left by the last pass of the
    // loop, 2, stays in force, which is SteeringWheel.
    VehicleKit::setMobileControlMode(7);
    EXPECT_TRUE(log.contains("mobile control mode 7"));
    EXPECT_EQ(VehicleKit::mobileControlMode(), MobileControlMode::SteeringWheel);
}

// Both halves use the same car and the same unbroken press of the gas button; only the lock
// changes between them. The second half shows that two seconds are enough to pass 5, so staying
// under 0.5 in the first is the lock's doing.
TEST_F(VehicleTest, LockedControlsKeepThePlayersCarStill) {
    flatGround();
    GameObject* car = buildCar("Car", {0, 0.3f, 0});
    VehicleKit::setActivePlayerVehicle(&controller(car));
    auto* gas = button(DrivingButtonType::Gas);
    VehicleKit::setMobileGasButton(gas);
    VehicleKit::setControlsLocked(true);
    press(gas, true);
    seconds(2);
    EXPECT_LT(controller(car).speed, 0.5f);
    VehicleKit::setControlsLocked(false);
    seconds(2);
    EXPECT_GT(controller(car).speed, 5.0f);
}

// The camera is never given a target here. Making a car active is what lets the previous car go,
// gives the new one control and points the registered camera at it.
TEST_F(VehicleTest, ActivePlayerVehicleTakesControlAndTheCamera) {
    flatGround();
    GameObject* a = buildCar("A", {0, 0.3f, 0});
    GameObject* b = buildCar("B", {10, 0.3f, 0});
    GameObject* camObj = GameObject::create("Camera");
    auto* cam = camObj->addComponent<CarCamera>();
    EXPECT_EQ(VehicleKit::activePlayerCamera(), cam) << "the first camera registers itself";
    VehicleKit::setActivePlayerVehicle(&controller(a));
    VehicleKit::setActivePlayerVehicle(&controller(b));
    EXPECT_EQ(VehicleKit::activePlayerVehicle(), &controller(b));
    EXPECT_FALSE(controller(a).canControl) << "the previous car is let go";
    EXPECT_TRUE(controller(b).canControl);
    EXPECT_EQ(cam->target(), &controller(b));
    GameObject::destroy(b);
    steps(1);
    // The getter gives null after the car is gone, not a stale pointer, so callers have to be
    // ready for null.
    EXPECT_EQ(VehicleKit::activePlayerVehicle(), nullptr) << "a destroyed car is no one's";
}

TEST_F(VehicleTest, CameraViewModesPlaceTheCameraAroundTheCar) {
    flatGround();
    GameObject* car = buildCar("Car", {0, 0.3f, 0});
    // A yaw of 90 turns forward from +Z to +X. Behind the car is then -X, which is why rel.x is
    // compared with minus tpsDistance below.
    car->rotation(Quaternion::euler(0, 90, 0)); // facing +X
    GameObject* camObj = GameObject::create("Camera");
    auto* cam = camObj->addComponent<CarCamera>();
    cam->setTarget(&controller(car));
    steps(10);
    // The camera is placed by a direct call, so each new mode can be checked at once without
    // running further frames.
    cam->place(0.02f);
    Vector3 rel = camObj->position() - car->position();
    EXPECT_NEAR(rel.x, -cam->tpsDistance, 0.3f) << "behind the car";
    EXPECT_NEAR(rel.y, cam->tpsHeight, 0.3f) << "above it";
    EXPECT_GT(Vector3::dot(camObj->forward(), Vector3::right()), 0.9f) << "looking the way the car faces";
    std::vector<CameraMode> seen;
    // With the fixed view left out, the cycle has four modes. The camera starts in TPS, so four
    // changes go through FPS, WHEEL and TOP and end in TPS again.
    cam->useFixed = false;
    for (int i = 0; i < 4; ++i) {
        cam->changeCamera();
        seen.push_back(cam->cameraMode);
    }
    EXPECT_EQ(seen, (std::vector<CameraMode>{CameraMode::FPS, CameraMode::WHEEL, CameraMode::TOP, CameraMode::TPS}));
    cam->cameraMode = CameraMode::TOP;
    cam->place(0.02f);
    EXPECT_NEAR(camObj->position().y - car->position().y, cam->topHeight, 0.01f);
    EXPECT_LT(camObj->forward().y, -0.99f) << "looking straight down";
    cam->cameraMode = CameraMode::FPS;
    cam->place(0.02f);
    // fpsOffset is in the car's own space. It goes through transformPoint so the check also holds
    // for a car that is turned, as this one is.
    EXPECT_LT(Vector3::distance(camObj->position(), car->transformPoint(cam->fpsOffset)), 0.01f);
    // The TPS camera is pulled in front of a wall behind the car.
    cam->cameraMode = CameraMode::TPS;
    GameObject* wall = GameObject::create("Wall");
    // The box is 0.5 thick and centred 3 units behind the car, so its near face is at 2.75. Being
    // 6 high and 6 wide, it leaves no gap near the camera's line.
    wall->position(car->position() + Vector3{-3, 1, 0});
    wall->addComponent<BoxCollider>()->size = {0.5f, 6, 6};
    steps(1);
    cam->setTarget(&controller(car));
    cam->place(0.02f);
    EXPECT_GT(camObj->position().x, car->position().x - 3) << "kept on the car's side of the wall";
}

// Wheel indices run front left 0, front right 1, rear left 2, rear right 3. Each setter changes
// both wheels of its axle and leaves the other axle alone.
TEST_F(VehicleTest, CustomizerSetsSuspensionCamberAndSmokeOnTheAxles) {
    flatGround();
    GameObject* car = buildCar("Car", {0, 0.3f, 0});
    auto* cust = car->addComponent<CarCustomizer>();
    steps(1);
    cust->setFrontSuspensionDistance(0.15f);
    cust->setRearSuspensionDistance(0.25f);
    cust->setFrontSuspensionSpring(55000);
    cust->setRearSuspensionDamper(5500);
    cust->setFrontCamber(-4);
    cust->setRearCamber(2);
    EXPECT_FLOAT_EQ(wheel(car, 0).suspensionDistance, 0.15f);
    EXPECT_FLOAT_EQ(wheel(car, 1).suspensionDistance, 0.15f);
    EXPECT_FLOAT_EQ(wheel(car, 2).suspensionDistance, 0.25f);
    EXPECT_FLOAT_EQ(wheel(car, 0).spring, 55000.0f);
    EXPECT_FLOAT_EQ(wheel(car, 2).spring, 35000.0f) << "the rear keeps its spring";
    EXPECT_FLOAT_EQ(wheel(car, 3).damper, 5500.0f);
    // Negative camber tilts both front tops inwards: +X on the left, -X on the right.
    EXPECT_FLOAT_EQ(controller(car).allWheelColliders()[0]->camber, -4.0f);
    EXPECT_FLOAT_EQ(wheel(car, 0).camber, 4.0f);
    EXPECT_FLOAT_EQ(wheel(car, 1).camber, -4.0f);
    // The same mirroring applies at the rear: an axle value of 2 becomes -2 on the left wheel,
    // just as -4 became 4 at the front.
    EXPECT_FLOAT_EQ(wheel(car, 2).camber, -2.0f);
    const Color red{1, 0, 0, 1};
    cust->setSmokeColor(0, red);
    EXPECT_EQ(controller(car).smokeColor(0), red);
    auto& particles = controller(car).allWheelColliders()[0]->wheelParticles;
    // There is one particle entry for each ground material, so the index given to setSmokeColor is
    // also the index into this vector. The assert guards the access on the next line.
    ASSERT_EQ(particles.size(), static_cast<std::size_t>(VehicleKit::groundMaterials().count()));
    EXPECT_EQ(particles[0].color, red);
    LogCapture log;
    // An index past the table is reported in the log and the call returns normally.
    controller(car).setSmokeColor(42, red);
    EXPECT_TRUE(log.contains("ground material 42 is outside"));
    // A softer rear spring makes the rear sit lower.
    cust->setRearSuspensionSpring(20000);
    seconds(2);
    EXPECT_GT(wheel(car, 2).compression(), wheel(car, 0).compression() + 0.05f);
}

TEST_F(VehicleTest, CustomizerAppliesItsFieldsOnStart) {
    flatGround();
    GameObject* car = buildCar("Car", {0, 0.3f, 0});
    // The car is inactive while the component is added, so the fields can be filled in before the
    // start code reads them. Activating the car then lets that start run.
    car->setActive(false);
    auto* cust = car->addComponent<CarCustomizer>();
    cust->applyOnStart = true;
    cust->frontSpring = 80000;
    cust->rearCamber = -3;
    car->setActive(true);
    steps(1);
    EXPECT_FLOAT_EQ(wheel(car, 0).spring, 80000.0f);
    // Wheel 3 is on the right, where the camber keeps its sign: -3 stays -3.
    EXPECT_FLOAT_EQ(wheel(car, 3).camber, -3.0f);
}

TEST_F(VehicleTest, GroundContactNamesColliderLayerPointAndMaterial) {
    GameObject* road = flatGround();
    road->layer(11);
    GameObject* grass = GameObject::create("Grass");
    // The box is 1 high, so its top is at -0.45 + 0.5 = 0.05, just above the road at 0. Wheels
    // within z 30 to 50 therefore meet the grass first.
    grass->position({0, -0.45f, 40});
    auto* gc = grass->addComponent<BoxCollider>();
    gc->size = {40, 1, 20};
    // The name is the link to the ground material table: indexOf("Grass") below has to find the
    // same entry as the wheel does.
    gc->material.name = "Grass";
    grass->layer(12);
    GameObject* car = buildCar("Car", {0, 0.3f, 0});
    std::vector<std::pair<std::string, int>> reports;
    auto handler = VehicleWheelCollider::frameReport().add([&](VehicleWheelCollider& w) {
        GroundContact c = w.groundContact();
        if (c.grounded && c.collider) reports.emplace_back(c.collider->gameObject().name(), c.layer);
    });
    steps(20);
    GroundContact c = controller(car).allWheelColliders()[0]->groundContact();
    ASSERT_TRUE(c.grounded);
    ASSERT_NE(c.collider, nullptr);
    EXPECT_EQ(c.collider->gameObject().name(), "Ground");
    EXPECT_EQ(c.layer, 11);
    EXPECT_NEAR(c.point.y, 0.0f, 1e-3f);
    EXPECT_EQ(c.groundMaterial, 0);
    EXPECT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().second, 11);
    // Onto the grass: its material and lower grip.
    Rigidbody& rb = body(car);
    // Moves the body over the middle of the grass. The height is the starting 0.3 plus the 0.05 by
    // which the grass stands above the road.
    rb.position({0, 0.35f, 40});
    steps(50);
    c = controller(car).allWheelColliders()[0]->groundContact();
    ASSERT_TRUE(c.grounded);
    ASSERT_NE(c.collider, nullptr);
    EXPECT_EQ(c.collider->gameObject().name(), "Grass");
    EXPECT_EQ(c.layer, 12);
    EXPECT_EQ(c.groundMaterial, VehicleKit::groundMaterials().indexOf("Grass"));
    EXPECT_FLOAT_EQ(wheel(car, 0).sidewaysGrip, VehicleKit::groundMaterials().at(c.groundMaterial).sidewaysStiffness);
    // The handler holds a reference to the local reports vector, so it is unsubscribed before the
    // vector goes out of scope.
    handler.unsubscribe();
    // In the air: no contact.
    rb.position({0, 20, 0});
    steps(1);
    EXPECT_FALSE(controller(car).allWheelColliders()[0]->groundContact().grounded);
}

TEST_F(VehicleTest, GroundMaterialsFromADataFileSetGripAndSmoke) {
    TempDir dir;
    // The order of the entries sets their indices: Road is 0 and Mud is 1, which the contact and
    // particle checks below rely on.
    std::ofstream(dir.path() + "/GroundMaterials.json") << R"({"type": "GroundMaterials", "materials": [
        {"physicMaterial": "Road"},
        {"physicMaterial": "Mud", "forwardStiffness": 0.4, "sidewaysStiffness": 0.3, "smokeColor": [0.4, 0.3, 0.2, 0.8]}]})";
    std::ofstream(dir.path() + "/Empty.json") << R"({"type": "GroundMaterials", "materials": []})";
    Resources::root(dir.path());
    auto* table = Resources::load<GroundMaterials>("GroundMaterials");
    ASSERT_NE(table, nullptr);
    // The table goes in before the car is built, and the wheels then carry two particle entries,
    // one for each material in this file.
    VehicleKit::setGroundMaterials(table);
    LogCapture log;
    auto* empty = Resources::load<GroundMaterials>("Empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(log.contains("has no materials"));
    EXPECT_EQ(empty->count(), GroundMaterials::builtIn().count()) << "an empty table falls back to the built-in one";
    GameObject* mud = flatGround("Mud");
    GameObject* car = buildCar("Car", {0, 0.3f, 0});
    steps(20);
    auto* kit = controller(car).allWheelColliders()[2].get();
    ASSERT_EQ(kit->wheelParticles.size(), 2u);
    EXPECT_EQ(kit->wheelParticles[1].color, (Color{0.4f, 0.3f, 0.2f, 0.8f}));
    EXPECT_EQ(kit->groundContact().groundMaterial, 1);
    EXPECT_FLOAT_EQ(wheel(car, 2).sidewaysGrip, 0.3f);
    EXPECT_FLOAT_EQ(wheel(car, 2).forwardGrip, 0.4f);
    // Spinning the wheels on mud raises its smoke.
    controller(car).TCS = false;
    controller(car).gasInput = 1;
    steps(20);
    EXPECT_GT(kit->wheelParticles[1].emission, 0.0f);
    EXPECT_EQ(kit->wheelParticles[0].emission, 0.0f);
    (void)mud;
    // The table is shared by the whole kit, so it is taken out again at the end. Passing null
    // selects the built-in one.
    VehicleKit::setGroundMaterials(nullptr);
    EXPECT_EQ(VehicleKit::groundMaterials().count(), GroundMaterials::builtIn().count());
}

TEST_F(VehicleTest, WheelModelFollowsSuspensionSteerAndSpin) {
    flatGround();
    GameObject* car = buildCar("Car", {0, 0.3f, 0});
    steps(1);
    auto* kit = controller(car).allWheelColliders()[0].get();
    GameObject* model = GameObject::create("Tyre");
    model->setParent(&kit->gameObject(), false);
    kit->wheelModel = model;
    seconds(2);
    Vector3 pose;
    Quaternion rot;
    kit->wheelCollider()->getWorldPose(pose, rot);
    EXPECT_LT(Vector3::distance(model->position(), pose), 1e-4f);
    // The wheel centre hangs the travel less the compression below the mount.
    float hang = kit->wheelCollider()->suspensionDistance - kit->wheelCollider()->compression();
    EXPECT_NEAR(kit->wheelCollider()->mountPoint().y - model->position().y, hang, 1e-3f);
    EXPECT_NEAR(model->position().y, kit->wheelCollider()->radius, 0.01f) << "the tyre touches the ground";
    controller(car).steerInput = 1;
    controller(car).gasInput = 0.3f;
    seconds(1);
    // The model's local X is its axle. Spin turns around that axis and leaves it unchanged, so any
    // angle to the car's right comes from steering. A dot product under 0.99 means more than about
    // 8 degrees.
    Vector3 axle = model->rotation() * Vector3::right();
    Vector3 carRight = car->right();
    EXPECT_LT(Vector3::dot(axle, carRight), 0.99f) << "the model steers";
    EXPECT_GT(std::abs(kit->wheelCollider()->spinAngle()), 0.0f) << "and spins";
}

TEST_F(VehicleTest, ResetPutsAnOverturnedCarBackOnItsWheels) {
    flatGround();
    GameObject* car = buildCar("Car", {0, 0.3f, 0});
    seconds(1);
    // The 180 roll puts the car upside down while the yaw of 30 gives it a heading that the reset
    // has to keep. It is dropped from 1.5 and left to settle on its roof.
    car->getComponent<Rigidbody>()->rotation(Quaternion::euler(0, 30, 180));
    car->getComponent<Rigidbody>()->position({5, 1.5f, 5});
    seconds(2);
    EXPECT_LT(car->up().y, 0) << "lying on its roof";
    // The reset takes no car as argument; it works on the active player vehicle, so that has to be
    // set first.
    VehicleKit::setActivePlayerVehicle(&controller(car));
    VehicleKit::resetActivePlayerVehicle();
    // No step runs between the reset and these checks, so the new pose must be in place as soon as
    // the call returns.
    EXPECT_GT(car->up().y, 0.999f);
    EXPECT_NEAR(car->position().y, 1.0f, 0.05f) << "a metre above the ground";
    EXPECT_NEAR(Vector3::dot(car->forward(), Quaternion::euler(0, 30, 0) * Vector3::forward()), 1.0f, 0.02f)
        << "same heading";
    seconds(2);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(wheel(car, i).isGrounded());
}

TEST_F(VehicleTest, KinematicJumpWithWheelsOffLandsOnTheWheels) {
    // The repair-point jump of free driving: kinematic, wheels off, moved, released.
    flatGround();
    GameObject* car = buildCar("Car", {0, 0.3f, 0});
    auto& cc = controller(car);
    cc.gasInput = 1;
    seconds(2);
    ASSERT_GT(cc.speed, 10.0f);
    Rigidbody& rb = body(car);
    rb.isKinematic(true);
    for (auto& w : cc.allWheelColliders()) w->wheelCollider()->enabled(false);
    // The throttle is released too. Otherwise the car would drive off after landing and miss the
    // check that it stays within 0.5 of x = 50.
    cc.gasInput = 0;
    car->position({50, 3, 50});
    steps(5);
    EXPECT_NEAR(car->position().y, 3.0f, 1e-4f) << "held in the air";
    // The car was moving at more than 10 before the jump. That speed has to be gone, or it would
    // carry the car away from the landing point once it is released.
    EXPECT_EQ(rb.velocity().magnitude(), 0.0f);
    rb.isKinematic(false);
    for (auto& w : cc.allWheelColliders()) w->wheelCollider()->enabled(true);
    EXPECT_EQ(wheel(car, 0).attachedRigidbody(), &rb) << "a re-enabled wheel finds its body again";
    seconds(3);
    EXPECT_NEAR(car->position().x, 50.0f, 0.5f);
    EXPECT_NEAR(car->position().y, 0.0f, 0.05f);
    EXPECT_LT(rb.velocity().magnitude(), 0.1f);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(wheel(car, i).isGrounded());
}

TEST_F(VehicleTest, InfoLabelShowsALineForAFewRealSeconds) {
    VehicleKit::showInfo("no label yet"); // goes to the log, nothing breaks
    GameObject* g = GameObject::create("Info");
    auto* label = g->addComponent<InfoLabel>();
    EXPECT_EQ(InfoLabel::instance(), label);
    VehicleKit::showInfo("Joined Lobby", 1.0f);
    EXPECT_TRUE(label->visible);
    EXPECT_EQ(label->text, "Joined Lobby");
    Time::timeScale(0); // real time: it also runs while paused
    // Thirty frames of 0.02 make 0.6 s, short of the 1 s asked for. The 25 that follow bring it to
    // 1.1 s, so the label must be hidden by then.
    engine->runFrames(30, 0.02f);
    EXPECT_TRUE(label->visible);
    engine->runFrames(25, 0.02f);
    EXPECT_FALSE(label->visible);
    // The time scale is global, so the pause is undone before the test ends.
    Time::timeScale(1);
}

TEST_F(VehicleTest, MissingWheelsAreReportedAndTheCarGoesOn) {
    flatGround();
    LogCapture log;
    CarSetup setup;
    setup.wheels[1] = false; // no front right
    GameObject* car = buildCar("Car", {0, 0.3f, 0}, setup);
    controller(car).extraRearWheels.emplace_back(); // an empty entry in the array
    steps(2);
    EXPECT_TRUE(log.contains("the front right wheel is missing; skipped"));
    EXPECT_TRUE(log.contains("extra rear wheel 0 is missing; skipped"));
    // One of the four standard wheels is absent and the empty extra entry is not counted, which
    // leaves 3. Valid indices are then 0 to 2, and asking for 5 gives null and a log line.
    EXPECT_EQ(controller(car).wheelCount(), 3);
    EXPECT_EQ(controller(car).wheel(5), nullptr);
    EXPECT_TRUE(log.contains("wheel index 5 is outside its 3 wheels"));
    controller(car).gasInput = 1;
    seconds(3);
    EXPECT_GT(controller(car).speed, 5.0f) << "three wheels still drive";

    // The extreme case: throttle on a car with no wheels at all must run for a second and only be
    // reported. The message carries the car's name, which keeps it apart from the first car's.
    CarSetup none;
    for (bool& w : none.wheels) w = false;
    GameObject* empty = buildCar("Empty", {10, 0.3f, 0}, none);
    controller(empty).gasInput = 1;
    seconds(1);
    EXPECT_TRUE(log.contains("CarController on \"Empty\" has no wheels"));
    EXPECT_EQ(controller(empty).wheelCount(), 0);
}

TEST_F(VehicleTest, CarFromATemplateFileDrives) {
    TempDir dir;
    // A printf pattern with two slots, the name and the position. A literal percent sign added to
    // it would have to be doubled.
    std::string wheelNode = R"({"name": "%s", "position": [%s], "components": [{"type": "VehicleWheelCollider"},
        {"type": "WheelCollider", "radius": 0.34, "suspensionDistance": 0.2}]})";
    auto w = [&](const char* n, const char* p) {
        // snprintf cuts off whatever does not fit, which would leave broken JSON. The present
        // nodes are well below 512 characters; enlarge the buffer if the pattern grows a lot.
        char buf[512];
        std::snprintf(buf, sizeof buf, wheelNode.c_str(), n, p);
        return std::string(buf);
    };
    // The controller finds its wheels by path, so the four "Car/Wheel_..." strings must match the
    // names passed to w below. The AI is present but disabled, which leaves the car to the
    // player's axis.
    std::string tpl = std::string(R"({"objects": [{"name": "Car", "layer": 8, "components": [
        {"type": "Rigidbody", "mass": 1300, "centerOfMass": [0, 0.25, 0]},
        {"type": "CarController", "maxspeed": 150, "_wheelTypeChoise": "AWD", "engineTorque": 450,
         "frontLeftWheel": "Car/Wheel_Front_Left", "frontRightWheel": "Car/Wheel_Front_Right",
         "rearLeftWheel": "Car/Wheel_Back_Left", "rearRightWheel": "Car/Wheel_Back_Right"},
        {"type": "AICarController", "aiType": "ChaseTarget", "targetTag": "Player", "enabled": false}],
      "children": [
        {"name": "Body", "position": [0, 0.75, 0], "components": [{"type": "BoxCollider", "size": [1.8, 0.8, 4.2]}]},
        )") + w("Wheel_Front_Left", "-0.8, 0.45, 1.3") + "," + w("Wheel_Front_Right", "0.8, 0.45, 1.3") + "," +
                      w("Wheel_Back_Left", "-0.8, 0.45, -1.3") + "," + w("Wheel_Back_Right", "0.8, 0.45, -1.3") +
                      "]}]}";
    std::filesystem::create_directories(dir.path() + "/Vehicles");
    std::ofstream(dir.path() + "/Vehicles/Test.json") << tpl;
    Resources::root(dir.path());
    const Template* t = Resources::load<Template>("Vehicles/Test");
    ASSERT_NE(t, nullptr);
    flatGround();
    // The last argument makes the spawned car the active player vehicle, so the held axis below
    // drives it without a separate call.
    CarController* car = VehicleKit::spawn(t, {0, 0.5f, 0}, Quaternion::identity(), true);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(VehicleKit::activePlayerVehicle(), car);
    EXPECT_EQ(car->_wheelTypeChoise, WheelType::AWD);
    EXPECT_FLOAT_EQ(car->maxspeed, 150.0f);
    steps(5);
    EXPECT_EQ(car->wheelCount(), 4);
    EXPECT_FLOAT_EQ(car->allWheelColliders()[0]->wheelCollider()->radius, 0.34f);
    EXPECT_FALSE(car->gameObject().getComponent<AICarController>()->enabled());
    Input::holdAxis("Vertical", 1);
    seconds(4);
    Input::clearHeldAxis("Vertical");
    EXPECT_GT(car->speed, 30.0f);
    // Wheel 0 is at the front, so torque there shows that AWD from the file took effect. No step
    // runs after the axis is released, so the value is still the one from full throttle.
    EXPECT_NE(wheel(&car->gameObject(), 0).motorTorque, 0.0f) << "all wheels driven";
    // A template without a controller is refused.
    std::ofstream(dir.path() + "/Vehicles/Crate.json") << R"({"objects": [{"name": "Crate"}]})";
    LogCapture log;
    EXPECT_EQ(VehicleKit::spawn(Resources::load<Template>("Vehicles/Crate"), {}, Quaternion::identity(), false), nullptr);
    EXPECT_TRUE(log.contains("has no CarController"));
}

} // namespace
} // namespace Tolvane::Testing

namespace Tolvane::Testing {
namespace {

// Scenarios read the player's car through the values "car.speed" and "car.position".
TEST_F(VehicleTest, ScenarioValuesShowThePlayersCar) {
    Platform::registerCarScenario();
    flatGround();
    // With no active car the value exists but reads "none", so a scenario gets text to compare and
    // not an empty optional.
    EXPECT_EQ(Platform::Scenario::value("car.speed"), std::optional<std::string>("none"));
    GameObject* car = buildCar("Player", {3, 0.3f, 0});
    VehicleKit::setActivePlayerVehicle(&controller(car));
    Input::holdAxis("Vertical", 1.0f);
    seconds(3.0f);
    Input::clearHeldAxis("Vertical");
    auto speed = Platform::Scenario::value("car.speed");
    ASSERT_TRUE(speed.has_value());
    EXPECT_TRUE(Platform::Scenario::compare(*speed, ">", "10")) << *speed;
    // The speed comes back as text and is parsed again; the tolerance allows for digits lost in
    // printing.
    EXPECT_NEAR(std::stof(*speed), controller(car).speed, 0.06f);
    auto position = Platform::Scenario::value("car.position");
    ASSERT_TRUE(position.has_value());
    EXPECT_EQ(*position, toString(car->position()));
}

} // namespace
} // namespace Tolvane::Testing
