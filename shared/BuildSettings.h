#pragma once
// The settings of this build that the services identify the game with: the
// advertising game identifier and application key, and the leaderboard of the
// platform's game services. Resource "BuildSettings" (assets/BuildSettings.json).

#include <string>

#include "shared/SingletonDataAsset.h"

namespace Tolvane {

class BuildSettings : public SingletonDataAsset<BuildSettings> {
public:
    std::string gameId;          // 7 decimal digits
    std::string appKey;          // 8 hexadecimal characters
    std::string leaderboardName;
    std::string leaderboardId;

    void visitFields(Platform::FieldVisitor& v) override;
    void loaded() override;
};

} // namespace Tolvane
