/*
 * Maps each preset to one fixed engine quality level behind a common virtual call, so a caller can
 * apply a preset without knowing which one it holds.
 */
#include "core/Quality.h"

#include "platform/app/Application.h"
#include "platform/base/Log.h"

namespace Tolvane {

using Platform::QualitySettings;

void LowQuality::setQuality() {
    Platform::Log::debug("Setting Slow Quality");
    QualitySettings::setQualityLevel(1);
}

void MediumQuality::setQuality() { QualitySettings::setQualityLevel(2); }

void HighQuality::setQuality() {
    Platform::Log::debug("Setting High Quality");
    QualitySettings::setQualityLevel(3);
}

} // namespace Tolvane
