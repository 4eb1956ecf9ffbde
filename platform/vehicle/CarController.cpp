/*
 * Simulates a car from its driver's inputs to the forces on its body and wheels. update() handles
 * the player's keys, and fixedUpdate() reads the driver, fuel, heat, gearbox and lights once per
 * physics step. The sub-step listener then runs steering, stability control, clutch and engine,
 * and writes torques, steering and grip to each WheelCollider. The two levels share the pedals,
 * the gear state and the engine speed. Wheels are collected in start(), and the simulation stands
 * still until that is done.
 */
#include "platform/vehicle/CarController.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Log.h"
#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Time.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/vehicle/AICarController.h"
#include "platform/vehicle/GroundMaterials.h"
#include "platform/vehicle/VehicleKit.h"
#include "platform/vehicle/VehicleWheelCollider.h"

namespace Tolvane::Platform {

namespace {
// Engine and wheel speeds are kept in rad/s, while settings and read-outs use rpm: 1000 rpm is
// about 104.7 rad/s.
constexpr float kRpmToRad = 2.0f * kPi / 60.0f;
constexpr float kRadToRpm = 60.0f / (2.0f * kPi);
constexpr float kAirDensity = 1.225f;
constexpr float kDriveEfficiency = 0.92f;
constexpr float kGravity = 9.81f;

// Zero counts as positive, so the result is never 0.
float sign(float v) { return v < 0 ? -1.0f : 1.0f; }

// Searches depth first: a child's whole subtree comes before its next sibling, and the first match
// wins. An object that is not alive is skipped together with what hangs below it, and the root's
// own name is not tested.
GameObject* findDescendant(GameObject& root, std::string_view name) {
    for (GameObject* c : root.children()) {
        if (!c->alive()) continue;
        if (c->name() == name) return c;
        if (GameObject* d = findDescendant(*c, name)) return d;
    }
    return nullptr;
}

// Signed angle from a to b about the axis, degrees.
float signedAngle(Vector3 a, Vector3 b, Vector3 axis) {
    // The plain angle has no side, so the cross product along the axis supplies the sign. From
    // forward to right about up is positive, which is why a slide to the right gives a positive
    // driftAngle.
    float angle = Vector3::angle(a, b);
    return Vector3::dot(axis, Vector3::cross(a, b)) < 0 ? -angle : angle;
}
} // namespace

std::string_view enumName(WheelType t) {
    switch (t) {
    case WheelType::FWD: return "FWD";
    case WheelType::RWD: return "RWD";
    case WheelType::AWD: return "AWD";
    case WheelType::BIASED: return "BIASED";
    }
    return {};
}

std::string_view enumName(IndicatorsOn i) {
    switch (i) {
    case IndicatorsOn::Off: return "Off";
    case IndicatorsOn::Right: return "Right";
    case IndicatorsOn::Left: return "Left";
    case IndicatorsOn::All: return "All";
    }
    return {};
}

// Settings go through here together with some running values, such as gear, fuel, heat and NoS.
// The pedals, the direction and the clutch do not.
void CarController::visitFields(FieldVisitor& v) {
    v.field("frontLeftWheel", frontLeftWheel);
    v.field("frontRightWheel", frontRightWheel);
    v.field("rearLeftWheel", rearLeftWheel);
    v.field("rearRightWheel", rearRightWheel);
    v.field("extraRearWheels", extraRearWheels);
    v.field("gear", gear);
    v.field("semiAutomaticGear", semiAutomaticGear);
    v.field("engineRunning", engineRunning);
    v.field("lowBeamHeadLightsOn", lowBeamHeadLightsOn);
    v.field("highBeamHeadLightsOn", highBeamHeadLightsOn);
    v.field("lightsObject", lightsObject);
    v.field("trafficHandling", trafficHandling);
    v.field("applyEngineTorqueToExtraRearWheelColliders", applyEngineTorqueToExtraRearWheelColliders);
    v.field("_wheelTypeChoise", _wheelTypeChoise);
    v.field("biasedWheelTorque", biasedWheelTorque);
    v.field("engineTorque", engineTorque);
    v.field("brakeTorque", brakeTorque);
    v.field("minEngineRPM", minEngineRPM);
    v.field("maxEngineRPM", maxEngineRPM);
    v.field("engineInertia", engineInertia);
    v.field("useRevLimiter", useRevLimiter);
    v.field("useExhaustFlame", useExhaustFlame);
    v.field("useClutchMarginAtFirstGear", useClutchMarginAtFirstGear);
    v.field("highspeedsteerAngle", highspeedsteerAngle);
    v.field("highspeedsteerAngleAtspeed", highspeedsteerAngleAtspeed);
    v.field("antiRollFrontHorizontal", antiRollFrontHorizontal);
    v.field("antiRollRearHorizontal", antiRollRearHorizontal);
    v.field("antiRollVertical", antiRollVertical);
    v.field("maxspeed", maxspeed);
    v.field("engineHeat", engineHeat);
    v.field("engineHeatMultiplier", engineHeatMultiplier);
    v.field("totalGears", totalGears);
    v.field("gearShiftingDelay", gearShiftingDelay);
    v.field("gearShiftingThreshold", gearShiftingThreshold);
    v.field("clutchInertia", clutchInertia);
    v.field("ABS", ABS);
    v.field("TCS", TCS);
    v.field("ESP", ESP);
    v.field("steeringHelper", steeringHelper);
    v.field("tractionHelper", tractionHelper);
    v.field("applyCounterSteering", applyCounterSteering);
    v.field("useNOS", useNOS);
    v.field("useTurbo", useTurbo);
    v.field("canControl", canControl);
    v.field("externalController", externalController);
    v.field("useFuelConsumption", useFuelConsumption);
    v.field("steerAngle", steerAngle);
    v.field("steeringSpeed", steeringSpeed);
    v.field("handbrakeTorque", handbrakeTorque);
    v.field("rearBrakeRatio", rearBrakeRatio);
    v.field("maxReverseSpeed", maxReverseSpeed);
    v.field("dragCoefficient", dragCoefficient);
    v.field("ABSThreshold", ABSThreshold);
    v.field("ABSStrength", ABSStrength);
    v.field("TCSThreshold", TCSThreshold);
    v.field("TCSStrength", TCSStrength);
    v.field("ESPThreshold", ESPThreshold);
    v.field("ESPStrength", ESPStrength);
    v.field("steerHelperLinearVelStrength", steerHelperLinearVelStrength);
    v.field("steerHelperAngularVelStrength", steerHelperAngularVelStrength);
    v.field("tractionHelperStrength", tractionHelperStrength);
    v.field("counterSteeringFactor", counterSteeringFactor);
    v.field("NoS", NoS);
    v.field("nosConsumption", nosConsumption);
    v.field("nosRegeneration", nosRegeneration);
    v.field("nosTorqueBoost", nosTorqueBoost);
    v.field("maxTurboBoost", maxTurboBoost);
    v.field("turboTorqueBoost", turboTorqueBoost);
    v.field("fuelTank", fuelTank);
    v.field("fuelTankFill", fuelTankFill);
    v.field("fuelConsumptionRate", fuelConsumptionRate);
}

// --- life cycle ---

void CarController::awake() {
    rigid_ = gameObject().getComponent<Rigidbody>();
    if (!rigid_) Log::error("CarController on \"" + gameObject().name() + "\" needs a Rigidbody on the same object");
    const GroundMaterials& gm = VehicleKit::groundMaterials();
    // One colour per ground material, in the same order, so a material's index is also the index
    // for setSmokeColor(). Clearing first keeps the two lists the same length.
    smokeColors_.clear();
    for (int i = 0; i < gm.count(); ++i) smokeColors_.push_back(gm.at(i).smokeColor);
    // A running engine begins at idle speed rather than spinning up from zero.
    engineOmega_ = engineRunning ? minEngineRPM * kRpmToRad : 0;
}

void CarController::onEnable() {
    if (!rigid_) rigid_ = gameObject().getComponent<Rigidbody>();
    if (rigid_) rigid_->canSleep = false; // a parked car must still answer the throttle
    Physics::addSubstepListener(this);
    // Remembers the registration, so that onDisable() and onDestroy() together remove the listener
    // once, whichever comes first.
    listening_ = true;
}

void CarController::onDisable() {
    if (listening_) Physics::removeSubstepListener(this);
    listening_ = false;
    // Once the listener is gone nothing here rewrites the torques, so the last values would stay
    // on the wheels.
    for (auto& w : state_)
        if (w.kit)
            if (WheelCollider* wc = w.kit->wheelCollider()) {
                wc->motorTorque = 0;
                wc->brakeTorque = 0;
            }
}

void CarController::onDestroy() {
    if (listening_) Physics::removeSubstepListener(this);
    listening_ = false;
}

void CarController::start() {
    collectWheels();
    if (!externalController) clutchInput = 1; // starts open: no lurch from the idling engine
    ai_ = gameObject().getComponent<AICarController>();
    // Kept so that physicsSubstep() can put the body's own drag back when no handling override
    // applies.
    if (rigid_) baseAngularDrag_ = rigid_->angularDrag;
}

// Fills empty wheel references by object name, then rebuilds wheels_ and state_ side by side, one
// entry each per accepted wheel. It runs from start(), or earlier when a camber is set, and a
// second call starts from empty lists.
void CarController::collectWheels() {
    const std::string me = "CarController on \"" + gameObject().name() + "\"";
    auto resolve = [&](Ref<VehicleWheelCollider>& ref, const char* objectName, const char* label) {
        if (!ref)
            if (GameObject* g = findDescendant(gameObject(), objectName)) ref = g->getComponent<VehicleWheelCollider>();
        if (!ref) Log::warning(me + ": the " + label + " wheel is missing; skipped");
    };
    resolve(frontLeftWheel, "Wheel_Front_Left", "front left");
    resolve(frontRightWheel, "Wheel_Front_Right", "front right");
    resolve(rearLeftWheel, "Wheel_Back_Left", "rear left");
    resolve(rearRightWheel, "Wheel_Back_Right", "rear right");
    // The additional wheels are looked up by name only when none are listed.
    if (extraRearWheels.empty()) {
        for (const char* n : {"Wheel_Back_Left_Additional", "Wheel_Back_Right_Additional"})
            if (GameObject* g = findDescendant(gameObject(), n))
                if (auto* k = g->getComponent<VehicleWheelCollider>()) extraRearWheels.emplace_back(k);
    }
    wheels_.clear();
    state_.clear();
    auto add = [&](const Ref<VehicleWheelCollider>& ref, bool front, bool extra) {
        if (!ref) return;
        // A wheel entered twice would count twice in the torque split and in the averages over the
        // driven wheels.
        if (std::find(wheels_.begin(), wheels_.end(), ref) != wheels_.end()) {
            Log::warning(me + ": the wheel \"" + ref->gameObject().name() + "\" is listed twice; skipped");
            return;
        }
        if (!ref->wheelCollider()) {
            Log::warning(me + ": the wheel \"" + ref->gameObject().name() + "\" has no WheelCollider; skipped");
            return;
        }
        WheelState s;
        s.kit = ref;
        s.front = front;
        s.rear = !front;
        s.extra = extra;
        // The mount is kept in the car's axes: x tells the side, with exactly 0 counting as right,
        // and z gives the wheelbase.
        s.localMount = gameObject().inverseTransformPoint(ref->gameObject().position());
        s.left = s.localMount.x < 0;
        wheels_.push_back(ref);
        state_.push_back(s);
        ref->car_ = this;
    };
    add(frontLeftWheel, true, false);
    add(frontRightWheel, true, false);
    add(rearLeftWheel, false, false);
    add(rearRightWheel, false, false);
    for (std::size_t i = 0; i < extraRearWheels.size(); ++i) {
        if (!extraRearWheels[i]) {
            Log::warning(me + ": extra rear wheel " + std::to_string(i) + " is missing; skipped");
            continue;
        }
        add(extraRearWheels[i], false, true);
    }
    if (wheels_.empty()) Log::error(me + " has no wheels; it cannot drive");
    // The wheelbase from the mounts (stability control's yaw target).
    float fz = 0, rz = 0, nf = 0, nr = 0;
    for (auto& s : state_) {
        (s.front ? fz : rz) += s.localMount.z;
        (s.front ? nf : nr) += 1;
    }
    // The distance between the mean front and mean rear mounts: 1.3 and -1.4 give 2.7. The lower
    // limit of 0.5 matters because the wanted yaw rate divides by it. With one axle missing the
    // earlier value stays.
    if (nf > 0 && nr > 0) wheelbase_ = std::max(0.5f, std::abs(fz / nf - rz / nr));
    for (auto& s : state_) s.kit->applyCamber();
    // From here on fixedUpdate() and physicsSubstep() do their work.
    wheelsCollected_ = true;
}

// The index counts accepted wheels, not fixed places: if the front left wheel is missing, index 0
// is the front right one.
VehicleWheelCollider* CarController::wheel(int index) const {
    if (index < 0 || index >= wheelCount()) {
        Log::warning("CarController on \"" + gameObject().name() + "\": wheel index " + std::to_string(index) +
                     " is outside its " + std::to_string(wheelCount()) + " wheels");
        return nullptr;
    }
    return wheels_[static_cast<std::size_t>(index)].get();
}

Rigidbody* CarController::rigid() const { return rigid_.get(); }

// --- every frame: the player's switches ---

void CarController::update() {
    // Keys reach the active player vehicle only, so other cars with this component do not react to
    // them.
    if (externalController || !canControl || VehicleKit::activePlayerVehicle() != this) return;
    if (Input::getKeyDown(KeyCode::L)) {
        // One key steps through low beam, high beam and off.
        if (!lowBeamHeadLightsOn && !highBeamHeadLightsOn) {
            lowBeamHeadLightsOn = true;
        } else if (lowBeamHeadLightsOn && !highBeamHeadLightsOn) {
            lowBeamHeadLightsOn = false;
            highBeamHeadLightsOn = true;
        } else {
            lowBeamHeadLightsOn = highBeamHeadLightsOn = false;
        }
    }
    // The same key again switches the indicator off; the other side's key changes over directly.
    if (Input::getKeyDown(KeyCode::Q))
        indicatorsOn = indicatorsOn == IndicatorsOn::Left ? IndicatorsOn::Off : IndicatorsOn::Left;
    if (Input::getKeyDown(KeyCode::E))
        indicatorsOn = indicatorsOn == IndicatorsOn::Right ? IndicatorsOn::Off : IndicatorsOn::Right;
    if (Input::getKeyDown(KeyCode::H)) indicatorsOn = indicatorsOn == IndicatorsOn::All ? IndicatorsOn::Off : IndicatorsOn::All;
    if (Input::getKeyDown(KeyCode::I)) startStopEngine();
    if (semiAutomaticGear) {
        if (Input::getKeyDown(KeyCode::X)) gearShiftUp();
        if (Input::getKeyDown(KeyCode::Z)) gearShiftDown();
    }
    if (Input::getKeyDown(KeyCode::R)) resetCar();
    if (Input::getKeyDown(KeyCode::C)) VehicleKit::changeCamera();
}

// --- every physics step ---

void CarController::fixedUpdate() {
    if (!rigid_ || !wheelsCollected_) return;
    const float dt = Time::fixedDeltaTime();
    const Vector3 v = rigid_->velocity();
    // The speeds come first because the steps below use them: the traffic steering scale in
    // readDriver() and the shift conditions of the gearbox.
    speed = v.magnitude() * 3.6f;
    forwardSpeed = Vector3::dot(v, rigid_->rotation() * Vector3::forward()) * 3.6f;
    readDriver();
    updateFuelAndHeat(dt);
    automaticGearbox(dt);
    updateLights(dt);
}

// Decides who writes the inputs: an external controller, nobody (all zeroed) when control is off,
// an active AI driver, or the player. A car with none of these keeps its last inputs, which is how
// the handbrake set by a disabled AI driver stays on.
void CarController::readDriver() {
    if (externalController) return;
    if (!canControl) {
        gasInput = brakeInput = handbrakeInput = boostInput = 0;
        steerInput = 0;
        return;
    }
    // Looked up again while none is known, so an AI driver added after start() is still found.
    if (!ai_) ai_ = gameObject().getComponent<AICarController>();
    if (ai_ && ai_->isActiveAndEnabled()) return; // the AI driver writes the inputs
    if (VehicleKit::activePlayerVehicle() == this) {
        PlayerInputs in = VehicleKit::readPlayerInputs();
        gasInput = in.gas;
        brakeInput = in.brake;
        steerInput = in.steer;
        handbrakeInput = in.handbrake;
        boostInput = in.boost;
        if (trafficHandling && VehicleKit::trafficMode()) {
            // Traffic handling softens the steering with speed: 70% is left at 100 km/h and 40%
            // from 200 upwards.
            steerInput *= 1.0f - 0.6f * Mathf::clamp01(speed / 200.0f);
            handbrakeInput = 0;
        }
    }
}

void CarController::updateFuelAndHeat(float dt) {
    const float rpmFraction = maxEngineRPM > 0 ? Mathf::clamp01(engineRPM / maxEngineRPM) : 0;
    // In reverse the brake pedal drives, so it is the one that counts as load.
    const float throttle = Mathf::clamp01(direction >= 0 ? gasInput : brakeInput);
    if (useFuelConsumption) {
        if (engineRunning) {
            // The floors make an idling engine burn fuel too: at least 0.05 x 0.1, or 0.5% of the
            // full rate. Running dry stops the engine.
            fuelTankFill -= fuelConsumptionRate * std::max(throttle, 0.05f) * std::max(rpmFraction, 0.1f) * dt;
            if (fuelTankFill <= 0) {
                fuelTankFill = 0;
                killEngine();
            }
        }
        // physicsSubstep() multiplies the throttle by this. With consumption off the value is left
        // as it is.
        fuelInput = fuelTankFill > 0 ? 1.0f : 0.0f;
    }
    // Heat rises with load and revs, and falls towards the air's 15 °C.
    if (engineRunning)
        engineHeat += dt * engineHeatMultiplier * (throttle * rpmFraction * 3.0f + (revLimiterCutting ? 2.0f : 0.0f));
    // At full throttle, full revs and a multiplier of 1 the engine gains 3 degrees per second. The
    // two cooling terms match that at 115 degrees (2.0 + 1.0), just short of the 120 where torque
    // starts to drop.
    engineHeat -= dt * 0.02f * (engineHeat - 15.0f);
    if (engineHeat > 95) engineHeat -= dt * 0.05f * (engineHeat - 95.0f); // the fan
    engineHeat = std::min(engineHeat, 160.0f);
    // NOS comes back a second after use.
    if (nosCooldown_ > 0)
        nosCooldown_ -= dt;
    else if (useNOS)
        NoS = std::min(100.0f, NoS + nosRegeneration * dt);
}

// Only files the request when there is a shifting delay; physicsSubstep() puts the new gear in
// when the timer runs out. A request during a shift replaces the pending one and restarts the
// timer.
void CarController::shiftTo(int newGear, int newDirection) {
    // Asking for the current gear is ignored unless a shift is under way; then it goes through and
    // replaces the pending gear.
    if (newGear == gear && newDirection == direction && !changingGear) return;
    if (useExhaustFlame && newGear > gear) exhaustFlameActive = true;
    pendingGear_ = newGear;
    pendingDirection_ = newDirection;
    sinceShift_ = 0;
    // Without a delay the gear changes here, and the drive is not interrupted.
    if (gearShiftingDelay <= 0) {
        gear = newGear;
        direction = newDirection;
        changingGear = false;
        return;
    }
    changingGear = true;
    shiftTimer_ = gearShiftingDelay;
}

void CarController::automaticGearbox(float dt) {
    if (externalController) return;
    sinceShift_ += dt;
    const int n = std::max(1, totalGears);
    // Gears count from 0, so five gears run from 0 to 4. A gear out of range, for example after
    // totalGears was lowered, is pulled back before it is used.
    if (gear >= n) gear = n - 1;
    if (gear < 0) gear = 0;
    canGoReverseNow = forwardSpeed < 2.0f && !changingGear;
    if (!changingGear && !NGear && !semiAutomaticGear) {
        // Reverse needs a near standstill and the brake alone. The limit on the gas keeps both
        // pedals free for the launch hold.
        if (direction == 1 && brakeInput > 0.5f && gasInput < 0.1f && canGoReverseNow && speed < 1.5f) {
            shiftTo(0, -1);
            return;
        }
        // Leaving reverse mirrors this: gas alone, once the car rolls backwards slower than 1.5
        // km/h.
        if (direction == -1 && gasInput > 0.5f && brakeInput < 0.1f && forwardSpeed > -1.5f) {
            shiftTo(0, 1);
            return;
        }
    }
    if (semiAutomaticGear || changingGear || NGear || direction != 1 || !engineRunning) return;
    // Almost stopped, the box drops straight to first instead of stepping down through each gear.
    if (gear > 0 && speed < 5.0f) {
        shiftTo(0, 1);
        return;
    }
    // Counted from the request, so the shifting delay is part of this half second.
    if (sinceShift_ < 0.5f) return;
    const float up = maxEngineRPM * Mathf::clamp(gearShiftingThreshold, 0.5f, 0.98f);
    const float wheelRpm = std::abs(drivenWheelOmega()) * gearRatio(gear) * kRadToRpm;
    // The engine speed alone is not enough, since it also climbs while the clutch slips. With a
    // maximum of 7000 rpm and a threshold of 0.8 the engine must reach 5600 and the wheels' side
    // 5320.
    if (gear < n - 1 && engineRPM >= up && wheelRpm >= up * 0.95f && (gasInput > 0.05f || wheelRpm > maxEngineRPM)) {
        shiftTo(gear + 1, 1);
    } else if (gear > 0) {
        float lowerRpm = wheelRpm * gearRatio(gear - 1) / gearRatio(gear);
        // With idle at 1000 and an upshift at 5600 rpm, the box shifts down below 2380 rpm, and
        // only if the lower gear would then turn below 4760. The gap to the upshift point keeps it
        // from hunting between two gears.
        float low = minEngineRPM + 0.3f * (up - minEngineRPM);
        if (wheelRpm < low && lowerRpm < up * 0.85f) shiftTo(gear - 1, 1);
    }
}

void CarController::updateLights(float dt) {
    // Off resets the timer, so the next blink starts lit: half a second on, half a second off.
    indicatorTimer_ = indicatorsOn == IndicatorsOn::Off ? 0 : indicatorTimer_ + dt;
    indicatorBlinkOn = indicatorsOn != IndicatorsOn::Off && std::fmod(indicatorTimer_, 1.0f) < 0.5f;
    // The light follows the pedal that slows the car, which in reverse is the gas.
    brakeLightsOn = (direction >= 0 ? brakeInput : gasInput) > 0.1f || handbrakeInput > 0.1f;
    reverseLightsOn = direction < 0;
    if (!lightsLookedUp_) {
        // Set before the search, so a car without a lights object does not walk its whole tree
        // each step. The name falls back to "Lights", and only a name that was set and not found
        // gives a warning.
        lightsLookedUp_ = true;
        const std::string& name = lightsObject.empty() ? std::string("Lights") : lightsObject;
        std::vector<GameObject*> open{&gameObject()};
        while (!open.empty() && !lights_) {
            GameObject* g = open.back();
            open.pop_back();
            for (GameObject* ch : g->children()) {
                if (ch->name() == name) {
                    lights_ = ch;
                    break;
                }
                open.push_back(ch);
            }
        }
        if (!lights_ && !lightsObject.empty())
            Log::warning("CarController on \"" + gameObject().name() + "\": no lights object \"" + lightsObject + "\"");
    }
    if (GameObject* lights = lights_.get()) {
        const bool on = lowBeamHeadLightsOn || highBeamHeadLightsOn;
        // The object is switched only when its state differs.
        if (lights->activeSelf() != on) lights->setActive(on);
    }
}

void CarController::startEngine() {
    if (useFuelConsumption && fuelTankFill <= 0) {
        Log::debug("CarController on \"" + gameObject().name() + "\": no fuel; the engine does not start");
        return;
    }
    engineRunning = true;
    // Lifts the engine to idle at once, but does not slow one that is still turning faster.
    engineOmega_ = std::max(engineOmega_, minEngineRPM * kRpmToRad);
}

void CarController::killEngine() {
    engineRunning = false;
    // A locked clutch ties the engine to the wheels. Releasing it lets the engine run down by
    // itself while physicsSubstep() opens the clutch.
    clutchLocked_ = false;
}

void CarController::gearShiftUp() {
    // In neutral the first press only leaves neutral, back into the gear that was in.
    if (NGear) {
        NGear = false;
        return;
    }
    if (direction < 0) {
        shiftTo(0, 1);
        return;
    }
    if (gear < std::max(1, totalGears) - 1) shiftTo(gear + 1, 1);
}

// Steps down one gear; from first it goes to reverse, but only below 5 km/h.
void CarController::gearShiftDown() {
    if (direction < 0) return;
    if (gear > 0)
        shiftTo(gear - 1, 1);
    else if (speed < 5.0f)
        shiftTo(0, -1);
}

// Takes -1 for reverse and 0 upwards for the forward gears. The speed is not checked here, so
// choosing a suitable moment is up to the caller.
void CarController::gearShiftTo(int newGear) {
    if (newGear < -1 || newGear >= std::max(1, totalGears)) {
        Log::warning("CarController on \"" + gameObject().name() + "\": gear " + std::to_string(newGear) +
                     " is outside -1.." + std::to_string(std::max(1, totalGears) - 1));
        return;
    }
    if (newGear == -1)
        shiftTo(0, -1);
    else
        shiftTo(newGear, 1);
}

// Sets the car upright 1 m above the ground, standing still and keeping its heading. Without
// ground below it is lifted 1 m from where it is.
void CarController::resetCar() {
    if (!rigid_) return;
    Rigidbody& rb = *rigid_;
    Vector3 pos = rb.position();
    Vector3 f = rb.rotation() * Vector3::forward();
    f.y = 0;
    // A car standing on its nose or tail has no level heading left, and normalising a near-zero
    // vector gives no direction, so the world's forward is used.
    if (f.sqrMagnitude() < 1e-4f) f = Vector3::forward();
    Quaternion upright = Quaternion::lookRotation(f.normalized(), Vector3::up());
    float y = pos.y + 1.0f;
    // The ray starts 20 m above the car and is 60 m long, so it finds ground down to 40 m below,
    // even when the car has sunk beneath the surface.
    if (auto hit = Physics::raycast(pos + Vector3{0, 20, 0}, Vector3::down(), 60, Physics::kDefaultRaycastLayers,
                                    QueryTriggerInteraction::Ignore, &rb))
        y = hit->point.y + 1.0f;
    rb.velocity({});
    rb.angularVelocity({});
    rb.rotation(upright);
    rb.position({pos.x, y, pos.z});
    // The wheels spin separately from the body; left turning, they would push the car off again on
    // landing.
    for (auto& s : state_)
        if (s.kit)
            if (WheelCollider* wc = s.kit->wheelCollider()) wc->angularVelocity(0);
    steerNow_ = 0;
    clutchLocked_ = false;
}

// --- drivetrain helpers ---

float CarController::torqueCurve(float rpm) const {
    if (maxEngineRPM <= 0) return 0;
    float x = std::max(rpm, 0.0f) / maxEngineRPM;
    // A parabola with its peak of 1 at 55% of the maximum rpm, falling to 0.5 at 100%. Near
    // standstill it would be about 0.25, so the floor of 0.35 applies. Past the maximum it fades
    // to nothing at 110%.
    float c = 1.0f - 0.5f * ((x - 0.55f) / 0.45f) * ((x - 0.55f) / 0.45f);
    c = std::max(c, 0.35f);
    if (x > 1.0f) c *= Mathf::clamp01((1.1f - x) / 0.1f);
    return c;
}

// Before distributeTorque() has run no wheel has a share, so the mean over all wheels stands in,
// and 0.35 when there are none. The result stays above zero, since gearRatio() builds on it.
float CarController::drivenWheelRadius() const {
    float sum = 0;
    int n = 0;
    for (const auto& s : state_)
        if (s.kit && s.driveShare > 0)
            if (WheelCollider* wc = s.kit->wheelCollider()) {
                sum += wc->radius;
                ++n;
            }
    if (n == 0)
        for (const auto& s : state_)
            if (s.kit)
                if (WheelCollider* wc = s.kit->wheelCollider()) {
                    sum += wc->radius;
                    ++n;
                }
    return n ? std::max(sum / n, 0.05f) : 0.35f;
}

// The mean speed of the driven wheels, which stands for the gearbox's output. It depends on the
// shares, so distributeTorque() has to come first.
float CarController::drivenWheelOmega() const {
    float sum = 0;
    int n = 0;
    for (const auto& s : state_)
        if (s.kit && s.driveShare > 0)
            if (WheelCollider* wc = s.kit->wheelCollider()) {
                sum += wc->angularVelocity();
                ++n;
            }
    return n ? sum / n : 0;
}

// Derives the ratio from the speed each gear should reach at maximum rpm. For a maxspeed of 180,
// top gear reaches 55 m/s, 10% in reserve; first of five reaches about 19.3 m/s. At 7000 rpm and a
// wheel radius of 0.35 that makes ratios of about 4.7 and 13.3. The exponent below 1 spaces the
// upper gears closer together.
float CarController::gearRatio(int g) const {
    const int n = std::max(1, totalGears);
    g = std::clamp(g, 0, n - 1);
    const float topAtMaxRpm = std::max(maxspeed, 10.0f) / 3.6f * 1.1f; // m/s in top gear at maxEngineRPM
    const float v = topAtMaxRpm * std::pow(static_cast<float>(g + 1) / static_cast<float>(n), 0.65f);
    return std::max(maxEngineRPM, 100.0f) * kRpmToRad * drivenWheelRadius() / v;
}

// Gives each wheel its part of the drive torque. Extra rear wheels take part only when switched
// on. AWD with two front and four driven rear wheels gives 0.25 to each front and 0.125 to each
// rear.
void CarController::distributeTorque() {
    int fronts = 0, rears = 0;
    for (const auto& s : state_) {
        if (!s.kit) continue;
        if (s.front)
            ++fronts;
        else if (!s.extra || applyEngineTorqueToExtraRearWheelColliders)
            ++rears;
    }
    float front = 0, rear = 0;
    switch (_wheelTypeChoise) {
    case WheelType::FWD: front = 1; break;
    case WheelType::AWD: front = rear = 0.5f; break;
    case WheelType::BIASED:
        // The bias is the rear's percentage: 70 sends 0.7 to the rear and 0.3 to the front.
        rear = Mathf::clamp01(biasedWheelTorque / 100.0f);
        front = 1 - rear;
        break;
    case WheelType::RWD:
    default: rear = 1; break;
    }
    // An axle without wheels hands its part to the other, so no torque is lost.
    if (fronts == 0) {
        rear += front;
        front = 0;
    }
    if (rears == 0) {
        front += rear;
        rear = 0;
    }
    for (auto& s : state_) {
        s.driveShare = 0;
        if (!s.kit) continue;
        if (s.front)
            s.driveShare = fronts ? front / fronts : 0;
        else if (!s.extra || applyEngineTorqueToExtraRearWheelColliders)
            s.driveShare = rears ? rear / rears : 0;
    }
}

void CarController::applyAntiRoll() {
    Rigidbody& rb = *rigid_;
    const Vector3 up = rb.rotation() * Vector3::up();
    // Handles one axle. It needs a wheel on both sides; extra wheels are left out.
    auto pair = [&](bool front, float stiffness) {
        WheelCollider* l = nullptr;
        WheelCollider* r = nullptr;
        for (auto& s : state_) {
            if (!s.kit || s.front != front || s.extra) continue;
            WheelCollider* wc = s.kit->wheelCollider();
            if (!wc) continue;
            (s.left ? l : r) = wc;
        }
        if (!l || !r || stiffness == 0) return;
        // A wheel in the air counts as fully extended, and gets no force itself because it has
        // nothing to push against.
        float travelL = l->isGrounded() ? l->compression() : 0;
        float travelR = r->isGrounded() ? r->compression() : 0;
        // Compressions of 0.12 left and 0.07 right with a stiffness of 5000 give 250: up at the
        // left mount, down at the right. The pair cancels, so it resists roll without lifting the
        // car.
        float force = (travelL - travelR) * stiffness;
        if (l->isGrounded()) rb.addForceAtPosition(up * force, l->mountPoint());
        if (r->isGrounded()) rb.addForceAtPosition(up * -force, r->mountPoint());
    };
    pair(true, antiRollFrontHorizontal);
    pair(false, antiRollRearHorizontal);
    if (antiRollVertical != 0) {
        float front = 0, rear = 0;
        int nf = 0, nr = 0;
        for (auto& s : state_) {
            if (!s.kit) continue;
            WheelCollider* wc = s.kit->wheelCollider();
            if (!wc || !wc->isGrounded()) continue;
            (s.front ? front : rear) += wc->compression();
            ++(s.front ? nf : nr);
        }
        if (nf && nr) {
            // The same idea from front to rear, against pitching. Each side divides the force by
            // its own count of grounded wheels, so the two totals still cancel.
            float force = (front / nf - rear / nr) * antiRollVertical;
            for (auto& s : state_) {
                if (!s.kit) continue;
                WheelCollider* wc = s.kit->wheelCollider();
                if (!wc || !wc->isGrounded()) continue;
                rb.addForceAtPosition(up * (s.front ? force / nf : -force / nr), wc->mountPoint());
            }
        }
    }
}

void CarController::applyHelpers(float h, float yawRateDesired, float yawRate) {
    Rigidbody& rb = *rigid_;
    const HandlingSettings& hs = VehicleKit::handlingSettings();
    const Quaternion rot = rb.rotation();
    const Vector3 up = rot * Vector3::up(), right = rot * Vector3::right();
    int grounded = 0;
    float rollingDrag = 0;
    const GroundMaterials& gm = VehicleKit::groundMaterials();
    for (auto& s : state_) {
        if (!s.kit) continue;
        WheelCollider* wc = s.kit->wheelCollider();
        if (!wc || !wc->isGrounded()) continue;
        ++grounded;
        // Each grounded wheel adds its load times its ground's drag factor, so a wheel carrying
        // more weight drags more.
        rollingDrag += wc->suspensionForce() * gm.at(s.kit->groundContact().groundMaterial).rollingDrag;
    }
    Vector3 v = rb.velocity();
    const float speedMs = v.magnitude();
    // Air drag, and the surface's own drag.
    if (speedMs > 0.01f) {
        // The formula has no area, so dragCoefficient has to include it. A value of 0.6 at 30 m/s
        // gives about 331 N. The speed check above protects the division in the next line.
        Vector3 drag = v * (-0.5f * kAirDensity * dragCoefficient * speedMs);
        drag += v * (-rollingDrag / speedMs);
        rb.addForce(drag);
    }
    bool helper = steeringHelper || hs.forceSteeringHelper;
    // Drag applies in the air too, but the steering help needs two wheels on the ground and some
    // speed.
    if (!helper || grounded < 2 || speedMs < 1.0f) return;
    float linear = hs.forceSteeringHelper ? hs.steerHelperLinearVelStrength : steerHelperLinearVelStrength;
    float angular = hs.forceSteeringHelper ? hs.steerHelperAngularVelStrength : steerHelperAngularVelStrength;
    // Turn the motion towards the heading, keeping the speed.
    Vector3 flat = v - up * Vector3::dot(v, up);
    float flatSpeed = flat.magnitude();
    if (flatSpeed > 1.0f && linear > 0) {
        float lateral = Vector3::dot(flat, right);
        // Takes away part of the sideways motion: a strength of 0.5 and a sub-step of 0.01 s
        // remove 2%. The next line restores the length, so the help turns the motion without
        // braking the car.
        Vector3 turned = flat - right * (lateral * Mathf::clamp01(linear * 4.0f * h));
        turned = turned.normalized() * flatSpeed;
        rb.velocity(turned + up * Vector3::dot(v, up));
    }
    // Bring the yaw rate towards what the steering asks for.
    if (angular > 0) {
        // Closes part of the gap to the wanted yaw rate: 0.5 with a sub-step of 0.01 s corrects
        // 2.5% of it.
        float change = (yawRateDesired - yawRate) * Mathf::clamp01(angular * 5.0f * h);
        rb.angularVelocity(rb.angularVelocity() + up * change);
    }
}

// --- the sub-step: the car's simulation ---

void CarController::physicsSubstep(float h, int, int) {
    // A body outside the world or moved kinematically is left alone. The order below matters:
    // steering sets the wanted yaw rate, stability control cuts the throttle, the engine and
    // clutch give the drive torque, and the wheels take it last.
    if (!wheelsCollected_ || !rigid_ || wheels_.empty() || !rigid_->inWorld() || rigid_->isKinematic()) return;
    if (!isActiveAndEnabled()) return;
    Rigidbody& rb = *rigid_;
    const HandlingSettings& hs = VehicleKit::handlingSettings();
    const GroundMaterials& materials = VehicleKit::groundMaterials();
    const Quaternion rot = rb.rotation();
    const Vector3 fwd = rot * Vector3::forward(), up = rot * Vector3::up();
    const Vector3 v = rb.velocity();
    const float speedMs = v.magnitude();
    // Worked out again because the velocity changes between sub-steps, while fixedUpdate() runs
    // once for several of them.
    speed = speedMs * 3.6f;
    forwardSpeed = Vector3::dot(v, fwd) * 3.6f;
    const float yawRate = Vector3::dot(rb.angularVelocity(), up);
    Vector3 flat = v - up * Vector3::dot(v, up);
    driftAngle = flat.magnitude() > 1.0f ? signedAngle(fwd, flat, up) : 0.0f;
    // Rolling backwards, the angle is measured from the rear, so straight back is no drift: 170
    // becomes 10 and -170 becomes -10.
    if (std::abs(driftAngle) > 90) driftAngle = driftAngle > 0 ? 180 - driftAngle : -180 - driftAngle; // backwards

    const bool useTCS = TCS && !hs.disableTCS;
    // A global handling setting can force a helper on, and for ESP its disable switch beats both
    // the force and the car's own choice.
    const bool useESP = (ESP || hs.forceESP) && !hs.disableESP;
    const bool useTractionHelper = tractionHelper || hs.forceTractionHelper;
    const bool useCounter = applyCounterSteering || hs.forceCounterSteering;
    const float counterFactor = hs.forceCounterSteering ? hs.counterSteeringFactor : counterSteeringFactor;
    const float tractionStrength = hs.forceTractionHelper ? hs.tractionHelperStrength : tractionHelperStrength;
    // A negative setting means no override. The car's own drag is written back then, so an
    // override can be lifted while driving.
    if (hs.angularDrag >= 0)
        rb.angularDrag = hs.angularDrag;
    else if (baseAngularDrag_ >= 0)
        rb.angularDrag = baseAngularDrag_;

    // Gear shift in progress.
    if (changingGear && !externalController) {
        // The requested gear goes in when the delay has passed; until then no ratio is engaged and
        // the wheels get no drive.
        shiftTimer_ -= h;
        if (shiftTimer_ <= 0) {
            gear = pendingGear_;
            direction = pendingDirection_;
            changingGear = false;
            exhaustFlameActive = false;
        }
    }

    // Pedals in drive terms: in reverse the brake pedal drives and the gas brakes.
    const float gas = Mathf::clamp01(gasInput), brake = Mathf::clamp01(brakeInput);
    float throttle = direction >= 0 ? gas : brake;
    float brakePedal = direction >= 0 ? brake : gas;
    // Gas and brake together at a standstill in first hold the car and let the engine rev against
    // an open clutch.
    launchHold_ = !externalController && direction == 1 && gear == 0 && gas > 0.5f && brake > 0.5f && speed < 3.0f;
    // While held, the charge is the place of the revs between idle and maximum: 4000 rpm between
    // 1000 and 7000 gives 0.5. After release it drains by 1 per second, so that charge lasts half
    // a second.
    if (launchHold_)
        launched = maxEngineRPM > minEngineRPM ? Mathf::clamp01((engineRPM - minEngineRPM) / (maxEngineRPM - minEngineRPM)) : 0;
    else
        launched = std::max(0.0f, launched - h);
    if (!engineRunning) throttle = 0;
    throttle *= Mathf::clamp01(fuelInput);

    // Steering: the lock narrows with speed; counter-steering follows the slide.
    float lock = std::max(0.0f, steerAngle + hs.steerAngleBonus);
    if (highspeedsteerAngleAtspeed > 0)
        lock = Mathf::lerp(lock, std::min(lock, highspeedsteerAngle), speed / highspeedsteerAngleAtspeed);
    float steerTarget = Mathf::clamp(steerInput, -1.0f, 1.0f) * lock;
    // Steers into the slide: a drift of 20 degrees with a factor of 0.5 adds 10 degrees towards
    // the side the car slides to. The clamp after it keeps the sum within the lock.
    if (useCounter && speed > 10 && std::abs(driftAngle) > 3) steerTarget += driftAngle * counterFactor;
    steerTarget = Mathf::clamp(steerTarget, -lock, lock);
    // steeringSpeed is in degrees per second, so the wheels need time to follow a sudden input.
    steerNow_ = Mathf::moveTowards(steerNow_, steerTarget, std::max(steeringSpeed, 1.0f) * h);

    // Stability control: compare the yaw rate with what the steering asks for.
    const float vLong = Vector3::dot(v, fwd);
    // The yaw rate of a car that follows its front wheels without sliding: 15 m/s, 5 degrees and a
    // wheelbase of 2.7 give about 0.49 rad/s.
    float yawDesired = std::abs(vLong) > 1.0f ? vLong * std::tan(steerNow_ * kDeg2Rad) / wheelbase_ : 0.0f;
    // Tyres cannot hold more than their grip allows. At 15 m/s the limit is about 0.56 rad/s, so a
    // request of 0.98 from 10 degrees of steering is cut to that.
    const float yawLimit = 0.85f * kGravity / std::max(std::abs(vLong), 1.0f);
    yawDesired = Mathf::clamp(yawDesired, -yawLimit, yawLimit);
    float espBrake[2] = {0, 0}; // extra brake: [0] the outer front (oversteer), [1] the inner rear (understeer)
    bool espLeftFront = false, espLeftRear = false;
    ESPAct = overSteering = underSteering = false;
    if (speedMs > 5.0f) {
        float excess = std::abs(yawRate) - std::abs(yawDesired);
        // Turning more than asked counts as oversteer only when the car turns the way it is
        // steered, or when hardly any turning is asked for.
        bool sameWay = yawRate * yawDesired >= 0 || std::abs(yawDesired) < 0.05f;
        if (sameWay && excess > ESPThreshold) overSteering = true;
        if (-excess > ESPThreshold) underSteering = true;
        if (useESP && overSteering) {
            // The brake grows with the error past the threshold: a yaw rate of 0.8 against a
            // wanted 0.5, with a threshold of 0.2, exceeds it by 0.1 and gives half strength.
            espBrake[0] = ESPStrength * brakeTorque * Mathf::clamp01((excess - ESPThreshold) / std::max(ESPThreshold, 0.05f));
            espLeftFront = yawRate > 0; // turning right: the left is outside
            ESPAct = true;
        } else if (useESP && underSteering) {
            espBrake[1] = ESPStrength * brakeTorque * Mathf::clamp01((-excess - ESPThreshold) / std::max(ESPThreshold, 0.05f));
            espLeftRear = yawDesired < 0; // turning left: the left is inside
            ESPAct = true;
        }
    }
    if (ESPAct) throttle *= 1.0f - 0.5f * Mathf::clamp01(ESPStrength);

    // Gearbox and driven wheels.
    distributeTorque();
    const bool engaged = !NGear && !changingGear;
    // Reverse uses first gear's ratio with a minus sign. Wheels turning backwards at -20 rad/s
    // times -13 make +260, so the engine side stays positive in both directions.
    const float ratio = engaged ? (direction >= 0 ? gearRatio(gear) : -gearRatio(0)) : 0.0f;
    int driven = 0;
    for (auto& s : state_)
        if (s.driveShare > 0) ++driven;
    const float omegaWheelSide = drivenWheelOmega() * ratio;
    // The maximum is kept at least 100 rpm above idle, so the divisions by it and the clutch range
    // below stay usable.
    const float omegaMin = minEngineRPM * kRpmToRad, omegaMax = std::max(maxEngineRPM, minEngineRPM + 100) * kRpmToRad;

    // The clutch: automatic unless written from outside.
    if (!externalController) {
        float target;
        // The target is 1 for open and 0 for closed. Without a gear, a running engine or driven
        // wheels, and during the launch hold, nothing is to be passed on.
        if (!engaged || !engineRunning || launchHold_ || driven == 0) {
            target = 1;
        } else if (clutchLocked_ && omegaWheelSide >= omegaMin * 0.8f) {
            // Once locked, the clutch holds down to 80% of idle speed, for example 800 of 1000
            // rpm, so a short dip does not open it.
            target = 0;
        } else if (omegaWheelSide < omegaMin) {
            if (throttle < 0.05f && launched <= 0.05f) {
                target = 1; // rolling slower than idle: open, the engine idles
            } else {
                float margin = (useClutchMarginAtFirstGear ? 0.35f : 0.15f) * (omegaMax - omegaMin);
                // Pulling away, the clutch closes as the revs rise. Between 1000 and 7000 rpm the
                // wide margin is 2100 rpm, so at 2050 it is half closed; the narrow one is 900.
                target = 1.0f - Mathf::clamp01((engineOmega_ - omegaMin) / std::max(margin, 1.0f));
                if (launched > 0.05f) target = 0; // the launch: let it bite
            }
        } else {
            target = 0;
        }
        // With a clutchInertia of 0.25 closing takes 0.25 s and opening a quarter of that.
        float rate = 1.0f / std::max(clutchInertia, 0.01f);
        if (target > clutchInput || launched > 0.05f) rate *= 4; // opening (and launch) is quick
        clutchInput = Mathf::moveTowards(clutchInput, target, rate * h);
    }
    const float engagement = engaged ? 1.0f - Mathf::clamp01(clutchInput) : 0.0f;

    // The engine.
    idleInput = engineRunning ? Mathf::clamp01((omegaMin - engineOmega_) / (omegaMin * 0.1f + 1.0f)) : 0.0f;
    // Fades the throttle out near the top speed instead of cutting it: at a maximum of 200 km/h it
    // starts to fade at 196. Reverse uses a band of 5% of its own maximum.
    float limiter = 1;
    if (direction >= 0 && maxspeed > 0)
        limiter = Mathf::clamp01((maxspeed - speed) / (0.02f * maxspeed));
    else if (direction < 0 && maxReverseSpeed > 0)
        limiter = Mathf::clamp01((maxReverseSpeed - speed) / (0.05f * maxReverseSpeed));
    float thr = throttle * limiter;
    // Cuts at the maximum and comes back 300 rpm lower. Without that gap the cut would switch on
    // and off with each sub-step.
    if (useRevLimiter) {
        if (engineOmega_ >= omegaMax)
            revLimiterCutting = true;
        else if (engineOmega_ < omegaMax - 300 * kRpmToRad)
            revLimiterCutting = false;
        if (revLimiterCutting) thr = 0;
    } else {
        revLimiterCutting = false;
    }
    exhaustFlameActive = useExhaustFlame && (revLimiterCutting || (changingGear && pendingGear_ > gear));
    // The idle controller works after the limiters, so a cut throttle cannot let the engine sink
    // below idle.
    const float thrEngine = std::max(thr, idleInput);
    nosActive = useNOS && engineRunning && boostInput > 0.5f && NoS > 0 && throttle > 0.1f;
    if (nosActive) {
        NoS = std::max(0.0f, NoS - nosConsumption * h);
        // Renewed on each sub-step of use, so the refill in updateFuelAndHeat() waits a full
        // second after the last one.
        nosCooldown_ = 1.0f;
    }
    if (useTurbo) {
        // The boost follows throttle and revs with a lag. From empty to full takes about 0.67 s
        // for a maximum of 1 or more, and the way down half as long.
        float want = std::max(maxTurboBoost, 0.0f) * thr * Mathf::clamp01(engineOmega_ / omegaMax);
        turboBoost = Mathf::moveTowards(turboBoost, want, std::max(maxTurboBoost, 1.0f) * h * (want > turboBoost ? 1.5f : 3.0f));
    } else {
        turboBoost = 0;
    }
    float boost = (nosActive ? 1.0f + nosTorqueBoost : 1.0f) *
                  (useTurbo ? 1.0f + turboTorqueBoost * turboBoost / std::max(maxTurboBoost, 1.0f) : 1.0f);
    if (launched > 0 && !launchHold_ && gear == 0) boost *= 1.0f + 0.3f * launched;
    // Torque is untouched up to 120 degrees, loses a quarter at 130 and half from 140 on.
    const float heatFactor = 1.0f - Mathf::clamp((engineHeat - 120.0f) / 40.0f, 0.0f, 0.5f);
    const float engineTorqueNow =
        engineRunning ? std::max(engineTorque, 0.0f) * torqueCurve(engineOmega_ * kRadToRpm) * thrEngine * boost * heatFactor : 0.0f;
    // Friction grows from 6% to 14% of the rated torque with the revs. The last factor fades it
    // below 1 rad/s, so it does not turn a stopped engine backwards.
    const float friction = std::max(engineTorque, 0.0f) * (0.06f + 0.08f * Mathf::clamp01(engineOmega_ / omegaMax)) *
                           Mathf::clamp01(engineOmega_);
    const float net = engineTorqueNow - friction;
    const float ie = std::max(engineInertia, 0.01f);

    float driveTorque = 0;   // at the wheels, all driven wheels together
    float reflected = 0;     // engine inertia felt by each driven wheel
    if (engaged && clutchLocked_ && engagement > 0.99f && driven > 0 && omegaWheelSide >= omegaMin * 0.8f) {
        // Locked, engine and wheels turn as one: the wheels dictate the engine's speed and its net
        // torque goes straight to them.
        engineOmega_ = omegaWheelSide;
        driveTorque = net * ratio * kDriveEfficiency;
        // The engine's inertia reaches the wheels multiplied by the square of the ratio: 0.2 at a
        // ratio of 13 with two driven wheels adds 16.9 to each. Leaving it out would let the car
        // accelerate as if the engine weighed nothing.
        reflected = ie * ratio * ratio / static_cast<float>(driven);
    } else {
        clutchLocked_ = false;
        // A fully closed clutch carries 1.6 times the rated torque; slipping, it carries that in
        // proportion to its engagement.
        float capacity = engagement * std::max(engineTorque, 1.0f) * 1.6f;
        float slip = engineOmega_ - omegaWheelSide;
        float transmitted = 0;
        if (capacity > 0 && driven > 0) {
            // The most the clutch passes without overshooting within the sub-step:
            // the engine on one side, the driven wheels (through the gearbox) on the other.
            float wheelInertia = 0;
            for (auto& s : state_)
                if (s.driveShare > 0 && s.kit)
                    if (WheelCollider* wc = s.kit->wheelCollider())
                        wheelInertia += 0.5f * std::max(wc->mass, 0.1f) * wc->radius * wc->radius;
            // Adds up how easily both sides change speed. An engine inertia of 0.2 gives 5, and
            // wheels of 2.45 together at a ratio of 10 give about 41, so a slip of 50 rad/s ends
            // within 0.01 s at a torque of about 109. A capacity above that passes just those 109,
            // and a closed clutch then locks; a larger torque would swing the slip the other way.
            float inverse = 1.0f / ie + (wheelInertia > 0 ? ratio * ratio / wheelInertia : 0.0f);
            float sync = std::abs(slip) / (h * inverse);
            transmitted = (slip >= 0 ? 1.0f : -1.0f) * std::min(capacity, sync);
            if (engagement > 0.99f && capacity >= sync) clutchLocked_ = true;
        }
        // What the clutch passes on is taken from the engine; when the wheels are the faster side
        // the sign turns and they drag the engine up.
        engineOmega_ += h * (net - transmitted) / ie;
        driveTorque = transmitted * ratio * kDriveEfficiency;
    }
    engineOmega_ = Mathf::clamp(engineOmega_, 0.0f, omegaMax * 1.15f);
    engineRPM = engineOmega_ * kRadToRpm;

    // Grip helpers.
    float frontGripScale = 1;
    // A car that turns faster than asked loses front grip, down to half, so the nose pulls in
    // less. A strength of 0.5 and an excess of 0.3 rad/s leave 0.7.
    if (useTractionHelper && speedMs > 3.0f)
        frontGripScale = Mathf::clamp(1.0f - tractionStrength * 2.0f * std::max(0.0f, std::abs(yawRate) - std::abs(yawDesired)), 0.5f, 1.0f);

    // The wheels.
    ABSAct = TCSAct = false;
    const float motion = forwardSpeed >= 0 ? 1.0f : -1.0f;
    for (auto& s : state_) {
        if (!s.kit) continue;
        WheelCollider* wc = s.kit->wheelCollider();
        if (!wc) continue;
        WheelHit hit;
        const bool grounded = wc->getGroundHit(hit);
        float motor = driveTorque * s.driveShare;
        if (useTCS && s.driveShare > 0 && grounded && motor != 0) {
            // Slip counts as wheelspin when it points the way the motor pushes, which makes the
            // check work in reverse too.
            float spin = hit.forwardSlip * sign(motor);
            if (spin > TCSThreshold) {
                // With a threshold of 0.2, a slip of 0.3 and full strength the motor torque is
                // halved.
                motor *= 1.0f - Mathf::clamp01(TCSStrength) * Mathf::clamp01((spin - TCSThreshold) / std::max(TCSThreshold, 0.05f));
                TCSAct = true;
            }
        }
        float bt = brakePedal * std::max(brakeTorque, 0.0f) * (s.front ? 1.0f : rearBrakeRatio);
        // Slip against the direction of travel means the wheel is locking, so part of the brake is
        // let go. Below 2 m/s this stays off and the car can brake to a full stop.
        if (ABS && bt > 0 && grounded && speedMs > 2.0f && hit.forwardSlip * motion < -ABSThreshold) {
            bt *= 1.0f - Mathf::clamp01(ABSStrength);
            ABSAct = true;
        }
        // The handbrake and the stability brakes are added after ABS has eased the pedal's part,
        // so they are not weakened by it.
        if (s.rear) bt += Mathf::clamp01(handbrakeInput) * std::max(handbrakeTorque, 0.0f);
        if (s.front && !s.extra && espBrake[0] > 0 && s.left == espLeftFront) bt += espBrake[0];
        if (s.rear && !s.extra && espBrake[1] > 0 && s.left == espLeftRear) bt += espBrake[1];
        wc->motorTorque = motor;
        wc->brakeTorque = bt;
        wc->steerAngle = s.front ? steerNow_ : 0.0f;
        // Cleared for wheels without drive and while the clutch slips, as the engine is then not
        // coupled to them.
        wc->extraInertia = s.driveShare > 0 ? reflected : 0.0f;
        // A wheel in the air takes material 0 until it touches the ground again.
        const GroundMaterial& gm = materials.at(grounded ? s.kit->groundContact().groundMaterial : 0);
        wc->forwardGrip = gm.forwardStiffness * hs.forwardGrip;
        wc->sidewaysGrip = gm.sidewaysStiffness * (s.front ? hs.frontSidewaysGrip * frontGripScale : hs.rearSidewaysGrip);
    }
    // These forces come on top of the wheels' own. The helpers get the same wanted yaw rate that
    // stability control used, so the two do not pull against each other.
    applyAntiRoll();
    applyHelpers(h, yawDesired, yawRate);
}

// --- customization ---

void CarController::setFrontSuspensionDistance(float m) {
    // Works on the collected wheels: before collectWheels() the list is empty and the call changes
    // nothing. Negative values become 0, as in the spring and damper setters below.
    for (auto& s : state_)
        if (s.kit && s.front)
            if (WheelCollider* wc = s.kit->wheelCollider()) wc->suspensionDistance = std::max(0.0f, m);
}
// Rear includes the extra rear wheels, here and in the other rear setters.
void CarController::setRearSuspensionDistance(float m) {
    for (auto& s : state_)
        if (s.kit && s.rear)
            if (WheelCollider* wc = s.kit->wheelCollider()) wc->suspensionDistance = std::max(0.0f, m);
}
void CarController::setFrontSuspensionSpring(float k) {
    for (auto& s : state_)
        if (s.kit && s.front)
            if (WheelCollider* wc = s.kit->wheelCollider()) wc->spring = std::max(0.0f, k);
}
void CarController::setRearSuspensionSpring(float k) {
    for (auto& s : state_)
        if (s.kit && s.rear)
            if (WheelCollider* wc = s.kit->wheelCollider()) wc->spring = std::max(0.0f, k);
}
void CarController::setFrontSuspensionDamper(float d) {
    for (auto& s : state_)
        if (s.kit && s.front)
            if (WheelCollider* wc = s.kit->wheelCollider()) wc->damper = std::max(0.0f, d);
}
void CarController::setRearSuspensionDamper(float d) {
    for (auto& s : state_)
        if (s.kit && s.rear)
            if (WheelCollider* wc = s.kit->wheelCollider()) wc->damper = std::max(0.0f, d);
}
void CarController::setFrontCamber(float deg) {
    // A camber can be set before start(), since the wheels are collected on demand. The value is
    // stored on the wheel, and collectWheels() applies it again when start() runs later.
    if (!wheelsCollected_) collectWheels();
    for (auto& s : state_)
        if (s.kit && s.front) {
            s.kit->camber = deg;
            s.kit->applyCamber();
        }
}
void CarController::setRearCamber(float deg) {
    if (!wheelsCollected_) collectWheels();
    for (auto& s : state_)
        if (s.kit && s.rear) {
            s.kit->camber = deg;
            s.kit->applyCamber();
        }
}

// Keeps the colour for smokeColor() and passes it on to those particles of each wheel that belong
// to this ground material. An index out of range changes nothing.
void CarController::setSmokeColor(int index, Color c) {
    if (index < 0 || index >= static_cast<int>(smokeColors_.size())) {
        Log::warning("CarController on \"" + gameObject().name() + "\": ground material " + std::to_string(index) +
                     " is outside 0.." + std::to_string(static_cast<int>(smokeColors_.size()) - 1) + "; smoke colour not set");
        return;
    }
    smokeColors_[static_cast<std::size_t>(index)] = c;
    for (auto& w : wheels_)
        if (w)
            for (auto& p : w->wheelParticles)
                if (p.groundMaterial == index) p.color = c;
}

Color CarController::smokeColor(int index) const {
    // Out of range gives a default colour without a warning.
    if (index < 0 || index >= static_cast<int>(smokeColors_.size())) return {};
    return smokeColors_[static_cast<std::size_t>(index)];
}

void CarController::setSmokeParticles(bool on) {
    // The choice is kept on the car as well as on the particles, which are switched for all ground
    // materials at once.
    smokeParticles_ = on;
    for (auto& w : wheels_)
        if (w)
            for (auto& p : w->wheelParticles) p.enabled = on;
}

} // namespace Tolvane::Platform

TOLVANE_COMPONENT(Tolvane::Platform::CarController, "CarController")
