// The kits in play: one 0.02 s frame with a bicycle riding and turning on a flat
// ground while a character walks with a joystick held on a canvas.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/bicycle/Bicycle.h"
#include "platform/character/ThirdPerson.h"
#include "platform/engine/Core.h"
#include "platform/input/Input.h"
#include "platform/joystick/Joystick.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"

using namespace Tolvane::Platform;

namespace {

// Builds a small world in its constructor and keeps the handles that the timed loop steers and
// resets. The engine is given the address of the input member, so input is declared first: members
// are destroyed in reverse order, and the engine goes before the system it points to. The
// constructor also runs the warm-up frames, so a finished Play already has the bicycle under way
// and the joystick held.
struct Play {
    InputSystem input;
    std::unique_ptr<Engine> engine;
    controlHub* hub = nullptr;
    BicycleController* ride = nullptr;
    GameObject* walker = nullptr;

    Play() {
        Input::screenSize(1280, 720);
        engine = std::make_unique<Engine>();
        engine->addSystem(&input);
        EventSystem::install();
        Worlds::createEmpty("Bench");
        GameObject* ground = GameObject::create("Ground");
        // The box is 1 high and centred at -0.5, which puts its top face at y = 0.
        ground->position({0, -0.5f, 0});
        ground->addComponent<BoxCollider>()->size = {4000, 1, 4000};

        GameObject* bike = GameObject::create("Bicycle");
        // Inactive while it is put together; it is switched on only once both wheels and their
        // models are assigned.
        bike->setActive(false);
        bike->position({0, 0.1f, 0});
        auto* rb = bike->addComponent<Rigidbody>();
        rb->mass = 90;
        rb->centerOfMass = {0, 0.6f, 0};
        GameObject* frame = GameObject::create("Frame");
        frame->setParent(bike, false);
        frame->localPosition({0, 0.9f, 0});
        frame->addComponent<BoxCollider>()->size = {0.3f, 0.5f, 1.1f};
        hub = bike->addComponent<controlHub>();
        ride = bike->addComponent<BicycleController>();
        // The sign of z picks the wheel: 0.55 becomes the front one and -0.55 the rear, 1.1 apart.
        for (float z : {0.55f, -0.55f}) {
            GameObject* m = GameObject::create("Mount");
            m->setParent(bike, false);
            m->localPosition({0, 0.5f, z});
            auto* w = m->addComponent<WheelCollider>();
            w->radius = 0.35f;
            w->suspensionDistance = 0.12f;
            w->spring = 12000;
            w->damper = 1200;
            GameObject* model = GameObject::create("Model");
            model->setParent(bike, false);
            (z > 0 ? ride->frontWheel : ride->rearWheel) = w;
            (z > 0 ? ride->frontWheelModel : ride->rearWheelModel) = model;
        }
        bike->setActive(true);

        GameObject* canvas = GameObject::create("Canvas");
        canvas->addComponent<RectTransform>();
        canvas->addComponent<Canvas>();
        GameObject* bg = GameObject::create("Stick");
        bg->setParent(canvas, false);
        bg->addComponent<RectTransform>()->sizeDelta({200, 200});
        bg->getComponent<RectTransform>()->anchoredPosition({-400, -200});
        auto* image = bg->addComponent<Image>();
        auto* stick = bg->addComponent<FixedJoystick>();
        stick->background = image;

        walker = GameObject::create("Walker");
        walker->position({20, 1, 0});
        walker->addComponent<CharacterController>();
        walker->addComponent<ThirdPersonCharacter>()->joystick = stick;
        GameObject* cam = GameObject::create("Camera");
        cam->addComponent<ThirdPersonCamera>()->setTarget(walker);

        // One second (50 x 0.02) for the bicycle and the walker to settle before any input.
        engine->runFrames(50, 0.02f);
        // Stays at 1 from here on; the timed loop changes only Horizontal.
        hub->Vertical = 1;
        Touch t;
        t.fingerId = 1;
        // Screen centre plus the stick's offset gives (240, 160); the extra (60, 40) puts the
        // finger at (300, 200), off centre but still inside the 200-wide stick.
        t.position = {640 - 400 + 60, 360 - 200 + 40};
        Input::setTouches({t});
        engine->runFrames(1, 0.02f);
        // The touch has had one frame in its initial phase; set again as Stationary, it is a held
        // finger for the timed frames, not a new press.
        t.phase = TouchPhase::Stationary;
        Input::setTouches({t});
    }
};

// The set-up and warm-up in Play happen before the loop and are not timed. Here n counts frames: 0
// to 99 steer at -0.4, 100 to 199 at 0.4, and so on.
void BM_KitsFrame(benchmark::State& state) {
    Play play;
    long long n = 0;
    for (auto _ : state) {
        // Weave: steer one way, then the other, every two seconds.
        play.hub->Horizontal = (n / 100) % 2 ? 0.4f : -0.4f;
        play.engine->frame(0.02f);
        // Every 40 s both go back to where they started: the ground is finite.
        if (++n % 2000 == 0) {
            // At n = 2000 the steering phase is 20, an even number, so each restart begins with
            // -0.4 again and every 40 s lap gets the same input.
            play.ride->fullRestart();
            play.walker->position({20, 1, 0});
        }
    }
}
BENCHMARK(BM_KitsFrame)->Unit(benchmark::kMicrosecond);

} // namespace
