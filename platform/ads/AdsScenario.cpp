// Scenario commands and values of the local advertising network, so that a
// scenario reaches every branch of the game's advertising front.
//   ads-fill PLACEMENT on|off                      the placement has adverts to give (setting ads.fill.*)
//   ads-result PLACEMENT Finished|Skipped|Failed   how its adverts end by themselves (setting ads.result.*)
//   ads-close [Finished|Skipped|Failed]            the player closes the advert on screen now
//   ads-error TEXT                                 the network reports an error
// Values: ads.showing (placement on screen or none), ads.ready (ready placements),
// ads.banner (hidden, or shown and its position).
// Commands are registered at start-up, before any scenario is read.

#include "platform/ads/AdsScenario.h"

#include <string>

#include "platform/ads/Advertisement.h"
#include "platform/runner/Scenario.h"
#include "platform/store/StoredSettings.h"

namespace Tolvane::Platform::Ads {

namespace {

using R = Scenario::Result;
using C = Scenario::Context;
using S = Scenario::Step;

std::string checkPlacement(const std::string& p) {
    for (const auto& known : Advertisement::placements())
        if (known == p) return {};
    std::string list;
    for (const auto& known : Advertisement::placements()) list += (list.empty() ? "" : ", ") + known;
    return "unknown placement \"" + p + "\" (placements: " + list + ")";
}

std::string checkResult(const std::string& r) {
    return showResultFromName(r) ? std::string() : "a result is Finished, Skipped or Failed, not \"" + r + "\"";
}

} // namespace

void registerAdsScenario() {
    Scenario::addCommand(
        "ads-fill",
        [](C& c) {
            StoredSettings::setInt(Advertisement::fillKey(c.step.args[0]), c.step.args[1] == "on" ? 1 : 0);
            return R::Done;
        },
        [](const S& s) -> std::string {
            if (s.args.size() != 2 || (s.args[1] != "on" && s.args[1] != "off")) return "usage: ads-fill PLACEMENT on|off";
            return checkPlacement(s.args[0]);
        });
    Scenario::addCommand(
        "ads-result",
        [](C& c) {
            StoredSettings::setString(Advertisement::resultKey(c.step.args[0]), c.step.args[1]);
            return R::Done;
        },
        [](const S& s) -> std::string {
            if (s.args.size() != 2) return "usage: ads-result PLACEMENT Finished|Skipped|Failed";
            auto e = checkPlacement(s.args[0]);
            return e.empty() ? checkResult(s.args[1]) : e;
        });
    Scenario::addCommand(
        "ads-close",
        [](C& c) {
            std::optional<ShowResult> result;
            if (!c.step.args.empty()) result = showResultFromName(c.step.args[0]);
            if (!Advertisement::close(result)) {
                c.failure = "no advert is on screen";
                return R::Fail;
            }
            return R::Done;
        },
        [](const S& s) -> std::string {
            if (s.args.size() > 1) return "usage: ads-close [Finished|Skipped|Failed]";
            return s.args.empty() ? std::string() : checkResult(s.args[0]);
        });
    Scenario::addCommand(
        "ads-error",
        [](C& c) {
            Advertisement::reportError(c.step.args[0]);
            return R::Done;
        },
        [](const S& s) -> std::string { return s.args.size() == 1 ? std::string() : "usage: ads-error TEXT"; });

    Scenario::addValue("ads.showing", []() -> std::optional<std::string> {
        return Advertisement::isShowing() ? Advertisement::showingPlacement() : std::string("none");
    });
    Scenario::addValue("ads.ready", []() -> std::optional<std::string> {
        std::string list;
        for (const auto& p : Advertisement::placements())
            if (Advertisement::isReady(p)) list += (list.empty() ? "" : ",") + p;
        return list.empty() ? std::string("none") : list;
    });
    Scenario::addValue("ads.banner", []() -> std::optional<std::string> {
        return Banner::isShowing() ? "shown " + std::string(bannerPositionName(Banner::position())) : std::string("hidden");
    });
}

} // namespace Tolvane::Platform::Ads
