/*
 * Gives each vehicle test its own engine and an empty world, and moves time forward only when the
 * test asks, in frames of 0.02 s. A test usually lays the ground, builds a car, writes inputs to
 * its controller or the kit, steps the engine and then reads the car through the static accessors.
 * Handling preset, control lock, ground materials, mobile mode and gravity are set through static
 * calls, so TearDown puts them back after the engine is gone. Tests that change other static state
 * have to restore it themselves.
 */
#pragma once
// A fresh engine per test with flat ground and a car built the way a template
// builds it: body with Rigidbody, BoxCollider and CarController; four wheel objects
// with VehicleWheelCollider (which adds the engine's WheelCollider).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/engine/Core.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/vehicle/AICarController.h"
#include "platform/vehicle/CarCamera.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/CarCustomizer.h"
#include "platform/vehicle/DrivingButton.h"
#include "platform/vehicle/GroundMaterials.h"
#include "platform/vehicle/InfoLabel.h"
#include "platform/vehicle/VehicleKit.h"
#include "platform/vehicle/VehicleWheelCollider.h"

namespace Tolvane::Testing {

using namespace Tolvane::Platform;

// What a test may vary about the car; the defaults give a rear-wheel-drive car with all four
// wheels.
struct CarSetup {
    float mass = 1400;
    float maxspeed = 240;
    WheelType drive = WheelType::RWD;
    // A false entry leaves that wheel object out and its reference on the controller unset, for
    // tests of a car with a missing wheel.
    bool wheels[4] = {true, true, true, true}; // FL FR RL RR
};

class VehicleTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<Engine>();
        Worlds::createEmpty("VehicleWorld");
    }
    void TearDown() override {
        // The engine goes first, so no script of the old scene is still running when the shared
        // settings return to their defaults.
        engine.reset();
        VehicleKit::setHandlingPreset(HandlingPreset::Standard);
        VehicleKit::setControlsLocked(false);
        VehicleKit::setGroundMaterials(nullptr);
        VehicleKit::setMobileControlMode(0);
        Physics::gravity({0, -9.81f, 0});
    }

    void steps(int n) { engine->runFrames(n, 0.02f); }
    // Rounds to the nearest frame, so seconds(3) runs 150 frames. A plain cast would lose a frame
    // whenever the float division lands just below a whole number.
    void seconds(float s) { steps(static_cast<int>(std::lround(s / 0.02f))); }

    GameObject* flatGround(const std::string& material = "", float size = 4000) {
        GameObject* g = GameObject::create("Ground");
        // The box is 1 high and centred at -0.5, which puts its top face at y = 0, the height the
        // car positions count from.
        g->position({0, -0.5f, 0});
        auto* c = g->addComponent<BoxCollider>();
        c->size = {size, 1, size};
        c->material.name = material;
        return g;
    }

    GameObject* buildCar(const std::string& name, Vector3 pos, const CarSetup& setup = {}) {
        GameObject* car = GameObject::create(name);
        // The car is kept inactive while it is put together and switched on only once the wheel
        // references are filled, so its scripts do not start on a half-built car.
        car->setActive(false);
        car->position(pos);
        auto* rb = car->addComponent<Rigidbody>();
        rb->mass = setup.mass;
        rb->centerOfMass = {0, 0.25f, 0};
        GameObject* body = GameObject::create("Body");
        body->setParent(car, false);
        body->localPosition({0, 0.75f, 0});
        body->addComponent<BoxCollider>()->size = {1.8f, 0.8f, 4.3f};
        auto* cc = car->addComponent<CarController>();
        cc->maxspeed = setup.maxspeed;
        cc->_wheelTypeChoise = setup.drive;
        // Not the player's and no AI: the inputs stay as the tests write them.
        const char* names[4] = {"Wheel_Front_Left", "Wheel_Front_Right", "Wheel_Back_Left", "Wheel_Back_Right"};
        // Names, positions and references share one order, FL FR RL RR, the same as
        // CarSetup::wheels. Reordering one array means reordering all of them. The wheels stand
        // 1.6 m apart across the car and 2.7 m along it.
        const Vector3 at[4] = {{-0.8f, 0.45f, 1.35f}, {0.8f, 0.45f, 1.35f}, {-0.8f, 0.45f, -1.35f}, {0.8f, 0.45f, -1.35f}};
        Ref<VehicleWheelCollider>* refs[4] = {&cc->frontLeftWheel, &cc->frontRightWheel, &cc->rearLeftWheel,
                                              &cc->rearRightWheel};
        for (int i = 0; i < 4; ++i) {
            if (!setup.wheels[i]) continue;
            GameObject* w = GameObject::create(names[i]);
            w->setParent(car, false);
            w->localPosition(at[i]);
            auto* kit = w->addComponent<VehicleWheelCollider>();
            *refs[i] = kit;
        }
        car->setActive(true);
        return car;
    }

    // These accessors dereference what they find without a check, so the object must carry the
    // component, as a car from buildCar does.
    static CarController& controller(GameObject* car) { return *car->getComponent<CarController>(); }
    static Rigidbody& body(GameObject* car) { return *car->getComponent<Rigidbody>(); }
    // The index counts in the controller's own list of wheels and has to lie inside it.
    static WheelCollider& wheel(GameObject* car, int i) {
        return *controller(car).allWheelColliders()[static_cast<std::size_t>(i)]->wheelCollider();
    }

    // Drives with the given inputs until `done` or the time runs out; returns the seconds used.
    template <class F>
    float driveUntil(float limitSeconds, F done) {
        int n = 0;
        const int max = static_cast<int>(limitSeconds / 0.02f);
        // The condition is tested before each step, so one that already holds returns 0. Running
        // out of time returns about the limit, which a success on the last frame does too: a
        // caller should check the condition itself, not just the time.
        while (n < max && !done()) {
            steps(1);
            ++n;
        }
        return n * 0.02f;
    }

    std::unique_ptr<Engine> engine;
};

} // namespace Tolvane::Testing
