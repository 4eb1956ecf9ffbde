#pragma once
// The static game data (resource "GameData"): the worlds offered for free driving,
// the car data of each car (cached: the last one loaded), the creation of car and
// bicycle models and the pursuit data.

#include <string>
#include <vector>

#include "shared/Enums.h"
#include "shared/SingletonDataAsset.h"
#include "platform/base/Math.h"
#include "platform/engine/Object.h"
#include "profile/CarData.h"

class PursuitLevelData;

namespace Tolvane::Platform {
class GameObject;
class Sprite;
class FieldVisitor;
} // namespace Tolvane::Platform

namespace Tolvane {

class GameData : public SingletonDataAsset<GameData> {
public:
    struct GameWorld {
        Enums::GameWorlds world = Enums::GameWorlds::UrgburgCity;
        std::string showName;
        Platform::Ref<Platform::Sprite> sprite;
        void visitFields(Platform::FieldVisitor& v);
    };

    std::vector<GameWorld> gameWorlds;
    // The car data last loaded by getCarData.
    Platform::Ref<CarData> cachedCarData;

    // Loads "PursuitLevelData" on every read (the engine caches the asset).
    PursuitLevelData* pursuitDataHolder() const;
    // The cached car data when it is that car's; otherwise loads "CarsData/<car>"
    // and caches it. None (with a log line) when the asset cannot be loaded.
    CarData* getCarData(Enums::Cars carName) {
        CarData* cached = cachedCarData.get();
        if (cached && cached->car == carName) return cached;
        return loadCarData(carName);
    }
    CarData* getCurrentCarData();
    // Buys the selected car with money; false, and nothing changes, when the money
    // does not suffice.
    bool tryBuyCurrentCar();
    // A new car from "Vehicles/<car>" whose bottom marker sits on the start
    // placement, turned like it. None when the template is missing.
    Platform::GameObject* getCarModel(Enums::Cars car, const Platform::GameObject& startPositionTransform);
    Platform::GameObject* getCarModel(Enums::Cars car, Platform::Vector3 position, Platform::Quaternion rotation);
    // A new bicycle from "BicycleFirstView/<character>_Bicycle". The bicycle kit's
    // controller is on the returned object.
    Platform::GameObject* getBicycleModel(Platform::Vector3 position, Platform::Quaternion rotation);

    void visitFields(Platform::FieldVisitor& v) override;

private:
    CarData* loadCarData(Enums::Cars carName);
};

} // namespace Tolvane
