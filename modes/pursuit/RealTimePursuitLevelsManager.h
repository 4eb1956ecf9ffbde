#pragma once
// The running pursuit of a game world: counts the level's countdown down, raises the
// level-passed and death events, samples the distance driven and lays out the
// repair items on the minute ticks from level 1 on. It works on the pursuit
// manager's run state and leaves the level advance and the end of the run to it.

#include <optional>
#include <vector>

#include "platform/base/Event.h"
#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"

namespace Tolvane::Platform {
class Template;
}

namespace Tolvane {

class RealTimePursuitLevelsManager : public Platform::Component {
public:
    static constexpr int kRepairItems = 5;
    static constexpr float kDistanceFirst = 1, kDistanceEvery = 5;
    static constexpr float kRepairFirst = 60, kRepairEvery = 60;

    static RealTimePursuitLevelsManager* Instance() { return instance_.get(); }

    Platform::Event<> OnPassLevelAction;
    Platform::Event<> onDeathAction;
    Platform::Ref<Platform::GameObject> refreshPoint;
    // The repair item template (set in the world; "Pursuit/RepairItem" when empty).
    Platform::Ref<Platform::Template> repairItem;
    bool canInitHealthItem = true;
    // Placement tasks still waiting for the map to be free of items.
    int waitingPlacements() const { return waitingPlacements_; }

    void awake() override;
    void update() override;
    void onDestroy() override;
    void visitFields(Platform::FieldVisitor& v) override;

    void checkGame();
    void die();
    void updatePassedDistance();
    void initRepairItem();
    static void repairCar(float repairCount);
    // Where a car that left the world is put back in this run: the world's repair
    // point (removed for the run, its place kept) and the repair places that hold no item.
    std::vector<Platform::Vector3> repositionPoints() const;

private:
    Platform::Routine removeRepairPoint();
    Platform::Routine placeRepairItems();
    static inline Platform::Ref<RealTimePursuitLevelsManager> instance_;
    Platform::Subscription passSub_, deathSub_;
    int waitingPlacements_ = 0;
    std::optional<Platform::Vector3> refreshPosition_;
    bool subscribed_ = false;
};

} // namespace Tolvane
