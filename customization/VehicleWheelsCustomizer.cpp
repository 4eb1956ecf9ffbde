/*
 * Dresses the four wheels of a car by mounting disk and tyre models under the wheel parents, then
 * scaling, offsetting and colouring them. A local car starts from its stored car data through
 * setupVehicleWheels, while setupRemote applies values handed in and sets isRemote, which makes
 * the local routine stand back. Both routes meet in mount for the models and in setWheelsSize for
 * scale and collider radius. The slider methods store a value first and then apply the result to
 * the wheels or the controller. awake must have run before a mount or a camber change, since it
 * fills the rotations and finds the controller.
 */
#include "customization/VehicleWheelsCustomizer.h"

#include "core/GameData.h"
#include "customization/VehicleCustomizerData.h"
#include "platform/base/Log.h"
#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Template.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/RenderComponents.h"
#include "platform/store/StoredSettings.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleWheelCollider.h"
#include "profile/CarData.h"

namespace Tolvane {

using Platform::GameObject;
using Platform::Log;
using Platform::Quaternion;
using Platform::Vector3;
namespace Wait = Platform::Wait;

namespace {

// Searching backwards from position 0 can only match at the very start, so "Tyre_3" matches "Tyre"
// and "MyTyre" does not. The match is case-sensitive.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Returns the model at path, or the one at fallback when path does not exist or fails to load. The
// result can be null, so callers must check it.
const Platform::Template* templateOr(const std::string& path, const std::string& fallback, const std::string& who) {
    if (Platform::Resources::exists(path, Platform::Template::kExtensions))
        if (auto* t = Platform::Resources::load<Platform::Template>(path)) return t;
    Log::error(who + ": no wheel model at \"" + path + "\"; using \"" + fallback + "\"");
    // The fallback is the path that has just failed, so it is not tried a second time.
    if (fallback == path) return nullptr;
    return Platform::Resources::load<Platform::Template>(fallback);
}

} // namespace

CarData* VehicleWheelsCustomizer::carDataHolder() {
    if (!data) data = GameData::instance().getCarData(carName);
    return data.get();
}

// Returns the first match in child order, or null when the wheel has no such part.
GameObject* VehicleWheelsCustomizer::mountedPart(const GameObject& wheelParent, const char* prefix) {
    for (GameObject* c : wheelParent.children())
        if (c->alive() && startsWith(c->name(), prefix)) return c;
    return nullptr;
}

// Checks the first four wheel parents and logs the first one missing; further entries are ignored.
// The operation name only serves the log text. mount and setWheelsSize call it before touching a
// wheel, so a car with a missing parent is not half changed.
bool VehicleWheelsCustomizer::wheelsComplete(const char* operation) const {
    for (int i = 0; i < kWheelCount; ++i) {
        auto at = static_cast<std::size_t>(i);
        if (at >= wheelParents.size() || !wheelParents[at]) {
            Log::error("VehicleWheelsCustomizer on \"" + gameObject().name() + "\": " + operation + " needs " +
                       std::to_string(kWheelCount) + " wheel parents; wheel " + std::to_string(i) + " is missing");
            return false;
        }
    }
    return true;
}

void VehicleWheelsCustomizer::awake() {
    // The right-hand wheels show the same face outwards: turned about the vertical axis.
    const Quaternion turned = Quaternion::euler({0, 180, 0});
    wheelRotationArray = {Quaternion::identity(), Quaternion::identity(), turned, turned};
    carController = gameObject().getComponent<Platform::CarController>();
}

// Started once every object of the car is awake, so the controller finds its wheels.
void VehicleWheelsCustomizer::start() { startRoutine(setupVehicleWheels()); }

void VehicleWheelsCustomizer::onEnable() { VehicleCustomizerData::instance().currentVehicleWheelsCustomizer = this; }

Platform::Routine VehicleWheelsCustomizer::setupVehicleWheels() {
    CarData* car = carDataHolder();
    if (!car) co_return;
    // The set-up starts with the car's first frame; another player's values may have
    // arrived already, and then only the camber (which they do not carry) is local.
    if (!isRemote) {
        Wheel tyre;
        tyre.wheelObjectPath = car->selectedCarTyrePath();
        tyre.wheelIndex = car->tyreIndex();
        setTyres(tyre, false);
        setDisks(car->selectedCarDiskPath(), false);
    }
    setCombers(car->wheelCambers());
    co_await Wait::frame();
    // Another player's values may have arrived during the frame just waited; going on would
    // replace them with the local stored ones.
    if (isRemote) co_return;
    // The car data is fetched again instead of carrying the raw pointer across the wait.
    car = carDataHolder();
    if (!car) co_return;
    setDisks(car->selectedCarDiskPath(), false);
    setWheelsSize(car->getCarSettingsSliderValue(Enums::Sliders::WheelSize), -1);
}

void VehicleWheelsCustomizer::setupVehicleWheelsForRemote(const std::string& diskPath, int tyreIndex, const std::string& tyrePath,
                                                          float wheelSize, float wheelThickness) {
    if (!gameObject().activeInHierarchy()) {
        Log::warning("VehicleWheelsCustomizer on \"" + gameObject().name() + "\": the remote set-up needs an active car");
        return;
    }
    startRoutine(setupRemote(diskPath, tyreIndex, tyrePath, wheelSize, wheelThickness));
}

// The strings are taken by value because the routine resumes a frame later, when the caller's own
// strings may be gone.
Platform::Routine VehicleWheelsCustomizer::setupRemote(std::string diskPath, int tyreIndex, std::string tyrePath, float wheelSize,
                                                       float wheelThickness) {
    isRemote = true;
    Log::info(std::to_string(tyreIndex) + "  " + tyrePath);
    Wheel tyre;
    tyre.wheelObjectPath = tyrePath;
    tyre.wheelIndex = tyreIndex;
    setTyres(tyre, wheelSize, wheelThickness);
    setDisks(diskPath, wheelThickness);
    co_await Wait::frame();
    setDisks(diskPath, wheelThickness);
    setWheelsSize(wheelSize, tyreIndex);
}

// Overload choice rests on the second argument: a bool takes the width from the car data, a float
// is the width itself.
void VehicleWheelsCustomizer::setDisks(const std::string& wheelObjectPath, bool savePath) {
    CarData* car = carDataHolder();
    if (!car) return;
    if (savePath) car->selectedCarDiskPath(wheelObjectPath);
    setDisks(wheelObjectPath, car->wheelThickness());
}

// The references to the old disks are dropped before mount collects the new renderers. The
// remembered colour is then put on again, since fresh copies come with the model's own.
void VehicleWheelsCustomizer::setDisks(const std::string& wheelObjectPath, float wheelThickness) {
    currentDisks.clear();
    mount(wheelObjectPath, "Disk", wheelThickness, true);
    setDiskColors(diskColor);
}

void VehicleWheelsCustomizer::setTyres(const Wheel& info, bool saveData) {
    CarData* car = carDataHolder();
    if (!car) return;
    if (saveData) {
        car->tyreIndex(info.wheelIndex);
        car->selectedCarTyrePath(info.wheelObjectPath);
    }
    setTyres(info, car->getCarSettingsSliderValue(Enums::Sliders::WheelSize), car->wheelThickness());
}

void VehicleWheelsCustomizer::setTyres(const Wheel& info, float whelSize, float wheelThickness) {
    mount(info.wheelObjectPath, "Tyre", wheelThickness, false);
    // The index of the tyre just mounted is passed instead of -1, because with saveData false the
    // stored tyre may be a different one.
    setWheelsSize(whelSize, info.wheelIndex);
}

// Replaces one kind of part on the wheels and leaves the other kind alone. The model is resolved
// before anything is destroyed, so when neither path nor fallback loads, the old parts stay on.
void VehicleWheelsCustomizer::mount(const std::string& path, const char* prefix, float wheelThickness, bool collectDisks) {
    if (!wheelsComplete(collectDisks ? "setDisks" : "setTyres")) return;
    const bool disk = collectDisks;
    // Reads data directly without loading it, so the fallback index is 0 while no car data is
    // held.
    CarData* car = data.get();
    const int fallbackIndex = car ? (disk ? car->defaultDiskIndex : car->defaultTyreIndex) : 0;
    const std::string fallback = std::string(disk ? "Wheels/Prefabs/Disk_" : "Wheels/Prefabs/Tyre_") + std::to_string(fallbackIndex);
    const Platform::Template* model = templateOr(path, fallback, "VehicleWheelsCustomizer on \"" + gameObject().name() + "\"");
    if (!model) return;
    float o = wheelThickness / 18.0f;
    for (int i = 0; i < kWheelCount; ++i) {
        GameObject* parent = wheelParents[static_cast<std::size_t>(i)].get();
        // Loops over a copy of the child list, because setAsLastSibling reorders the real one
        // during the loop.
        for (GameObject* c : std::vector<GameObject*>(parent->children()))
            if (c->alive() && startsWith(c->name(), prefix)) {
                GameObject::destroy(c);
                c->setAsLastSibling(); // gone at the end of the frame; out of the way until then
            }
        GameObject* part = model->instantiate(parent);
        if (!part) continue;
        // Disk first, tyre second: the mounted pair are the parent's first two children.
        part->siblingIndex(disk ? 0 : 1);
        if (disk)
            if (auto* r = part->getComponentInChildren<Platform::MeshRenderer>(true)) currentDisks.emplace_back(r);
        // Only the x axis carries the width; y and z stay 1 because the diameter comes from the
        // parents scaled in setWheelsSize.
        part->localScale({wheelThickness, 1, 1});
        if (i == 2) o = -o;
        part->localPosition({o, 0, 0});
        part->localRotation(wheelRotationArray[static_cast<std::size_t>(i)]);
    }
}

void VehicleWheelsCustomizer::setWheelsSize(float size, int wheelIndex) {
    CarData* car = carDataHolder();
    if (!car || !wheelsComplete("setWheelsSize")) return;
    auto [s, r, m] = car->wheelSize(size, wheelIndex);
    for (int k = 0; k < kWheelCount; ++k) {
        auto at = static_cast<std::size_t>(k);
        GameObject* wheelParent = wheelParents[at].get();
        GameObject* sizeObject = wheelParent->parent();
        if (isTraffic && sizeObject && sizeObject->parent() && startsWith(sizeObject->parent()->name(), "Pivot"))
            sizeObject->parent()->localScale(Vector3{1, 1, 1} * pivotSize);
        if (sizeObject) sizeObject->localScale(Vector3{1, 1, 1} * s);
        wheelParent->localScale(Vector3{1, 1, 1} * m);
        // Brakes and colliders are optional per wheel: a short list or an empty entry is skipped.
        // A brake follows s but not m, so s = 1.2 gives it 0.9.
        if (at < wheelBrakes.size() && wheelBrakes[at]) wheelBrakes[at]->localScale(Vector3{1, 1, 1} * (0.75f * s));
        if (at < wheelColliders.size() && wheelColliders[at]) wheelColliders[at]->radius = r;
    }
}

void VehicleWheelsCustomizer::wheelThickness(float wheelThicknesValue) {
    CarData* car = carDataHolder();
    if (!car) return;
    Platform::StoredSettings::Batch batch; // the width and the slider: one commit
    // The slider is stored before the wheels are checked, so the new width is kept even if it
    // cannot be shown. t is the resulting width factor, not the slider position.
    const float t = car->setWheelThickness(wheelThicknesValue, true);
    if (!wheelsComplete("wheelThickness")) return;
    float o = t / 18.0f;
    for (int k = 0; k < kWheelCount; ++k) {
        // The sign turns once at wheel 2 and stays for wheel 3: t = 0.9 gives an offset of 0.05 on
        // wheels 0 and 1 and -0.05 on wheels 2 and 3. mount uses the same divisor of 18, and the
        // two must agree or parts would shift when remounted.
        if (k == 2) o = -o;
        const GameObject& parent = *wheelParents[static_cast<std::size_t>(k)];
        for (const char* prefix : {"Disk", "Tyre"}) {
            GameObject* part = mountedPart(parent, prefix);
            if (!part) {
                Log::error("VehicleWheelsCustomizer on \"" + gameObject().name() + "\": wheel " + std::to_string(k) +
                           " has no " + prefix + " mounted; its width is left");
                // Only this part is skipped; the wheel's other part and the remaining wheels still
                // get the new width.
                continue;
            }
            part->localScale({t, 1, 1});
            part->localPosition({o, 0, 0});
        }
    }
}

void VehicleWheelsCustomizer::wheelCambers(float wheelCamberValue) {
    CarData* car = carDataHolder();
    if (!car) return;
    Platform::StoredSettings::Batch batch; // the angle and the slider: one commit
    car->setWheelChambers(wheelCamberValue);
    // The angle is read back from the car data because the argument is a slider position, not an
    // angle.
    setCombers(car->wheelCambers());
}

void VehicleWheelsCustomizer::setCombers(float camberAngle) {
    if (!carController) return;
    carController->setFrontCamber(camberAngle);
    carController->setRearCamber(camberAngle);
}

// Colours the mounted disks at once and remembers the colour for disks mounted later. The tyre
// smoke takes the same colour, but through a routine, which is started only while the car is
// active.
void VehicleWheelsCustomizer::setDiskColors(Platform::Color color) {
    diskColor = color;
    for (auto& disk : currentDisks)
        if (disk) disk->color = color;
    if (gameObject().activeInHierarchy()) startRoutine(waitForParticles(color));
}

Platform::Routine VehicleWheelsCustomizer::waitForParticles(Platform::Color color) {
    // This wait has to come first: the next one calls front() on the wheel list, which must not be
    // empty.
    co_await Wait::until([this] { return carController && carController->wheelCount() > 0; });
    co_await Wait::until([this] {
        auto* first = carController ? carController->allWheelColliders().front().get() : nullptr;
        return first && !first->wheelParticles.empty();
    });
    // The controller is tested again because it may have gone while the routine was waiting.
    if (carController) carController->setSmokeColor(0, color);
}

void VehicleWheelsCustomizer::setCaliperColors(Platform::Color color) {
    for (auto& caliper : wheelCaliper)
        if (caliper) caliper->color = color;
}

// Visits the editor fields only; the run-time state is filled by awake and the set-up routines.
void VehicleWheelsCustomizer::visitFields(Platform::FieldVisitor& v) {
    v.field("carName", carName);
    v.field("wheelParents", wheelParents);
    v.field("wheelBrakes", wheelBrakes);
    v.field("wheelCaliper", wheelCaliper);
    v.field("wheelColliders", wheelColliders);
    v.field("isTraffic", isTraffic);
    v.field("pivotSize", pivotSize);
}

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::VehicleWheelsCustomizer, "VehicleWheelsCustomizer")
