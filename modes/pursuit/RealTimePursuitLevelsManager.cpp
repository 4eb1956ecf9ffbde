/*
 * Runs a pursuit from frame to frame. update() lowers the run's timer, and checkGame() turns an
 * expired timer or used-up health into events, which the handlers added in awake() pass on to
 * PolicePursuitManager or to die(). Two repeating calls, also started in awake(), sample the
 * distance and lay out repair items. The run's figures live in the PolicePursuitManager singleton,
 * so the order in which these methods read and write them matters.
 */
#include "modes/pursuit/RealTimePursuitLevelsManager.h"

#include "core/GameLinks.h"
#include "core/GameManager.h"
#include "modes/pursuit/PolicePursuitManager.h"
#include "modes/pursuit/PursuitLevelInfoScript.h"
#include "platform/base/Log.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Template.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"
#include "platform/vehicle/CarController.h"

namespace Tolvane {

using Platform::GameObject;
using Platform::Log;
namespace Wait = Platform::Wait;

void RealTimePursuitLevelsManager::visitFields(Platform::FieldVisitor& v) { v.field("repairItem", repairItem); }

void RealTimePursuitLevelsManager::awake() {
    GameManager& gm = GameManager::instance();
    // For another game type the object goes before it subscribes or becomes the instance;
    // subscribed_ stays false, which keeps update() idle if it is still called.
    if (gm.gameType != Enums::GameType::Pursuit) {
        GameObject::destroy(&gameObject());
        return;
    }
    instance_ = this;
    PolicePursuitManager& run = PolicePursuitManager::Instance();
    run.carHealth = 100;
    passSub_ = OnPassLevelAction.add(this, [] { PolicePursuitManager::Instance().passedLevel(); });
    deathSub_ = onDeathAction.add(this, [this] { die(); });
    subscribed_ = true;
    run.init();
    if (!repairItem) repairItem = Platform::Resources::load<Platform::Template>("Pursuit/RepairItem");
    if (!repairItem) Log::warning("RealTimePursuitLevelsManager: no repair item template; no repairs in this run");
    startRoutine(removeRepairPoint());
    // Distance is sampled at 1, 6, 11 s and so on, repairs at 60, 120, 180 s.
    invokeRepeating("updatePassedDistance", kDistanceFirst, kDistanceEvery, [this] { updatePassedDistance(); });
    invokeRepeating("initRepairItem", kRepairFirst, kRepairEvery, [this] { initRepairItem(); });
}

void RealTimePursuitLevelsManager::onDestroy() {
    // Cleared only when it points here, so destroying an object that never became the instance
    // leaves the running one in place.
    if (instance_.get() == this) instance_.reset();
    passSub_.unsubscribe();
    deathSub_.unsubscribe();
}

void RealTimePursuitLevelsManager::update() {
    if (!subscribed_ || !GameManager::instance().pursuitLevelTimer) return;
    PolicePursuitManager& run = PolicePursuitManager::Instance();
    // With 0.01 s left, a frame of 0.02 s gives -0.01, which checkGame() takes as a passed level.
    run.TimerTime(run.TimerTime() - Platform::Time::deltaTime());
    checkGame();
}

void RealTimePursuitLevelsManager::checkGame() {
    PolicePursuitManager& run = PolicePursuitManager::Instance();
    // Strictly below zero, so the 0 that die() leaves in the timer does not count as a passed
    // level.
    if (run.TimerTime() < 0) OnPassLevelAction.invoke();
    if (run.carHealth <= 0) onDeathAction.invoke();
}

void RealTimePursuitLevelsManager::die() {
    // Cleared first, because update() calls checkGame() only while this is set; otherwise health
    // at or below zero would raise the death event again on the next frame.
    GameManager::instance().pursuitLevelTimer = false;
    PolicePursuitManager& run = PolicePursuitManager::Instance();
    // Adds the part of the unfinished level already played: 60 s with 45 left adds 15. It has to
    // come before the timer is set to 0, or the whole 60 would be added.
    run.PassedTime(run.PassedTime() + (run.levelTime(run.CurrentLevel()) - run.TimerTime()));
    cancelInvoke();
    // One last sample covers the stretch since the latest tick, so that finishGame() runs with the
    // distance complete.
    updatePassedDistance();
    run.TimerTime(0);
    run.finishGame();
}

// Adds the straight line from the last sampled position, so a bend driven between two samples
// counts as its chord. Without a car, both the total and the last position stay as they are.
void RealTimePursuitLevelsManager::updatePassedDistance() {
    Platform::CarController* car = GameManager::instance().carController.get();
    if (!car) return;
    PolicePursuitManager& run = PolicePursuitManager::Instance();
    const Platform::Vector3 now = car->gameObject().position();
    run.PassedDistance(run.PassedDistance() + Platform::Vector3::distance(now, run.lastPosition));
    run.lastPosition = now;
}

void RealTimePursuitLevelsManager::initRepairItem() {
    // A tick at level 0 is dropped, not postponed; the next chance comes a minute later.
    if (PolicePursuitManager::Instance().CurrentLevel() <= 0) return;
    startRoutine(placeRepairItems());
}

// Each tick starts its own task, so several can wait at once while items still lie on the map; the
// counter shows how many.
Platform::Routine RealTimePursuitLevelsManager::placeRepairItems() {
    ++waitingPlacements_;
    co_await Wait::until([this] { return canInitHealthItem; });
    --waitingPlacements_;
    GameObject* holder = Platform::Worlds::findWithTag("RepairHolder");
    // Leaving here or at the missing template keeps canInitHealthItem true, so the next tick's
    // task need not wait for it.
    if (!holder || holder->childCount() < kRepairItems) {
        Log::warning("RealTimePursuitLevelsManager: no object tagged RepairHolder with five places; no repair items");
        co_return;
    }
    if (!repairItem) co_return;
    for (int i = 0; i < kRepairItems; ++i) {
        GameObject* place = holder->child(static_cast<std::size_t>(i));
        // Each item is placed under its place, which is how repositionPoints() tells an occupied
        // place from a free one.
        GameObject* item = repairItem->instantiate(place->position(), place->rotation(), place);
        if (item) item->setActive(true);
    }
    canInitHealthItem = false;
}

Platform::Routine RealTimePursuitLevelsManager::removeRepairPoint() {
    co_await Wait::until([] { return Platform::Worlds::findWithTag("RepairPoint") != nullptr; });
    refreshPoint = Platform::Worlds::findWithTag("RepairPoint");
    // The position is copied before the object is destroyed, since repositionPoints() needs it for
    // the rest of the run.
    refreshPosition_ = refreshPoint->position();
    GameObject::destroy(refreshPoint.get());
}

std::vector<Platform::Vector3> RealTimePursuitLevelsManager::repositionPoints() const {
    std::vector<Platform::Vector3> points;
    if (refreshPosition_) points.push_back(*refreshPosition_);
    if (GameObject* holder = Platform::Worlds::findWithTag("RepairHolder"))
        for (GameObject* place : holder->children())
            if (place->childCount() == 0) points.push_back(place->position()); // a lying item would repair the car
    return points;
}

void RealTimePursuitLevelsManager::repairCar(float repairCount) {
    PolicePursuitManager::Instance().carHealth += repairCount;
    // The health is already raised at this point; without a session or panel only the bar's
    // refresh is skipped.
    if (GameScript* session = GameManager::instance().gameScript.get())
        if (auto* panel = askLink(GameLinks::get().pursuitPanel, "pursuitPanel", static_cast<PursuitLevelInfoScript*>(nullptr), *session))
            panel->updateHealthBar();
}

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::RealTimePursuitLevelsManager, "RealTimePursuitLevelsManager")
