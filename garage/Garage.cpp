/*
 * Places the walking character and the browsed car in the garage and moves one camera between
 * following, orbiting and gliding. The garage and the camera register themselves in awake() and
 * are reached through two shared references. Customize pages call in through the GarageRequests
 * events. A tap on an item goes from CameraController::update() into the touch registry, where
 * CustomizeItemScript::update() picks it up and aims the orbit at the car. To swap cars call
 * setNextCar(), because showCurrentCar() does not remove the car before it.
 */
#include "garage/Garage.h"

#include "garage/CustomizePages.h"

#include <string_view>

#include "core/GameData.h"
#include "core/GameManager.h"
#include "core/TimerUtil.h"
#include "input/InputManager.h"
#include "platform/base/Log.h"
#include "platform/character/ThirdPerson.h"
#include "platform/engine/Core.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Template.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"
#include "platform/input/Input.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/RenderComponents.h"
#include "platform/ui/Graphic.h"
#include "platform/vehicle/CarController.h"
#include "profile/PlayerModel.h"
#include "services/SoundEffects.h"
#include "services/StatisticsUtil.h"
#include "vehicles/ArenaPlayerScript.h"
#include "vehicles/VehicleBehaviour.h"
#include "vehicles/VehicleScript.h"

namespace Tolvane {

using namespace Platform;

namespace {
// Set in awake() and cleared in onDestroy(); when two objects of a kind exist, the last one to
// awake is the registered one.
Ref<GarageController> g_garage;
Ref<CameraController> g_camera;

// The size test must come first: with a shorter name the unsigned subtraction would wrap and
// substr would throw.
bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The name of the layer-9 object under the pointer, empty when there is none.
std::string garageItemUnderPointer() {
    Camera* cam = Camera::main();
    if (!cam) return {};
    Vector3 m = Input::mousePosition();
    Camera::Ray ray = cam->screenPointToRay({m.x, m.y});
    // The mask has only bit 9 set, so objects on other layers do not block the ray; items beyond
    // 200 units are missed.
    auto hit = Physics::raycast(ray.origin, ray.direction, 200.0f, 1u << kGarageItemsLayer);
    if (!hit || !hit->collider) return {};
    return hit->collider->gameObject().name();
}

// Goes the short way round: from 350 to 10 degrees at t = 0.5 the difference is +20, giving 360
// and not 180. The result may leave the 0 to 360 range.
float lerpAngle(float a, float b, float t) { return a + Mathf::deltaAngle(a, b) * Mathf::clamp01(t); }
} // namespace

// --- GaragePlayerScript ---

void GaragePlayerScript::onTriggerEnter(Collider& other) {
    if (other.gameObject().layer() == kGarageCircleLayer) isInCirlce_ = true;
}

void GaragePlayerScript::onTriggerExit(Collider& other) {
    if (other.gameObject().layer() == kGarageCircleLayer) isInCirlce_ = false;
}

// --- CameraController ---

CameraController* CameraController::Instance() {
    // A camera created here has no thirdPersonCamera assigned, which is why the users of that
    // reference test it first.
    if (CameraController* c = g_camera.get()) return c;
    GameObject* o = GameObject::create("CameraController");
    return o->addComponent<CameraController>();
}

void CameraController::awake() {
    g_camera = this;
    postProcessVolume = gameObject().getComponent<PostProcessVolume>();
    postProcessLayer = gameObject().getComponent<PostProcessLayer>();
    // Must follow the two lookups above, since it switches the components through those
    // references.
    followQuality();
}

void CameraController::postProcessing(bool on) {
    if (PostProcessVolume* v = postProcessVolume.get()) v->enabled(on);
    if (PostProcessLayer* l = postProcessLayer.get()) l->enabled(on);
}

void CameraController::followQuality() { postProcessing(PlayerModel::instance().quality() == Enums::Quality::High); }

// The comparison keeps a camera that registered later from being cleared when an older one goes
// away.
void CameraController::onDestroy() {
    if (g_camera.get() == this) g_camera = nullptr;
}

void CameraController::visitFields(FieldVisitor& v) {
    v.field("thirdPersonCamera", thirdPersonCamera);
    v.field("transitionSpeed", transitionSpeed);
    v.field("speed", speed);
    v.field("distance", distance);
}

// Compares positions only, not rotation, and is false without a viewpoint.
bool CameraController::reachedViewpoint() const {
    GameObject* to = goToTransform.get();
    return to && (gameObject().position() - to->position()).magnitude() < 1e-5f;
}

// Covers a share of the remaining way, so the glide slows down as it nears the viewpoint. With
// transitionSpeed 2 and dt 0.02, t is 0.04: 1 unit away becomes 0.96, then 0.9216. The clamp keeps
// a long frame from overshooting.
void CameraController::glideStep(float dt) {
    GameObject* to = goToTransform.get();
    if (!to) return;
    float t = Mathf::clamp01(dt * transitionSpeed);
    Vector3 p = gameObject().position();
    gameObject().position(p + (to->position() - p) * t);
    Vector3 a = gameObject().rotation().eulerAngles();
    Vector3 b = to->rotation().eulerAngles();
    gameObject().rotation(Quaternion::euler(lerpAngle(a.x, b.x, t), lerpAngle(a.y, b.y, t), lerpAngle(a.z, b.z, t)));
}

// Switches the follow camera off first, so that it does not steer the camera during the glide. A
// null viewpoint leaves the camera standing where it is.
void CameraController::callChangeCameraPositionCorutine(GameObject* viewpoint) {
    if (ThirdPersonCamera* follow = thirdPersonCamera.get()) follow->enabled(false);
    goToTransform = viewpoint;
    orbiting_ = false;
    ++glides_;
    // The camera is passed as a parameter because a coroutine copies its parameters into its
    // frame, while captures would live in the lambda object, which is gone after this statement.
    startRoutine([](CameraController* self) -> Routine {
        for (;;) {
            // The viewpoint is read again on each frame, so a later call redirects a routine that
            // is already running.
            if (self->goToTransform && self->reachedViewpoint()) break;
            if (self->goToTransform) self->glideStep(Time::deltaTime());
            co_await Wait::frame();
        }
        --self->glides_;
    }(this));
}

void CameraController::changeCameraToDefaultPosition() {
    if (ThirdPersonCamera* follow = thirdPersonCamera.get()) follow->enabled(true);
    goToTransform = nullptr;
    orbiting_ = false;
    // A local pose: 0.8 above the parent's origin, without any turn of its own.
    gameObject().localPosition({0, 0.8f, 0});
    gameObject().localRotation(Quaternion::identity());
}

// Expects the movement already divided by kPixelsPerUnit. A 40 pixel drag arrives as 2 and turns
// the view by 16 degrees at speed 8. Does nothing until a target is set, and cancels the viewpoint
// so that a glide does not pull against the drag.
void CameraController::orbit(Vector2 delta) {
    GameObject* t = target_.get();
    if (!t) return;
    goToTransform = nullptr;
    orbiting_ = true;
    input.x += delta.x * speed;
    // With the default limits the vertical angle stays between -35 and 15; the horizontal one is
    // unbounded.
    input.y = Mathf::clamp(input.y + delta.y * speed, topButtom[0], topButtom[1]);
    Quaternion r = Quaternion::euler(-input.y, input.x, 0);
    gameObject().localRotation(r);
    // Steps back from the car along the view direction, which keeps the car centred at the given
    // distance.
    gameObject().localPosition(t->position() - (r * Vector3::forward()) * distance);
}

void CameraController::update() {
    // A pointer movement of kPixelsPerUnit pixels turns the orbit by `speed` degrees.
    constexpr float kPixelsPerUnit = 20.0f;
    const bool mouseDown = Input::touchCount() == 0 && Input::getMouseButton(0);
    const Vector3 mouse = Input::mousePosition();
    if (InputManager::getTouchBool("OrbitCameraSlide")) {
        if (Input::touchCount() > 0) {
            // Only the first finger orbits; further touches are ignored.
            Touch touch = Input::getTouch(0);
            if (touch.phase == TouchPhase::Moved) orbit(touch.deltaPosition / kPixelsPerUnit);
        } else if (mouseDown && mouseHeld_ && (mouse.x != lastMouse_.x || mouse.y != lastMouse_.y)) {
            // The mouse drags the orbit like a finger.
            orbit(Vector2{mouse.x - lastMouse_.x, mouse.y - lastMouse_.y} / kPixelsPerUnit);
        }
    }
    // Stored on each frame, before the returns below. The drag test needs the button held on the
    // previous frame too, so a fresh press does not turn the orbit by the distance from an old
    // pointer position.
    mouseHeld_ = mouseDown;
    lastMouse_ = {mouse.x, mouse.y};
    // Blocks item taps only; the orbit above still works while a page is open.
    if (GameManager::instance().blockRaycast) return;
    if (Input::getMouseButtonDown(0)) {
        std::string name = garageItemUnderPointer();
        if (name.empty()) return;
        if (endsWith(name, "customize")) customizeMenuName = name;
    }
    // A tap counts when press and release hit objects of the same name. Pressing one item and
    // releasing over another, or over nothing, resets the name to "NONE" and registers no touch.
    if (Input::getMouseButtonUp(0)) {
        std::string name = garageItemUnderPointer();
        if (!name.empty() && name == customizeMenuName) InputManager::registerTouch(name);
        else customizeMenuName = "NONE";
    }
}

std::string CameraController::state() const {
    // Tested first, and still "glide" after arrival, because reaching the viewpoint does not clear
    // it; an orbit or the default position does.
    if (goToTransform) return "glide";
    if (orbiting_) return "orbit";
    ThirdPersonCamera* follow = thirdPersonCamera.get();
    return follow && follow->enabled() ? "follow" : "free";
}

// --- GarageController ---

GarageController* GarageController::instance() { return g_garage.get(); }

void GarageController::visitFields(FieldVisitor& v) {
    v.field("placeToInstantiate", placeToInstantiate);
    v.field("currentCarName", currentCarName);
    v.field("customizeDefaultCameraHolder", customizeDefaultCameraHolder);
    v.field("wheelCameraHolder", wheelCameraHolder);
    v.field("bodyColorCameraHolder", bodyColorCameraHolder);
}

void GarageController::awake() {
    TimerUtil::release();
    g_garage = this;
    // The customize pages move the camera and hide the walking character.
    UI::GarageRequests::cameraState().add(this, &GarageController::setCameraState);
    UI::GarageRequests::walkingCharacter().add(this, &GarageController::setCharater);
    // The garage opens with nothing over it: taps on its items count again after a
    // mode page or a game left the raycast blocked.
    GameManager::instance().blockRaycast = false;
    // The loader page paused the sounds on the way in.
    SoundEffects::pauseAllSounds(false);
    GameObject* start = Worlds::findWithTag("StartPosition");
    const std::string path = "Characters/" + PlayerModel::instance().character();
    auto* tpl = Resources::load<Template>(path);
    if (!start || !tpl) {
        Log::error("garage: cannot place the character (" + path + (start ? ")" : ", no StartPosition)"));
        // The garage stays usable without a character: person remains empty, and the methods that
        // use it check for that.
        return;
    }
    GameObject* character = tpl->instantiate(start->position(), start->rotation());
    // The template's tap box stands for the character elsewhere; here the mover does.
    for (Collider* c : character->getComponents<Collider>())
        if (!dynamic_cast<CharacterController*>(c)) Component::destroy(c);
    if (!character->getComponent<CharacterController>()) {
        auto* mover = character->addComponent<CharacterController>();
        mover->radius = 0.3f;
        mover->height = 1.8f;
        // Half the height, so the capsule's lower end sits at the object's origin: 0.9 - 1.8 / 2 =
        // 0.
        mover->center = {0, 0.9f, 0};
    }
    ThirdPersonCharacter::placeFeetAt(*character, start->position());
    auto* walker = character->getComponent<ThirdPersonCharacter>();
    if (!walker) walker = character->addComponent<ThirdPersonCharacter>();
    walker->arrowKeys = false; // the arrows and the D-pad move the menus' focus here
    person = character->addComponent<GaragePlayerScript>();
    CameraController* cam = CameraController::Instance();
    if (ThirdPersonCamera* follow = cam->thirdPersonCamera.get()) {
        follow->setTarget(character);
        walker->cameraTransform = &follow->gameObject();
    }
}

void GarageController::onDestroy() {
    if (g_garage.get() == this) g_garage = nullptr;
}

// The references are cleared before loading, because showCurrentCar() sets them only on success;
// after a failed load the stand counts as empty.
void GarageController::setNextCar() {
    if (GameObject* car = currentCar_.get()) GameObject::destroy(car);
    currentCar_ = nullptr;
    currentCarController_ = nullptr;
    showCurrentCar();
}

void GarageController::showCurrentCar() {
    PlayerModel& profile = PlayerModel::instance();
    Enums::Cars menuCar = profile.selectedCarIndexInMenu();
    const std::string path = "Vehicles/" + std::string(Enums::enumName(menuCar));
    auto* tpl = Resources::load<Template>(path);
    GameObject* car = tpl ? tpl->instantiate() : nullptr;
    if (!car) {
        Log::error("garage: no car model " + path);
        return;
    }
    // Returns null for a model without a CarController, and the garage then reports no controller
    // for that car.
    auto display = [](GameObject* o) -> CarController* {
        CarController* controller = o->getComponent<CarController>();
        if (controller) {
            controller->killEngine();
            controller->canControl = false;
        }
        return controller;
    };
    CarController* controller = display(car);
    if (Rigidbody* body = car->getComponent<Rigidbody>()) body->mass = 10000;
    // The display piece needs none of these scripts, so they are removed before the car is
    // activated.
    if (auto* s = car->getComponent<ArenaPlayerScript>()) Component::destroy(s);
    if (auto* s = car->getComponent<VehicleBehaviour>()) Component::destroy(s);
    if (auto* s = car->getComponent<VehicleScript>()) Component::destroy(s);
    car->setActive(true);
    // Named after its model, so the stand tells which car it shows.
    const std::string name(Enums::enumName(menuCar));
    car->name(name);
    if (GameObject* stand = placeToInstantiate.get()) {
        car->position(stand->position());
        car->rotation(stand->rotation());
    }
    // Done after the placing, so that no leftover motion carries the car off the stand.
    if (Rigidbody* body = car->getComponent<Rigidbody>()) {
        body->velocity(Vector3::zero());
        body->angularVelocity(Vector3::zero());
    }
    currentCar_ = car;
    currentCarController_ = controller;
    display(car);
    // Showing a car also selects it in the profile; a failed load has returned by now and leaves
    // the selection alone.
    profile.selectedCar(menuCar);
    CarData* data = GameData::instance().getCurrentCarData();
    if (Text* label = currentCarName.get()) label->text(data ? data->carName : name);
    // Keeps the orbit on the new car; the previous target may just have been destroyed.
    CameraController::Instance()->target(car);
    StatisticsUtil::trackEvent("select_car_" + name);
}

// Default hands the camera back to the follow camera; the other states switch that off and glide
// to their holder.
void GarageController::setCameraState(Enums::GarageCameraState state) {
    CameraController* cam = CameraController::Instance();
    switch (state) {
    case Enums::GarageCameraState::Default: cam->changeCameraToDefaultPosition(); break;
    case Enums::GarageCameraState::Customize: cam->callChangeCameraPositionCorutine(customizeDefaultCameraHolder.get()); break;
    case Enums::GarageCameraState::Wheel: cam->callChangeCameraPositionCorutine(wheelCameraHolder.get()); break;
    case Enums::GarageCameraState::BodyColor: cam->callChangeCameraPositionCorutine(bodyColorCameraHolder.get()); break;
    }
}

// This and setCameraState() both switch the follow camera, so the later call decides whether it
// runs.
void GarageController::setCharater(bool state) {
    if (GaragePlayerScript* p = person.get()) p->gameObject().setActive(state);
    if (ThirdPersonCamera* follow = CameraController::Instance()->thirdPersonCamera.get()) follow->enabled(state);
}

// --- CustomizeItemScript, MenuItemScript ---

void CustomizeItemScript::start() { camera = Worlds::findWithTag("MainCamera"); }

void CustomizeItemScript::update() {
    if (InputManager::getSingleTouchBool(gameObject().name())) {
        SoundEffects::playClick();
        // From here on CameraController::update() ignores item taps until the flag is cleared, as
        // GarageController::awake() does.
        GameManager::instance().blockRaycast = true;
        GarageController* garage = GarageController::instance();
        CarController* car = garage ? garage->currentCarController() : nullptr;
        // Without a garage or a car controller the target becomes null and orbit() does nothing.
        CameraController::Instance()->target(car ? &car->gameObject() : nullptr);
    }
    if (GameObject* cam = camera.get()) {
        Vector3 away = gameObject().position() - cam->position();
        // Skips the turn when item and camera practically coincide, since a zero vector has no
        // direction; the squared limit equals a distance of 1e-6.
        if (away.sqrMagnitude() > 1e-12f) gameObject().rotation(Quaternion::lookRotation(away.normalized()));
    }
}

void MenuItemScript::onEnable() {
    // Without a holder the camera is left alone; passing null on would switch the follow camera
    // off.
    if (GameObject* holder = cameraHolder.get()) CameraController::Instance()->callChangeCameraPositionCorutine(holder);
}

void MenuItemScript::visitFields(FieldVisitor& v) { v.field("cameraHolder", cameraHolder); }

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::GaragePlayerScript, "GaragePlayerScript")
TOLVANE_COMPONENT(Tolvane::CameraController, "CameraController")
TOLVANE_COMPONENT(Tolvane::GarageController, "GarageController")
TOLVANE_COMPONENT(Tolvane::CustomizeItemScript, "CustomizeItemScript")
TOLVANE_COMPONENT(Tolvane::MenuItemScript, "MenuItemScript")
