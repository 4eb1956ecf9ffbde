/*
 * Puts class-wide calls in front of the advertising client. awake registers the controller as
 * listener, initialises the client and loads the interstitial and banner placements. A show call
 * tests readiness first and reports the attempt; the client answers later through the onAds
 * methods, and a rewarded result travels back through the single shared rewardedCallback. The
 * banner takes another way: a routine on the instance polls until its placement is ready.
 */
#include "services/AdsController.h"

#include <chrono>

#include "shared/BuildSettings.h"
#include "shared/DateTime.h"
#include "platform/base/Log.h"
#include "platform/engine/Core.h"
#include "profile/PlayerModel.h"
#include "services/SoundEffects.h"
#include "services/StatisticsUtil.h"

namespace Tolvane {

using Platform::Log;
using Platform::Ads::Advertisement;
using Platform::Ads::Banner;
using Platform::Ads::BannerPosition;

void AdsController::awake() {
    if (firstObject) {
        instance = this;
        DateTime installed = PlayerModel::instance().getInstallDate();
        // Whole days, rounded down: 47 hours after the installation gives 1, and a clock set one
        // hour before it gives -1.
        currentDay = static_cast<int>(std::chrono::floor<std::chrono::days>(LocalClock::now() - installed).count());
        Log::debug("days passed:" + std::to_string(currentDay));
    }
    if (firstObject) {
        Platform::Worlds::dontDestroyOnLoad(&gameObject());
    } else {
        Platform::GameObject::destroy(&gameObject());
        // A copy leaves before it registers, so its listening_ stays false and its onDestroy does
        // not touch the client's listeners.
        return;
    }
    firstObject = false;
    const BuildSettings& settings = BuildSettings::instance();
    // An identifier set beforehand wins over the one in the build settings.
    if (gameId.empty()) gameId = settings.gameId;
    appKey = settings.appKey;
    // Registered before initialize and load, so that no answer to them can come while nobody
    // listens.
    Advertisement::addListener(this);
    listening_ = true;
    Advertisement::initialize(gameId, false);
    Advertisement::load(adPlacementId);
    Banner::setPosition(BannerPosition::BottomCenter);
    Banner::load(bannerPlacementId);
}

void AdsController::onDestroy() {
    if (listening_) Advertisement::removeListener(this);
    listening_ = false;
}

void AdsController::loadAndShowInterstitial(const std::string& /*gamePlacement*/) {
    showInterstitial();
    // Counts requests, not adverts seen: it goes up even when nothing was ready.
    ++loadCount;
}

void AdsController::loadAndShowInterstitialFrequency(int frequency, const std::string& gamePlacement) {
    // One counter serves every caller. With frequency 3 the first two calls only count; the third
    // resets the counter to 0 and asks for the advert.
    ++interstitialToNotShowCount;
    if (interstitialToNotShowCount == frequency) {
        interstitialToNotShowCount = 0;
        loadAndShowInterstitial(gamePlacement);
    }
}

void AdsController::showInterstitial() {
    StatisticsUtil::trackEvent("vendra_ad_show_try");
    if (Advertisement::isReady(adPlacementId)) {
        Advertisement::show(adPlacementId);
        StatisticsUtil::trackEvent("vendra_ad_show_ready");
    } else {
        StatisticsUtil::trackEvent("vendra_ad_show_not_ready");
    }
}

bool AdsController::isRewardedInterstitialReady() {
    if (Advertisement::isReady(rewardedPlacementId)) return true;
    // Sent on each call that finds no video, so a caller that polls sends one event per poll.
    StatisticsUtil::trackEvent("vendra_ad_rewarded_not_ready");
    return false;
}

void AdsController::showRewardedInterstitial(RewardedDelegate callback, const std::string& gamePlacement) {
    StatisticsUtil::trackEvent("vendra_ad_placement_" + gamePlacement);
    // The returned bool is dropped; the callback still learns of a refusal, as ShowResult::Failed.
    showRewardedAd(std::move(callback));
}

bool AdsController::showRewardedAd(RewardedDelegate callback) {
    StatisticsUtil::trackEvent("vendra_ad_rewarded_try_show");
    // Stored before show, because onAdsDidFinish reads it from here. It replaces the callback of
    // an earlier request.
    rewardedCallback = std::move(callback);
    if (Advertisement::isReady(rewardedPlacementId)) {
        Advertisement::show(rewardedPlacementId);
        return true;
    }
    // A copy runs: the callback may ask for the next rewarded video.
    if (RewardedDelegate callbackNow = rewardedCallback) callbackNow(ShowResult::Failed);
    if (SoundEffects::instance) SoundEffects::playSound(SoundEffects::instance->buttonClickFail.get());
    StatisticsUtil::trackEvent("vendra_ad_rewarded_not_ready");
    return false;
}

void AdsController::showBannerAd() {
    if (instance) instance->showBanner();
}

void AdsController::hideBannerAd() {
    // The poll stops before the hide; a routine still waiting could otherwise bring the banner
    // back afterwards.
    if (instance) instance->stopBanner();
    Banner::hide(false);
}

void AdsController::turnAdsOff() { adsOn = false; }

bool AdsController::adsTurnedOn() { return adsOn; }

void AdsController::showBanner() {
    // Ends the earlier poll, so repeated calls do not leave several running side by side.
    if (bannerWait) stopRoutine(bannerWait);
    if (instance) bannerWait = instance->startRoutine(instance->waitForBanner());
}

void AdsController::stopBanner() {
    if (alive() && gameObject().alive() && bannerWait) stopRoutine(bannerWait);
}

// Checks at once and then every half second, without a time limit, and ends after the first show.
Platform::Routine AdsController::waitForBanner() {
    while (true) {
        if (Advertisement::isReady(bannerPlacementId)) {
            Banner::show(bannerPlacementId);
            co_return;
        }
        Log::debug("Waiting for banner");
        co_await Platform::Wait::seconds(0.5f);
    }
}

void AdsController::onAdsReady(const std::string& /*placementId*/) {}

void AdsController::onAdsDidError(const std::string& /*message*/) { StatisticsUtil::trackEvent("vendra_ad_error"); }

void AdsController::onAdsDidStart(const std::string& placementId) {
    StatisticsUtil::trackEvent("vendra_ad_show_done");
    StatisticsUtil::trackEvent("vendra_ad_show_done_" + placementId);
}

void AdsController::onAdsDidFinish(const std::string& placementId, ShowResult result) {
    // The other placements stop here; only a rewarded video has a result to hand on.
    if (placementId != rewardedPlacementId) return;
    StatisticsUtil::trackEvent("vendra_ad_rewarded_" + std::string(Platform::Ads::showResultName(result)));
    if (RewardedDelegate callbackNow = rewardedCallback) callbackNow(result);
}

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::AdsController, "AdsController")
