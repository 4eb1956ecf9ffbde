#pragma once
// Adds the local advertising network's scenario commands and values (see the .cpp); called once at start-up.

namespace Tolvane::Platform::Ads {

void registerAdsScenario();

} // namespace Tolvane::Platform::Ads
