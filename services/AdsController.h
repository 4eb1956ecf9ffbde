#pragma once
// The game's one front to the advertising client: interstitials at fixed points of
// the game, rewarded videos on request, and the banner. Every step sends an
// analytics event. The first controller sets the client up and survives world
// changes; later copies remove themselves.

#include <functional>
#include <string>

#include "platform/ads/Advertisement.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"

namespace Tolvane {

class AdsController : public Platform::Component, public Platform::Ads::AdsListener {
public:
    using ShowResult = Platform::Ads::ShowResult;
    using RewardedDelegate = std::function<void(ShowResult)>;

    static inline bool firstObject = true;
    static inline Platform::Ref<AdsController> instance;
    // The game identifier of the build settings (filled at the first set-up when empty).
    static inline std::string gameId;
    static inline std::string adPlacementId = "video";
    static inline std::string rewardedPlacementId = "rewardedVideo";
    static inline std::string bannerPlacementId = "bannerPlacement";
    static inline int interstitialToNotShowCount = 0;
    static inline int currentDay = 0;
    static inline int loadCount = 0;
    static inline bool adsOn = true;
    static inline RewardedDelegate rewardedCallback;

    Platform::RoutineHandle bannerWait;
    // The application key of the build settings; nothing reads it.
    std::string appKey;

    static void loadAndShowInterstitial(const std::string& gamePlacement);
    static void loadAndShowInterstitialFrequency(int frequency, const std::string& gamePlacement);
    static void showInterstitial();
    static bool isRewardedInterstitialReady();
    static void showRewardedInterstitial(RewardedDelegate callback, const std::string& gamePlacement);
    static bool showRewardedAd(RewardedDelegate callback);
    static void showBannerAd();
    static void hideBannerAd();
    static void turnAdsOff();
    static bool adsTurnedOn();

    void showBanner();
    void stopBanner();

    void awake() override;
    void onDestroy() override;

    void onAdsReady(const std::string& placementId) override;
    void onAdsDidError(const std::string& message) override;
    void onAdsDidStart(const std::string& placementId) override;
    void onAdsDidFinish(const std::string& placementId, ShowResult result) override;

private:
    Platform::Routine waitForBanner();
    bool listening_ = false;
};

} // namespace Tolvane
