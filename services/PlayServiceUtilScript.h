#pragma once
// The front of the platform's game services (achievements and a leaderboard). Only
// the bookkeeping of pending actions exists: the services are never contacted. The
// first instance survives world changes; later copies remove themselves.

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

namespace Tolvane {

class PlayServiceUtilScript : public Platform::Component {
public:
    static constexpr const char* kAchievementReportedKey = "achievement_reported_";

    // The leaderboard of the build settings.
    const std::string LEADERBOARD_NAME;
    const std::string LEADERBOARD_ID;
    static inline bool _isConnected = false;
    static inline bool firstObject = true;
    static inline Platform::Ref<PlayServiceUtilScript> instance;
    std::string afterConnectActionName;
    std::string currentAchievementIdToUnlock;
    std::string currentLeaderboardNameToSubmitScore;
    int currentLeaderboardScoreToSubmit = 0;

    PlayServiceUtilScript();

    bool isConnected() const { return _isConnected; }
    void connect(void (*callback)());
    void connect(const std::string& action);
    void connected();
    static void reportAchievement(const std::string& achievementId);
    static void submitScore(int score);
    void showLeaderBoardsUI();
    void showLeaderBoard();
    void showAchievementsUI();

    void awake() override;
};

} // namespace Tolvane
