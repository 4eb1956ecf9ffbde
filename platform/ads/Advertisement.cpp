/*
 * Simulates advert loading, showing and banners from one shared state and a clock. A placement
 * goes from Idle through Loading to Loaded: initialize or load starts the fetch, update completes
 * it, and the end of a showing starts the next one. show only marks the advert as on screen;
 * update announces its start and ends it when its time is up, unless close ends it first.
 * Listeners are called through emit and may call back into the client, so the state is changed
 * before they hear of it. Nothing loads or becomes ready before initialize.
 */
#include "platform/ads/Advertisement.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>

#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/store/StoredSettings.h"

namespace Tolvane::Platform::Ads {

namespace {

struct PlacementState {
    // Idle is the phase from which load starts a fetch; a placement returns to it when its banner
    // is destroyed.
    enum class Phase { Idle, Loading, Loaded };
    Phase phase = Phase::Idle;
    // Real time at which a Loading placement arrives; the other phases do not use it.
    double readyAt = 0;
};

class AdsSystem final : public EngineSystem {
public:
    FramePhase phase() const override { return FramePhase::Adverts; }
    void endFrame() override { Advertisement::update(); }
};

struct State {
    bool initialized = false;
    std::string gameId;
    bool testMode = false;
    std::vector<AdsListener*> listeners;
    std::map<std::string, PlacementState, std::less<>> placements;

    bool showing = false;
    // True from show until the listeners have been told of the start.
    bool startPending = false;
    std::string showingPlacement;
    std::string showingCreative;
    // A negative value means no timer: the advert stays until close is called.
    double showEndsAt = -1;

    std::vector<std::string> creatives;
    std::size_t nextCreative = 0;

    BannerPosition bannerPosition = BannerPosition::BottomCenter;
    bool bannerShowing = false;
    std::string bannerPlacement;

    // Kept in the static state because the engine is handed its address.
    AdsSystem system;
};

State& st() {
    static State s;
    return s;
}

const std::string kEmpty;

double now() {
    // Without an engine, time counts from the first call, so calling update by hand still moves
    // loading and showing forward.
    if (Engine::exists()) return Engine::instance().realTime();
    using namespace std::chrono;
    static const auto start = steady_clock::now();
    return duration<double>(steady_clock::now() - start).count();
}

// The client advances with the engine's frames; adding is idempotent, so this also
// covers an engine created after the client was first used.
void attach() {
    if (Engine::exists()) Engine::instance().addSystem(&st().system);
}

bool known(std::string_view placement) {
    const auto& p = Advertisement::placements();
    return std::find(p.begin(), p.end(), placement) != p.end();
}

bool filled(std::string_view placement) { return StoredSettings::getInt(Advertisement::fillKey(placement), 1) != 0; }

double seconds(const char* key, float fallback) {
    float v = StoredSettings::getFloat(key, fallback);
    // Negative values and NaN both become 0. For loading, that means arrival at a following
    // update; for showing, no timer at all.
    return v >= 0 ? v : 0.0;
}

ShowResult configuredResult(const std::string& placement) {
    std::string text = StoredSettings::getString(Advertisement::resultKey(placement), "Finished");
    if (auto r = showResultFromName(text)) return *r;
    Log::warning("Ads: setting " + Advertisement::resultKey(placement) + " is \"" + text +
                 "\", not Finished, Skipped or Failed; using Finished");
    return ShowResult::Finished;
}

template <class F>
void emit(F&& call) {
    // Walks a copy of the list, because a callback may add or remove listeners. One added during
    // this round is not called until the next.
    auto snapshot = st().listeners;
    for (AdsListener* l : snapshot) {
        // A listener removed by an earlier one in this round is not called.
        const auto& now = st().listeners;
        if (std::find(now.begin(), now.end(), l) != now.end()) call(*l);
    }
}

void error(const std::string& message) {
    Log::warning("Ads: " + message);
    emit([&](AdsListener& l) { l.onAdsDidError(message); });
}

void startLoading(const std::string& placement) {
    // Creates the entry on first use. Started at time 10 with the default 0.5 seconds, the
    // placement arrives at the first update at or after 10.5.
    auto& p = st().placements[placement];
    p.phase = PlacementState::Phase::Loading;
    p.readyAt = now() + seconds(Advertisement::kLoadSecondsKey, 0.5f);
}

void finishShowing(ShowResult result) {
    auto& s = st();
    // The name and the pending start are copied first, since the fields are cleared before any
    // listener runs. A listener can therefore show another ready placement from its callback.
    std::string placement = s.showingPlacement;
    bool startPending = s.startPending;
    s.showing = false;
    s.startPending = false;
    s.showingPlacement.clear();
    s.showingCreative.clear();
    s.showEndsAt = -1;
    // An advert closed before the next update has not been announced yet; this keeps the order of
    // start, then finish.
    if (startPending) emit([&](AdsListener& l) { l.onAdsDidStart(placement); });
    Log::info("Ads: " + placement + " finished: " + std::string(showResultName(result)));
    // Loading restarts before the finish callback, so a listener there finds this placement not
    // ready and has to wait for its next arrival.
    startLoading(placement); // the next advert of the placement
    emit([&](AdsListener& l) { l.onAdsDidFinish(placement, result); });
}

} // namespace

std::string_view showResultName(ShowResult result) {
    switch (result) {
    case ShowResult::Failed: return "Failed";
    case ShowResult::Skipped: return "Skipped";
    case ShowResult::Finished: return "Finished";
    }
    return {};
}

// Compares against showResultName, so both directions share one set of names. The match is exact:
// "finished" gives no result.
std::optional<ShowResult> showResultFromName(std::string_view name) {
    for (ShowResult r : {ShowResult::Failed, ShowResult::Skipped, ShowResult::Finished})
        if (showResultName(r) == name) return r;
    return std::nullopt;
}

std::string_view bannerPositionName(BannerPosition position) {
    switch (position) {
    case BannerPosition::TopLeft: return "TopLeft";
    case BannerPosition::TopCenter: return "TopCenter";
    case BannerPosition::TopRight: return "TopRight";
    case BannerPosition::BottomLeft: return "BottomLeft";
    case BannerPosition::BottomCenter: return "BottomCenter";
    case BannerPosition::BottomRight: return "BottomRight";
    case BannerPosition::Center: return "Center";
    }
    return {};
}

std::string Advertisement::fillKey(std::string_view placementId) { return "ads.fill." + std::string(placementId); }

std::string Advertisement::resultKey(std::string_view placementId) { return "ads.result." + std::string(placementId); }

const std::vector<std::string>& Advertisement::placements() {
    static const std::vector<std::string> p{"video", "rewardedVideo", "bannerPlacement"};
    return p;
}

void Advertisement::addListener(AdsListener* listener) {
    // Only the pointer is kept, so a listener must be removed before it is destroyed. One added
    // twice is called twice.
    if (listener) st().listeners.push_back(listener);
}

void Advertisement::removeListener(AdsListener* listener) {
    auto& l = st().listeners;
    // Drops every entry of this listener, including repeated ones.
    l.erase(std::remove(l.begin(), l.end(), listener), l.end());
}

void Advertisement::initialize(const std::string& gameId, bool testMode) {
    auto& s = st();
    // Attaching comes before the early return, so a repeated call still reaches an engine created
    // since the first one.
    attach();
    if (s.initialized) {
        Log::info("Ads: already initialised");
        return;
    }
    s.initialized = true;
    s.gameId = gameId;
    s.testMode = testMode;
    Log::info("Ads: initialised for game " + gameId + (testMode ? " (test mode)" : ""));
    // Like a network's automatic loading: every placement fetches its first advert.
    for (const auto& p : placements()) startLoading(p);
}

bool Advertisement::isInitialized() { return st().initialized; }

const std::string& Advertisement::gameId() { return st().gameId; }

bool Advertisement::testMode() { return st().testMode; }

void Advertisement::load(const std::string& placementId) {
    attach();
    if (!st().initialized) {
        error("load of \"" + placementId + "\" before initialisation");
        return;
    }
    if (!known(placementId)) {
        error("unknown placement \"" + placementId + "\"");
        return;
    }
    auto it = st().placements.find(placementId);
    // A placement that is loading or loaded is left alone, so repeated calls neither restart its
    // wait nor discard its advert.
    if (it != st().placements.end() && it->second.phase != PlacementState::Phase::Idle) return;
    startLoading(placementId);
}

bool Advertisement::isReady(const std::string& placementId) {
    const auto& s = st();
    if (!s.initialized) return false;
    auto it = s.placements.find(placementId);
    if (it == s.placements.end() || it->second.phase != PlacementState::Phase::Loaded) return false;
    // The phase stays Loaded while the advert is on screen, so this check is what makes the
    // placement not ready during its own showing.
    if (s.showing && s.showingPlacement == placementId) return false;
    return filled(placementId);
}

void Advertisement::show(const std::string& placementId) {
    auto& s = st();
    attach();
    if (s.showing) {
        // Only an error is sent here; no finish callback follows, unlike in the not-ready case
        // below.
        error("\"" + placementId + "\" asked to show while \"" + s.showingPlacement + "\" is on screen");
        return;
    }
    if (!isReady(placementId)) {
        error("placement \"" + placementId + "\" is not ready");
        emit([&](AdsListener& l) { l.onAdsDidFinish(placementId, ShowResult::Failed); });
        return;
    }
    s.showing = true;
    s.startPending = true;
    s.showingPlacement = placementId;
    // The counter wraps over the list: with three creatives the showings use 0, 1, 2, then 0
    // again.
    s.showingCreative = s.creatives.empty() ? "Tolvane Drive" : s.creatives[s.nextCreative++ % s.creatives.size()];
    double length = seconds(kShowSecondsKey, 5.0f);
    // At time 12 with the default 5 seconds the advert ends at 17. A length of 0 stores -1, which
    // update never treats as due.
    s.showEndsAt = length > 0 ? now() + length : -1;
    Log::info("Ads: showing " + placementId + " (house advert: " + s.showingCreative + ")");
}

bool Advertisement::isShowing() { return st().showing; }

const std::string& Advertisement::showingPlacement() { return st().showingPlacement; }

const std::string& Advertisement::showingCreative() { return st().showingCreative; }

bool Advertisement::close(std::optional<ShowResult> result) {
    if (!st().showing) return false;
    finishShowing(result ? *result : configuredResult(st().showingPlacement));
    return true;
}

void Advertisement::setCreatives(std::vector<std::string> creatives) {
    st().creatives = std::move(creatives);
    // Restarts the turn, so the next showing uses the first name of the new list.
    st().nextCreative = 0;
}

const std::vector<std::string>& Advertisement::creatives() { return st().creatives; }

void Advertisement::reportError(const std::string& message) { error(message); }

EngineSystem& Advertisement::system() { return st().system; }

void Advertisement::update() {
    auto& s = st();
    if (s.showing && s.startPending) {
        // Cleared before the callbacks, so a listener that closes the advert from its start
        // callback does not cause a second start.
        s.startPending = false;
        std::string placement = s.showingPlacement;
        emit([&](AdsListener& l) { l.onAdsDidStart(placement); });
    }
    double t = now();
    // showing is tested again because a start callback may have closed the advert.
    if (s.showing && s.showEndsAt >= 0 && t >= s.showEndsAt) finishShowing(configuredResult(s.showingPlacement));

    // Arrivals are collected first and announced after the loop, so listeners that load, show or
    // hide do not change the placements while they are being walked.
    std::vector<std::string> arrived;
    for (auto& [name, p] : s.placements) {
        if (p.phase == PlacementState::Phase::Loading && t >= p.readyAt) {
            p.phase = PlacementState::Phase::Loaded;
            arrived.push_back(name);
        }
    }
    for (const std::string& name : arrived) {
        // The placement is Loaded even without fill. Turning its fill setting on later makes
        // isReady true without another load, but onAdsReady is not sent for it.
        if (filled(name))
            emit([&](AdsListener& l) { l.onAdsReady(name); });
        else
            error("no fill for placement \"" + name + "\"");
    }
}

// ---------------------------------------------------------------- Banner

void Banner::setPosition(BannerPosition position) { st().bannerPosition = position; }

BannerPosition Banner::position() { return st().bannerPosition; }

void Banner::load(const std::string& placementId) {
    // The name is recorded even if the load is refused; isLoaded then stays false because that
    // placement is not ready.
    st().bannerPlacement = placementId;
    Advertisement::load(placementId);
}

bool Banner::isLoaded() { return !st().bannerPlacement.empty() && Advertisement::isReady(st().bannerPlacement); }

void Banner::show(const std::string& placementId) {
    auto& s = st();
    // Readiness is required even if a banner is already up; a refused call leaves that banner as
    // it was.
    if (!Advertisement::isReady(placementId)) {
        error("banner \"" + placementId + "\" is not loaded");
        return;
    }
    s.bannerPlacement = placementId;
    if (!s.bannerShowing) Log::info("Ads: banner shown at " + std::string(bannerPositionName(s.bannerPosition)));
    s.bannerShowing = true;
}

void Banner::hide(bool destroy) {
    auto& s = st();
    if (s.bannerShowing) Log::info("Ads: banner hidden");
    s.bannerShowing = false;
    // Back to Idle, so the next load fetches again. Without destroy the placement stays Loaded and
    // can be shown again at once.
    if (destroy && !s.bannerPlacement.empty()) s.placements[s.bannerPlacement].phase = PlacementState::Phase::Idle;
}

bool Banner::isShowing() { return st().bannerShowing; }

} // namespace Tolvane::Platform::Ads
