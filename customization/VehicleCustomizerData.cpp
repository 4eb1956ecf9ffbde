/*
 * Registers the shared holder of the current customizers as a data asset.
 */
#include "customization/VehicleCustomizerData.h"

#include "platform/engine/Registry.h"

TOLVANE_DATA_ASSET(Tolvane::VehicleCustomizerData, "VehicleCustomizerData")
