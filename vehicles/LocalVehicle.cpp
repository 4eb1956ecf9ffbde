/*
 * Runs the owning client's side of a car, from set-up to removal. Init() or initOnNewMaster() ties
 * the script to a model, after which onSerializeView() writes its state until
 * clearVehicleFromScene() blocks it. Damage lowers health, and at zero or below a death call goes
 * to all clients; it comes back through doDeath(), which credits the kill, records the loss and
 * has the model removed everywhere. Separate static setters publish player properties through the
 * shared client and need no vehicle instance.
 */
#include "vehicles/LocalVehicle.h"

#include "core/GameManager.h"
#include "modes/arena/ArenaEvents.h"
#include "platform/app/Application.h"
#include "platform/base/Log.h"
#include "platform/engine/Core.h"
#include "platform/net/Network.h"
#include "platform/vehicle/CarCamera.h"
#include "platform/vehicle/VehicleKit.h"
#include "profile/CarData.h"

namespace Tolvane {

using Platform::Net::MessageInfo;
using Platform::Net::Network;
using Platform::Net::PropertyTable;
using Platform::Net::RpcTarget;
using Platform::Net::Value;

CarData* LocalVehicle::car = nullptr;

namespace {

void publish(const PropertyTable& update) {
    // A refused update is only logged; it is not tried again.
    if (!Network::client().setLocalPlayerProperties(update))
        Platform::Log::warning("Player properties not sent: " + update.toString());
}

// Adds 1 to a counter of a player of the room (read as this client sees it).
void incrementCounter(Platform::Net::MultiplayerClient& client, int actor, const char* key) {
    const Platform::Net::Room* room = client.room();
    const Platform::Net::Player* p = room ? room->player(actor) : nullptr;
    if (!p) {
        Platform::Log::warning(std::string("No player ") + std::to_string(actor) + " to credit \"" + key + "\"");
        return;
    }
    // A missing counter starts at 0 without a warning, so the first credit stores 1 and a stored 2
    // becomes 3. A value of another type is reported first.
    const Value current = p->property(key);
    if (!current.isNone() && !current.is(Platform::Net::ValueType::Int))
        Platform::Log::warning(std::string("Property \"") + key + "\" of player " + std::to_string(actor) +
                               " is not an int (" + current.toString() + "); counted from 0");
    client.setPlayerProperties(actor, {{key, Value(current.asInt(0) + 1)}});
}
} // namespace

LocalVehicle::LocalVehicle() {
    // These names must match the ones runTimer() and showLosePopup() send, or the calls find no
    // handler here.
    on<>("startTimer", [this]() { lockControlsAndShowCountdown(); });
    on<>("showLosePopup", [this]() { showOnlineLosePopup(); });
}

VehicleBehaviour* LocalVehicle::Init(Platform::GameObject* target, bool bot) {
    // The base set-up must come first, because the controller is read right after it.
    VehicleBehaviour::Init(target, bot);
    Platform::CarController* cc = carController.get();
    if (!cc) return this;
    if (bot) {
        cc->externalController = true;
        cc->canControl = false;
    } else {
        // Only the player's car becomes the game's reference, the active vehicle and the camera
        // target. A robot leaves these alone, which matters on a master client that owns both.
        GameManager& gm = GameManager::instance();
        gm.playerRefference = this;
        gm.carController = cc;
        Platform::VehicleKit::setActivePlayerVehicle(cc, true);
        Platform::VehicleKit::registerPlayerVehicle(cc);
        cc->canControl = true;
        if (auto* camera = Platform::VehicleKit::activePlayerCamera()) camera->setTarget(cc);
    }
    return this;
}

VehicleBehaviour* LocalVehicle::initOnNewMaster(Platform::GameObject* target, bool bot, float newHealth) {
    VehicleBehaviour::initOnNewMaster(target, bot, newHealth);
    if (auto* cc = carController.get()) {
        cc->externalController = true;
        cc->canControl = false;
    }
    // The health is carried over, so a robot taken over by a new master does not start again at
    // 100.
    health = newHealth;
    return this;
}

void LocalVehicle::start() {
    if (auto* cc = carController.get()) {
        cc->externalController = false;
        cc->canControl = true;
    }
}

float LocalVehicle::defence() const {
    const CarData* data = GameManager::instance().carDataHolder();
    // Without car data the defence is 0 and damage counts in full.
    return data ? data->defence : 0.0f;
}

void LocalVehicle::receiveDamage(float damage, int strikerId, const MessageInfo&) {
    // Defence is a percentage taken off the damage: a hit of 50 against a defence of 20 costs 40.
    health -= damage * (1.0f - defence() / 100.0f);
    // Each further hit at or below zero sends this call again; the isDestroyed test in doDeath()
    // absorbs the repeats.
    if (health <= 0) client().rpc(viewId(), "doDeathRPC", RpcTarget::All, {static_cast<std::int32_t>(strikerId)});
}

void LocalVehicle::doDeath(int strikerId, const MessageInfo& senderInfo) {
    // Keeps a repeated death call from crediting the kill twice.
    if (isDestroyed) return;
    isDestroyed = true;
    auto& net = client();
    const auto* master = net.masterClient();
    // 0 stands for no known master, and the credits that need one are then skipped.
    const int masterActor = master ? master->actorNumber : 0;
    // The flag on the car's arena script takes precedence over this script's own.
    const bool bot = playerScript ? playerScript->isBot : isBot;
    // A robot's death does not end the game for this client, so the branch returns before
    // gameFinished is set. The object is destroyed last because the calls before it go out under
    // its view id.
    if (bot) {
        incrementCounter(net, strikerId, "Kills");
        if (masterActor) net.setPlayerProperties(masterActor, {{"robot_destroyed", Value(true)}});
        net.rpc(viewId(), "updateDashboardRPC", RpcTarget::All);
        net.rpc(viewId(), "clearFromScene", RpcTarget::All);
        Platform::GameObject::destroy(&gameObject());
        return;
    }
    // A striker of 0 means no player is to be credited. The kill then goes to "robot_kills" on the
    // master, the player whose properties hold the robot's counters.
    if (strikerId != 0) incrementCounter(net, strikerId, "Kills");
    else if (masterActor) incrementCounter(net, masterActor, "robot_kills");
    // receiveDamage() sends the death call from the owning client, so its sender is the player who
    // lost the car.
    net.setPlayerProperties(senderInfo.sender, {{"destroyed", Value(true)}});
    GameManager::instance().gameFinished = true;
    net.rpc(viewId(), "updateDashboardRPC", RpcTarget::All);
    if (!ArenaEvents::playerDied().empty()) ArenaEvents::playerDied().invoke();
    else Platform::Log::warning("Own car destroyed but no arena manager to take the loss");
    net.rpc(viewId(), "clearFromScene", RpcTarget::All);
}

void LocalVehicle::clearVehicleFromScene() {
    // Set before the model is destroyed, so that no further state record is written for it.
    blockSynch = true;
    AbstractBehaviourScript::clearVehicleFromScene();
}

void LocalVehicle::onSerializeView(Platform::Net::NetStream& stream, const MessageInfo&) {
    if (blockSynch || !stream.isWriting()) return;
    Platform::GameObject* carObject = synchronisableObject.get();
    Platform::CarController* cc = carController.get();
    if (!carObject || !cc) return;
    outgoing_.health = health;
    copyFromController(outgoing_.controller, *cc);
    // One slot per wheel, with 0 for a missing one, so that the index of a camber stays the index
    // of its wheel.
    outgoing_.controller.cambers.resize(wheelColliders.size());
    for (std::size_t i = 0; i < wheelColliders.size(); ++i) {
        auto* w = wheelColliders[i].get();
        outgoing_.controller.cambers[i] = w ? w->camber : 0.0f;
    }
    outgoing_.position = carObject->position();
    outgoing_.rotation = carObject->rotation();
    outgoing_.velocity = rigid ? rigid->velocity() : Platform::Vector3{};
    // The AI state as captured at set-up.
    outgoing_.ai = static_cast<const VehicleAIMirror&>(*this);
    writeVehicleRecord(stream, outgoing_, recordShape());
}

// ---- player properties ----

void LocalVehicle::setKills() { publish({{"Kills", Value(0)}}); }

void LocalVehicle::setRobotsProperties() {
    // The robot's properties are stored on the master's own player, so other clients must not
    // publish them.
    if (!Network::client().isMasterClient()) return;
    const auto& names = GameManager::instance().playerNames;
    // playerNames must hold at least one name here.
    const std::string name = names[static_cast<std::size_t>(Platform::Random::range(0, static_cast<int>(names.size())))];
    publish({{"robot_icon_path", Value("Vehicles/Icons/BMW3")}});
    publish({{"robot_destroyed", Value(false)}});
    publish({{"robot_kills", Value(0)}});
    publish({{"robot_name", Value(name)}});
}

void LocalVehicle::setCarPath() {
    // No car set: the key is sent with no value (nothing).
    PropertyTable update;
    update.append("car_path", car ? Value(car->carPath()) : Value());
    publish(update);
}

void LocalVehicle::setCarIconPath() {
    // Unlike setCarPath(), nothing is sent without a car, so a value published earlier stays.
    if (!car) return Platform::Log::warning("setCarIconPath: no car set");
    publish({{"car_icon_path", Value(car->carIconPath())}});
}

void LocalVehicle::setFrontHeightAndRearHeight() {
    if (!car) return Platform::Log::warning("setFrontHeightAndRearHeight: no car set");
    // Readers must use these keys exactly as spelled here.
    publish({{"front_hight", Value(car->frontBodyHeight())}});
    publish({{"rear_hight", Value(car->backBodyHeight())}});
}

void LocalVehicle::setCarColors() {
    if (!car) return Platform::Log::warning("setCarColors: no car set");
    const std::pair<const char*, Enums::Colors> parts[] = {{"car_color", Enums::Colors::Body},
                                                           {"car_glass", Enums::Colors::Glass},
                                                           {"car_caliper", Enums::Colors::Caliper},
                                                           {"car_disk", Enums::Colors::Disk}};
    // Each part is one update of four keys, such as "car_glass_r", "car_glass_g", "car_glass_b"
    // and "car_glass_a", which makes four updates in all.
    for (const auto& [key, part] : parts) {
        const Platform::Color c = car->getCarSpecificColor(part);
        const std::string k = key;
        publish({{k + "_r", Value(c.r)}, {k + "_g", Value(c.g)}, {k + "_b", Value(c.b)}, {k + "_a", Value(c.a)}});
    }
}

void LocalVehicle::setCarWheels() {
    if (!car) return Platform::Log::warning("setCarWheels: no car set");
    // The wheel values go out in a single update, so a reader does not see a new disk with the old
    // tyre size.
    publish({{"car_disk_path", Value(car->selectedCarDiskPath())},
             {"car_tyre_path", Value(car->selectedCarTyrePath())},
             {"car_tyre_index", Value(static_cast<std::int32_t>(car->tyreIndex()))},
             {"car_tyre_size", Value(car->getCarSettingsSliderValue(Enums::Sliders::WheelSize))},
             {"car_tyre_thickness", Value(car->wheelThickness())}});
}

void LocalVehicle::addHash(const std::string& key, const Value& value) { publish({{key, value}}); }

// deleteCarRepairPosition() removes this same key, so both must keep the same spelling.
void LocalVehicle::setCarRepairPosition(Platform::Vector3 position) { publish({{"car_position", Value(position)}}); }

void LocalVehicle::deleteCarRepairPosition() {
    PropertyTable update;
    update.append("car_position", Value()); // no value: the key is removed
    publish(update);
}

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::LocalVehicle, "LocalVehicle")
