#pragma once
// The customizers of the car the garage pages address (resource "VehicleCustomizerData"):
// every wheel customizer and body customizer stores itself here when it becomes
// active, so the one activated last is the one the pages change.

#include "shared/SingletonDataAsset.h"
#include "platform/engine/Object.h"

namespace Tolvane {

class VehicleWheelsCustomizer;
class VehicleCustomizer;

class VehicleCustomizerData : public SingletonDataAsset<VehicleCustomizerData> {
public:
    Platform::Ref<VehicleWheelsCustomizer> currentVehicleWheelsCustomizer;
    Platform::Ref<VehicleCustomizer> currentVehicleCustomizer;
};

} // namespace Tolvane
