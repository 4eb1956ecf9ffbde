/*
 * Looks up assets by names built from enumeration members or the profile, and makes cars and
 * bicycles from templates. A missing asset or template comes back as a null pointer, so callers
 * must test the result. Car data passes through the one-entry cache in the header, which
 * loadCarData refills. Placing a car depends on bottomMarker, which reads a component's fields by
 * name instead of including its type.
 */
#include "core/GameData.h"

#include "core/PursuitLevelData.h"
#include "platform/base/Log.h"
#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Template.h"
#include "platform/ui/Sprite.h"
#include "profile/PlayerModel.h"

namespace Tolvane {

using Platform::GameObject;
using Platform::Log;
using Platform::Resources;

namespace {

// Reads the object reference field "bottom" of a component through the fields it lists.
class BottomMarkerReader final : public Platform::FieldVisitor {
public:
    std::string path; // the referenced object's path, empty when unset

    // The visitor gets mutable references, so these empty overrides leave the component's values
    // untouched; only visitRef takes anything out.
    void visit(const char*, bool&) override {}
    void visit(const char*, std::int32_t&) override {}
    void visit(const char*, std::int64_t&) override {}
    void visit(const char*, float&) override {}
    void visit(const char*, double&) override {}
    void visit(const char*, std::string&) override {}
    void visit(const char*, Platform::Vector2&) override {}
    void visit(const char*, Platform::Vector3&) override {}
    void visit(const char*, Platform::Quaternion&) override {}
    void visit(const char*, Platform::Color&) override {}
    void visitEnum(const char*, std::int64_t&, std::string_view (*)(std::int64_t)) override {}
    void visitRef(const char* name, Platform::RefField& ref) override {
        if (name && std::string_view(name) == "bottom" && !ref.isAsset()) path = ref.describe();
    }
    void visitArray(const char*, Platform::ArrayField&) override {}
    bool beginStruct(const char*) override { return false; }
    void endStruct() override {}
};

// The car's bottom marker: the "bottom" of its VehicleScript (the vehicle script of
// every car model), found in the model's own tree.
GameObject* bottomMarker(GameObject& model) {
    // The first VehicleScript met decides the result; later ones are not tried, even when its
    // marker is unset or lies outside the model.
    for (Platform::Component* c : model.getComponentsInChildren<Platform::Component>(true)) {
        if (c->typeName() != "VehicleScript") continue;
        BottomMarkerReader reader;
        c->visitFields(reader);
        if (reader.path.empty()) return nullptr;
        const std::string root = model.path();
        if (reader.path == root) return &model;
        // The path is cut down to the part below the model: with root "Car", "Car/Body/Low"
        // becomes "Body/Low". The slash in the test keeps "Car2/Low" from passing as a child of
        // "Car".
        if (reader.path.rfind(root + "/", 0) == 0) return model.findChild(reader.path.substr(root.size() + 1));
        return nullptr;
    }
    return nullptr;
}

} // namespace

void GameData::GameWorld::visitFields(Platform::FieldVisitor& v) {
    v.field("world", world);
    v.field("showName", showName);
    v.field("sprite", sprite);
}

void GameData::visitFields(Platform::FieldVisitor& v) { v.field("gameWorlds", gameWorlds); }

PursuitLevelData* GameData::pursuitDataHolder() const { return Resources::load<PursuitLevelData>("PursuitLevelData"); }

CarData* GameData::loadCarData(Enums::Cars carName) {
    std::string_view member = Enums::enumName(carName);
    if (member.empty()) {
        Log::error("getCarData: " + std::to_string(Enums::value(carName)) + " is not a car");
        return nullptr;
    }
    CarData* data = Resources::load<CarData>("CarsData/" + std::string(member));
    if (!data) return nullptr;
    // Replaced only after a successful load; a failed one keeps the previous car's data, which
    // getCarData still checks against the requested car.
    cachedCarData = data;
    return data;
}

CarData* GameData::getCurrentCarData() { return getCarData(PlayerModel::instance().selectedCar()); }

bool GameData::tryBuyCurrentCar() {
    CarData* data = getCurrentCarData();
    if (!data) {
        Log::error("tryBuyCurrentCar: the selected car has no car data");
        return false;
    }
    // The price is taken first and ownership is marked only if that succeeds, so a refused payment
    // leaves the car unbought.
    if (!PlayerModel::instance().spendMoney(data->price)) return false;
    data->isBought(true);
    return true;
}

GameObject* GameData::getCarModel(Enums::Cars car, const GameObject& startPositionTransform) {
    return getCarModel(car, startPositionTransform.position(), startPositionTransform.rotation());
}

GameObject* GameData::getCarModel(Enums::Cars car, Platform::Vector3 position, Platform::Quaternion rotation) {
    const std::string path = "Vehicles/" + std::string(Enums::enumName(car));
    auto* tpl = Resources::load<Platform::Template>(path);
    if (!tpl) return nullptr;
    GameObject* model = tpl->instantiate();
    if (!model) return nullptr;
    // The marker at the bottom of the car lands exactly on the start position.
    GameObject* bottom = bottomMarker(*model);
    if (!bottom) Log::warning("getCarModel: " + path + " has no bottom marker; placing its origin");
    Platform::Vector3 marker = bottom ? bottom->position() : model->position();
    // Shifts the model by the gap between marker and target. With the origin at height 0, the
    // marker at -0.5 and a target height of 2, the origin goes to 0 + 0.5 + 2 = 2.5. Without a
    // marker the two model positions cancel and the origin itself takes the target.
    model->position(model->position() - marker + position);
    model->rotation(rotation);
    return model;
}

GameObject* GameData::getBicycleModel(Platform::Vector3 position, Platform::Quaternion rotation) {
    auto* tpl = Resources::load<Platform::Template>("BicycleFirstView/" + PlayerModel::instance().character() + "_Bicycle");
    if (!tpl) return nullptr;
    return tpl->instantiate(position, rotation);
}

} // namespace Tolvane

TOLVANE_DATA_ASSET(Tolvane::GameData, "GameData")
