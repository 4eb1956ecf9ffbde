#pragma once
// The advertising client. There is no advertising network on this platform, so the
// client serves our own house adverts locally, with the behaviour of a network:
//
// - initialize(gameId, testMode) once; it loads every placement. Listeners receive
//   every callback.
// - load(placement) asks for an advert; it arrives after "ads.load_seconds" of real
//   time (default 0.5). The placement is then ready while its fill setting
//   "ads.fill.<placement>" is not 0 (default 1, read live), and the listeners hear
//   onAdsReady; with no fill they hear onAdsDidError once instead.
// - show(placement) of a ready placement puts the advert on screen: onAdsDidStart
//   follows at the end of the frame. It ends by itself after "ads.show_seconds" of
//   real time (default 5; 0: only when closed) with the result stored under
//   "ads.result.<placement>" ("Finished", "Skipped" or "Failed"; default
//   "Finished"), or earlier through close() (the player's close button, a
//   scenario); the listeners hear onAdsDidFinish and the placement loads its next
//   advert. Showing a placement that is not ready reports an error and Failed.
// - Banners: Banner::load, setPosition, show and hide.
// Callbacks run on the main thread, from the engine's end of frame (the client
// attaches itself to the engine as a system) or from the call that causes them.
// The placements served are "video", "rewardedVideo" and "bannerPlacement".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tolvane::Platform {
class EngineSystem;
}

namespace Tolvane::Platform::Ads {

enum class ShowResult { Failed = 0, Skipped = 1, Finished = 2 };
std::string_view showResultName(ShowResult result);
std::optional<ShowResult> showResultFromName(std::string_view name);

enum class BannerPosition { TopLeft, TopCenter, TopRight, BottomLeft, BottomCenter, BottomRight, Center };
std::string_view bannerPositionName(BannerPosition position);

class AdsListener {
public:
    virtual ~AdsListener() = default;
    virtual void onAdsReady(const std::string& placementId) = 0;
    virtual void onAdsDidError(const std::string& message) = 0;
    virtual void onAdsDidStart(const std::string& placementId) = 0;
    virtual void onAdsDidFinish(const std::string& placementId, ShowResult result) = 0;
};

class Advertisement {
public:
    static constexpr const char* kLoadSecondsKey = "ads.load_seconds";
    static constexpr const char* kShowSecondsKey = "ads.show_seconds";
    static std::string fillKey(std::string_view placementId);   // "ads.fill.<placement>", int
    static std::string resultKey(std::string_view placementId); // "ads.result.<placement>", string
    static const std::vector<std::string>& placements();

    static void addListener(AdsListener* listener);
    static void removeListener(AdsListener* listener);

    static void initialize(const std::string& gameId, bool testMode);
    static bool isInitialized();
    static const std::string& gameId();
    static bool testMode();

    static void load(const std::string& placementId);
    static bool isReady(const std::string& placementId);
    static void show(const std::string& placementId);

    // The advert on screen, if any.
    static bool isShowing();
    static const std::string& showingPlacement();
    // The house advert on screen (one of the creatives, in turn).
    static const std::string& showingCreative();
    // Ends the advert on screen now with this result (none: its configured result);
    // false when nothing is showing.
    static bool close(std::optional<ShowResult> result = std::nullopt);

    // Our house adverts: the names of the games they show.
    static void setCreatives(std::vector<std::string> creatives);
    static const std::vector<std::string>& creatives();

    // The network reports an error to every listener (tests, scenarios).
    static void reportError(const std::string& message);
    // Advances the client to the current real time (the engine does it every frame).
    static void update();
    // The system that calls update every frame.
    static EngineSystem& system();
};

class Banner {
public:
    static void setPosition(BannerPosition position);
    static BannerPosition position();
    static void load(const std::string& placementId);
    static bool isLoaded();
    // Shows the loaded banner of that placement at the set position.
    static void show(const std::string& placementId);
    // Hides the banner; with destroy it must be loaded again.
    static void hide(bool destroy = false);
    static bool isShowing();
};

} // namespace Tolvane::Platform::Ads
