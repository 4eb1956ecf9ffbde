/*
 * Supplies the list of other games, a random pick from it and the link to a game's store page. The
 * Android product name does double duty, as the logo's resource name and as the id in the store
 * link.
 */
#include "services/TolvaneData.h"

#include <algorithm>
#include <limits>
#include <random>

#include "platform/app/Application.h"
#include "platform/engine/Fields.h"
#include "platform/engine/Registry.h"
#include "platform/engine/Resources.h"
#include "platform/ui/Sprite.h"

namespace Tolvane {

Platform::Sprite* OtherGame::logo() const {
    return Platform::Resources::load<Platform::Sprite>("OtherGameLogos/" + androidProductName);
}

void OtherGame::visitFields(Platform::FieldVisitor& v) {
    v.field("name", name);
    v.field("androidProductName", androidProductName);
    v.field("iosProductName", iosProductName);
}

std::vector<OtherGame> TolvaneData::getGames(int count) const {
    // A fresh generator each time; equal keys keep the list order.
    std::mt19937 generator{std::random_device{}()};
    // A range this wide makes equal keys rare, so the order is close to an even shuffle.
    std::uniform_int_distribution<int> key(0, std::numeric_limits<int>::max());
    std::vector<std::pair<int, const OtherGame*>> keyed;
    keyed.reserve(otherGames.size());
    // Points into otherGames instead of copying, so the sort moves small pairs; the list must not
    // change before the copies below are made.
    for (const auto& g : otherGames) keyed.emplace_back(key(generator), &g);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<OtherGame> out;
    // Zero or a negative count gives an empty list, and asking for 5 of 3 games gives 3.
    std::size_t n = count > 0 ? std::min<std::size_t>(static_cast<std::size_t>(count), keyed.size()) : 0;
    for (std::size_t i = 0; i < n; ++i) out.push_back(*keyed[i].second);
    return out;
}

std::string TolvaneData::storeLink(const std::string& androidProductName) {
    return "market://details?id=" + androidProductName;
}

void TolvaneData::openAnotherGame(const OtherGame& data) { Platform::Application::openURL(storeLink(data.androidProductName)); }

void TolvaneData::visitFields(Platform::FieldVisitor& v) { v.field("otherGames", otherGames); }

} // namespace Tolvane

TOLVANE_DATA_ASSET(Tolvane::TolvaneData, "TolvaneData")
