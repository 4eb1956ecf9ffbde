// Our house adverts show the maker's other games: once the engine is up, the local
// advertising network takes its creatives from the other-games list.
#include "services/HouseAdverts.h"

#include <string>
#include <vector>

#include "platform/ads/Advertisement.h"
#include "services/TolvaneData.h"

namespace Tolvane {

void useHouseAdverts() {
    std::vector<std::string> names;
    for (const auto& game : TolvaneData::instance().otherGames) names.push_back(game.name);
    Platform::Ads::Advertisement::setCreatives(std::move(names));
}

} // namespace Tolvane
