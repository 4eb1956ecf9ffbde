/*
 * Holds at most one action to run once the services are connected. While _isConnected is false,
 * reportAchievement and submitScore only write their request into the instance; connected() then
 * picks the action by its name, runs it and wipes the pending fields. The two static calls do
 * nothing until awake has set instance.
 */
#include "services/PlayServiceUtilScript.h"

#include "shared/BuildSettings.h"
#include "platform/base/Log.h"
#include "platform/engine/Core.h"
#include "platform/store/StoredSettings.h"

namespace Tolvane {

using Platform::Log;

PlayServiceUtilScript::PlayServiceUtilScript()
    : LEADERBOARD_NAME(BuildSettings::instance().leaderboardName), LEADERBOARD_ID(BuildSettings::instance().leaderboardId) {}

void PlayServiceUtilScript::awake() {
    if (firstObject) {
        firstObject = false;
        instance = this;
        Platform::Worlds::dontDestroyOnLoad(&gameObject());
    } else {
        Platform::GameObject::destroy(&gameObject());
    }
}

void PlayServiceUtilScript::connect(void (*)()) { Log::debug("Play services: connect requested; not connecting"); }

// Only records the name; connected() looks it up later. A second call before that replaces the
// first.
void PlayServiceUtilScript::connect(const std::string& action) { afterConnectActionName = action; }

void PlayServiceUtilScript::connected() {
    // The two actions with a value run only when the value is there. "SubmitScore" with score 0
    // falls through to the last branch, matches no name there and ends in the warning.
    if (afterConnectActionName == "UnlockAchievement" && !currentAchievementIdToUnlock.empty()) {
        reportAchievement(currentAchievementIdToUnlock);
    } else if (afterConnectActionName == "SubmitScore" && currentLeaderboardScoreToSubmit > 0) {
        submitScore(currentLeaderboardScoreToSubmit);
    } else if (!afterConnectActionName.empty()) {
        if (afterConnectActionName == "showLeaderBoardsUI")
            showLeaderBoardsUI();
        else if (afterConnectActionName == "showLeaderBoard")
            showLeaderBoard();
        else if (afterConnectActionName == "showAchievementsUI")
            showAchievementsUI();
        else
            Log::warning("Play services: no method named \"" + afterConnectActionName + "\" to run");
    }
    // Cleared after the action, since reportAchievement and submitScore write these fields again
    // when _isConnected is false; clearing first would leave the request pending.
    currentLeaderboardScoreToSubmit = 0;
    afterConnectActionName.clear();
    currentAchievementIdToUnlock.clear();
    currentLeaderboardNameToSubmitScore.clear();
}

void PlayServiceUtilScript::reportAchievement(const std::string& achievementId) {
    // A stored non-zero value marks the achievement as done. For the id "first_win" the key is
    // "achievement_reported_first_win".
    if (!instance || Platform::StoredSettings::getInt(kAchievementReportedKey + achievementId, 0) != 0) return;
    if (_isConnected) {
        Log::debug("Play services: reporting achievement " + achievementId);
        Log::debug("Play services: achievement " + achievementId + " is reported by the platform");
        return;
    }
    // The action name has one slot: after a score and then an achievement, connected() runs only
    // the achievement, and the score is wiped with it.
    instance->currentAchievementIdToUnlock = achievementId;
    instance->afterConnectActionName = "UnlockAchievement";
}

void PlayServiceUtilScript::submitScore(int score) {
    if (!instance) return;
    if (_isConnected) {
        Log::debug("Play services: submitting score " + std::to_string(score) + " to " + instance->LEADERBOARD_NAME);
        return;
    }
    instance->currentLeaderboardNameToSubmitScore = instance->LEADERBOARD_NAME;
    instance->currentLeaderboardScoreToSubmit = score;
    instance->afterConnectActionName = "SubmitScore";
}

void PlayServiceUtilScript::showLeaderBoardsUI() { Log::debug("Play services: leaderboards screen"); }

void PlayServiceUtilScript::showLeaderBoard() { Log::debug("Play services: leaderboard " + LEADERBOARD_ID); }

void PlayServiceUtilScript::showAchievementsUI() { Log::debug("Play services: achievements screen"); }

} // namespace Tolvane

TOLVANE_COMPONENT(Tolvane::PlayServiceUtilScript, "PlayServiceUtilScript")
