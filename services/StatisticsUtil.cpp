/*
 * Puts the prefix and platform before an event name; with the default values "vendra_ad_error"
 * leaves as "2020_android_vendra_ad_error".
 */
#include "services/StatisticsUtil.h"

#include "platform/analytics/Analytics.h"

namespace Tolvane {

void StatisticsUtil::init() {}

void StatisticsUtil::trackEvent(std::string_view name) {
    Platform::Analytics::customEvent(prefix + platform + "_" + std::string(name));
}

} // namespace Tolvane
