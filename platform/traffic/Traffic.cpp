/*
 * Runs road traffic from a pool of reusable cars and scores the player who drives through it. The
 * manager checks its settings in awake, builds the pool in start, and on each fixed step recycles
 * cars around the player and moves them along their lanes. The player component turns its own
 * movement into distance, score and near misses, using the current manager's lanes and thresholds,
 * until a hard collision ends the run. The spawn point creates the player's car and attaches that
 * component to it. Speeds are in km/h and positions in metres, so 3.6 appears wherever the two
 * meet.
 */
#include "platform/traffic/Traffic.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/base/Log.h"
#include "platform/engine/Core.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Template.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/store/StoredSettings.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleKit.h"
#include "platform/vehicle/VehicleWheelCollider.h"

namespace Tolvane::Platform {

namespace {

// The manager and player now in force. A newer one replaces the older in awake or start, and
// callers must expect null.
Ref<TrafficManager> gManager;
Ref<TrafficPlayer> gPlayer;
constexpr float kCarLength = 4.6f;

// Clamps a setting into its range, with a log line naming it when it was outside.
template <class T>
void clampSetting(const char* name, T& value, T lo, T hi) {
    if (value >= lo && value <= hi) return;
    T was = value;
    value = std::clamp(value, lo, hi);
    Log::warning("TrafficManager: " + std::string(name) + " " + std::to_string(was) + " is out of range; using " +
                 std::to_string(value));
}

} // namespace

TrafficServices& trafficServices() {
    // Built on the first call and shared from then on: the reference lets a caller replace single
    // entries, and the replacement holds for later calls. These defaults let traffic run with no
    // game front behind it.
    static TrafficServices services{
        [](const std::string& tag) { Log::info("Traffic: interstitial \"" + tag + "\" (no advertising front)"); },
        [] {},
        [] {},
        [] {},
        [] { return false; },
        [] { return 1.0f; },
        [] {
            Log::info("Traffic: back to the menu");
            Worlds::loadAsync("PreLoader");
        },
        [] {
            if (World* w = Worlds::active()) Worlds::loadAsync(w->name());
        },
        [] { return std::string("BMW3"); },
        [] { return true; },
    };
    return services;
}

void TrafficLane::visitFields(FieldVisitor& v) {
    v.field("x", x);
    v.field("direction", direction);
    v.field("minSpeed", minSpeed);
    v.field("maxSpeed", maxSpeed);
}

// --- TrafficCar ---

void TrafficCar::awake() { body_ = gameObject().getComponent<Rigidbody>(); }

// --- TrafficManager ---

TrafficManager* TrafficManager::instance() { return gManager.get(); }

void TrafficManager::visitFields(FieldVisitor& v) {
    v.field("carTemplates", carTemplates);
    v.field("lanes", lanes);
    v.field("maxCars", maxCars);
    v.field("spawnAhead", spawnAhead);
    v.field("removeBehind", removeBehind);
    v.field("density", density);
    v.field("densityPerKm", densityPerKm);
    v.field("maxDensity", maxDensity);
    v.field("safeGap", safeGap);
    v.field("carHeight", carHeight);
    v.field("seed", seed);
    v.field("autoSpawn", autoSpawn);
    v.field("highSpeedThreshold", highSpeedThreshold);
    v.field("nearMissDistance", nearMissDistance);
    v.field("nearMissMinSpeed", nearMissMinSpeed);
    v.field("nearMissScore", nearMissScore);
    v.field("crashSpeed", crashSpeed);
    v.field("distanceMoney", distanceMoney);
    v.field("nearMissMoney", nearMissMoney);
    v.field("highSpeedMoney", highSpeedMoney);
    v.field("oppositeMoney", oppositeMoney);
    v.field("night", night);
}

// Must run before the lane lists are sized, because it may fill in the default lanes.
void TrafficManager::clampSettings() {
    clampSetting("maxCars", maxCars, 0, 400);
    clampSetting("density", density, 0.1f, 20.0f);
    clampSetting("densityPerKm", densityPerKm, 0.0f, 20.0f);
    clampSetting("maxDensity", maxDensity, 0.1f, 20.0f);
    clampSetting("spawnAhead", spawnAhead, 50.0f, 2000.0f);
    clampSetting("removeBehind", removeBehind, 10.0f, 1000.0f);
    clampSetting("distanceMoney", distanceMoney, 0, 10000);
    clampSetting("nearMissMoney", nearMissMoney, 0, 10000);
    clampSetting("highSpeedMoney", highSpeedMoney, 0, 10000);
    clampSetting("oppositeMoney", oppositeMoney, 0, 10000);
    if (lanes.empty()) // the highway: two lanes each way on either side of the median
        lanes = {{2.1f, 1, 70, 100}, {6.3f, 1, 50, 80}, {-2.1f, -1, 70, 100}, {-6.3f, -1, 50, 80}};
    for (auto& l : lanes) {
        if (l.direction != 1 && l.direction != -1) {
            Log::warning("TrafficManager: a lane direction of " + std::to_string(l.direction) + " is not 1 or -1; using 1");
            l.direction = 1;
        }
        clampSetting("lane minSpeed", l.minSpeed, 0.0f, 300.0f);
        // The lower bound is the minimum just clamped, so the range can't be inverted: a lane with
        // minimum 90 and maximum 70 ends up at 90 to 90.
        clampSetting("lane maxSpeed", l.maxSpeed, l.minSpeed, 300.0f);
    }
}

void TrafficManager::awake() {
    if (gManager && gManager.get() != this) Log::warning("TrafficManager: a second manager; the newest one counts");
    gManager = this;
    clampSettings();
    // Unsigned arithmetic wraps, and the multiplier is odd, so two different seeds never start
    // from the same state. Seed 0 starts at 1.
    rng_ = static_cast<std::uint32_t>(seed) * 2654435761u + 1;
    // One list per lane, under the same index as lanes. The fixed step walks both together, so
    // lanes must not grow after this point.
    laneCars_.assign(lanes.size(), {});
    for (auto& l : laneCars_) l.reserve(static_cast<std::size_t>(maxCars));
}

void TrafficManager::start() {
    auto& s = trafficServices();
    // Each service is tested before it is called, so an entry left empty just keeps the default
    // behaviour.
    VehicleKit::setTrafficMode(s.trafficGame && s.trafficGame());
    if (s.soundVolume) AudioListener::volume(s.soundVolume());
    if (s.soundOff && s.soundOff()) AudioListener::pause(true);
    buildPool();
}

void TrafficManager::onDestroy() {
    // An older manager that is destroyed after a newer one took over must not clear the newer one
    // or switch traffic mode off.
    if (gManager.get() == this || !gManager) {
        gManager = {};
        VehicleKit::setTrafficMode(false);
    }
}

void TrafficManager::buildPool() {
    if (built_) return;
    // Set before any loading, so a missing template is reported once and not tried again.
    built_ = true;
    for (const auto& path : carTemplates) {
        if (const Template* t = Resources::load<Template>(path)) types_.push_back(t);
        else Log::error("TrafficManager: no traffic car template \"" + path + "\"; spawning the others");
    }
    pool_.reserve(static_cast<std::size_t>(maxCars));
    if (types_.empty()) return;
    GameObject* root = GameObject::create("Traffic cars");
    root->setActive(false); // nothing of the templates wakes until it is stripped
    poolRoot_ = root;
    for (int i = 0; i < maxCars; ++i) {
        // Templates are dealt out in turn: with three types, car 4 gets type 1.
        const Template* t = types_[static_cast<std::size_t>(i) % types_.size()];
        GameObject* g = t->instantiate(root);
        if (!g) continue;
        // A computer car is a kinematic body with its colliders and its look: no
        // drivetrain, no wheels, no game scripts.
        for (auto* w : g->getComponentsInChildren<VehicleWheelCollider>(true)) Component::destroy(w);
        for (auto* w : g->getComponentsInChildren<WheelCollider>(true)) Component::destroy(w);
        // Only the root object's own components go here; children keep their colliders and
        // renderers.
        for (const auto& c : g->components())
            if (!dynamic_cast<Rigidbody*>(c.get())) Component::destroy(c.get());
        Rigidbody* rb = g->getComponent<Rigidbody>();
        if (!rb) rb = g->addComponent<Rigidbody>();
        // Kinematic, because driveCars sets the position itself and forces must not push the car.
        rb->isKinematic(true);
        g->name("Traffic car");
        auto* car = g->addComponent<TrafficCar>();
        for (GameObject* ch : g->children())
            if (ch->name() == "Lights") car->lights = ch;
        // Unused cars wait in a row 200 m below the road, 8 m apart so that they don't overlap;
        // car 3 waits at x 1024.
        g->position({1000.0f + 8.0f * static_cast<float>(i), -200, 0});
        pool_.push_back(Ref<TrafficCar>(car));
    }
    root->setActive(true);
}

// Adds a car made elsewhere to the pool. The body is looked up here, so this doesn't depend on the
// car's awake having run. A car already in use is ignored.
void TrafficManager::adopt(TrafficCar* car) {
    if (!car || car->inUse()) return;
    car->body_ = car->gameObject().getComponent<Rigidbody>();
    pool_.push_back(Ref<TrafficCar>(car));
}

// Takes the direction of the lane whose centre is nearest. On a tie the earlier lane wins: with
// the default lanes, x 0 is 2.1 from both inner lanes and gives 1. With no lanes the answer is 1.
int TrafficManager::laneDirectionAt(float x) const {
    int best = -1;
    float bestD = 1e9f;
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        float d = std::fabs(lanes[i].x - x);
        if (d < bestD) bestD = d, best = static_cast<int>(i);
    }
    return best < 0 ? 1 : lanes[static_cast<std::size_t>(best)].direction;
}

// Cars per 100 m of lane, rising with distance up to the cap. With density 1, densityPerKm 0.5 and
// maxDensity 4, 3 km gives 2.5 and 10 km gives 4.
float TrafficManager::densityAt(float km) const { return std::min(maxDensity, density + densityPerKm * std::max(0.0f, km)); }

float TrafficManager::random01() {
    // A linear congruential step that relies on 32-bit wrap-around. The top 24 bits are used
    // because the low ones repeat quickly, and 24 bits fit a float exactly, so the result is at
    // least 0 and always below 1.
    rng_ = rng_ * 1664525u + 1013904223u;
    return static_cast<float>(rng_ >> 8) / 16777216.0f;
}

// Takes the first free pooled car and puts it on the road. Returns null for a bad lane or when no
// car is free. It doesn't check for room; fillAround does that first.
TrafficCar* TrafficManager::spawnCar(int lane, float z, float speedKmh) {
    if (lane < 0 || lane >= static_cast<int>(lanes.size())) return nullptr;
    for (auto& ref : pool_) {
        TrafficCar* car = ref.get();
        if (!car || car->inUse()) continue;
        const TrafficLane& l = lanes[static_cast<std::size_t>(lane)];
        car->lane = lane;
        car->cruiseSpeed = car->speed = speedKmh;
        car->passed = false;
        // Zero means not yet seen by the player, so the first look by countPasses can't count as a
        // pass.
        car->side_ = 0;
        GameObject& g = car->gameObject();
        g.position({l.x, carHeight, z});
        g.rotation(Quaternion::euler(0, l.direction > 0 ? 0.0f : 180.0f, 0));
        // The body is placed along with the object, so both agree after the jump from the waiting
        // row.
        if (Rigidbody* rb = car->body()) {
            rb->position({l.x, carHeight, z});
            rb->rotation(g.rotation());
        }
        if (GameObject* lights = car->lights.get()) lights->setActive(night);
        laneCars_[static_cast<std::size_t>(lane)].push_back(car);
        ++alive_;
        return car;
    }
    return nullptr;
}

// Undoes spawnCar: the car leaves its lane list, the alive count drops and it returns to the
// waiting row.
void TrafficManager::park(TrafficCar& car) {
    if (!car.inUse()) return;
    // The list is found through car.lane, so this has to come before the lane is reset to -1.
    auto& list = laneCars_[static_cast<std::size_t>(car.lane)];
    auto it = std::find(list.begin(), list.end(), &car);
    if (it != list.end()) {
        *it = list.back();
        list.pop_back();
    }
    car.lane = -1;
    car.speed = 0;
    // The pool index picks the waiting place, which gives each pooled car its own.
    std::size_t index = 0;
    for (; index < pool_.size(); ++index)
        if (pool_[index].get() == &car) break;
    Vector3 spot{1000.0f + 8.0f * static_cast<float>(index), -200, 0};
    car.gameObject().position(spot);
    if (Rigidbody* rb = car.body()) rb->position(spot);
    --alive_;
}

void TrafficManager::fillAround(float playerZ, float kmDriven) {
    const float from = playerZ - removeBehind, to = playerZ + spawnAhead;
    // With density 2, removeBehind 100 and spawnAhead 400, the stretch is 500 m and each lane
    // wants 10 cars.
    const float perLane = densityAt(kmDriven) * (to - from) / 100.0f;
    for (std::size_t li = 0; li < lanes.size(); ++li) {
        auto& list = laneCars_[li];
        for (std::size_t i = 0; i < list.size();) {
            float z = list[i]->gameObject().position().z;
            // The extra 60 m keeps a car that has just appeared at the far end from being parked
            // as soon as it pulls ahead. The index stays put after parking so that the swapped-in
            // car is checked too.
            if (z < from || z > to + 60) park(*list[i]); // swaps the last one in
            else ++i;
        }
        // The half rounds the wanted number to the nearest whole: at 2.6 a lane with 2 cars gets a
        // third, at 2.4 it doesn't.
        if (static_cast<float>(list.size()) + 0.5f >= perLane) continue;
        // One new car a step per lane, at the far end of the road ahead, where it is free.
        const TrafficLane& l = lanes[li];
        float z = to - random01() * 40.0f;
        if (!built_ || alive_ == 0) z = playerZ + 40.0f + random01() * (spawnAhead - 40.0f); // the first cars spread out
        bool free = true;
        for (TrafficCar* other : list)
            if (std::fabs(other->gameObject().position().z - z) < safeGap + kCarLength) free = false;
        if (!free) continue;
        // When the pool has no free car this does nothing, and the lane tries again on the next
        // step.
        spawnCar(static_cast<int>(li), z, l.minSpeed + random01() * (l.maxSpeed - l.minSpeed));
    }
}

void TrafficManager::driveCars(float dt) {
    for (std::size_t li = 0; li < lanes.size(); ++li) {
        const int dir = lanes[li].direction;
        auto& list = laneCars_[li];
        for (TrafficCar* car : list) {
            const float z = car->gameObject().position().z;
            // The nearest car ahead in the lane.
            float gap = 1e9f, leaderSpeed = 0;
            for (TrafficCar* other : list) {
                if (other == car) continue;
                // Multiplying by the direction makes "ahead" positive both ways: in a -1 lane, a
                // car at z 80 is 20 m ahead of one at z 100.
                float d = (other->gameObject().position().z - z) * static_cast<float>(dir);
                if (d > 0 && d < gap) gap = d, leaderSpeed = other->speed;
            }
            gap -= kCarLength;
            float target = car->cruiseSpeed;
            // At 72 km/h, which is 20 m/s, and a safeGap of 10, the car wants 30 m. Below that it
            // matches the leader, and below 15 m it aims for 80% of the leader's speed so that the
            // gap opens again.
            const float keep = safeGap + car->speed / 3.6f; // a second of its speed
            if (gap < keep) target = std::min(target, gap < keep * 0.5f ? leaderSpeed * 0.8f : leaderSpeed);
            // Speeds up at 3 m/s² and brakes at 8 m/s²; a 0.02 s step changes the speed by at most
            // 0.216 or 0.576 km/h.
            const float accel = target > car->speed ? 3.0f * 3.6f : 8.0f * 3.6f; // km/h per second
            car->speed += std::clamp(target - car->speed, -accel * dt, accel * dt);
            car->speed = std::max(0.0f, car->speed);
            Vector3 p = car->gameObject().position();
            p.z += static_cast<float>(dir) * car->speed / 3.6f * dt;
            if (Rigidbody* rb = car->body()) rb->movePosition(p);
            else car->gameObject().position(p);
        }
    }
}

void TrafficManager::fixedUpdate() {
    TrafficPlayer* player = TrafficPlayer::current();
    // Without a player, traffic gathers around the manager's own object at the starting density.
    const float z = player ? player->gameObject().position().z : gameObject().position().z;
    if (autoSpawn) fillAround(z, player ? player->distance : 0.0f);
    driveCars(Time::fixedDeltaTime());
}

// --- TrafficPlayer ---

Event<TrafficPlayer*>& TrafficPlayer::playerDied() {
    static Event<TrafficPlayer*> e;
    return e;
}

TrafficPlayer* TrafficPlayer::current() { return gPlayer.get(); }

void TrafficPlayer::start() {
    gPlayer = this;
    last_ = gameObject().position();
    hasLast_ = true;
}

void TrafficPlayer::fixedUpdate() { track(Time::fixedDeltaTime()); }

// Measures speed from the change in position. Speed and lane side keep updating after a crash,
// while the totals stop.
void TrafficPlayer::track(float dt) {
    const Vector3 pos = gameObject().position();
    // With no earlier position or no elapsed time there is no speed to compute, so this only
    // records where to measure from next.
    if (!hasLast_ || dt <= 0) {
        last_ = pos;
        hasLast_ = true;
        return;
    }
    const Vector3 from = last_;
    last_ = pos;
    const float dx = pos.x - from.x, dz = pos.z - from.z;
    const float metres = std::sqrt(dx * dx + dz * dz);
    // Half a metre in 0.02 s is 25 m/s, or 90 km/h. Height changes are left out.
    speedKmh = metres / dt * 3.6f;
    TrafficManager* m = TrafficManager::instance();
    inOppositeLane = m ? m->laneDirectionAt(pos.x) < 0 : pos.x < 0;
    if (dead) return;
    const float threshold = m ? m->highSpeedThreshold : 100.0f;
    const bool fast = speedKmh > threshold;
    distance += metres / 1000.0f;
    if (fast) highSpeed += dt;
    if (inOppositeLane && dz > 0) opposite += dt;
    // One point per metre, plus half for high speed and one for the oncoming side: 10 m with both
    // earns 25.
    score += metres * (1.0f + (fast ? 0.5f : 0.0f) + (inOppositeLane ? 1.0f : 0.0f));
    countPasses(from, pos);
}

// A pass is a change of side along z between two steps, whoever overtakes. A car at z 105 with the
// player at 100 is on side 1; at 99 with the player at 101 it is on side -1, and has passed.
void TrafficPlayer::countPasses(Vector3, Vector3 to) {
    TrafficManager* m = TrafficManager::instance();
    if (!m) return;
    for (const auto& ref : m->pool()) {
        TrafficCar* car = ref.get();
        if (!car || !car->inUse() || car->passed) continue;
        const Vector3 p = car->gameObject().position();
        const int side = p.z > to.z ? 1 : -1;
        if (car->side_ != 0 && side != car->side_) {
            // Marked even when it was too far away or too slow to score, so a car counts at most
            // once per spawn.
            car->passed = true;
            if (std::fabs(p.x - to.x) < m->nearMissDistance && speedKmh >= m->nearMissMinSpeed) {
                ++nearMiss;
                score += m->nearMissScore;
            }
        }
        car->side_ = side;
    }
}

void TrafficPlayer::onCollisionEnter(const Collision& c) {
    if (dead || !c.gameObject) return;
    // Searches the parents too, since the collider that was hit may sit on a child of the car.
    const bool trafficCar = c.gameObject->getComponentInParent<TrafficCar>() != nullptr;
    const bool barrier = !c.rigidbody && c.collider && c.gameObject->layer() == 0;
    if (!trafficCar && !barrier) return;
    const float crash = TrafficManager::instance() ? TrafficManager::instance()->crashSpeed : 15.0f;
    const Vector3 v = c.relativeVelocity;
    // The relative velocity is in m/s; at the fallback threshold of 15 km/h, contacts below about
    // 4.17 m/s are ignored.
    if (std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) * 3.6f < crash) return;
    die();
}

void TrafficPlayer::die() {
    if (dead) return;
    // Set first, so a further collision or a listener calling die() again returns at once.
    dead = true;
    const int best = static_cast<int>(std::floor(score));
    if (best > StoredSettings::getInt(TrafficManager::kBestScoreKey, 0))
        StoredSettings::setInt(TrafficManager::kBestScoreKey, best);
    if (auto* car = gameObject().getComponent<CarController>()) {
        car->canControl = false;
        car->handbrakeInput = 1;
    }
    Log::info("Traffic: the run ended with a score of " + std::to_string(best));
    // Comes last, so listeners find the best score already stored and the car's controls already
    // off.
    playerDied().invoke(this);
}

// --- TrafficSpawnPoint ---

void TrafficSpawnPoint::visitFields(FieldVisitor& v) {
    v.field("carPrefix", carPrefix);
    v.field("carName", carName);
}

void TrafficSpawnPoint::start() {
    std::string name = carName;
    if (name.empty() && trafficServices().playerCarName) name = trafficServices().playerCarName();
    // Prefix and name are joined as they are, so the prefix must bring its own separator: "Cars/"
    // and "A" give "Cars/A".
    const std::string path = carPrefix + name;
    const Template* tpl = Resources::load<Template>(path);
    if (!tpl) {
        Log::error("TrafficSpawnPoint: no player car \"" + path + "\"");
        return;
    }
    CarController* car = VehicleKit::spawn(tpl, gameObject().position(), gameObject().rotation(), true);
    if (!car) return;
    spawned = car;
    // Scoring hangs on this component; from its start on, the manager centres traffic on this car.
    car->gameObject().addComponent<TrafficPlayer>();
    if (TrafficManager* m = TrafficManager::instance()) car->lowBeamHeadLightsOn = m->night;
}

} // namespace Tolvane::Platform

TOLVANE_COMPONENT(Tolvane::Platform::TrafficCar, "TrafficCar")
TOLVANE_COMPONENT(Tolvane::Platform::TrafficManager, "TrafficManager")
TOLVANE_COMPONENT(Tolvane::Platform::TrafficPlayer, "TrafficPlayer")
TOLVANE_COMPONENT(Tolvane::Platform::TrafficSpawnPoint, "TrafficSpawnPoint")
