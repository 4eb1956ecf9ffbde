#pragma once
// The highway traffic kit: computer cars in lanes along the world's z axis, spawned
// ahead of the player and parked again behind, and the player handler that counts a
// run (score, distance, near misses, time at high speed, time in the opposite lane)
// and reports the crash that ends it.
//
//   TrafficManager   one per traffic world: lanes, car types, densities, the money
//                    multipliers, the day or night flag; owns the car pool.
//   TrafficCar       a pooled computer car (kinematic: it follows its lane at its own
//                    speed and keeps its distance to the car ahead).
//   TrafficPlayer    on the player's car: the counters and the player-died event.
//   TrafficSpawnPoint where the player's car is made (through the vehicle kit).
//
// What the kit needs from the game (sounds, adverts, the way back to the menu) comes
// through TrafficServices; without a game the defaults only log.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/Event.h"
#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

namespace Tolvane::Platform {

class Template;
class Rigidbody;
class TrafficPlayer;
class CarController;
struct Collision;

struct TrafficServices {
    std::function<void(const std::string& tag)> interstitial;
    std::function<void()> showBanner;
    std::function<void()> hideBanner;
    std::function<void()> buttonSound;
    std::function<bool()> soundOff;        // the player's sound switch
    std::function<float()> soundVolume;    // 0..1
    std::function<void()> toMainMenu;      // the way back to the garage
    std::function<void()> reloadWorld;     // the run again
    std::function<std::string()> playerCarName;
    std::function<bool()> trafficGame;     // the game is in its traffic game type
};
// The kit's services; the game fills them in before a traffic world runs.
TrafficServices& trafficServices();

struct TrafficLane {
    float x = 2.1f;
    int direction = 1;        // +1 along +z (with the player), -1 towards the player
    float minSpeed = 60;      // km/h
    float maxSpeed = 90;
    void visitFields(FieldVisitor& v);
};

class TrafficCar : public Component {
public:
    int lane = -1;            // -1: parked in the pool
    float cruiseSpeed = 0;    // km/h it wants to drive
    float speed = 0;          // km/h now
    bool passed = false;      // the player has gone past it (near misses count once)
    Ref<GameObject> lights;

    bool inUse() const { return lane >= 0; }
    Rigidbody* body() const { return body_.get(); }
    void awake() override;

private:
    friend class TrafficManager;
    friend class TrafficPlayer;
    Ref<Rigidbody> body_;
    int side_ = 0; // which side of the player it was at the last count: 1 ahead, -1 behind
};

class TrafficManager : public Component {
public:
    static constexpr const char* kBestScoreKey = "bestScoreOneWay";

    // --- traffic ---
    std::vector<std::string> carTemplates{"Vehicles/Traffic/Hatch", "Vehicles/Traffic/Taxi", "Vehicles/Traffic/Van",
                                          "Vehicles/Traffic/Pickup"};
    std::vector<TrafficLane> lanes;   // empty: the highway's four lanes
    int maxCars = 60;
    float spawnAhead = 300;           // metres in front of the player where cars appear
    float removeBehind = 80;          // metres behind the player where they go
    float density = 2;                // cars per 100 m of road at the start (0.1 .. 20)
    float densityPerKm = 1;           // more cars per 100 m for every kilometre driven (0 .. 20)
    float maxDensity = 8;             // (0.1 .. 20)
    float safeGap = 12;               // metres a car keeps to the one ahead, plus 1 s of its speed
    float carHeight = 0;              // road height of the cars' origin
    std::int32_t seed = 1;
    bool autoSpawn = true;            // off: cars come only through spawnCar

    // --- scoring ---
    float highSpeedThreshold = 100;   // km/h; above it the high-speed total grows
    float nearMissDistance = 3.2f;    // metres between car centres, across the road
    float nearMissMinSpeed = 60;      // km/h the player needs for a near miss
    float nearMissScore = 100;
    float crashSpeed = 15;            // km/h of closing speed that ends a run

    // --- money (integers per unit; 0 .. 10000) ---
    std::int32_t distanceMoney = 100; // per km
    std::int32_t nearMissMoney = 50;  // per near miss
    std::int32_t highSpeedMoney = 5;  // per second above the threshold
    std::int32_t oppositeMoney = 10;  // per second in the opposite lane

    bool night = false;               // headlights on, the world's street lights

    static TrafficManager* instance();

    // The lanes in force (the highway's when none are set).
    const std::vector<TrafficLane>& activeLanes() const { return lanes; }
    // The direction of the lane nearest x (+1 when there are no lanes).
    int laneDirectionAt(float x) const;
    // Cars in use.
    int carsAlive() const { return alive_; }
    const std::vector<Ref<TrafficCar>>& pool() const { return pool_; }
    // The density at a distance driven (km): clamped to maxDensity.
    float densityAt(float km) const;

    // Takes a car object of the caller's into the pool (parked).
    void adopt(TrafficCar* car);
    // Brings a parked car onto a lane at z, or none when the pool is empty.
    TrafficCar* spawnCar(int lane, float z, float speedKmh);
    void park(TrafficCar& car);
    // Ahead of and behind `playerZ`: new cars where the road is thin, old ones parked.
    void fillAround(float playerZ, float kmDriven);
    // Every car along its lane for dt seconds, keeping its distance.
    void driveCars(float dt);

    void awake() override;
    void start() override;
    void fixedUpdate() override;
    void onDestroy() override;
    void visitFields(FieldVisitor& v) override;

private:
    void clampSettings();
    void buildPool();
    float random01();

    std::vector<Ref<TrafficCar>> pool_;
    std::vector<std::vector<TrafficCar*>> laneCars_; // per lane, in spawn order
    std::vector<const Template*> types_;
    Ref<GameObject> poolRoot_;
    int alive_ = 0;
    std::uint32_t rng_ = 1;
    bool built_ = false;
};

class TrafficPlayer : public Component {
public:
    // Raised once when the player's run ends, with the handler.
    static Event<TrafficPlayer*>& playerDied();
    // The handler of the loaded worlds, or none.
    static TrafficPlayer* current();

    // --- counters ---
    float score = 0;
    float distance = 0;       // km
    std::int32_t nearMiss = 0;
    float highSpeed = 0;      // seconds above the high-speed threshold
    float opposite = 0;       // seconds in the opposite lane
    bool dead = false;
    float speedKmh = 0;       // measured from the car's motion
    bool inOppositeLane = false;

    // Counts dt seconds of driving from the car's motion since the last call.
    void track(float dt);
    // Ends the run: counting stops, the best score is stored, playerDied is raised.
    void die();

    void start() override;
    void fixedUpdate() override;
    void onCollisionEnter(const Collision& c) override;

private:
    void countPasses(Vector3 from, Vector3 to);
    Vector3 last_;
    bool hasLast_ = false;
};

class TrafficSpawnPoint : public Component {
public:
    std::string carPrefix = "TrafficVehicles/";
    std::string carName;      // empty: the game's choice (TrafficServices::playerCarName)
    Ref<CarController> spawned;

    void start() override;
    void visitFields(FieldVisitor& v) override;
};

} // namespace Tolvane::Platform
